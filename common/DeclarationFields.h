#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The one table of the declaration's 29 fields. The window, the input check,
// the codec and the report all read it; nothing else holds the field order.
namespace DeclarationFields {

constexpr int FieldCount = 29;

enum class Kind
{
    Text,        // typed by the clerk
    List,        // one item of a fixed code list
    Date,        // kprq only
    ReadOnlyText // filled from the current dealer's row
};

enum class Group
{
    Invoice,
    Buyer,
    Vehicle,
    Dealer,
    Hidden
};

// What a field's editor does when it takes the focus: nothing, turn light
// yellow, or turn light yellow and select its whole text.
enum class Focus
{
    None,
    Colour,
    SelectAll
};

struct Field
{
    int position;    // 1..29: payload, document and FieldNames order
    QString name;    // exact case: zgswjgDm and zgswjgdm are different
    QString caption; // window caption; empty for the hidden fields
    QString meaning; // English gloss for readers of the code
    Kind kind;
    int limit;             // maximum length, in GBK bytes for the check; 0 = none
    char requiredClass;    // 'Y', 'N', 'M', or 0 for none
    bool requiredEnforced; // class "Y" that the check enforces (not nsrdh, nsrdz, nsryb)
    Group group;
    int windowOrder; // 1..29: the order in which the window walks its fields
    Focus focus;
    int panelRow;             // row and column within the group's box on the window;
    int panelColumn;          // -1 for the hidden fields
    bool blankInExchangeFile; // the exchange file leaves it empty whatever the document holds
    bool emptyInExportForm;   // the export form of a document leaves it empty

    bool isText() const { return kind == Kind::Text || kind == Kind::ReadOnlyText; }
    bool isList() const { return kind == Kind::List; }
    bool isDealer() const { return group == Group::Dealer; }
    bool isHidden() const { return group == Group::Hidden; }
};

// The groups the window shows, in their order from the top, with their titles.
struct GroupCaption
{
    Group group;
    QString caption;
};
const QList<GroupCaption>& windowGroups();

// All 29 fields in position order (index 0 holds position 1).
const QList<Field>& fields();

// Exact, case-sensitive lookup; nullptr when the name is not a field.
const Field* field(const QString& name);

// The field at a 1-based position; nullptr outside 1..29.
const Field* fieldAt(int position);

// 1-based position of a name; 0 when the name is not a field.
int position(const QString& name);

// The 29 names in position order (index 0 holds position 1).
QStringList names();

// The 29 fields in the window's order: kprq, the four lists, then the text
// fields. Filling the window walks this order, so fkfs is set before khyh and zh.
QList<const Field*> inWindowOrder();

// The 24 text fields (typed, read-only and hidden) in the window's order;
// the byte-length check walks them in this order.
QList<const Field*> textFieldsInWindowOrder();

// Code lists, each in the order the window fills it; the first item is the default.
QStringList carTypes(); // cmbCarType
QStringList taxRates(); // zzssl
QStringList payTypes(); // fkfs
QString payTypeCash();
QString payTypeBankTransfer(); // makes khyh and zh required

struct CardType
{
    QString text;
    int code;
};

// nsrzjzlmc: identity document kinds; the record holds the code, not the text.
const QList<CardType>& cardTypes();
int cardCode(const QString& text); // 0 when the text is not an item
QString cardText(int code);        // empty when the code is not listed (there is no 80)

// The item texts of a list field (for nsrzjzlmc the kind texts); empty for other names.
QStringList listItems(const QString& name);

// The six dealer fields and the Enterprise columns they come from.
struct DealerField
{
    QString name;
    QString column;
    bool keepsWindowText; // filling from a stored document keeps the current dealer's value
};

const QList<DealerField>& dealerFields();
const DealerField* dealerField(const QString& name); // nullptr for non-dealer fields

} // namespace DeclarationFields
