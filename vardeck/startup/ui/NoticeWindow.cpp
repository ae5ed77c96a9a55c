#include "startup/ui/NoticeWindow.h"

#include "pictures/ButtonPictures.h"
#include "pictures/PictureButton.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

QString NoticeWindow::text()
{
    return u"系统将于2007年4月30日正式启用，为保证系统的稳定运行，请各位用户调整好自己计算机的系统日期，确保与实际日期相同！"_s;
}

NoticeWindow::NoticeWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setFixedSize(372, 208);
    // Not shown (there is no caption bar), but names the window to the desktop.
    setWindowTitle(UserPrompt::systemTitle());
    setAttribute(Qt::WA_QuitOnClose, true);

    auto* label = new QLabel(text(), this);
    label->setWordWrap(true);
    label->setGeometry(28, 40, 316, 90);

    m_check = new QCheckBox(u"不在提醒我"_s, this);
    m_check->setGeometry(28, 160, 160, 24);

    auto* okButton = new PictureButton(u"确定"_s, ButtonPictures::Glyph::None, QSize(80, 32), this);
    okButton->move(270, 158);
    connect(okButton, &PictureButton::hovered, okButton,
            [okButton] { okButton->setState(ButtonPictures::State::Hover); });
    okButton->setKeyboardFocusable(true);
    connect(okButton, &PictureButton::clicked, this, &NoticeWindow::ok);

    auto* closeButton = new PictureButton(QString(), ButtonPictures::Glyph::Close, QSize(22, 22), this);
    closeButton->setToolTip(u"关闭提示"_s);
    closeButton->setObjectName(u"Image1"_s);
    closeButton->move(342, 8);
    closeButton->setKeyboardFocusable(true);
    connect(closeButton, &PictureButton::clicked, this, &NoticeWindow::closeNotice);
    setTabOrder(m_check, okButton);
    setTabOrder(okButton, closeButton);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void NoticeWindow::ok()
{
    emit accepted(m_check->isChecked());
    close();
}

void NoticeWindow::closeNotice()
{
    close();
}

void NoticeWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The notice takes the keyboard, so Enter answers it at once.
    activateWindow();
    // The style draws focus only after a focus change by key; the notice is
    // answered by key from its first moment, so its focus shows from then.
    setAttribute(Qt::WA_KeyboardFocusChange);
    m_check->setFocus(Qt::ActiveWindowFocusReason);
}

void NoticeWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter is the notice's OK, wherever the focus is but on the close picture
    // (which takes Enter itself).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ok();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NoticeWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, ButtonPictures::background(size(), UserPrompt::systemTitle()));
}
