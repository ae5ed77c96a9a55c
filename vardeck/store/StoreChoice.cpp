/*
 * Picks the store's URL from three sources in a fixed order: the first one that is not blank after
 * trimming wins. The override is a function-local static, so it holds for the whole process.
 */
#include "StoreChoice.h"

using namespace Qt::Literals::StringLiterals;

namespace {
QString& overrideUrl()
{
    static QString url;
    return url;
}
} // namespace

namespace StoreChoice {

QString settingName()
{
    return u"database"_s;
}

void setOverride(const QString& url)
{
    overrideUrl() = url.trimmed();
}

QString chosenUrl(const QString& setting)
{
    return resolve(overrideUrl(), qEnvironmentVariable("VARDECK_DATABASE"), setting);
}

QString resolve(const QString& option, const QString& environment, const QString& setting)
{
    // Each candidate is trimmed before it is tested, so an option of only spaces falls through to
    // the next one; ("  ", "u", "s") gives "u".
    for (const QString& candidate : {option, environment, setting}) {
        const QString t = candidate.trimmed();
        if (!t.isEmpty())
            return t;
    }
    return {};
}

} // namespace StoreChoice
