#pragma once

// The windows are laid out in twips, the unit of their first design: 15 to a
// pixel at the 96-dpi screens the clerks use.
namespace Twips {

constexpr int PerPixel = 15;

constexpr int px(int twips)
{
    return twips / PerPixel;
}

} // namespace Twips
