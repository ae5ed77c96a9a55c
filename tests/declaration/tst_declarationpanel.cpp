#include "DeclarationFixture.h"
#include "DeclarationPanel.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

// The declaration's widgets over its model, offscreen.
class TestDeclarationPanel : public QObject
{
    Q_OBJECT

private slots:
    // A new declaration opens on the rate the clerk chose last; a rate that
    // a stored declaration brings is shown but not remembered.
    void rateFollowsTheClerksLastChoice()
    {
        DeclarationModel model;
        DeclarationPanel panel(model);
        model.fillLists();
        QComboBox* rate = panel.comboBox(u"zzssl"_s);
        QCOMPARE(rate->currentText(), u"17%"_s);
        QSignalSpy remembered(&model, &DeclarationModel::preferredRateChanged);

        // Chosen from the keyboard: 17% → 13%.
        rate->setFocus();
        QTest::keyClick(rate, Qt::Key_Down);
        QCOMPARE(model.listText(u"zzssl"_s), u"13%"_s);
        QCOMPARE(model.preferredRate(), u"13%"_s);
        QCOMPARE(remembered.count(), 1);
        QCOMPARE(remembered.first().first().toString(), u"13%"_s);

        // A stored declaration shows its own rate.
        model.selectListText(u"zzssl"_s, u"17%"_s);
        QCOMPARE(rate->currentText(), u"17%"_s);
        QCOMPARE(model.preferredRate(), u"13%"_s);
        QCOMPARE(remembered.count(), 1);

        // The next new declaration, and the next window, open on 13%.
        model.clearForm(QDate(2026, 12, 13));
        QCOMPARE(rate->currentText(), u"13%"_s);
        DeclarationModel next;
        next.restorePreferredRate(model.preferredRate());
        next.fillLists();
        QCOMPARE(next.listText(u"zzssl"_s), u"13%"_s);
    }

    void rateOfAnEarlierRun_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opensOn");
        QTest::newRow("none yet") << QString() << u"17%"_s;
        QTest::newRow("an item") << u"13%"_s << u"13%"_s;
        QTest::newRow("not an item") << u"3%"_s << u"17%"_s;
    }

    void rateOfAnEarlierRun()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opensOn);
        DeclarationModel model;
        QSignalSpy remembered(&model, &DeclarationModel::preferredRateChanged);
        model.restorePreferredRate(stored);
        model.fillLists();
        QCOMPARE(model.listText(u"zzssl"_s), opensOn);
        model.clearForm(QDate(2026, 12, 13));
        QCOMPARE(model.listText(u"zzssl"_s), opensOn);
        QCOMPARE(remembered.count(), 0);
    }
};

QTEST_MAIN(TestDeclarationPanel)
#include "tst_declarationpanel.moc"
