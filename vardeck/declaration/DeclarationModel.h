#pragma once

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// One declaration as the main window holds it: the text of every text field
// (typed, read-only dealer fields and the two hidden ones), the invoice date,
// the selection of the four lists, the marks the input check leaves on faulty
// fields, and the window state that travels with the declaration (the stored
// row shown, the invoice period of the import and the two print flags).
//
// The window shows the model and forwards edits to it; the check, the binding
// and the record commands act on it, so they run the same without a window.
class DeclarationModel : public QObject
{
    Q_OBJECT

public:
    // Background state of a field: normal grey, yellow for a fault, white for
    // a value the check corrected (dw).
    enum class Mark
    {
        None,
        Fault,
        Corrected
    };

    explicit DeclarationModel(QObject* parent = nullptr);

    // Text fields, addressed by field name. Unknown names read empty and are
    // ignored on write.
    QString text(const QString& name) const;
    void setText(const QString& name, const QString& text);

    // The invoice date kprq.
    QDate invoiceDate() const { return m_invoiceDate; }
    void setInvoiceDate(const QDate& date);

    // List fields: the selected index (-1 for none) into the field's items.
    QStringList listItems(const QString& name) const;
    int listIndex(const QString& name) const;
    void setListIndex(const QString& name, int index);
    // The selected item's text, empty when nothing is selected.
    QString listText(const QString& name) const;
    // Selects the item with exactly this text; false (selection unchanged) when none matches.
    bool selectListText(const QString& name, const QString& text);
    // The code of the selected identity document kind (nsrzjzlmc), 0 for none.
    int cardCode() const;
    bool selectCardCode(int code);

    // Refills the four lists with their items and selects the first of each;
    // the rate list selects the clerk's own rate when there is one.
    void fillLists();

    // The VAT rate the clerk chose last (an item of zzssl), which a new
    // declaration opens on: no declaration has had the list's first rate
    // since 2018. Empty until the clerk chooses one.
    QString preferredRate() const { return m_preferredRate; }
    // The clerk's own choice: remembered, and announced for the settings.
    void setPreferredRate(const QString& rate);
    // The remembered choice of an earlier run; not announced.
    void restorePreferredRate(const QString& rate);

    bool isBankTransfer() const;
    bool bankFieldsVisible() const { return m_bankFieldsVisible; }

    // Fields marked by the last check.
    Mark mark(const QString& name) const { return m_marks.value(name, Mark::None); }
    void setMark(const QString& name, Mark mark);
    void clearMarks();
    QStringList markedFields() const;

    // Stored declaration shown on the window; 0 for a new one.
    qint64 curRecId() const { return m_curRecId; }
    void setCurRecId(qint64 id);

    // Date window of the invoice database import.
    QDate startDate() const { return m_startDate; }
    QDate endDate() const { return m_endDate; }
    void setPeriod(const QDate& start, const QDate& end);

    bool canPrintFront() const { return m_canPrintFront; }
    void setCanPrintFront(bool on);
    bool printChoicesShown() const { return m_printChoicesShown; }
    void setPrintChoicesShown(bool on);

    // The texts a freshly created window holds: dw "0", scqymc and zypz one
    // space each, every other text field empty.
    void setInitialTexts();
    // Empties every text field except the six dealer fields.
    void clearDeclarationFields();
    // Prepares the window for a new declaration; the lists keep their selection.
    void clearForm(const QDate& today);
    // Copies the dealer's row (Enterprise column name -> value) into the six dealer fields.
    void setDealer(const QHash<QString, QString>& dealerColumns);

    // Whether the declaration on the window differs from what it held when it
    // was last shown, saved or emptied: work the clerk would lose if the form
    // were emptied or replaced now. The dealer fields, marks and print flags
    // do not count.
    bool isEdited() const;
    // What the window holds now counts as unedited.
    void setUnedited();

    // Asks the window to put the focus into a field (and select its text).
    void requestFocus(const QString& name, bool selectAll);
    // A check marked fields: the window starts its 5-second mark reset.
    void requestMarkReset();

signals:
    void textChanged(const QString& name);
    void invoiceDateChanged();
    void listChanged(const QString& name);
    void markChanged(const QString& name);
    void bankFieldsVisibleChanged(bool visible);
    void curRecIdChanged();
    void periodChanged();
    void printStateChanged();
    void focusRequested(const QString& name, bool selectAll);
    void markResetRequested();
    void queryCleared();
    void preferredRateChanged(const QString& rate);

private:
    void applyPaymentRule();
    void selectPreferredRate();

    QHash<QString, QString> m_texts;
    QHash<QString, int> m_listIndex;
    QHash<QString, Mark> m_marks;
    QDate m_invoiceDate;
    QDate m_startDate;
    QDate m_endDate;
    qint64 m_curRecId = 0;
    bool m_bankFieldsVisible = false;
    bool m_canPrintFront = false;
    bool m_printChoicesShown = false;
    // The declaration as last shown, saved or emptied.
    QHash<QString, QString> m_uneditedTexts;
    QHash<QString, int> m_uneditedLists;
    QDate m_uneditedDate;
    QString m_preferredRate;
};
