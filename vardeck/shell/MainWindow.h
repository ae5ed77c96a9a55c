#pragma once

#include "shell/ToolbarButton.h"
#include "store/StoreLocation.h"

#include <QMap>
#include <QTimer>
#include <QWidget>

#include <memory>

class Clock;
class DBClass;
class DataPanel;
class DeclarationPanel;
class InvoicePoll;
class Registry;
class DeclarationPrinter;
class DesktopShell;
class FileChooser;
class MainForm;
class OwnerChooser;
class PictureButton;
class PrintSequence;
class QComboBox;
class QScrollArea;
class ReportPresenter;
class SettingsStore;
class QLabel;
class UserPrompt;

// frmMain: the toolbar of picture buttons, the row with the query box, and the
// declaration's fields. Shows the main form's model and forwards events to it.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // business: the store of the form's declarations, which the printing,
    // the poll and the import also write; clock: the form's.
    MainWindow(MainForm& form, DBClass& business, UserPrompt& prompt, const Clock& clock,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    DeclarationPanel* panel() const { return m_panel; }
    PictureButton* button(ToolbarButton id) const { return m_buttons.value(id); }
    QComboBox* queryBox() const { return m_query; }
    // Image7, the query button beside the query box.
    QLabel* queryButton() const { return m_queryButton; }
    const QTimer& markTimer() const { return m_markTimer; }
    // Every 8 seconds the lists catch up with declarations stored elsewhere.
    const QTimer& listsTimer() const { return m_listsTimer; }

    // Every toolbar button back to its normal picture.
    void resetToolbarPictures();
    // The two print choices back to theirs (the front's greyed while it may not be printed).
    void resetPrintChoicePictures();

    // Opens the declaration for the current dealer and places the window.
    void openWindow();
    // Fits the window into a screen's available area: the fixed size when it
    // fits, else as much as fits, the content scrolling inside.
    void fitToScreen(const QRect& available);
    // The scroll area around the content; none while the window fits its screen.
    QScrollArea* scrollArea() const { return m_scroll; }

    // The print sequence of the print button and the two print choices.
    PrintSequence& printSequence();
    // Replaces the preview window and print dialog (tests); before the first print.
    void setReportPresenter(ReportPresenter* presenter);
    // Where the printing keeps its choices (both sides); without one, the
    // window opens the platform's own on the first print.
    void setSettings(SettingsStore* settings) { m_settings = settings; }

    // The help beside the program and the two web addresses, opened through the desktop.
    void setDesktop(DesktopShell* shell, const QString& helpFile, const QString& makerSite,
                    const QString& taxSite);
    void openHelp();

    // The invoice imports: the automatic poll (Timer2) and its data panel, and
    // the backup-file import. The window works without them until this is called.
    void setupImports(Registry& registry, const QString& dealerName, const QString& curDataSource,
                      const StoreLocation& dealers);
    InvoicePoll* invoicePoll() const { return m_poll; }
    // The open and save dialogs of the window's commands (tests pass their own).
    void setFileChooser(FileChooser* chooser);
    DataPanel* dataPanel() const { return m_dataPanel; }
    // Image1: one run of the backup-file import.
    void importBackupFile();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    PictureButton* addToolButton(const ToolbarButtonInfo& info);
    void resetMarks();
    void wireRecordCommands();
    void showQueryItems();
    void showQuerySelection();
    void queryTyped(const QString& text);
    bool queryButtonEvent(QEvent* event);
    void wirePrinting();
    void showPrintChoices();
    void wireHelpAndLinks();
    void wireWindowKeys();
    void paintBackground(QWidget* target);
    // Key events the window's own rules act on; true when the event is used up.
    bool windowKeyEvent(QWidget* widget, QKeyEvent* key);

    MainForm& m_form;
    DBClass& m_business;
    UserPrompt& m_prompt;
    const Clock& m_clock;
    DeclarationPanel* m_panel;
    QComboBox* m_query;
    QLabel* m_queryButton;
    bool m_queryButtonDown = false;
    QMap<ToolbarButton, PictureButton*> m_buttons;
    QTimer m_markTimer;
    QTimer m_listsTimer;
    // The dialogs of the record commands and the export, until a test passes its own.
    std::unique_ptr<OwnerChooser> m_ownerChooser;
    std::unique_ptr<FileChooser> m_fileChooser;
    FileChooser* m_files = nullptr;
    // Printing: the preview window unless a test passed its own presenter;
    // the settings keep the two-sided answer.
    SettingsStore* m_settings = nullptr;
    std::unique_ptr<SettingsStore> m_printSettings;
    std::unique_ptr<ReportPresenter> m_ownPresenter;
    ReportPresenter* m_presenter = nullptr;
    std::unique_ptr<DeclarationPrinter> m_printer;
    std::unique_ptr<PrintSequence> m_printSequence;
    PictureButton* m_printInstructions = nullptr;
    PictureButton* m_printFront = nullptr;
    DesktopShell* m_desktop = nullptr;
    QString m_helpFile;
    QString m_makerSite;
    QString m_taxSite;
    QLabel* m_makerLink = nullptr;
    QLabel* m_helpLabel = nullptr; // "当前纳税人": a click opens the help
    PictureButton* m_emblem = nullptr;
    // Imports.
    InvoicePoll* m_poll = nullptr;
    DataPanel* m_dataPanel = nullptr;
    StoreLocation m_dealers{QString()};
    // Whether the last press of Enter or Space went to this window: a release
    // whose press closed a message box is not the window's.
    bool m_enterPressedHere = false;
    bool m_spacePressedHere = false;
    // Made when the screen is too small for the fixed window.
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
};
