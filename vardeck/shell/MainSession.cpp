/*
 * Builds one run's form and window from the chosen stores, restores the remembered VAT rate, and
 * reads the window's web addresses from the machine-wide settings. Members are constructed in
 * declaration order (clock, stores, form, window), so the form and the window receive objects that
 * already exist.
 */
#include "shell/MainSession.h"

#include "settings/ChosenStore.h"
#include "settings/Registry.h"
#include "startup/DealerChoice.h"

namespace {
// Reads the named value under the settings key of the local-machine hive, trimmed; an empty or
// blank value gives the fallback.
QString setting(const Registry& registry, const QString& name, const QString& fallback)
{
    const QString value =
        registry.GetRegString(SettingsStore::Hive::LocalMachine, Registry::settingsKey(), name).trimmed();
    return value.isEmpty() ? fallback : value;
}
} // namespace

MainSession::MainSession(const CurrentDealer& dealer, bool fromChoice, const ChosenStore& chosen,
                         SettingsStore& settings, Registry& registry, UserPrompt& prompt,
                         const Desktop& desktop, const QString& dataSource)
    : m_business(chosen.business()), m_dealers(chosen.dealers()),
      m_form(dealer.id, m_business, m_dealers, prompt, m_clock), m_window(m_form, m_business, prompt, m_clock)
{
    DeclarationModel& model = m_form.model();
    model.restorePreferredRate(registry.lastVatRate());
    // Each change of the preferred rate is written back to the registry, which must therefore
    // outlive the model.
    QObject::connect(&model, &DeclarationModel::preferredRateChanged,
                     [&registry](const QString& rate) { registry.rememberVatRate(rate); });
    // The maker site falls back to an empty string, which hides its link; the tax site falls back
    // to taxSiteDefault.
    m_window.setDesktop(desktop.shell, desktop.helpFile, setting(registry, makerSiteValue(), QString()),
                        setting(registry, taxSiteValue(), taxSiteDefault()));
    m_window.setSettings(&settings);
    m_window.setWindowTitle(DealerChoice::mainCaption(dealer, fromChoice));
    m_window.setupImports(registry, dealer.name, dataSource, chosen.dealers());
}
