#pragma once

#include "common/TopLevelWindows.h"

#include <QString>

// Finds a top-level window by part of its caption and brings it to the front.
class MFindPartLoop
{
public:
    enum MatchMode : qint16
    {
        BeginsWith = 0,
        Contains = 1
    };

    explicit MFindPartLoop(TopLevelWindows& windows);

    // The first matching window, topmost first; 0 for none. Owned windows and
    // windows without a caption are skipped; any mode but 0 and 1 matches nothing.
    TopLevelWindows::Handle FindPartWindow(const QString& caption, qint16 matchMode) const;

    // True when a window was found; it is then activated, whatever that gives.
    bool ActivatePartWindow(const QString& caption, qint16 matchMode) const;

    static bool captionMatches(const QString& windowCaption, const QString& searched, qint16 matchMode);

private:
    TopLevelWindows& m_windows;
};
