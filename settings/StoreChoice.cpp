/*
 * Picks the store by precedence: the first of command-line option, environment variable and
 * setting that is not blank after trimming wins, else empty.
 */
#include "settings/StoreChoice.h"

using namespace Qt::Literals::StringLiterals;

namespace StoreChoice {

QString settingName()
{
    return u"database"_s;
}

QString resolve(const QString& option, const QString& environment, const QString& setting)
{
    for (const QString& candidate : {option, environment, setting}) {
        const QString t = candidate.trimmed();
        if (!t.isEmpty())
            return t;
    }
    return {};
}

} // namespace StoreChoice
