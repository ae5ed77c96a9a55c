#pragma once

#include "settings/ChosenStore.h"
#include "startup/CurrentDealer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DailyBackup;
class DealerChoice;
class DealerChoiceWindow;
class EDBClass;
class NoticeWindow;
class Registry;
class SettingsStore;
class StoreCopy;
class UserPrompt;

// Vardeck's way from its start to the main window: a restore of the store
// cut off part-way is settled before the store is opened, the clerk chooses
// the dealer, the one-time notice comes between unless turned off, the data
// source is settled, and once the main window is up the first start of the
// day takes the daily backup of the store.
class StartupFlow : public QObject
{
    Q_OBJECT

public:
    // Builds and shows the main window for the dealer; fromChoice: straight
    // from the choice, without the notice between; dataSource: the
    // CurDataSource the start settled.
    using MainOpener =
        std::function<void(const CurrentDealer& dealer, bool fromChoice, const QString& dataSource)>;

    StartupFlow(const ChosenStore& chosen, SettingsStore& settings, Registry& registry, UserPrompt& prompt,
                MainOpener openMain, QObject* parent = nullptr);
    ~StartupFlow() override;

    // Settles the restore, shows the dealer choice and takes the data source step.
    void start();

    // The choice window while it is open; it closes itself once the main
    // window opens.
    DealerChoiceWindow* choiceWindow() const { return m_choiceWindow; }
    // The notice while it is shown.
    NoticeWindow* notice() const { return m_notice.get(); }
    // CurDataSource: settled by start(), changed later through the data panel.
    const QString& dataSource() const { return m_dataSource; }
    DailyBackup* dailyBackup() const { return m_dailyBackup.get(); }

signals:
    // The clerk asked the choice window for the dealer editor.
    void dealerEditorRequested();

private:
    void onChosen(const CurrentDealer& dealer, bool showNotice);
    void openMain(const CurrentDealer& dealer, bool fromChoice);

    ChosenStore m_chosen;
    Registry& m_registry;
    UserPrompt& m_prompt;
    MainOpener m_openMain;
    std::shared_ptr<StoreCopy> m_copy;
    std::unique_ptr<DailyBackup> m_dailyBackup;
    std::unique_ptr<EDBClass> m_dealers;
    std::unique_ptr<DealerChoice> m_choice;
    DealerChoiceWindow* m_choiceWindow = nullptr;
    std::unique_ptr<NoticeWindow> m_notice;
    QString m_dataSource;
};
