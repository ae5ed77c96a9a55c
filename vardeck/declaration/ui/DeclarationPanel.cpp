#include "declaration/ui/DeclarationPanel.h"

#include "common/DeclarationFields.h"
#include "platform/widgets/TypingLimit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
// Pixels between a caption and the fields beside it.
constexpr int kCaptionGap = 6;
} // namespace

DeclarationPanel::DeclarationPanel(DeclarationModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(6);
    for (const DeclarationFields::GroupCaption& group : DeclarationFields::windowGroups())
        layout->addWidget(makeGroup(group.caption, group.group));
    layout->addStretch();

    connect(&m_model, &DeclarationModel::textChanged, this, &DeclarationPanel::showText);
    connect(&m_model, &DeclarationModel::listChanged, this, &DeclarationPanel::showList);
    connect(&m_model, &DeclarationModel::markChanged, this, &DeclarationPanel::showMark);
    connect(&m_model, &DeclarationModel::bankFieldsVisibleChanged, this, &DeclarationPanel::showBankFields);
    connect(&m_model, &DeclarationModel::invoiceDateChanged, this, [this] {
        if (m_date->date() != m_model.invoiceDate())
            m_date->setDate(m_model.invoiceDate());
    });
    connect(&m_model, &DeclarationModel::focusRequested, this, [this](const QString& name, bool selectAll) {
        if (QWidget* w = editor(name)) {
            w->setFocus(Qt::OtherFocusReason);
            if (auto* line = qobject_cast<QLineEdit*>(w); line && selectAll)
                line->selectAll();
        }
    });

    for (const DeclarationFields::Field& f : DeclarationFields::fields()) {
        if (m_lines.contains(f.name))
            showText(f.name);
        if (m_combos.contains(f.name))
            showList(f.name);
    }
    showBankFields(m_model.bankFieldsVisible());
}

QWidget* DeclarationPanel::makeGroup(const QString& title, DeclarationFields::Group group)
{
    QList<QList<const DeclarationFields::Field*>> rows;
    for (const DeclarationFields::Field& f : DeclarationFields::fields()) {
        if (f.group != group)
            continue;
        while (rows.size() <= f.panelRow)
            rows.append(QList<const DeclarationFields::Field*>());
        QList<const DeclarationFields::Field*>& row = rows[f.panelRow];
        while (row.size() <= f.panelColumn)
            row.append(nullptr);
        row[f.panelColumn] = &f;
    }

    auto* box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(box);
    // The captions carry the gaps as margins: a grid leaves out its spacing
    // beside a column that holds only a spacer, which would shift the columns.
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(4);
    grid->setContentsMargins(8, 4, 8, 6);
    // Each caption column is as wide as its widest caption in any group, and
    // every group has the three field columns, so captions and fields line
    // up from group to group.
    for (int c = 0; c < 3; ++c) {
        int widest = 0;
        for (const DeclarationFields::Field& f : DeclarationFields::fields()) {
            if (f.group != DeclarationFields::Group::Hidden && f.panelColumn == c)
                widest = std::max(widest, fontMetrics().horizontalAdvance(f.caption));
        }
        // The spacers keep a column that no field of this group uses, with
        // its share of the width and the spacing beside it.
        grid->addItem(
            new QSpacerItem(widest + 2 + 2 * kCaptionGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0,
            c * 2);
        grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Ignored, QSizePolicy::Minimum), 0, c * 2 + 1);
        grid->setColumnStretch(c * 2 + 1, 1);
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QList<const DeclarationFields::Field*>& row = rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const DeclarationFields::Field* f = row.at(c);
            auto* label = new QLabel(f->caption, box);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setContentsMargins(kCaptionGap, 0, kCaptionGap, 0);
            m_captions.insert(f->name, label);
            grid->addWidget(label, r, c * 2);
            const bool fullWidth = row.size() == 1;
            QWidget* editor = makeEditor(f->name);
            // The columns share the width by their stretch alone: an editor's
            // own width (a date field, a list) would shift its column.
            editor->setSizePolicy(QSizePolicy::Ignored, editor->sizePolicy().verticalPolicy());
            grid->addWidget(editor, r, c * 2 + 1, 1, fullWidth ? 5 : 1);
        }
    }
    return box;
}

QWidget* DeclarationPanel::makeEditor(const QString& name)
{
    const DeclarationFields::Field* f = DeclarationFields::field(name);
    QWidget* w = nullptr;
    if (f->kind == DeclarationFields::Kind::Date) {
        m_date = new QDateEdit(this);
        m_date->setDisplayFormat(u"yyyy-MM-dd"_s);
        m_date->setCalendarPopup(true);
        m_date->setDate(m_model.invoiceDate().isValid() ? m_model.invoiceDate() : QDate::currentDate());
        connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { m_model.setInvoiceDate(d); });
        w = m_date;
    } else if (f->isList()) {
        auto* combo = new QComboBox(this);
        combo->addItems(DeclarationFields::listItems(name));
        if (name == u"nsrzjzlmc"_s) {
            const QList<DeclarationFields::CardType>& cards = DeclarationFields::cardTypes();
            for (int i = 0; i < cards.size(); ++i)
                combo->setItemData(i, cards.at(i).code);
        }
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, name](int index) { m_model.setListIndex(name, index); });
        // Only the clerk's own choice of a rate is remembered, not a rate a
        // stored declaration brings.
        if (name == u"zzssl"_s)
            connect(combo, &QComboBox::activated, this,
                    [this, combo](int index) { m_model.setPreferredRate(combo->itemText(index)); });
        m_combos.insert(name, combo);
        w = combo;
    } else {
        auto* line = new QLineEdit(this);
        // Characters while typing; the check measures GBK bytes and marks a
        // longer value the imports stored, which shows whole.
        if (f->limit > 0)
            TypingLimit::apply(line, f->limit);
        if (f->isDealer()) {
            line->setReadOnly(true);
            line->setFrame(false);
            line->setFocusPolicy(Qt::NoFocus);
            QPalette p = line->palette();
            p.setColor(QPalette::Text, dealerTextColour());
            line->setPalette(p);
        }
        // The box's text, not the signal's: the typing limit may have trimmed it.
        connect(line, &QLineEdit::textEdited, this,
                [this, name, line] { m_model.setText(name, line->text()); });
        line->installEventFilter(this);
        m_lines.insert(name, line);
        w = line;
    }
    w->setObjectName(name);
    m_names.insert(w, name);
    // The dealer fields show on the group's own background.
    setBackground(w, f->isDealer() ? palette().color(QPalette::Window) : normalColour());
    return w;
}

QWidget* DeclarationPanel::editor(const QString& name) const
{
    if (QLineEdit* l = m_lines.value(name))
        return l;
    if (QComboBox* c = m_combos.value(name))
        return c;
    if (name == u"kprq"_s)
        return m_date;
    return nullptr;
}

QColor DeclarationPanel::background(const QString& name) const
{
    const QWidget* w = editor(name);
    return w ? w->palette().color(QPalette::Base) : QColor();
}

void DeclarationPanel::setBackground(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Button, colour);
    w->setPalette(p);
}

bool DeclarationPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QString name = m_names.value(watched);
    if (!name.isEmpty() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        auto* line = static_cast<QLineEdit*>(watched);
        const bool in = event->type() == QEvent::FocusIn;
        showColour(name, in);
        // After the focus event the click that gave the focus places the
        // caret, so the selection is made once the event has been handled.
        if (in && DeclarationFields::field(name)->focus == DeclarationFields::Focus::SelectAll)
            QTimer::singleShot(0, line, [line] { line->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

void DeclarationPanel::showText(const QString& name)
{
    QLineEdit* line = m_lines.value(name);
    if (line && line->text() != m_model.text(name))
        line->setText(m_model.text(name));
}

void DeclarationPanel::showList(const QString& name)
{
    QComboBox* combo = m_combos.value(name);
    if (combo && combo->currentIndex() != m_model.listIndex(name))
        combo->setCurrentIndex(m_model.listIndex(name));
}

void DeclarationPanel::showMark(const QString& name)
{
    // A mark taken away leaves the normal colour even on the focused field;
    // the focus colour comes back with the next focus change.
    showColour(name, false);
}

void DeclarationPanel::showColour(const QString& name, bool focused)
{
    QWidget* w = editor(name);
    if (!w)
        return;
    // A mark wins over the focus colour: the message of a failed check takes
    // the focus and gives it back, and the mark is the clerk's only pointer
    // to the faulty field.
    const DeclarationFields::Field* f = DeclarationFields::field(name);
    switch (m_model.mark(name)) {
    case DeclarationModel::Mark::Fault:
        setBackground(w, faultColour());
        return;
    case DeclarationModel::Mark::Corrected:
        setBackground(w, correctedColour());
        return;
    case DeclarationModel::Mark::None:
        break;
    }
    if (f->isDealer())
        setBackground(w, palette().color(QPalette::Window));
    else if (focused && f->focus != DeclarationFields::Focus::None)
        setBackground(w, focusColour());
    else
        setBackground(w, normalColour());
}

void DeclarationPanel::showBankFields(bool visible)
{
    for (const QString& name : {u"khyh"_s, u"zh"_s}) {
        m_lines.value(name)->setVisible(visible);
        m_captions.value(name)->setVisible(visible);
    }
}
