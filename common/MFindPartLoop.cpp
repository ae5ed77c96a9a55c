#include "common/MFindPartLoop.h"

namespace {

// Latin letters only: Chinese and other characters compare as they are, and
// the text keeps its length.
QString upperLatin(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

} // namespace

MFindPartLoop::MFindPartLoop(TopLevelWindows& windows) : m_windows(windows) {}

bool MFindPartLoop::captionMatches(const QString& windowCaption, const QString& searched, qint16 matchMode)
{
    const QString caption = upperLatin(windowCaption);
    const QString text = upperLatin(searched);
    switch (matchMode) {
    case BeginsWith:
        return caption.startsWith(text);
    case Contains:
        return caption.contains(text);
    default:
        return false;
    }
}

TopLevelWindows::Handle MFindPartLoop::FindPartWindow(const QString& caption, qint16 matchMode) const
{
    const QList<TopLevelWindows::Window> windows = m_windows.list();
    for (const TopLevelWindows::Window& w : windows) {
        if (w.owned || w.caption.isEmpty() || w.handle == 0)
            continue;
        if (captionMatches(w.caption, caption, matchMode))
            return w.handle;
    }
    return 0;
}

bool MFindPartLoop::ActivatePartWindow(const QString& caption, qint16 matchMode) const
{
    const TopLevelWindows::Handle window = FindPartWindow(caption, matchMode);
    if (window == 0)
        return false;
    m_windows.activate(window);
    return true;
}
