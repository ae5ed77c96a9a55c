#include "pictures/PictureButton.h"
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"
#include "startup/DealerChoice.h"
#include "startup/ui/DealerChoiceWindow.h"
#include "startup/ui/NoticeWindow.h"
#include "store/EDBClass.h"
#include "tests/mock/MockUserPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestStartupWindows : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        QTemporaryDir dir;
        EDBClass dealers{dir.filePath(u"Enterprise.dbf"_s)};
        IniSettingsStore settings{dir.filePath(u"settings"_s), nullptr};
        Registry registry{settings};
        MockUserPrompt prompt;
        DealerChoice choice{dealers, registry, prompt};
    };

private slots:
    void firstRunLeadsToTheDealerEditor()
    {
        Fixture f;
        DealerChoiceWindow window(f.choice);
        QCOMPARE(window.windowTitle(), u"选择企业名称"_s);
        QCOMPARE(window.size(), QSize(380, 264));
        QCOMPARE(window.nameList()->count(), 0);
        QSignalSpy chosen(&window, &DealerChoiceWindow::chosen);
        QSignalSpy editor(&window, &DealerChoiceWindow::dealerEditorRequested);

        window.ok();
        QCOMPARE(f.prompt.texts(), QStringList{u"当前没有企业，请先初始化您的企业信息！"_s});
        QCOMPARE(chosen.count(), 0);
        auto* button = window.findChild<QPushButton*>();
        QVERIFY(button->isDefault());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(editor.count(), 1);

        // A dealer added meanwhile shows when the list is loaded again.
        f.dealers.SetIniData(u"甲汽车销售公司"_s, u"地址"_s, u"0100"_s, u"110108123456789"_s, u"111010800"_s,
                             u"银行"_s, u"1"_s, u"1"_s, u"1"_s);
        window.loadDealerList();
        QCOMPARE(window.nameList()->currentText(), u"甲汽车销售公司"_s);
        window.ok();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).value<CurrentDealer>().name, u"甲汽车销售公司"_s);
        QCOMPARE(chosen.first().at(1).toBool(), true);
    }

    void keyboardChoosesTheDealer_data()
    {
        // Keys typed after the window opens with the dealer list focused.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("Enter on the list") << QList<int>{Qt::Key_Return} << true;
        QTest::newRow("Tab to OK, Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << true;
        QTest::newRow("Tab to OK, Space") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space} << true;
        QTest::newRow("Tab to the editor, Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << false;
    }

    void keyboardChoosesTheDealer()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, chosen);
        Fixture f;
        f.dealers.SetIniData(u"甲汽车销售公司"_s, u"地址"_s, u"0100"_s, u"110108123456789"_s, u"111010800"_s,
                             u"银行"_s, u"1"_s, u"1"_s, u"1"_s);
        DealerChoiceWindow window(f.choice);
        QSignalSpy chosenSpy(&window, &DealerChoiceWindow::chosen);
        QSignalSpy editor(&window, &DealerChoiceWindow::dealerEditorRequested);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.nameList()->setFocus();
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(chosenSpy.count(), chosen ? 1 : 0);
        QCOMPARE(editor.count(), chosen ? 0 : 1);
        QVERIFY(f.prompt.shown.isEmpty());
    }

    // Back from the dealer editor with a dealer added, Enter chooses it.
    void backFromTheEditorTheListHasTheFocus()
    {
        Fixture f;
        DealerChoiceWindow window(f.choice);
        QSignalSpy chosen(&window, &DealerChoiceWindow::chosen);
        QSignalSpy editor(&window, &DealerChoiceWindow::dealerEditorRequested);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* button = window.findChild<QPushButton*>();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(editor.count(), 1);

        // The editor's window takes the activation while the dealer is added.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        f.dealers.SetIniData(u"甲汽车销售公司"_s, u"地址"_s, u"0100"_s, u"110108123456789"_s, u"111010800"_s,
                             u"银行"_s, u"1"_s, u"1"_s, u"1"_s);
        elsewhere.close();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(window.nameList()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(editor.count(), 1);
        QCOMPARE(chosen.count(), 1);
    }

    void keyboardAnswersTheNotice_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("accepted"); // -1: closed without OK, else the turn-off flag
        QTest::newRow("Enter") << QList<int>{Qt::Key_Return} << 0;
        QTest::newRow("Space on the box, Enter") << QList<int>{Qt::Key_Space, Qt::Key_Return} << 1;
        QTest::newRow("Tab to OK, Space") << QList<int>{Qt::Key_Tab, Qt::Key_Space} << 0;
        QTest::newRow("Tab to close, Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << -1;
    }

    void keyboardAnswersTheNotice()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, accepted);
        NoticeWindow notice;
        QSignalSpy spy(&notice, &NoticeWindow::accepted);
        notice.show();
        QVERIFY(QTest::qWaitForWindowActive(&notice));
        QTRY_VERIFY(notice.check()->hasFocus());
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(!notice.isVisible());
        QCOMPARE(spy.count(), accepted < 0 ? 0 : 1);
        if (accepted >= 0)
            QCOMPARE(spy.first().at(0).toBool(), accepted == 1);
    }

    // The check box that holds the focus when the notice opens shows it.
    void noticeShowsWhereTheFocusIs()
    {
        NoticeWindow notice;
        notice.show();
        QVERIFY(QTest::qWaitForWindowActive(&notice));
        QTRY_VERIFY(notice.check()->hasFocus());
        const QImage focused = notice.check()->grab().toImage();
        QTest::keyClick(notice.check(), Qt::Key_Tab);
        QTRY_VERIFY(!notice.check()->hasFocus());
        QVERIFY(notice.check()->grab().toImage() != focused);
    }

    void noticeOkAndClose()
    {
        NoticeWindow notice;
        QCOMPARE(notice.size(), QSize(372, 208));
        QVERIFY(notice.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(notice.check()->text(), u"不在提醒我"_s);
        QVERIFY(!notice.check()->isChecked());
        QCOMPARE(notice.findChild<PictureButton*>(u"Image1"_s)->toolTip(), u"关闭提示"_s);

        QSignalSpy accepted(&notice, &NoticeWindow::accepted);
        QTest::mouseClick(notice.findChild<PictureButton*>(u"Image1"_s), Qt::LeftButton);
        QCOMPARE(accepted.count(), 0);

        notice.check()->setChecked(true);
        notice.ok();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(accepted.first().at(0).toBool(), true);
    }
};

QTEST_MAIN(TestStartupWindows)
#include "tst_startupwindows.moc"
