#pragma once

#include "startup/CurrentDealer.h"
#include "startup/DealerChoice.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class PictureButton;

// "选择企业名称": the clerk picks the dealer this run works for. With no dealer
// yet it offers to open the dealer editor, so a first run is no dead end.
class DealerChoiceWindow : public QWidget
{
    Q_OBJECT

public:
    DealerChoiceWindow(DealerChoice& choice, QWidget* parent = nullptr);

    QComboBox* nameList() const { return m_names; }
    // Refills the list from the Enterprise table.
    void loadDealerList();
    // The OK picture.
    void ok();

signals:
    // The dealer is chosen; showNotice: the one-time notice comes first.
    void chosen(const CurrentDealer& dealer, bool showNotice);
    // The clerk asked for the dealer editor.
    void dealerEditorRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DealerChoice& m_choice;
    QComboBox* m_names;
    QPushButton* m_editDealers;
    PictureButton* m_ok;
};
