/*
 * Checks that once the Chinese translation is installed, message boxes built by WidgetUserPrompt
 * show translated button labels, take the right default on Enter and size themselves to their
 * title. Most cases build a box with makeBox and inspect it without running it. The Enter case
 * lets question or cautiousQuestion run their modal loop, and a zero-delay timer presses Return on
 * the box. initTestCase has to install the translation before any box is made, because every case
 * compares against translated labels.
 */
#include "platform/widgets/ChineseTranslation.h"
#include "platform/widgets/WidgetUserPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// Qt's own texts on the system's message boxes read Chinese, whatever the
// locale the test runs in (C.UTF-8 here).
class TestChineseTranslation : public QObject
{
    Q_OBJECT

private:
    // Strips the mnemonic ampersand and sorts the labels, so the result does not depend on the
    // order QMessageBox lays out its buttons.
    static QStringList buttonTexts(QMessageBox& box)
    {
        QStringList texts;
        for (QAbstractButton* b : box.buttons())
            texts.append(b->text().remove(u'&'));
        texts.sort();
        return texts;
    }

private slots:
    // If the install fails, initTestCase fails and no case runs against untranslated labels.
    void initTestCase() { QVERIFY(ChineseTranslation::install(*qApp)); }

    void boxButtonsReadChinese_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("texts");
        // Icons and button sets are stored as plain ints. The expected labels are listed in the
        // sorted order that buttonTexts produces.
        QTest::newRow("question") << int(UserPrompt::Icon::Question)
                                  << int(QMessageBox::Yes | QMessageBox::No)
                                  << QStringList{u"否(N)"_s, u"是(Y)"_s};
        QTest::newRow("information") << int(UserPrompt::Icon::Information) << int(QMessageBox::Ok)
                                     << QStringList{u"确定"_s};
    }

    void boxButtonsReadChinese()
    {
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(QStringList, texts);
        const auto box = WidgetUserPrompt::makeBox(UserPrompt::Icon(icon), u"增加成功！"_s, u"系统提示"_s,
                                                   QMessageBox::StandardButtons(buttons), nullptr);
        QCOMPARE(buttonTexts(*box), texts);
    }

    // Enter answers a question by its default: Yes for a plain question, No
    // for one whose Yes removes, replaces or lets a doubtful value through.
    void enterGivesTheDefaultAnswer_data()
    {
        QTest::addColumn<bool>("cautious");
        QTest::addColumn<bool>("answer");
        QTest::newRow("question") << false << true;
        QTest::newRow("cautious question") << true << false;
    }

    void enterGivesTheDefaultAnswer()
    {
        QFETCH(bool, cautious);
        QFETCH(bool, answer);
        WidgetUserPrompt prompt;
        bool seen = false;
        // The timer fires inside the question's modal loop. QTRY_VERIFY waits for the box to
        // become the active modal widget before Return presses its default button, and seen proves
        // the answer came from that key press.
        QTimer::singleShot(0, this, [&seen] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            seen = true;
            QTest::keyClick(box, Qt::Key_Return);
        });
        const QString text = u"是否要删除当前记录！"_s;
        // Both calls return true for Yes, so the row's answer tells which button is the default.
        QCOMPARE(cautious ? prompt.cautiousQuestion(text, u"系统提示"_s)
                          : prompt.question(text, u"系统提示"_s),
                 answer);
        QVERIFY(seen);
    }

    void shortMessageLeavesRoomForTheTitle()
    {
        const QString title = u"系统提示"_s;
        const auto box = WidgetUserPrompt::makeBox(UserPrompt::Icon::Information, u"好"_s, title,
                                                   QMessageBox::Ok, nullptr);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        // Even a one-character message must leave the box at least as wide as titleWidth reports
        // for the caption.
        QVERIFY(box->width() >= WidgetUserPrompt::titleWidth(title));
        // Only as wide as needed: a long message is not made wider.
        const auto wide = WidgetUserPrompt::makeBox(UserPrompt::Icon::Information, QString(60, QChar(0x7CFB)),
                                                    title, QMessageBox::Ok, nullptr);
        QMessageBox plain(QMessageBox::Information, title, QString(60, QChar(0x7CFB)), QMessageBox::Ok);
        // The long message is already wider than the title, so makeBox must add nothing and report
        // the same width hint as a plain box with identical content.
        QCOMPARE(wide->sizeHint().width(), plain.sizeHint().width());
    }
};

QTEST_MAIN(TestChineseTranslation)
#include "tst_chinesetranslation.moc"
