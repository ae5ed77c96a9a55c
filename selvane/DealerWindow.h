#pragma once

#include "selvane/DealerEditor.h"

#include <QList>
#include <QWidget>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class UserPrompt;

// Selvane's one window: the dealers on the left, the nine particulars of the
// current one on the right, and the add, change, delete and close buttons.
// The rules are DealerEditor's; this shows them.
class DealerWindow : public QWidget
{
    Q_OBJECT

public:
    DealerWindow(const StoreLocation& dealers, UserPrompt& prompt, QWidget* parent = nullptr);

    DealerEditor& editor() { return m_editor; }
    QLineEdit* textBox(int index) const { return m_valueBoxes.value(index); }
    QListWidget* nameList() const { return m_nameList; }

    void showDealer(const QString& id);
    void fillNameList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onSave();
    void onModify();
    void onDelete();
    void onClose();
    void onNameChosen();

private:
    void buildControls();
    void pushValues();
    void pullValues();
    void focusBox(int index);

    DealerEditor m_editor;
    QListWidget* m_nameList = nullptr;
    QGroupBox* m_frame = nullptr;
    QList<QLineEdit*> m_valueBoxes; // by box index
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_modifyButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
