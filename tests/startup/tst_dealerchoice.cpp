/*
 * Exercises DealerChoice against a dealer table and INI settings in a temporary folder, with a
 * mock prompt that records what would be shown. loadDealerList reads the table. choose looks the
 * picked item up, fills a CurrentDealer and answers the next screen: Stay on refusal, Notice, or
 * MainWindow once the notice setting is off. Every case builds a fresh Fixture, so no dealer or
 * setting carries over between rows.
 */
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"
#include "startup/DealerChoice.h"
#include "store/EDBClass.h"
#include "tests/mock/MockUserPrompt.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestDealerChoice : public QObject
{
    Q_OBJECT

private:
    // Members are declared in dependency order. The folder exists before the table and settings
    // open files in it, and the registry and choice are built after the objects they are given.
    struct Fixture
    {
        QTemporaryDir dir;
        EDBClass dealers{dir.filePath(u"Enterprise.dbf"_s)};
        IniSettingsStore settings{dir.filePath(u"settings"_s)};
        Registry registry{settings};
        MockUserPrompt prompt;
        DealerChoice choice{dealers, registry, prompt};

        // Stores placeholder details under the given name and returns the id that SetIniData
        // writes back through its last argument.
        qint64 addDealer(const QString& name)
        {
            qint64 id = 0;
            dealers.SetIniData(name, u"地址"_s, u"0100"_s, u"110108123456789"_s, u"111010800"_s, u"银行"_s,
                               u"1"_s, u"1"_s, u"1"_s, &id);
            return id;
        }
    };

private slots:
    void emptyTableRefusesOk()
    {
        Fixture f;
        QVERIFY(f.choice.loadDealerList().isEmpty());
        CurrentDealer chosen;
        // With no item there is nothing to choose: the flow stays and shows exactly one warning.
        QCOMPARE(f.choice.choose(std::nullopt, chosen), DealerChoice::Next::Stay);
        QCOMPARE(f.prompt.texts(), QStringList{u"当前没有企业，请先初始化您的企业信息！"_s});
        QCOMPARE(f.prompt.shown.first().icon, UserPrompt::Icon::Warning);
    }

    void listInTableOrderAndOkFillsTheCurrentDealer()
    {
        Fixture f;
        const qint64 a = f.addDealer(u"甲汽车销售公司"_s);
        const qint64 b = f.addDealer(u"Li's Motors"_s);
        const QList<DealerChoice::Item> items = f.choice.loadDealerList();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).name, u"甲汽车销售公司"_s);
        // Items come back in insertion order, each carrying the id the table assigned.
        QCOMPARE(items.at(1).id, b);

        CurrentDealer chosen;
        // With no notice setting stored, a valid choice leads to the notice and shows no prompt.
        QCOMPARE(f.choice.choose(items.at(0), chosen), DealerChoice::Next::Notice);
        QCOMPARE(chosen.id, a);
        QCOMPARE(chosen.name, u"甲汽车销售公司"_s);
        QVERIFY(f.prompt.shown.isEmpty());
    }

    void vanishedDealerIsReported()
    {
        Fixture f;
        f.addDealer(u"甲"_s);
        const QList<DealerChoice::Item> items = f.choice.loadDealerList();
        // Deleting the row after the list is loaded leaves a stale item. choose looks it up again,
        // refuses it and leaves the id at 0.
        f.dealers.DeleteRec(u"Enterprise"_s, u"ID"_s, items.first().id);
        CurrentDealer chosen;
        QCOMPARE(f.choice.choose(items.first(), chosen), DealerChoice::Next::Stay);
        QCOMPARE(f.prompt.texts(),
                 QStringList{u"当前企业信息已经被破坏，请重初始化设置中重新设置企业信息！"_s});
        QCOMPARE(chosen.id, qint64(0));
    }

    void noticeSettingDecidesTheWay_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("notice");
        // Only a 1, blanks trimmed, turns the notice off. Any other text, or no value at all,
        // keeps it.
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("one") << u"1"_s << false;
        QTest::newRow("one with blanks") << u" 1 "_s << false;
        QTest::newRow("zero") << u"0"_s << true;
        QTest::newRow("other") << u"yes"_s << true;
    }

    void noticeSettingDecidesTheWay()
    {
        QFETCH(QString, info);
        QFETCH(bool, notice);
        Fixture f;
        f.addDealer(u"甲"_s);
        // The null string marks the absent row, where nothing is written.
        if (!info.isNull())
            f.registry.SetRegString(SettingsStore::Hive::LocalMachine, Registry::settingsKey(), u"info"_s,
                                    info);
        CurrentDealer chosen;
        QCOMPARE(f.choice.choose(f.choice.loadDealerList().first(), chosen),
                 notice ? DealerChoice::Next::Notice : DealerChoice::Next::MainWindow);
    }

    void noticeTurnedOffSkipsItNextTime()
    {
        Fixture f;
        f.addDealer(u"甲"_s);
        CurrentDealer chosen;
        QCOMPARE(f.choice.choose(f.choice.loadDealerList().first(), chosen), DealerChoice::Next::Notice);
        // TurnNoticeOff writes the setting that choose reads on its next call, so the same dealer
        // now goes straight to the main window.
        f.registry.TurnNoticeOff();
        QCOMPARE(f.choice.choose(f.choice.loadDealerList().first(), chosen), DealerChoice::Next::MainWindow);
    }

    void captionCarriesTheNameOnlyFromTheChoice()
    {
        const CurrentDealer e{7, u"A"_s};
        // The dealer's name and a hyphen are prepended only when the flag is true. Otherwise the
        // caption is the bare program title.
        QCOMPARE(DealerChoice::mainCaption(e, true), u"A-Vardeck V2.0"_s);
        QCOMPARE(DealerChoice::mainCaption(e, false), u"Vardeck V2.0"_s);
    }
};

QTEST_GUILESS_MAIN(TestDealerChoice)
#include "tst_dealerchoice.moc"
