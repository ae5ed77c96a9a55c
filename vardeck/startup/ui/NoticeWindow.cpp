#include "NoticeWindow.h"

#include "ButtonPictures.h"
#include "PictureButton.h"

#include <QCheckBox>
#include <QGuiApplication>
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
    setAttribute(Qt::WA_QuitOnClose, true);

    auto* label = new QLabel(text(), this);
    label->setWordWrap(true);
    label->setGeometry(28, 40, 316, 90);

    m_check = new QCheckBox(u"不在提醒我"_s, this);
    m_check->setGeometry(28, 160, 160, 24);

    auto* okButton = new PictureButton(u"确定"_s, ButtonPictures::Glyph::None, QSize(80, 32), this);
    okButton->move(270, 158);
    connect(okButton, &PictureButton::hovered, okButton, [okButton] { okButton->setState(ButtonPictures::State::Hover); });
    connect(okButton, &PictureButton::clicked, this, &NoticeWindow::ok);

    auto* closeButton = new PictureButton(QString(), ButtonPictures::Glyph::Close, QSize(22, 22), this);
    closeButton->setToolTip(u"关闭提示"_s);
    closeButton->setObjectName(u"Image1"_s);
    closeButton->move(342, 8);
    connect(closeButton, &PictureButton::clicked, this, &NoticeWindow::closeNotice);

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

void NoticeWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, ButtonPictures::background(size(), u"系统提示"_s));
}
