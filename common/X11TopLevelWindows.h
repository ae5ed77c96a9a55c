#pragma once

#include "common/TopLevelWindows.h"

// Top-level windows of the X server named by DISPLAY, through Xlib. Each call
// opens its own short connection, so nothing goes stale between calls; with no
// reachable server the list is empty.
//
// Listed: clients that a window manager manages in the normal or iconic state,
// or, without a window manager, mapped children of the root. Withdrawn
// (unmapped, unmanaged) and override-redirect windows (menus, tooltips) are
// not application windows and are left out.
class X11TopLevelWindows : public TopLevelWindows
{
public:
    QList<Window> list() override;
    void activate(Handle window) override;
};
