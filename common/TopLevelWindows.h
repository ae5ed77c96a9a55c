#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

// The desktop's top-level windows, as the window search needs them. One
// implementation per platform; createForPlatform() is the one place that picks it.
class TopLevelWindows
{
public:
    using Handle = quint64; // 0 is never a window

    struct Window
    {
        Handle handle = 0;
        QString caption;    // empty when the window has none
        bool owned = false; // an owned pop-up or dialog (transient for another window)
    };

    virtual ~TopLevelWindows() = default;

    // Topmost first. Empty when there is no desktop to ask.
    virtual QList<Window> list() = 0;

    // Restores the window and brings it to the front; failures are ignored.
    virtual void activate(Handle window) = 0;

    static std::unique_ptr<TopLevelWindows> createForPlatform();
};
