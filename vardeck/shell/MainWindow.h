#pragma once

#include <QHash>
#include <QTimer>
#include <QWidget>

class DeclarationPanel;
class MainForm;
class PictureButton;
class QComboBox;
class QLabel;
class UserPrompt;

// frmMain: the toolbar of picture buttons, the row with the query box, and the
// declaration's fields. Shows the main form's model and forwards events to it.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    MainWindow(MainForm& form, UserPrompt& prompt, QWidget* parent = nullptr);

    DeclarationPanel* panel() const { return m_panel; }
    PictureButton* button(const QString& name) const { return m_buttons.value(name); }
    QComboBox* queryBox() const { return m_query; }
    const QTimer& markTimer() const { return m_markTimer; }

    // Every toolbar button back to its normal picture.
    void RemoveAll();
    // The two print choices back to theirs (p_sbb greyed while the front may not be printed).
    void RomoveAll_z();

    // Opens the declaration for the current dealer and places the window.
    void openWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    PictureButton* addToolButton(const QString& name, const QString& label, int leftTwips, int glyph);
    void resetMarks();

    MainForm& m_form;
    UserPrompt& m_prompt;
    DeclarationPanel* m_panel;
    QComboBox* m_query;
    QHash<QString, PictureButton*> m_buttons;
    QTimer m_markTimer;
};
