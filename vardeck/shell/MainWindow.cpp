#include "MainWindow.h"

#include "ButtonPictures.h"
#include "DeclarationPanel.h"
#include "MainForm.h"
#include "PictureButton.h"
#include "UserPrompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips)
{
    return twips / kTwipsPerPixel;
}
const QStringList kToolbarButtons = {u"Image1"_s, u"Image2"_s, u"Image3"_s, u"Image4"_s,  u"Image5"_s,
                                     u"Image8"_s, u"Image6"_s, u"Image9"_s, u"Image11"_s, u"Image100"_s};
} // namespace

MainWindow::MainWindow(MainForm& form, UserPrompt& prompt, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_form(form), m_prompt(prompt)
{
    setWindowTitle(u"Vardeck V2.0"_s);
    setMouseTracking(true);
    using G = ButtonPictures::Glyph;
    addToolButton(u"Image1"_s, u"导入"_s, 120, int(G::Import));
    addToolButton(u"Image11"_s, u"获取"_s, 1170, int(G::Fetch));
    addToolButton(u"Image2"_s, u"保存"_s, 2310, int(G::Save));
    addToolButton(u"Image3"_s, u"修改"_s, 3420, int(G::Modify));
    addToolButton(u"Image4"_s, u"删除"_s, 4530, int(G::Delete));
    addToolButton(u"Image5"_s, u"刷新"_s, 5640, int(G::Refresh));
    addToolButton(u"Image8"_s, u"清空"_s, 6720, int(G::Clear));
    addToolButton(u"Image100"_s, u"打印"_s, 7860, int(G::Print));
    addToolButton(u"Image6"_s, u"导出"_s, 8970, int(G::Export));
    addToolButton(u"Image9"_s, u"帮助"_s, 10080, int(G::Help));
    auto* emblem = new PictureButton(QString(), G::Emblem, QSize(px(795), px(720)), this);
    emblem->setObjectName(u"Image10"_s);
    emblem->setStates(false, false, false);
    emblem->move(px(11240), 0);

    auto* current = new QLabel(u"当前纳税人"_s, this);
    current->setObjectName(u"Label2"_s);
    current->move(px(150), px(900) + 3);
    m_query = new QComboBox(this);
    m_query->setObjectName(u"cmbQueryValue"_s);
    m_query->setEditable(true);
    m_query->setGeometry(px(150) + 80, px(900), 260, 24);

    m_panel = new DeclarationPanel(m_form.model(), this);
    m_panel->setGeometry(0, px(900) + 34, 796, 520);

    m_markTimer.setInterval(5000);
    connect(&m_markTimer, &QTimer::timeout, this, &MainWindow::resetMarks);
    connect(&m_form.model(), &DeclarationModel::markResetRequested, this, [this] { m_markTimer.start(); });
    connect(&m_form.model(), &DeclarationModel::queryCleared, this, [this] {
        m_query->setCurrentIndex(-1);
        m_query->setEditText(QString());
    });
    connect(m_buttons.value(u"Image8"_s), &PictureButton::clicked, this, [this] {
        m_form.model().setPrintChoicesShown(false);
        m_form.ClearForm();
    });

    qApp->installEventFilter(this);
}

PictureButton* MainWindow::addToolButton(const QString& name, const QString& label, int leftTwips, int glyph)
{
    auto* b = new PictureButton(label, ButtonPictures::Glyph(glyph), QSize(px(1050), px(720)), this);
    b->setObjectName(name);
    b->move(px(leftTwips), 0);
    connect(b, &PictureButton::hovered, this, [this, b] {
        RemoveAll();
        b->setState(ButtonPictures::State::Hover);
    });
    m_buttons.insert(name, b);
    return b;
}

void MainWindow::RemoveAll()
{
    for (const QString& name : kToolbarButtons) {
        if (PictureButton* b = m_buttons.value(name); b && b->state() != ButtonPictures::State::Pressed)
            b->setState(ButtonPictures::State::Normal);
    }
}

void MainWindow::RomoveAll_z()
{
    // The print choices come with the printing of declarations.
}

void MainWindow::openWindow()
{
    m_form.Open();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    resize(802, 600);
    move(screen.topLeft());
    m_markTimer.start();
}

void MainWindow::resetMarks()
{
    m_markTimer.stop();
    m_form.model().clearMarks();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_prompt.ask(u"真的要退出系统吗？"_s)) {
        event->ignore();
        return;
    }
    event->accept();
    qApp->removeEventFilter(this);
    QApplication::quit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter anywhere in the window moves to the next control, as Tab does.
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && widget && widget->window() == this
            && widget == QApplication::focusWidget()) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    RemoveAll();
    RomoveAll_z();
    QWidget::mouseMoveEvent(event);
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(226, 235, 247));
    p.fillRect(QRect(0, 0, width(), px(720)), QColor(180, 202, 232));
}
