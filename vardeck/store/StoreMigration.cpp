/*
 * Checks the two SQLite files and then copies them onto a server, stopping at the first message
 * any step returns. Both sources are surveyed and checked for faults and key range before the
 * target is opened. Then the target's columns are checked against each source table, and the
 * target is filled. Row counts are given only when every step came back empty.
 */
#include "store/StoreMigration.h"

#include "store/DatabaseUrl.h"
#include "store/MigrationSource.h"
#include "store/MigrationTarget.h"
#include "store/MigrationTexts.h"

#include <QStringList>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Why the server cannot take the files as they are, a line for each
// reason; empty when it can.
QString refusal(const MigrationSource& dealers, const MigrationSource& declarations)
{
    QStringList faults;
    for (const MigrationSource* source : {&dealers, &declarations}) {
        const QString text = source->faults();
        if (!text.isEmpty())
            faults << text;
    }
    // The faults of both sources are joined, so the clerk sees all of them at once. The key check
    // runs only when there are none.
    if (!faults.isEmpty())
        return faults.join(u'\n');
    for (const MigrationSource* source : {&dealers, &declarations}) {
        const Migration::Table& t = source->table();
        // nextKey must fit a qint32. The message names the largest key given, which is nextKey -
        // 1.
        if (t.nextKey > std::numeric_limits<qint32>::max())
            return MigrationTexts::keyRange(t.file, t.nextKey - 1);
    }
    return {};
}

} // namespace

StoreMigration::StoreMigration(const QString& businessFile, const QString& dealerFile)
    : m_businessFile(businessFile), m_dealerFile(dealerFile)
{
}

StoreMigration::Result StoreMigration::run(const DatabaseUrl& target) const
{
    Result result;
    MigrationSource dealers({u"Enterprise"_s, m_dealerFile, u"企业信息"_s, {}, 0, 1, {}, {}, {}},
                            u"vardeck-migrate-source-0"_s);
    MigrationSource declarations({u"TaxValues"_s, m_businessFile, u"申报信息"_s, {}, 0, 1, {}, {}, {}},
                                 u"vardeck-migrate-source-1"_s);

    // The files first: a store the server cannot take is refused before the
    // server is asked anything.
    for (MigrationSource* source : {&dealers, &declarations}) {
        result.message = source->survey();
        if (!result.message.isEmpty())
            return result;
    }
    result.message = refusal(dealers, declarations);
    if (!result.message.isEmpty())
        return result;

    MigrationTarget server(target, u"vardeck-migrate-target"_s);
    result.message = server.open();
    // Each step runs only while no message is set, so the message returned is the one from the
    // first step that failed, opening included.
    for (const MigrationSource* source : {&dealers, &declarations}) {
        if (result.message.isEmpty())
            result.message = server.checkColumns(source->table());
    }
    if (result.message.isEmpty())
        result.message = server.fill(dealers, declarations);
    if (!result.message.isEmpty())
        return result;
    result.done = true;
    result.dealers = dealers.table().rows;
    result.declarations = declarations.table().rows;
    return result;
}
