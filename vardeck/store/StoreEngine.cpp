/*
 * Chooses the engine from the location's kind, and builds LIKE patterns. A location whose URL
 * failed to parse has no server, so it gets the SQLite engine.
 */
#include "store/StoreEngine.h"

#include "store/PostgresEngine.h"
#include "store/SqliteEngine.h"
#include "store/StoreLocation.h"

using namespace Qt::Literals::StringLiterals;

StoreEngine::~StoreEngine() = default;

std::unique_ptr<StoreEngine> StoreEngine::forLocation(const StoreLocation& location,
                                                      const QList<SchemaMigration>& migrations)
{
    if (location.isServer())
        return std::make_unique<PostgresEngine>(location);
    return std::make_unique<SqliteEngine>(location, migrations);
}

QString StoreEngine::likePattern(const QString& text)
{
    QString escaped = text;
    // The backslash is replaced first, so the backslashes added for % and _ are not doubled again;
    // "50%_a" becomes "%50\%\_a%".
    escaped.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return u'%' + escaped + u'%';
}
