#include "print/BothSidesSetting.h"

#include "platform/SettingsStore.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The program's own key, beside its other settings.
const QString kKey = u"SOFTWARE\\Norvik"_s;

} // namespace

std::optional<bool> BothSidesSetting::value() const
{
    if (!m_store)
        return m_value;
    const QString text = m_store->getString(SettingsStore::Hive::LocalMachine, kKey, valueName()).trimmed();
    if (text == u"1"_s)
        return true;
    if (text == u"0"_s)
        return false;
    return std::nullopt;
}

QString BothSidesSetting::unsavedText() const
{
    return u"无法保存双面打印的设置："_s + m_error;
}

bool BothSidesSetting::set(bool bothSides)
{
    m_error.clear();
    m_value = bothSides;
    if (!m_store)
        return true;
    if (m_store->setString(SettingsStore::Hive::LocalMachine, kKey, valueName(), bothSides ? u"1"_s : u"0"_s))
        return true;
    m_error = m_store->lastError();
    return false;
}
