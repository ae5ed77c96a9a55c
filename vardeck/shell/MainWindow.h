#pragma once

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <memory>

class DeclarationPanel;
class FileChooser;
class MainForm;
class OwnerChooser;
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
    ~MainWindow() override;

    DeclarationPanel* panel() const { return m_panel; }
    PictureButton* button(const QString& name) const { return m_buttons.value(name); }
    QComboBox* queryBox() const { return m_query; }
    // Image7, the query button beside the query box.
    QLabel* queryButton() const { return m_queryButton; }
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
    void wireRecordCommands();
    void showQueryItems();
    void showQuerySelection();
    void queryTyped(const QString& text);
    bool queryButtonEvent(QEvent* event);

    MainForm& m_form;
    UserPrompt& m_prompt;
    DeclarationPanel* m_panel;
    QComboBox* m_query;
    QLabel* m_queryButton;
    bool m_queryButtonDown = false;
    QHash<QString, PictureButton*> m_buttons;
    QTimer m_markTimer;
    // The dialogs of the record commands and the export, until a test passes its own.
    std::unique_ptr<OwnerChooser> m_ownerChooser;
    std::unique_ptr<FileChooser> m_fileChooser;
};
