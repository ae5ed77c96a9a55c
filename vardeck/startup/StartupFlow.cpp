#include "startup/StartupFlow.h"

#include "backup/BackupSettings.h"
#include "backup/DailyBackup.h"
#include "platform/UserPrompt.h"
#include "settings/Registry.h"
#include "startup/DealerChoice.h"
#include "startup/ui/DealerChoiceWindow.h"
#include "startup/ui/NoticeWindow.h"
#include "store/EDBClass.h"
#include "store/StoreCopy.h"

#include <QDateTime>

StartupFlow::StartupFlow(const ChosenStore& chosen, SettingsStore& settings, Registry& registry,
                         UserPrompt& prompt, MainOpener openMain, QObject* parent)
    : QObject(parent), m_chosen(chosen), m_registry(registry), m_prompt(prompt),
      m_openMain(std::move(openMain)), m_copy(StoreCopy::of(m_chosen.business(), m_chosen.dealers()))
{
    const BackupSettings backupSettings(settings, m_chosen.dataFolder());
    m_dailyBackup =
        std::make_unique<DailyBackup>(m_copy, backupSettings.folder(), backupSettings.keep(), prompt);
}

StartupFlow::~StartupFlow()
{
    // The choice window refers to the choice, which goes with this object.
    delete m_choiceWindow;
}

void StartupFlow::start()
{
    if (const QString settled = m_copy->settleInterrupted(); !settled.isEmpty())
        m_prompt.warning(settled);
    m_dealers = std::make_unique<EDBClass>(m_chosen.dealers());
    m_choice = std::make_unique<DealerChoice>(*m_dealers, m_registry, m_prompt);

    m_choiceWindow = new DealerChoiceWindow(*m_choice);
    m_choiceWindow->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_choiceWindow, &QObject::destroyed, this, [this] { m_choiceWindow = nullptr; });
    connect(m_choiceWindow, &DealerChoiceWindow::dealerEditorRequested, this,
            &StartupFlow::dealerEditorRequested);
    connect(m_choiceWindow, &DealerChoiceWindow::chosen, this, &StartupFlow::onChosen);
    m_choiceWindow->show();

    m_dataSource = m_registry.StartupDataSourceStep();
}

void StartupFlow::onChosen(const CurrentDealer& dealer, bool showNotice)
{
    if (!showNotice) {
        openMain(dealer, true);
        return;
    }
    m_notice = std::make_unique<NoticeWindow>();
    connect(m_notice.get(), &NoticeWindow::accepted, this, [this, dealer](bool turnOff) {
        if (turnOff)
            m_registry.TurnNoticeOff();
        openMain(dealer, false);
    });
    m_notice->show();
}

void StartupFlow::openMain(const CurrentDealer& dealer, bool fromChoice)
{
    m_openMain(dealer, fromChoice, m_dataSource);
    m_dailyBackup->startIfDue(QDateTime::currentDateTime());
}
