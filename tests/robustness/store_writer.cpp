// A writer the crash and concurrency tests start as a separate process, so
// they can kill it part-way or run several at once on the same files.
//
//   store_writer import-backup DATA FILE
//   store_writer poll DATA DSN EID NAME
//   store_writer add-declarations DATA EID FIRST COUNT [--duplicates]
//   store_writer add-dealers DATA PREFIX COUNT [--duplicates]
//   store_writer edit-dealers DATA PREFIX COUNT ROUNDS
//
// DATA holds BizData.dbf and Enterprise.dbf; with VARDECK_DATABASE set, the
// writes go to that server instead, as the programs' do (the backup import
// still matches its dealers in DATA's file). Prints "stored N" and, for each
// operation the store refused, "failed: <message>"; exit status 0 when none
// was refused. With --duplicates, refusals as an existing declaration or
// dealer name are expected: they are counted ("duplicates N"), not failures.
// edit-dealers changes the dealers PREFIX0 .. PREFIX<COUNT-1>, each ROUNDS
// times, the address telling the round; "stored N" counts the changes.
#include "declaration/MainForm.h"
#include "import/BackupImport.h"
#include "import/InvoiceConnection.h"
#include "import/InvoiceImport.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "store/StoreLocation.h"
#include "tests/declaration/DeclarationFixture.h"
#include "tests/declaration/RecordsFixture.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

int report(QTextStream& out, int stored, const QStringList& failures, int duplicates = -1)
{
    for (const QString& f : failures)
        out << "failed: " << f << '\n';
    if (duplicates >= 0)
        out << "duplicates " << duplicates << '\n';
    out << "stored " << stored << '\n';
    out.flush();
    return failures.isEmpty() ? 0 : 1;
}

QStringList errorsShown(const MockUserPrompt& prompt)
{
    QStringList out;
    for (const MockUserPrompt::Shown& s : prompt.shown) {
        if (s.icon == UserPrompt::Icon::Error || s.icon == UserPrompt::Icon::Warning)
            out.append(s.text);
    }
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    const QDir data(args.at(1));
    const QString bizFile = data.filePath(u"BizData.dbf"_s);
    const QString ent = data.filePath(u"Enterprise.dbf"_s);
    const QString server = qEnvironmentVariable("VARDECK_DATABASE");
    const StoreLocation biz = StoreLocation::choose(bizFile, server);
    const StoreLocation dealerStore = StoreLocation::choose(ent, server);
    const bool duplicatesExpected = args.last() == u"--duplicates"_s;
    const qsizetype given = duplicatesExpected ? args.size() - 1 : args.size();
    MockClock clock{QDate::currentDate()};
    MockUserPrompt prompt;

    const QString command = args.at(0);
    if (command == u"import-backup" && args.size() == 3) {
        DBClass business(biz);
        BackupImport import(business, dealerStore, prompt, clock);
        const BackupImport::Result r = import.importFile(args.at(2));
        return report(out, r.stored, r.failed ? errorsShown(prompt) : QStringList());
    }
    if (command == u"poll" && args.size() == 5) {
        DBClass business(biz);
        InvoiceConnection connection;
        if (!connection.open(args.at(2), InvoiceLogin()))
            return report(out, 0, {connection.lastError()});
        InvoiceImport import(business, prompt, clock);
        const InvoiceImport::Outcome o = import.importFrom(connection, args.at(3).toLongLong(), args.at(4));
        return report(out, o.stored, errorsShown(prompt));
    }
    if (command == u"add-declarations" && given == 5) {
        DBClass business(biz);
        EDBClass dealers(dealerStore);
        MainForm form(args.at(2).toLongLong(), business, dealers, prompt, clock);
        form.Open();
        const int first = args.at(3).toInt();
        const int count = args.at(4).toInt();
        int stored = 0;
        int duplicates = 0;
        QStringList failures;
        for (int i = first; i < first + count; ++i) {
            form.ClearForm();
            fillValidDeclaration(form.model());
            form.model().setText(u"ghdw"_s, u"买方%1"_s.arg(i));
            form.model().setText(u"cjhm"_s, sampleVin(i));
            prompt.clear();
            form.records().AddDeclaration();
            const QStringList shown = errorsShown(prompt);
            if (form.model().curRecId() > 0 && shown.isEmpty())
                ++stored;
            else if (duplicatesExpected && shown == QStringList{u"此申报信息已经存在，不能重复增加！"_s})
                ++duplicates;
            else
                failures.append(QString::number(i) + u": "_s + shown.join(u" / "_s));
        }
        return report(out, stored, failures, duplicatesExpected ? duplicates : -1);
    }
    if (command == u"add-dealers" && given == 4) {
        EDBClass dealers(dealerStore);
        const int count = args.at(3).toInt();
        int stored = 0;
        int duplicates = 0;
        QStringList failures;
        for (int i = 0; i < count; ++i) {
            const QString name = args.at(2) + QString::number(i);
            if (dealers.SetIniData(name, u"地址"_s, u"020"_s,
                                   u"4401001234%1"_s.arg(i, 5, 10, QLatin1Char('0')), u"144010000"_s,
                                   u"工行"_s, u"1"_s, u"5210"_s, u"159"_s))
                ++stored;
            else if (duplicatesExpected && dealers.lastIniOutcome() == EDBClass::IniOutcome::Duplicate)
                ++duplicates;
            else
                failures.append(name + u": "_s + dealers.GetErrInfo());
        }
        return report(out, stored, failures, duplicatesExpected ? duplicates : -1);
    }
    if (command == u"edit-dealers" && given == 5) {
        EDBClass dealers(dealerStore);
        const int count = args.at(3).toInt();
        const int rounds = args.at(4).toInt();
        QList<qint64> ids;
        QStringList failures;
        for (int i = 0; i < count; ++i) {
            const QString name = args.at(2) + QString::number(i);
            const auto rs = dealers.SelectRec(u"Select ID From Enterprise Where Name = ?"_s, {name});
            if (!rs || rs->atEnd())
                return report(out, 0, {name + u": not found "_s + dealers.GetErrInfo()});
            ids.append(rs->value(0).toLongLong());
        }
        int stored = 0;
        for (int round = 1; round <= rounds; ++round) {
            for (int i = 0; i < count; ++i) {
                const QString name = args.at(2) + QString::number(i);
                if (dealers.ModifyIniData(name, u"第%1轮"_s.arg(round), u"020"_s, u"440100123456789"_s,
                                          u"144010000"_s, u"工行"_s, QString::number(round), u"5210"_s,
                                          u"159"_s, ids.at(i)) &&
                    dealers.lastIniOutcome() == EDBClass::IniOutcome::Done)
                    ++stored;
                else
                    failures.append(name + u": "_s + dealers.GetErrInfo());
            }
        }
        return report(out, stored, failures);
    }
    return 2;
}
