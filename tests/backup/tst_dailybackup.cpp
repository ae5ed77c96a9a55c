// Vardeck's daily backup: the first start of a day takes one, later starts
// that day do not; a failure is shown once, with its cause.
#include "backup/BackupRotation.h"
#include "backup/DailyBackup.h"
#include "tests/backup/StoreFixture.h"
#include "tests/mock/MockUserPrompt.h"

#include <QSignalSpy>
#include <QTest>

namespace {
const QDateTime Morning(QDate(2026, 12, 13), QTime(8, 1, 0));
}

class TestDailyBackup : public QObject
{
    Q_OBJECT

private slots:
    void firstStartOfADayTakesOne();
    void failureIsShownOnceWithItsCause();
    void clockBehindTheBackupsIsShown();
};

void TestDailyBackup::firstStartOfADayTakesOne()
{
    StoreFixture f;
    f.addDealers(1, 2);
    f.addDeclarations(1, 3);
    const QString folder = f.path(u"Backup"_s);
    MockUserPrompt prompt;
    DailyBackup daily(f.files(), folder, 30, prompt);
    QSignalSpy finished(&daily, &DailyBackup::finished);

    QVERIFY(daily.startIfDue(Morning));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    const QStringList made = BackupRotation(folder).backups();
    QCOMPARE(made, QStringList{finished.first().at(1).toString()});
    QCOMPARE(StoreFixture::declarations(made.first() + u"/BizData.dbf"_s),
             StoreFixture::declarations(f.bizFile()));

    // Started again the same day, by this or another run: nothing to do.
    QVERIFY(!daily.startIfDue(Morning.addSecs(3600)));
    DailyBackup again(f.files(), folder, 30, prompt);
    QVERIFY(!again.startIfDue(Morning.addSecs(7200)));

    QVERIFY(daily.startIfDue(Morning.addDays(1)));
    QVERIFY(finished.wait(60000));
    QCOMPARE(BackupRotation(folder).backups().size(), 2);
    QCOMPARE(prompt.shown.size(), 0);
}

void TestDailyBackup::failureIsShownOnceWithItsCause()
{
    StoreFixture f;
    f.addDealers(1, 1);
    f.addDeclarations(1, 1);
    // The backup folder's disk is gone: its path runs through a file.
    QFile blocker(f.path(u"usb"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = blocker.fileName() + u"/Backup"_s;
    MockUserPrompt prompt;
    DailyBackup daily(f.files(), folder, 30, prompt);
    QSignalSpy finished(&daily, &DailyBackup::finished);

    QVERIFY(daily.startIfDue(Morning));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(prompt.shown.size(), 1);
    QCOMPARE(prompt.shown.first().icon, UserPrompt::Icon::Error);
    QCOMPARE(prompt.shown.first().title, UserPrompt::systemTitle());
    QVERIFY2(prompt.shown.first().text.contains(QDir::toNativeSeparators(folder)),
             qPrintable(prompt.lastText()));
    QCOMPARE(finished.first().at(1).toString(), prompt.lastText());
    // The backup's thread has ended, so whatever it posted is queued by now:
    // once the queue is empty no second message can follow.
    QVERIFY(!daily.isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(prompt.shown.size(), 1);
}

void TestDailyBackup::clockBehindTheBackupsIsShown()
{
    StoreFixture f;
    f.addDealers(1, 1);
    f.addDeclarations(1, 1);
    const QString folder = f.path(u"Backup"_s);
    MockUserPrompt prompt;
    DailyBackup daily(f.files(), folder, 1, prompt);
    QSignalSpy finished(&daily, &DailyBackup::finished);
    QVERIFY(daily.startIfDue(Morning.addDays(30)));
    QVERIFY(finished.wait(60000));

    // The PC's clock has since fallen back a month.
    QVERIFY(daily.startIfDue(Morning));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.last().at(0).toBool(), true);
    QCOMPARE(BackupRotation(folder).backups(), QStringList{finished.last().at(1).toString()});
    QCOMPARE(prompt.shown.size(), 1);
    QCOMPARE(prompt.shown.first().icon, UserPrompt::Icon::Warning);
    QCOMPARE(prompt.lastText(), StoreBackup::clockText(Morning, Morning.addDays(30)));
}

QTEST_GUILESS_MAIN(TestDailyBackup)
#include "tst_dailybackup.moc"
