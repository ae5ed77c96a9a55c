#pragma once

// The windows are laid out in twips: 15 to a pixel at 96 dpi.
namespace Twips {

constexpr int PerPixel = 15;

constexpr int px(int twips)
{
    return twips / PerPixel;
}

} // namespace Twips
