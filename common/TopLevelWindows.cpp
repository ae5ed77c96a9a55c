#include "common/TopLevelWindows.h"

#include "common/X11TopLevelWindows.h"

// A Windows build adds its own implementation and picks it here.
std::unique_ptr<TopLevelWindows> TopLevelWindows::createForPlatform()
{
    return std::make_unique<X11TopLevelWindows>();
}
