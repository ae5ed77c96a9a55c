#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// Stops typing and pasting at a number of characters, as QLineEdit's
// maxLength does, but shows a longer text set by the program whole:
// maxLength would cut it, and an edit would then silently drop the rest.
// A text already too long may still be shortened or changed in place.
// Whatever is cut, a tip under the box says so: a paste or a phrase from the
// input method that loses its tail would otherwise look complete.
class TypingLimit : public QObject
{
public:
    // The tip shown under the box after a cut.
    static QString cutNotice(int limit, int dropped);

    // Attach before connecting to the box's textEdited: the edit is trimmed
    // before other handlers read the box's text.
    static void apply(QLineEdit* edit, int limit);

private:
    TypingLimit(QLineEdit* edit, int limit);
    void trimEdit(const QString& text);

    QLineEdit* m_edit;
    int m_limit;
    QString m_before;
    bool m_trimming = false;
    bool m_trimmed = false;
};
