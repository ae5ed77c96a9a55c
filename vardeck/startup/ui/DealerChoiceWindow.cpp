#include "startup/ui/DealerChoiceWindow.h"

#include "pictures/ButtonPictures.h"
#include "pictures/PictureButton.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

DealerChoiceWindow::DealerChoiceWindow(DealerChoice& choice, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_choice(choice)
{
    setWindowTitle(u"选择企业名称"_s);
    setFixedSize(380, 264);
    setAttribute(Qt::WA_QuitOnClose, true);

    auto* caption = new QLabel(u"选择企业名称："_s, this);
    caption->setGeometry(40, 70, 300, 22);
    m_names = new QComboBox(this);
    m_names->setEditable(false);
    m_names->setGeometry(40, 96, 300, 26);

    m_editDealers = new QPushButton(u"设置企业信息…"_s, this);
    m_editDealers->setToolTip(u"打开经销商信息设置程序，添加或修改本企业的信息"_s);
    m_editDealers->setGeometry(40, 200, 120, 28);
    connect(m_editDealers, &QPushButton::clicked, this, &DealerChoiceWindow::dealerEditorRequested);

    m_ok = new PictureButton(u"确定"_s, ButtonPictures::Glyph::None, QSize(90, 34), this);
    m_ok->move(270, 196);
    connect(m_ok, &PictureButton::hovered, this, [this] { m_ok->setState(ButtonPictures::State::Hover); });
    m_ok->setKeyboardFocusable(true);
    connect(m_ok, &PictureButton::clicked, this, &DealerChoiceWindow::ok);
    setTabOrder(m_names, m_editDealers);
    setTabOrder(m_editDealers, m_ok);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    loadDealerList();
}

void DealerChoiceWindow::loadDealerList()
{
    const QString current = m_names->currentText();
    m_names->clear();
    for (const DealerChoice::Item& item : m_choice.loadDealerList())
        m_names->addItem(item.name, item.id);
    if (m_names->count() > 0) {
        const int keep = m_names->findText(current);
        m_names->setCurrentIndex(keep >= 0 ? keep : 0);
    }
    // The way to the dealer editor stands out while there is nothing to choose.
    m_editDealers->setDefault(m_names->count() == 0);
}

void DealerChoiceWindow::ok()
{
    std::optional<DealerChoice::Item> selected;
    if (m_names->currentIndex() >= 0)
        selected = DealerChoice::Item{m_names->currentText(), m_names->currentData().toLongLong()};
    CurrentDealer dealer;
    const DealerChoice::Next next = m_choice.choose(selected, dealer);
    if (next == DealerChoice::Next::Stay)
        return;
    emit chosen(dealer, next == DealerChoice::Next::Notice);
    close();
}

void DealerChoiceWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, ButtonPictures::background(size(), u"车辆购置税纳税申报"_s));
}

void DealerChoiceWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter chooses the dealer shown, as the OK of a dialog would; on the
    // editor's button, or while there is no dealer to choose, it opens the editor.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == m_editDealers || m_editDealers->isDefault())
            m_editDealers->click();
        else
            ok();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DealerChoiceWindow::event(QEvent* e)
{
    // Coming back from the dealer editor shows the dealers added there.
    if (e->type() == QEvent::WindowActivate) {
        loadDealerList();
        // With dealers to choose from, Enter chooses one rather than
        // opening the editor again.
        if (m_names->count() > 0 && (!focusWidget() || focusWidget() == m_editDealers))
            m_names->setFocus();
    }
    return QWidget::event(e);
}
