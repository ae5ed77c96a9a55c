// Figures for the record store at the size of a busy dealer's history:
// insert rate, the recent-declarations query and the VIN test of the
// imports, with the trigram index and with a plain LIKE scan.
//   bench_store [ROWS] [FOLDER]      (100000 rows, a temporary folder)

#include "bench/BenchText.h"
#include "store/DBClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared report stream on standard output, written by every figure and by fail().
QTextStream out(stdout);

// A fixed seed, so each run draws the same digits and text and figures from separate runs rest on
// the same rows.
QRandomGenerator random(20070501);

// Each call advances the shared generator, so the order of the calls decides the contents of every
// payload.
QString digits(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + random.bounded(10));
    return s;
}

QString chinese(int n)
{
    return chineseText(random, n);
}

// The fixed ten-character prefix is followed by n, zero-padded to seven decimal digits: vin(7)
// ends in 0000007 and is 17 characters long. The width is a minimum, so an n of eight digits gives
// 18 characters.
QString vin(qint64 n)
{
    return u"LSVAB4187E%1"_s.arg(n, 7, 10, QChar(u'0'));
}

// 29 values joined by line feeds, about 700 bytes in UTF-8.
QString payload(qint64 n)
{
    // A braced list evaluates its elements left to right, so the random draws happen in the order
    // written. The eleventh value is vin(n), which ties row n to its VIN.
    const QStringList values{
        u"20070501"_s, digits(12),     digits(8),     chinese(12), u"A"_s,
        digits(18),    chinese(24),    digits(11),    digits(6),   u"LFV"_s + digits(14),
        vin(n),        u"128000.00"_s, u"10"_s,       chinese(20), chinese(16),
        digits(19),    digits(9),      u"17%"_s,      chinese(10), u"SVW7183"_s + digits(4),
        u"辆"_s,       chinese(30),    digits(15),    digits(17),  digits(17),
        u"1"_s,        chinese(40),    u"银行转帐"_s, chinese(30)};
    return values.join(u'\n');
}

// EID cycles through 1 to dealers: with 20 dealers, n = 0 gives 1, n = 19 gives 20 and n = 20
// gives 1 again, so each dealer holds about rows / dealers rows.
FieldTable row(qint64 n, int dealers)
{
    FieldTable d{{u"TaxValues"_s, payload(n)},
                 {u"FillDate"_s, u"2007-05-01"_s},
                 {u"EID"_s, QString::number(n % dealers + 1)}};
    d.appendSpare();
    return d;
}

// Calls f with the index 0 to calls - 1 and returns the mean time of one call in milliseconds,
// taken from the total elapsed nanoseconds.
template <typename F> double perCallMs(int calls, F&& f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < calls; ++i)
        f(i);
    return t.nsecsElapsed() / 1e6 / calls;
}

// Ends the process at once with status 1. Objects local to main are not destroyed on this path.
void fail(const QString& what, const QString& error)
{
    out << what << u" failed: "_s << error << Qt::endl;
    std::exit(1);
}

} // namespace

// The steps depend on their order. The queries and probes need every row inserted, and the closing
// step drops the indexes from db, so it must come last.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A first argument that is not a number converts to 0 rows.
    const qint64 rows = args.size() > 1 ? args[1].toLongLong() : 100000;
    // Created even when a folder is given. It is removed with its contents when main returns.
    QTemporaryDir temp;
    const QString folder = args.size() > 2 ? args[2] : temp.path();
    const QString file = QDir(folder).filePath(u"BizData.dbf"_s);
    // Deletes a file left by an earlier run, so the store starts empty.
    QFile::remove(file);
    constexpr int dealers = 20;

    DBClass db(file);
    if (!db.isConnected())
        fail(u"open"_s, db.connectionError());
    out << u"BizData.dbf in "_s << folder << u", "_s << rows << u" declarations of "_s << dealers
        << u" dealers, payload "_s << payload(0).toUtf8().size() << u" bytes"_s << Qt::endl;

    // One transaction per row, as the window and the imports store them.
    const int single = static_cast<int>(qMin<qint64>(rows, 2000));
    // Passed to every InsertRecRID call. Its value is not read again here.
    qint64 id = 0;
    // Rate is 1000 / ms: at 0.5 ms a row this prints 2000 rows/s.
    double ms = perCallMs(single, [&](int i) {
        const QString e = db.InsertRecRID(u"TaxValues"_s, row(i, dealers), u"ID"_s, id);
        if (!e.isEmpty())
            fail(u"insert"_s, e);
    });
    out << u"InsertRecRID, one transaction each:  "_s << QString::number(1000.0 / ms, 'f', 0)
        << u" rows/s ("_s << QString::number(ms, 'f', 3) << u" ms each, "_s << single << u" rows)"_s
        << Qt::endl;

    // The rest in one transaction, which is how the file was filled for the figures below.
    db.ExecNoQuery(u"BEGIN"_s);
    // Row numbers continue from single, so the rows are numbered 0 to rows - 1 and no two share a
    // VIN.
    ms = perCallMs(static_cast<int>(rows - single), [&](int i) {
        const QString e = db.InsertRecRID(u"TaxValues"_s, row(single + i, dealers), u"ID"_s, id);
        if (!e.isEmpty())
            fail(u"insert"_s, e);
    });
    // Only the COMMIT's error is checked. A failed insert has already ended the run.
    if (const QString e = db.ExecNoQuery(u"COMMIT"_s); !e.isEmpty())
        fail(u"commit"_s, e);
    out << u"InsertRecRID, in one transaction:    "_s << QString::number(1000.0 / ms, 'f', 0) << u" rows/s"_s
        << Qt::endl;

    // i % dealers + 1 spreads the 1000 queries evenly, 50 per dealer. The check for exactly 8 rows
    // needs at least 8 rows per dealer, that is rows of 160 or more.
    ms = perCallMs(1000, [&](int i) {
        const auto rs = db.SelectRec(u"Select top 8 * From TaxValues where EID="_s +
                                     QString::number(i % dealers + 1) + u" order by ID desc"_s);
        if (!rs || rs->recordCount() != 8)
            fail(u"recent list"_s, db.GetErrInfo());
    });
    out << u"Select top 8 ... where EID=n order by ID desc:  "_s << QString::number(ms, 'f', 3) << u" ms"_s
        << Qt::endl;

    ms = perCallMs(10, [&](int i) {
        const auto rs = db.SelectRec(u"Select * From TaxValues where EID="_s +
                                     QString::number(i % dealers + 1) + u" order by ID desc"_s);
        // rows / dealers rounds down, so it is the least any dealer holds. With 100010 rows,
        // dealers 1 to 10 hold 5001 and the rest 5000, and the check passes.
        if (!rs || rs->recordCount() < rows / dealers)
            fail(u"full list"_s, db.GetErrInfo());
    });
    out << u"Select * ... where EID=n order by ID desc ("_s << rows / dealers << u" rows): "_s
        << QString::number(ms, 'f', 1) << u" ms"_s << Qt::endl;

    // The imports' VIN test. A VIN of 17 letters and digits is one lookup in
    // the window table; other texts go through the trigram index, whose cost
    // grows with the number of payloads holding the text's trigrams: a
    // dealer's VINs share their first ten characters.
    const struct
    {
        QString label;
        QString text;
        // Expected answer. vin(7) and its first 16 characters are in row 7's payload. vin(rows +
        // 7) is past the last serial, rows - 1. The lower-case VIN is expected to be found as
        // well.
        bool stored;
    } probes[] = {
        {u"stored VIN"_s, vin(7), true},
        {u"stored VIN, lower case"_s, vin(7).toLower(), true},
        {u"absent VIN, next serial"_s, vin(rows + 7), false},
        {u"absent text, common trigrams"_s, u"98765432109876543"_s, false},
        {u"16 characters (trigram path), stored"_s, vin(7).left(16), true},
        {u"VIN with a space (trigram path), absent"_s, u"LSVAB 4187E000007"_s, false},
    };
    for (const auto& probe : probes) {
        ms = perCallMs(200, [&](int) {
            bool ok = false;
            // A wrong answer and a failed query (ok left false) both end the run.
            if (db.PayloadContains(probe.text, &ok) != probe.stored || !ok)
                fail(u"PayloadContains"_s, db.GetErrInfo());
        });
        // The probe text is pasted into the SQL. The check expects the same found or absent result
        // as the index.
        const double scan = perCallMs(5, [&](int) {
            const auto rs =
                db.SelectRec(u"Select * From TaxValues Where TaxValues like  '%"_s + probe.text + u"%'"_s);
            if (!rs || (rs->recordCount() > 0) != probe.stored)
                fail(u"LIKE scan"_s, db.GetErrInfo());
        });
        // ms * 1000 gives microseconds. The ratio divides two millisecond figures: 40 ms against
        // 0.02 ms prints 2000x.
        out << probe.label << u": PayloadContains "_s << QString::number(ms * 1000, 'f', 1)
            << u" us, plain LIKE scan "_s << QString::number(scan, 'f', 1) << u" ms ("_s
            << QString::number(scan / ms, 'f', 0) << u"x)"_s << Qt::endl;
    }
    // The result is not checked. Only the time is printed.
    ms = perCallMs(20, [&](int) { db.PayloadContains(u"购置"_s); });
    out << u"two-character text (no trigram, scan): "_s << QString::number(ms, 'f', 1) << u" ms"_s
        << Qt::endl;

    // The window's save asks whether the exact payload is stored.
    const QString storedPayload =
        db.SelectRec(u"Select TaxValues From TaxValues Where ID = 8"_s)->value(0).toString();
    // n = 7 is a stored row and rows + 7 is beyond the last one. If rows is 7 or fewer, both cases
    // count as absent.
    for (const qint64 n : {qint64(7), rows + 7}) {
        // The stored case uses the text read back from the file. payload(n) draws fresh random
        // values, so it would not equal what was stored.
        const QString p = n < rows ? storedPayload : payload(n);
        ms = perCallMs(200, [&](int) {
            bool ok = false;
            if (db.PayloadStored(p, &ok) != (n < rows) || !ok)
                fail(u"PayloadStored"_s, db.GetErrInfo());
        });
        const double scan = perCallMs(5, [&](int) {
            // The payload is bound as a parameter rather than pasted in. atEnd() is expected to be
            // true exactly when the payload is absent.
            const auto rs = db.SelectRec(u"Select top 1 ID From TaxValues Where TaxValues = ?"_s, {p});
            if (!rs || rs->atEnd() == (n < rows))
                fail(u"equality scan"_s, db.GetErrInfo());
        });
        out << (n < rows ? u"exact payload, stored: "_s : u"exact payload, absent: "_s) << u"PayloadStored "_s
            << QString::number(ms * 1000, 'f', 1) << u" us, equality scan "_s << QString::number(scan, 'f', 1)
            << u" ms"_s << Qt::endl;
    }

    // What the trigram index costs on insert: the same rows into a store
    // without it, then with it.
    for (const bool trigrams : {false, true}) {
        QFile::remove(file + u".ins"_s);
        // A fresh store with its triggers. Dropping the three TaxValuesText triggers stops the
        // text index from being kept on insert.
        DBClass other(QString(file + u".ins"_s));
        if (!trigrams) {
            for (const char* t : {"insert", "delete", "update"})
                other.ExecNoQuery(u"DROP TRIGGER TaxValuesText_"_s + QLatin1String(t));
        }
        // At most 20000 rows, so both stores insert the same count.
        const int n = static_cast<int>(qMin<qint64>(rows, 20000));
        other.ExecNoQuery(u"BEGIN"_s);
        ms = perCallMs(n, [&](int i) {
            const QString e = other.InsertRecRID(u"TaxValues"_s, row(i, dealers), u"ID"_s, id);
            if (!e.isEmpty())
                fail(u"insert"_s, e);
        });
        other.ExecNoQuery(u"COMMIT"_s);
        out << u"InsertRecRID, one transaction, "_s << n
            << (trigrams ? u" rows, with"_s : u" rows, without"_s) << u" the trigram index: "_s
            << QString::number(1000.0 / ms, 'f', 0) << u" rows/s"_s << Qt::endl;
        // Closed before the file is removed.
        other.CloseDB();
        QFile::remove(file + u".ins"_s);
    }

    // A file of the first schema version gains the index on its first open.
    db.ExecNoQuery(u"DROP TRIGGER TaxValuesText_insert"_s);
    db.ExecNoQuery(u"DROP TRIGGER TaxValuesText_delete"_s);
    db.ExecNoQuery(u"DROP TRIGGER TaxValuesText_update"_s);
    db.ExecNoQuery(u"DROP TABLE TaxValuesText"_s);
    db.ExecNoQuery(u"DROP TRIGGER TaxValuesVin_insert"_s);
    db.ExecNoQuery(u"DROP TRIGGER TaxValuesVin_delete"_s);
    db.ExecNoQuery(u"DROP TRIGGER TaxValuesVin_update"_s);
    db.ExecNoQuery(u"DROP TABLE TaxValuesVin"_s);
    // With both tables and their triggers gone and the version set back to 1, the next open has to
    // build both indexes from every stored row.
    db.ExecNoQuery(u"PRAGMA user_version = 1"_s);
    // Closed so that the timed open below starts from the file on disk.
    db.CloseDB();
    QElapsedTimer t;
    t.start();
    // The timing covers opening the file, including the migration.
    DBClass migrated(file);
    if (!migrated.isConnected())
        fail(u"migration"_s, migrated.connectionError());
    out << u"first open of a version-1 file (both indexes built): "_s << t.elapsed() << u" ms"_s << Qt::endl;
    return 0;
}
