#include "platform/widgets/TypingLimit.h"

#include <QLineEdit>
#include <QToolTip>

#include <algorithm>

QString TypingLimit::cutNotice(int limit, int dropped)
{
    return QStringLiteral("超过最长%1个字符，多出的%2个字符未能输入！").arg(limit).arg(dropped);
}

void TypingLimit::apply(QLineEdit* edit, int limit)
{
    new TypingLimit(edit, limit);
}

TypingLimit::TypingLimit(QLineEdit* edit, int limit) : QObject(edit), m_edit(edit), m_limit(limit)
{
    m_before = edit->text();
    // An edit signals textEdited before textChanged, so when textEdited comes
    // m_before still holds the text the edit started from.
    connect(edit, &QLineEdit::textEdited, this, &TypingLimit::trimEdit);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_trimming)
            return;
        // After a trimmed edit the box still signals the untrimmed text.
        if (m_trimmed) {
            m_trimmed = false;
            return;
        }
        m_before = text;
    });
}

void TypingLimit::trimEdit(const QString& text)
{
    const qsizetype allowed = std::max<qsizetype>(m_limit, m_before.size());
    const qsizetype excess = text.size() - allowed;
    if (excess <= 0)
        return;
    // What was typed or pasted ends at the caret: its tail goes, as maxLength would drop it.
    const int caret = m_edit->cursorPosition();
    const qsizetype from = std::max<qsizetype>(0, caret - excess);
    QString kept = text;
    kept.remove(from, caret - from);
    m_trimming = true;
    m_edit->setText(kept);
    m_edit->setCursorPosition(static_cast<int>(from));
    m_trimming = false;
    m_trimmed = true;
    m_before = kept;
    QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())),
                       cutNotice(static_cast<int>(allowed), static_cast<int>(excess)), m_edit, QRect(), 8000);
}
