/*
 * Builds the dealer window by hand at fixed pixel places and keeps its nine line edits in
 * m_valueBoxes by box index, so box i and editor value i always pair up. pushValues copies the
 * boxes into the DealerEditor before each command and pullValues copies the editor back after each
 * load, while the editor makes every check and shows every message. The name list carries each
 * dealer's ID in Qt::UserRole, and choosing a row loads that dealer. An event filter on every
 * child turns Enter into a move to the next control.
 */
#include "selvane/DealerWindow.h"

#include "platform/widgets/TypingLimit.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace {
// The window's fixed size; the geometries in buildControls are laid out to fit inside it.
constexpr int WindowWidth = 537;
constexpr int WindowHeight = 385;

// 宋体 holds Latin letters of its own; where it is missing, the substitutes
// pair a serif Latin face with a sans Chinese one. One CJK sans face, which
// holds both, keeps names and numbers in one hand; the Windows faces remain
// for a system that has no such face.
QFont windowFont(const QString& windowsFace)
{
    QFont font;
    // Qt tries the families in order for each character, so the first CJK face installed serves
    // both Latin and Chinese text.
    font.setFamilies({u"Noto Sans CJK SC"_s, u"Source Han Sans SC"_s, u"WenQuanYi Zen Hei"_s, windowsFace});
    return font;
}
} // namespace

DealerWindow::DealerWindow(const StoreLocation& dealers, UserPrompt& prompt, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_editor(dealers, prompt)
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(u"经销商信息"_s);
    setFixedSize(WindowWidth, WindowHeight);
    QFont font = windowFont(u"SimSun"_s);
    font.setPointSize(9);
    font.setBold(true);
    setFont(font);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    // The controls must exist before showDealer, since pullValues writes into the boxes.
    buildControls();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // A failed open is reported here, yet the window is still loaded, listed and shown.
    m_editor.reportOpenFailure();
    showDealer(u"qu"_s);
    fillNameList();
}

void DealerWindow::buildControls()
{
    auto* selectCaption = new QLabel(u"选择企业名称："_s, this);
    selectCaption->setGeometry(12, 10, 170, 20);

    m_nameList = new QListWidget(this);
    m_nameList->setObjectName(u"lstName"_s);
    m_nameList->setGeometry(12, 32, 170, 306);
    m_nameList->setSortingEnabled(false);
    QFont listFont = windowFont(u"Arial"_s);
    listFont.setPointSizeF(10.5);
    listFont.setBold(false); // not the window's bold
    m_nameList->setFont(listFont);
    QPalette grey = m_nameList->palette();
    grey.setColor(QPalette::Base, QColor(0xF3, 0xF3, 0xF3));
    m_nameList->setPalette(grey);
    // currentRowChanged follows keyboard moves; itemClicked also catches a click on the row that
    // is already current, which reloads that dealer and drops unsaved edits.
    connect(m_nameList, &QListWidget::currentRowChanged, this, &DealerWindow::onNameChosen);
    connect(m_nameList, &QListWidget::itemClicked, this, &DealerWindow::onNameChosen);

    m_frame = new QGroupBox(u"企业信息"_s, this);
    m_frame->setObjectName(u"Frame1"_s);
    m_frame->setGeometry(194, 6, 331, 332);

    // Filled with nulls first so each box can be stored at its own f.index, whatever order
    // fields() gives.
    for (int i = 0; i < DealerEditor::FieldCount; ++i)
        m_valueBoxes.append(nullptr);
    int row = 0;
    QWidget* previous = m_nameList;
    for (const DealerEditor::Field& f : DealerEditor::fields()) {
        // Rows lie 33 pixels apart from y 24: the ninth starts at 288 and ends at 310, inside the
        // 332-high frame.
        const int y = 24 + row++ * 33;
        auto* label = new QLabel(f.label, m_frame);
        label->setGeometry(8, y, 126, 22);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* box = new QLineEdit(m_frame);
        box->setObjectName(u"txtValue%1"_s.arg(f.index));
        box->setGeometry(136, y, 186, 22);
        // A longer value stored earlier shows whole; only typing stops at the limit.
        TypingLimit::apply(box, f.maxLength);
        box->setToolTip(f.toolTip);
        label->setBuddy(box);
        m_valueBoxes[f.index] = box;
        // Tab runs from the list down the boxes and on to the buttons in the order they are made.
        setTabOrder(previous, box);
        previous = box;
    }

    struct ButtonPlace
    {
        QPushButton** button;
        const char16_t* name;
        QString caption;
        int x, width;
        void (DealerWindow::*slot)();
    };
    const ButtonPlace buttons[] = {
        {&m_saveButton, u"cmdSave", u"添加/保存(&S)"_s, 194, 104, &DealerWindow::onSave},
        {&m_modifyButton, u"cmdModify", u"修改(&M)"_s, 303, 72, &DealerWindow::onModify},
        {&m_deleteButton, u"cmdDel", u"删除(&D)"_s, 380, 72, &DealerWindow::onDelete},
        {&m_closeButton, u"cmdCancel", u"关闭(&C)"_s, 457, 68, &DealerWindow::onClose},
    };
    for (const ButtonPlace& place : buttons) {
        auto* button = new QPushButton(place.caption, this);
        button->setObjectName(QString::fromUtf16(place.name));
        button->setGeometry(place.x, 346, place.width, 28);
        // Not auto-default, so no button becomes the one Enter presses; the filter below moves
        // focus instead.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, place.slot);
        *place.button = button;
        setTabOrder(previous, button);
        previous = button;
    }

    // The window sees every key first, as Enter moves on from any control.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(this);
}

bool DealerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // On to the next control; a text box it lands on has its text selected.
            focusNextChild();
            if (auto* box = qobject_cast<QLineEdit*>(focusWidget()))
                box->selectAll();
            // Returning true consumes the key, so no control sees Enter: a line edit emits no
            // returnPressed and a focused button is not pressed by it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DealerWindow::pushValues()
{
    for (int i = 0; i < DealerEditor::FieldCount; ++i)
        m_editor.setValue(i, m_valueBoxes[i]->text());
}

void DealerWindow::pullValues()
{
    for (int i = 0; i < DealerEditor::FieldCount; ++i)
        m_valueBoxes[i]->setText(m_editor.value(i));
}

void DealerWindow::focusBox(int index)
{
    // -1 means no single box is at fault, so focus stays where it is.
    if (index >= 0)
        m_valueBoxes[index]->setFocus(Qt::OtherFocusReason);
}

void DealerWindow::showDealer(const QString& id)
{
    m_editor.showDealer(id);
    pullValues();
}

void DealerWindow::fillNameList()
{
    // Blocked so that clearing and refilling fire no onNameChosen, which would reload a dealer.
    const QSignalBlocker quiet(m_nameList); // refilling is no choice of the clerk's
    m_nameList->clear();
    for (const DealerEditor::NameItem& item : m_editor.dealerNames()) {
        auto* entry = new QListWidgetItem(item.name, m_nameList);
        entry->setData(Qt::UserRole, item.id);
    }
    // No row is current after a refill, so choosing any row, even the first, counts as a change.
    m_nameList->setCurrentRow(-1);
}

void DealerWindow::onNameChosen()
{
    const QListWidgetItem* item = m_nameList->currentItem();
    // A current item that is not selected loads nothing.
    if (!item || !item->isSelected())
        return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    showDealer(QString::number(id));
    // Set even when the load found no row, since the editor's showDealer leaves the current dealer
    // untouched then.
    m_editor.setCurrentDealerId(id);
}

void DealerWindow::onSave()
{
    // The editor checks its own copy of the values, so the boxes are copied in first.
    pushValues();
    int focus = -1;
    if (m_editor.save(&focus))
        fillNameList();
    focusBox(focus);
}

void DealerWindow::onModify()
{
    pushValues();
    int focus = -1;
    if (m_editor.modify(&focus))
        fillNameList();
    focusBox(focus);
}

void DealerWindow::onClose()
{
    close();
}

void DealerWindow::onDelete()
{
    // false when the clerk declined; nothing has changed.
    if (!m_editor.remove())
        return;
    // remove() has already loaded the newest dealer into the editor; this shows it in the boxes.
    pullValues();
    fillNameList();
}
