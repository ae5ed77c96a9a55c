// Figures for the main window's declaration lists at the size of a busy
// dealer's history: the refresh (recent list and full list), the window's
// opening, the duplicate check of a save and a search over the full list.
//   bench_lists [ROWS] [FOLDER]      (100000 rows of one dealer, a temporary folder)

#include "bench/BenchText.h"
#include "declaration/InputCheck.h"
#include "declaration/MainForm.h"
#include "declaration/StoredDeclarations.h"
#include "platform/Clock.h"
#include "platform/UserPrompt.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "store/NameSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream out(stdout);
// A fixed seed, so every run builds the same payloads.
QRandomGenerator random(20070501);

// Keeps the last message, so the save loop can recognise the success message. Every question is
// answered yes.
class SilentPrompt : public UserPrompt
{
public:
    void message(Icon, const QString& text, const QString&) override { last = text; }
    bool question(const QString&, const QString&) override { return true; }
    QString last;
};

// n random decimal digits from the shared generator. Leading zeros are kept, as in "047".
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

// A full declaration as the window stores it, about 700 bytes in UTF-8.
QString payload(qint64 n)
{
    // 29 values. Index 10 is the VIN with n padded to seven digits, indexes 19 and 20 are empty,
    // and index 27 is a single space.
    const QStringList values{u"20070501"_s,
                             digits(12),
                             digits(8),
                             chinese(3),
                             u"10"_s,
                             digits(18),
                             chinese(24),
                             digits(11),
                             digits(6),
                             u"银行转帐"_s,
                             u"LSVAB4187E%1"_s.arg(n, 7, 10, QChar(u'0')),
                             u"128000.00"_s,
                             chinese(20),
                             digits(19),
                             digits(9),
                             u"17%"_s,
                             chinese(10),
                             u"SVW7183"_s + digits(4),
                             u"5"_s,
                             u""_s,
                             u""_s,
                             chinese(30),
                             digits(15),
                             digits(17),
                             digits(17),
                             u"汽车"_s,
                             chinese(40),
                             u" "_s,
                             u"银行转帐"_s};
    return values.join(u'\n');
}

// ExecNoQuery returns error text, empty on success. The first failed insert ends the process with
// exit code 1.
void fill(DBClass& db, qint64 rows, qint64 eid)
{
    db.ExecNoQuery(u"BEGIN"_s);
    for (qint64 i = 0; i < rows; ++i) {
        const QString e = db.ExecNoQuery(u"Insert Into TaxValues(TaxValues, FillDate, EID) Values(?, ?, ?)"_s,
                                         {payload(i), u"2007-05-01"_s, eid});
        if (!e.isEmpty()) {
            out << u"insert failed: "_s << e << Qt::endl;
            std::exit(1);
        }
    }
    db.ExecNoQuery(u"COMMIT"_s);
}

// Milliseconds of each run, sorted.
template <typename F> QList<double> runs(int count, F&& f)
{
    // Milliseconds of each call, sorted ascending, so report can pick the median, best and worst
    // by position.
    QList<double> ms;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

void report(const QString& what, const QList<double>& ms)
{
    // The median is the element at size/2. With 9 runs that is the fifth; with 10 runs it is the
    // sixth, the upper of the two middle values.
    out << what.leftJustified(58) << u" median "_s << QString::number(ms.at(ms.size() / 2), 'f', 1)
        << u" ms, best "_s << QString::number(ms.first(), 'f', 1) << u" ms, worst "_s
        << QString::number(ms.last(), 'f', 1) << u" ms"_s << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 rows = args.size() > 1 ? args[1].toLongLong() : 100000;
    QTemporaryDir temp;
    // With a given folder, the file is removed first. Otherwise rows from an earlier run would add
    // to this run's count.
    const QString folder = args.size() > 2 ? args[2] : temp.path();
    const QString file = QDir(folder).filePath(u"BizData.dbf"_s);
    QFile::remove(file);

    DBClass business(file);
    EDBClass dealers(QDir(folder).filePath(u"Enterprise.dbf"_s));
    QElapsedTimer t;
    t.start();
    fill(business, rows, 1);
    // With 100000 rows, dealer 2 gets 10000.
    fill(business, rows / 10, 2); // another dealer's rows, which the lists leave out
    out << rows << u" declarations of dealer 1 and "_s << rows / 10 << u" of dealer 2 stored in "_s
        << t.elapsed() << u" ms"_s << Qt::endl;

    dealers.SetIniData(u"甲汽车销售公司"_s, u"北京市海淀区中关村大街1号"_s, u"01062345678"_s,
                       u"110108123456789"_s, u"111010800"_s, u"银行"_s, u"1"_s, u"5261"_s, u"110"_s);
    SilentPrompt prompt;
    SystemClock clock;
    MainForm form(1, business, dealers, prompt, clock);
    StoredDeclarations& records = form.records();

    // The same opening over an empty store of the same dealer, in this run.
    {
        // Scoped, so the empty store and its form are destroyed before the measurements over the
        // full store.
        QTemporaryDir emptyFolder;
        DBClass emptyBusiness(QDir(emptyFolder.path()).filePath(u"BizData.dbf"_s));
        MainForm emptyForm(1, emptyBusiness, dealers, prompt, clock);
        report(u"window opening, empty store (baseline)"_s, runs(9, [&] { emptyForm.Open(); }));
    }
    report(u"window opening (lists, dates, dealer)"_s, runs(9, [&] { form.Open(); }));
    report(u"  first use of the full list after opening (query button)"_s, runs(3, [&] {
               // Open is timed together with the first full-list use, to show what that first use
               // costs after opening.
               form.Open();
               records.allDeclarations();
           }));
    // The full list must hold exactly dealer 1's rows, and the query box eight items. Otherwise
    // the figures are not worth printing.
    if (records.allDeclarations().count() != rows || records.queryBox().items().count() != 8) {
        out << u"the lists are wrong: "_s << records.allDeclarations().count() << Qt::endl;
        return 1;
    }
    report(u"refresh: LoadRecentList + LoadAllList"_s, runs(10, [&] {
               records.LoadRecentList();
               records.LoadAllList();
           }));
    report(u"  LoadRecentList alone"_s, runs(50, [&] { records.LoadRecentList(); }));
    report(u"  LoadAllList alone"_s, runs(10, [&] { records.LoadAllList(); }));
    // The same rows fetched without building a list, to separate the query's cost from the list's.
    report(u"  for comparison: ID and payload as text, no list made"_s, runs(10, [&] {
               business.SelectRec(u"Select ID, TaxValues From TaxValues where EID=? order by ID desc"_s, {1});
           }));
    report(u"  for comparison: every column (Select *), no list made"_s, runs(5, [&] {
               business.SelectRec(u"Select * From TaxValues where EID=? order by ID desc"_s, {1});
           }));

    // Save: the duplicate check compares the whole payload with every row.
    form.model().setText(u"ghdw"_s, u"王五"_s);
    // Only the buyer is set, so the check has no 17-character run to narrow by and, per the label,
    // reads every row.
    report(u"EncodeExists, a form without a run of 17 (every row read)"_s,
           runs(10, [&] { records.EncodeExists(); }));

    // A whole save as the clerk waits for it: the checks, the duplicate check,
    // the insert and the lists brought up to date (the full list loaded, as
    // after a search).
    records.allDeclarations();
    // Counts only the saves whose last message was the success text.
    int saved = 0;
    report(u"save of a new declaration (AddDeclaration)"_s, runs(9, [&] {
               DeclarationModel& m = form.model();
               m.setInvoiceDate(QDate(2007, 4, 30));
               const QMap<QString, QString> typed{{u"fpdm"_s, u"111001071001"_s},
                                                  {u"fphm"_s, u"00012345"_s},
                                                  {u"sfzhm"_s, u"110108197001011232"_s},
                                                  {u"fdjhm"_s, u"E123456"_s},
                                                  {u"jshj"_s, u"150000"_s},
                                                  {u"cpxh"_s, u"SVW7182"_s}};
               for (auto it = typed.cbegin(); it != typed.cend(); ++it)
                   m.setText(it.key(), it.value());
               // A different buyer each run, so no two saves are alike.
               m.setText(u"ghdw"_s, u"王五"_s + QString::number(saved));
               // Nine characters plus eight padded digits make 17. For saved=3 this gives
               // LSVAU033000000003 before index 8 is replaced by the computed check character.
               QString vin = u"LSVAU0330"_s + QStringLiteral("%1").arg(saved, 8, 10, QLatin1Char('0'));
               vin[8] = InputCheck::vinCheckCharacter(vin);
               m.setText(u"cjhm"_s, vin);
               records.AddDeclaration();
               saved += prompt.last == u"增加成功！"_s ? 1 : 0;
           }));
    // All nine saves must have succeeded, and the full list must have grown by exactly nine.
    if (saved != 9 || records.allDeclarations().count() != rows + 9) {
        out << u"the save was refused: "_s << prompt.last << Qt::endl;
        return 1;
    }

    // The duplicate check of a save of a filled form: the one just stored,
    // then one with another VIN.
    report(u"EncodeExists (duplicate check of a save), stored"_s, runs(50, [&] {
               // The form still holds the last saved declaration, so the check must find it. A
               // miss ends the process.
               if (!records.EncodeExists())
                   std::exit(1);
           }));
    // The form now differs from every stored row in its VIN, so the check must find nothing.
    form.model().setText(u"cjhm"_s, u"LSVAU03309999999X"_s);
    report(u"EncodeExists (duplicate check of a save), absent"_s, runs(50, [&] {
               if (records.EncodeExists())
                   std::exit(1);
           }));
    report(u"  for comparison: the equality scan it replaced"_s, runs(10, [&] {
               // Compares the whole payload built from the form with every row's payload.
               business.SelectRec(u"Select top 1 ID From TaxValues Where TaxValues = ?"_s,
                                  {form.BuildEncodeFromForm()});
           }));

    // The query button's search over the full list, before the selection opens.
    report(u"search of the full list for a name part"_s,
           runs(20, [&] { records.allDeclarations().search(u"王"_s); }));

    // Name search at this size: the query button as it was (the full list
    // read, then searched in memory) beside the store's own search.
    const std::optional<RecordSet> middle =
        business.SelectRec(u"Select TaxValues From TaxValues Where ID = ?"_s, {rows / 2});
    // The name is read from the row with ID rows/2. It stays empty if that query fails.
    const QString name =
        middle ? StoredDeclarations::payloadValue(middle->text(u"TaxValues"_s).toUtf8(), 4) : QString();
    NameSearch search(business);
    // The full name, its first two characters, its first character, and a name that is not stored.
    // The store's search must find as many lines as the in-memory search each time.
    for (const QString& text : {name, name.left(2), name.left(1), QString(u"不存在的人"_s)}) {
        const qsizetype inMemory = records.allDeclarations().search(text).size();
        const std::optional<QList<NameSearch::Line>> found = search.find(1, text);
        if (!found || found->size() != inMemory) {
            out << u"the name search is wrong for "_s << text << u": "_s << business.GetErrInfo() << Qt::endl;
            return 1;
        }
        out << u"name search at "_s << rows << u" for «"_s << text << u"», "_s << inMemory << u" found:"_s
            << Qt::endl;
        report(u"  the full list read, then searched"_s, runs(5, [&] {
                   records.LoadAllList();
                   records.allDeclarations().search(text);
               }));
        report(u"  in the store"_s, runs(20, [&] { search.find(1, text); }));
    }
    // Resetting the current index each run leaves no item chosen, so QueryRecord searches by the
    // typed text.
    records.queryBox().setText(name);
    report(u"query button (store search, no chooser) at %1"_s.arg(rows), runs(20, [&] {
               records.queryBox().setCurrentIndex(-1);
               records.QueryRecord();
           }));
    return 0;
}
