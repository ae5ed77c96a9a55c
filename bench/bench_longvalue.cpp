// The cost of storing one declaration holding one long value (a buyer's name
// of many thousand Chinese characters, or one run of letters and digits as
// long), on the files and on a PostgreSQL server of its own: the VIN window
// table's triggers walk every value, and the write lock is held meanwhile.
//   bench_longvalue

#include "store/DBClass.h"
#include "store/DatabaseUrl.h"
#include "store/StoreLocation.h"
#include "tests/seats/PgTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream out(stdout);

QString payloadWith(const QString& buyer)
{
    QStringList values(DBClass::PayloadValues, u"1"_s);
    values[3] = buyer;
    values[10] = u"LSVAB4187E2012345"_s;
    return values.join(u'\n');
}

FieldTable row(const QString& payload)
{
    FieldTable d{{u"TaxValues"_s, payload}, {u"FillDate"_s, u"2007-05-01"_s}, {u"EID"_s, u"1"_s}};
    d.appendSpare();
    return d;
}

// Milliseconds to store the payload in a new store; the window table must
// then hold exactly the payload's windows.
double storeOnce(const StoreLocation& where, const QString& payload)
{
    DBClass db(where);
    if (!db.isConnected()) {
        out << u"no store: "_s << db.connectionError() << Qt::endl;
        std::exit(1);
    }
    QElapsedTimer t;
    t.start();
    qint64 id = 0;
    const QString error = db.InsertRecRID(u"TaxValues"_s, row(payload), u"ID"_s, id);
    const double ms = t.nsecsElapsed() / 1e6;
    const auto kept = db.SelectRec(u"SELECT count(*) FROM TaxValuesVin WHERE ID = ?"_s, {id});
    if (!error.isEmpty() || !kept || kept->value(0).toLongLong() != DBClass::vinWindows(payload).size()) {
        out << u"store failed: "_s << error << db.GetErrInfo() << Qt::endl;
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    PgTestServer server;
    const bool onServer = PgTestServer::missingReason().isEmpty() && server.start();
    if (!onServer)
        out << u"(no PostgreSQL server: files only) "_s << server.error() << Qt::endl;

    out << u"storing one declaration with one long value, ms:"_s << Qt::endl;
    out << u"  length   kind            files     server"_s << Qt::endl;
    int n = 0;
    for (const int length : {1000, 50000, 200000}) {
        for (const bool chinese : {true, false}) {
            const QString value = chinese ? QString(length, QChar(0x5f20)) : QString(length, u'A');
            const QString payload = payloadWith(value);
            ++n;
            const double files = storeOnce(dir.filePath(u"BizData%1.dbf"_s.arg(n)), payload);
            QString onServerMs = u"-"_s;
            if (onServer) {
                const QString name = u"long%1"_s.arg(n);
                QString error;
                if (!server.createDatabase(name)) {
                    out << server.error() << Qt::endl;
                    return 1;
                }
                const std::optional<DatabaseUrl> url = DatabaseUrl::parse(server.url(name), &error);
                onServerMs = QString::number(storeOnce(StoreLocation(*url), payload), 'f', 1);
            }
            out << QString::number(length).rightJustified(8) << u"   "_s
                << (chinese ? u"Chinese name   "_s : u"letter run     "_s)
                << QString::number(files, 'f', 1).rightJustified(8) << onServerMs.rightJustified(11)
                << Qt::endl;
        }
    }
    return 0;
}
