/*
 * Drives DeclarationPanel's real widgets over a DeclarationModel, so key presses and clipboard
 * pastes must reach the model. A rate chosen by the user becomes the model's preferred rate, which
 * later new declarations and new models start on. A rate set by the program is shown but not
 * remembered. A paste that is too long is truncated with a tooltip, and the caption and editor
 * edges line up across the panel's groups. QTEST_MAIN is used because these tests need a widget
 * application.
 */
#include "declaration/ui/DeclarationPanel.h"
#include "platform/widgets/TypingLimit.h"
#include "tests/declaration/DeclarationFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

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
        // The panel is built before fillLists, so it must pick up lists filled afterwards.
        DeclarationPanel panel(model);
        model.fillLists();
        QComboBox* rate = panel.comboBox(u"zzssl"_s);
        QCOMPARE(rate->currentText(), u"17%"_s);
        // Created after fillLists, so the initial fill is not counted as a choice.
        QSignalSpy remembered(&model, &DeclarationModel::preferredRateChanged);

        // Chosen from the keyboard: 17% → 13%.
        rate->setFocus();
        // A key press counts as the clerk's choice. The preference is recorded and announced once
        // with the new text.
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
        // The preference is restored before fillLists, so the fill opens on it rather than on the
        // first item.
        next.restorePreferredRate(model.preferredRate());
        next.fillLists();
        QCOMPARE(next.listText(u"zzssl"_s), u"13%"_s);
    }

    // A paste longer than the field keeps its head, and a tip says what was cut.
    void cutPasteIsSaid_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("dropped");
        QTest::newRow("VIN with a trailing note")
            << u"cjhm"_s << QString() << u"LSVAU033612345678 车架号"_s << u"LSVAU033612345678"_s << 4;
        QTest::newRow("VIN after typed characters")
            << u"cjhm"_s << u"LSV"_s << u"AU033612345678XY"_s << u"LSVAU033612345678"_s << 2;
        QTest::newRow("fits") << u"cjhm"_s << QString() << u"LSVAU033612345678"_s << u"LSVAU033612345678"_s
                              << 0;
    }

    void cutPasteIsSaid()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(int, dropped);
        DeclarationModel model;
        DeclarationPanel panel(model);
        model.fillLists();
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QLineEdit* line = panel.lineEdit(field);
        line->setFocus();
        QTest::keyClicks(line, before);
        // Hides any tip left by an earlier row, so the checks below see only this paste's tip.
        QToolTip::hideText();
        QApplication::clipboard()->setText(pasted);
        // Ctrl+V goes through the line edit's own paste path, where the length limit applies.
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(line->text(), kept);
        QCOMPARE(model.text(field), kept);
        if (dropped == 0) {
            // A paste that fits exactly shows no tip.
            QVERIFY(!QToolTip::isVisible());
            return;
        }
        // QTRY waits, because the tip may appear only after events are processed.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), TypingLimit::cutNotice(17, dropped));
    }

    // The caption and field columns start at one x in all four groups.
    void groupsAlignTheirColumns()
    {
        DeclarationModel model;
        DeclarationPanel panel(model);
        model.fillLists();
        // Bank transfer is selected, so the bank fields are shown while the layout is measured.
        model.selectListText(u"fkfs"_s, u"银行转帐"_s);
        // A fixed size keeps the measured positions stable.
        panel.resize(790, 520);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Per column: the first field of each group in that column.
        const QList<QStringList> columns = {
            {u"ghdw"_s, u"kprq"_s, u"cmbCarType"_s, u"hydm"_s},
            {u"nsrzjzlmc"_s, u"fphm"_s, u"scqymc"_s, u"zclxdm"_s},
            {u"sfzhm"_s, u"fpdm"_s, u"cpxh"_s},
        };
        for (const QStringList& names : columns) {
            // Each set collects distinct x positions, so a size of 1 means every group in the
            // column agrees.
            QSet<int> captionRights;
            QSet<int> editorLefts;
            for (const QString& name : names) {
                QLabel* caption = panel.caption(name);
                // Positions are mapped into the panel's coordinates so that widgets in different
                // groups can be compared.
                captionRights.insert(caption->mapTo(&panel, QPoint(caption->width(), 0)).x());
                editorLefts.insert(panel.editor(name)->mapTo(&panel, QPoint(0, 0)).x());
            }
            // On failure, the message names the fields of the column that did not line up.
            QVERIFY2(captionRights.size() == 1, qPrintable(names.join(u' ')));
            QVERIFY2(editorLefts.size() == 1, qPrintable(names.join(u' ')));
        }
    }

    void rateOfAnEarlierRun_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opensOn");
        QTest::newRow("none yet") << QString() << u"17%"_s;
        QTest::newRow("an item") << u"13%"_s << u"13%"_s;
        // A stored rate that is not an item falls back to the first item, 17%, as if none were
        // stored.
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
        // Neither restoring a preference nor clearing the form counts as a choice, so no signal is
        // sent.
        QCOMPARE(remembered.count(), 0);
    }
};

QTEST_MAIN(TestDeclarationPanel)
#include "tst_declarationpanel.moc"
