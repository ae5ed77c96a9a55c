#pragma once

#include "common/DeclarationFields.h"
#include "declaration/DeclarationModel.h"

#include <QHash>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

// The four groups of declaration fields on the main window (buyer, invoice,
// vehicle, dealer). Shows the model and forwards every edit to it; colours,
// focus and the visibility of the bank fields live here.
class DeclarationPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DeclarationPanel(DeclarationModel& model, QWidget* parent = nullptr);

    // The editor of a field, or nullptr for the hidden fields.
    QWidget* editor(const QString& name) const;
    QLineEdit* lineEdit(const QString& name) const { return m_lines.value(name); }
    QComboBox* comboBox(const QString& name) const { return m_combos.value(name); }
    QDateEdit* dateEdit() const { return m_date; }
    QLabel* caption(const QString& name) const { return m_captions.value(name); }

    // Colours of the window's fields.
    static QColor normalColour() { return {242, 242, 242}; }
    static QColor focusColour() { return {255, 255, 192}; }
    static QColor faultColour() { return {255, 255, 0}; }
    static QColor correctedColour() { return {255, 255, 255}; }
    static QColor dealerTextColour() { return {0, 128, 0}; }

    // The background a field shows now.
    QColor background(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeGroup(const QString& title, DeclarationFields::Group group);
    QWidget* makeEditor(const QString& name);
    void setBackground(QWidget* editor, const QColor& colour);
    void showText(const QString& name);
    void showList(const QString& name);
    void showMark(const QString& name);
    // The background a field's state asks for: its mark, else the focus colour, else normal.
    void showColour(const QString& name, bool focused);
    void showBankFields(bool visible);

    DeclarationModel& m_model;
    QHash<QString, QLineEdit*> m_lines;
    QHash<QString, QComboBox*> m_combos;
    QHash<QString, QLabel*> m_captions;
    QHash<QObject*, QString> m_names;
    QDateEdit* m_date = nullptr;
};
