// The main window at the size of a busy dealer's history, each figure beside
// its baseline in the same run: the opening after the dealer is chosen
// against an empty store, and the resident memory against a bare Qt window.
// Each case runs in a process of its own, so that no case's memory is
// counted in another's.
//   bench_window [ROWS]      (100000 rows of one dealer)

#include "declaration/MainForm.h"
#include "declaration/StoredDeclarations.h"
#include "platform/Clock.h"
#include "platform/UserPrompt.h"
#include "print/CjkFonts.h"
#include "shell/MainWindow.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

class SilentPrompt : public UserPrompt
{
public:
    void message(Icon, const QString&, const QString&) override {}
    bool question(const QString&, const QString&) override { return true; }
};

double residentMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// A declaration of one dealer: VINs share their first ten characters.
QString payload(qint64 n)
{
    QStringList v{u"20070501"_s,
                  u"111001071001"_s,
                  QString::number(10000000 + n),
                  u"张三%1"_s.arg(n),
                  u"10"_s,
                  u"110108197001011232"_s,
                  u"北京市海淀区中关村大街%1号"_s.arg(n % 997),
                  u"13800000000"_s,
                  u"100080"_s,
                  u"现金"_s,
                  u"LSVAB4187E%1"_s.arg(n, 7, 10, QChar(u'0')),
                  u"128000.00"_s,
                  u"甲汽车销售公司"_s,
                  u"110108123456789"_s,
                  u"111010800"_s,
                  u"17%"_s,
                  u"上海大众汽车有限公司"_s,
                  u"SVW7182"_s,
                  u"5"_s,
                  QString(),
                  QString(),
                  u"北京市海淀区"_s,
                  u"01062345678"_s,
                  u"E%1"_s.arg(n),
                  u"5261"_s,
                  u"汽车"_s,
                  u"桑塔纳"_s,
                  u" "_s,
                  u"现金"_s};
    return v.join(u'\n');
}

bool makeFolder(const QString& folder, qint64 rows)
{
    EDBClass dealers(QDir(folder).filePath(u"Enterprise.dbf"_s));
    if (!dealers.SetIniData(u"甲汽车销售公司"_s, u"北京市海淀区中关村大街1号"_s, u"01062345678"_s,
                            u"110108123456789"_s, u"111010800"_s, u"银行"_s, u"1"_s, u"5261"_s, u"110"_s))
        return false;
    DBClass business(QDir(folder).filePath(u"BizData.dbf"_s));
    business.ExecNoQuery(u"BEGIN"_s);
    for (qint64 i = 0; i < rows; ++i) {
        if (!business
                 .ExecNoQuery(u"Insert Into TaxValues(TaxValues, FillDate, EID) Values(?, ?, ?)"_s,
                              {payload(i), u"2007-05-01"_s, 1})
                 .isEmpty())
            return false;
    }
    return business.ExecNoQuery(u"COMMIT"_s).isEmpty();
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// One case, in this process: prints "opening-ms rss-mb".
int runCase(const QString& which, const QString& folder)
{
    CjkFonts::install();
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    if (which == u"bare"_s) {
        QWidget window;
        window.resize(800, 600);
        window.show();
        settle();
        std::printf("0 %.1f\n", residentMb());
        return 0;
    }
    SilentPrompt prompt;
    SystemClock clock;
    QElapsedTimer t;
    t.start();
    DBClass business(QDir(folder).filePath(u"BizData.dbf"_s));
    EDBClass dealers(QDir(folder).filePath(u"Enterprise.dbf"_s));
    MainForm form(1, business, dealers, prompt, clock);
    MainWindow window(form, business, prompt, clock);
    window.openWindow();
    settle();
    const double ms = t.nsecsElapsed() / 1e6;
    // After the query button's first search, which reads the full list.
    if (which == u"searched"_s) {
        form.records().allDeclarations();
        settle();
    }
    // After a search by a buyer's name through the query button, which the
    // store answers (the selection of the found lines left out).
    if (which == u"named"_s) {
        StoredDeclarations& records = form.records();
        records.setOwnerChooser(nullptr);
        records.queryBox().setText(u"张三1234"_s);
        records.QueryRecord();
        settle();
    }
    std::printf("%.1f %.1f\n", ms, residentMb());
    return 0;
}

// Median opening and memory of several runs of one case.
QPair<double, double> measure(const QString& which, const QString& folder)
{
    QList<double> ms, mb;
    for (int i = 0; i < 5; ++i) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {which, folder});
        p.waitForFinished(120000);
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        ms.append(parts.value(0).toDouble());
        mb.append(parts.value(1).toDouble());
    }
    std::sort(ms.begin(), ms.end());
    std::sort(mb.begin(), mb.end());
    return {ms.at(ms.size() / 2), mb.at(mb.size() / 2)};
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2)
        return runCase(args[1], args[2]);

    const qint64 rows = args.size() > 1 ? args[1].toLongLong() : 100000;
    QTemporaryDir emptyFolder, fullFolder;
    if (!makeFolder(emptyFolder.path(), 0) || !makeFolder(fullFolder.path(), rows)) {
        std::printf("the stores could not be made\n");
        return 1;
    }
    const auto bare = measure(u"bare"_s, u"-"_s);
    const auto empty = measure(u"window"_s, emptyFolder.path());
    const auto full = measure(u"window"_s, fullFolder.path());
    const auto searched = measure(u"searched"_s, fullFolder.path());
    const auto named = measure(u"named"_s, fullFolder.path());
    std::printf("resident memory, bare Qt window (baseline):   %6.1f MB\n", bare.second);
    std::printf(
        "main window, empty store:   opening %6.1f ms, memory %6.1f MB (%+.1f MB over the bare window)\n",
        empty.first, empty.second, empty.second - bare.second);
    std::printf(
        "main window, %lld stored: opening %6.1f ms (%.2fx the empty store), memory %6.1f MB (%+.1f MB over "
        "the bare window)\n",
        static_cast<long long>(rows), full.first, full.first / empty.first, full.second,
        full.second - bare.second);
    std::printf(
        "  after the first search of the full list:  memory %6.1f MB (%+.1f MB over the bare window)\n",
        searched.second, searched.second - bare.second);
    std::printf(
        "  after a name search by the query button:  memory %6.1f MB (%+.1f MB over the bare window)\n",
        named.second, named.second - bare.second);
    return 0;
}
