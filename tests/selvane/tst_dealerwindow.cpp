/*
 * Tests DealerWindow, the widget form over DealerEditor, shown against a fresh store in a
 * temporary directory, with MockUserPrompt recording messages and supplying scripted answers. Rows
 * are written before the window opens, over a separate EDBClass connection, so each test sees what
 * the window loads at start. Tests drive the window as a user would: mouse clicks, Return and
 * access keys on the named buttons, the name list and the nine text boxes. They then check box
 * text, focus, layout, the name list and the prompts, and read the table back where a change must
 * be stored.
 */
#include "selvane/DealerWindow.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/TestBackend.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

void addDealer(const StoreLocation& store, const QString& name)
{
    EDBClass db(store);
    // On failure, QVERIFY returns only from this helper, so the test records the failure and then
    // carries on.
    QVERIFY(db.SetIniData(name, u"长江路1号"_s, u"08886666"_s, u"530102123456789"_s, u"153010200"_s,
                          u"工商银行"_s, u"62220001"_s, u"5261"_s, u"173"_s));
}

} // namespace

class TestDealerWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void titleFixedSizeAndRows();
    void boxesInIndexOrder_data();
    void boxesInIndexOrder();
    void loadShowsTheNewestDealer();
    void clickingANameMakesItCurrent();
    void enterMovesOnWithTheTextSelected();
    void saveFromTheWindow();
    void faultyInputFocusesTheBox();
    void deleteShowsTheNewestRemaining();

private:
    StoreLocation store() const { return TestBackend::location(m_dir->filePath(u"Enterprise.dbf"_s)); }
    std::unique_ptr<DealerWindow> open()
    {
        // Shown at once, so geometry, focus and exposure checks have a real window to work on.
        auto window = std::make_unique<DealerWindow>(store(), m_prompt);
        window->show();
        return window;
    }
    static QPushButton* button(DealerWindow& w, const QString& name)
    {
        // Found by object name; a missing button gives nullptr, which callers check with QVERIFY2.
        return w.findChild<QPushButton*>(name);
    }

    // No window member: each test owns the window that open returns, and it is destroyed when the
    // test returns.
    std::unique_ptr<QTemporaryDir> m_dir;
    MockUserPrompt m_prompt;
};

void TestDealerWindow::init()
{
    QCOMPARE(TestBackend::freshStore(), QString());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prompt.clear();
    m_prompt.answers.clear();
}

void TestDealerWindow::cleanup()
{
    // The test's window is already gone, so only the directory is left to remove.
    m_dir.reset();
}

void TestDealerWindow::titleFixedSizeAndRows()
{
    auto w = open();
    QCOMPARE(w->windowTitle(), u"经销商信息"_s);
    QCOMPARE(w->size(), QSize(537, 385));
    // Equal minimum and maximum sizes fix the window's size, and it shows neither a minimize nor a
    // maximize button.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    // The last family in the font's list must be SimSun.
    QCOMPARE(w->font().families().last(), u"SimSun"_s);
    QCOMPARE(w->font().pointSize(), 9);
    QVERIFY(w->font().bold());
    QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::white));

    QListWidget* list = w->nameList();
    QCOMPARE(list->objectName(), u"lstName"_s);
    QCOMPARE(list->font().families().last(), u"Arial"_s);
    QCOMPARE(list->font().pointSizeF(), 10.5);
    // Latin and Chinese text in one face, the same in the list and the
    // boxes: a substitute for the Windows faces mixed a serif Latin face
    // with a sans Chinese one.
    const QString face = QFontInfo(w->font()).family();
    QCOMPARE(QFontInfo(list->font()).family(), face);
    QVERIFY2(QFontDatabase::writingSystems(face).contains(QFontDatabase::SimplifiedChinese),
             qPrintable(face));
    QVERIFY2(QFontDatabase::writingSystems(face).contains(QFontDatabase::Latin), qPrintable(face));
    QVERIFY2(!face.contains(u"Serif"_s), qPrintable(face));
    QVERIFY(!list->font().bold());
    // The name list has its own grey background, in a lighter, regular font.
    QCOMPARE(list->palette().color(QPalette::Base), QColor(0xF3, 0xF3, 0xF3));
    // Sorting stays off, so the list keeps the newest-first order the editor hands it.
    QVERIFY(!list->isSortingEnabled());
    // The list on the left, the frame on the right.
    auto* frame = w->findChild<QGroupBox*>(u"Frame1"_s);
    QVERIFY(frame);
    QCOMPARE(frame->title(), u"企业信息"_s);
    QVERIFY(list->geometry().right() < frame->geometry().left());
    const auto labels = w->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](QLabel* l) { return l->text() == u"选择企业名称："_s; }));

    const QStringList names{u"cmdSave"_s, u"cmdModify"_s, u"cmdDel"_s, u"cmdCancel"_s};
    const QStringList captions{u"添加/保存(&S)"_s, u"修改(&M)"_s, u"删除(&D)"_s, u"关闭(&C)"_s};
    // left grows through the loop, so the buttons must stand left to right in this order, each one
    // below the frame.
    int left = -1;
    for (int i = 0; i < names.size(); ++i) {
        QPushButton* b = button(*w, names[i]);
        QVERIFY2(b, qPrintable(names[i]));
        QCOMPARE(b->text(), captions[i]);
        QVERIFY(b->geometry().left() > left);
        QVERIFY(b->geometry().top() > frame->geometry().bottom());
        left = b->geometry().left();
    }
}

void TestDealerWindow::boxesInIndexOrder_data()
{
    // maxLength is the box's typing limit, which is separate from the checks made at save: the
    // address box takes 29 characters, while save counts 30 GBK bytes.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("toolTip");

    // Top to bottom.
    QTest::newRow("name")
        << 0 << u"企业名称："_s << 40
        << u"“企业名称”必需和机动车开票软件里面的“销售单位名称”完全相同，否则不能自动获取数据"_s;
    QTest::newRow("address") << 1 << u"企业地址："_s << 29 << QString();
    QTest::newRow("telephone") << 2 << u"企业电话："_s << 15 << QString();
    QTest::newRow("taxpayer number")
        << 3 << u"纳税人识别号："_s << 20
        << u"“纳税人识别号”必需和机动车开票软件里面的“纳税人识别号”完全相同，否则不能自动获取数据"_s;
    QTest::newRow("tax office") << 4 << u"主管税务机关代码："_s << 9 << QString();
    QTest::newRow("bank") << 6 << u"开户银行："_s << 25 << QString();
    QTest::newRow("account") << 7 << u"银行帐号："_s << 30 << QString();
    QTest::newRow("industry") << 8 << u"行业代码："_s << 17 << QString();
    // The registration code is box 5 but sits in the bottom row.
    QTest::newRow("registration") << 5 << u"注册类型代码："_s << 17 << QString();
}

void TestDealerWindow::boxesInIndexOrder()
{
    QFETCH(int, index);
    QFETCH(QString, label);
    QFETCH(int, maxLength);
    QFETCH(QString, toolTip);

    auto w = open();
    QLineEdit* box = w->textBox(index);
    QVERIFY(box);
    QCOMPARE(box->toolTip(), toolTip);
    // Typing stops at the limit; a longer value set by the window shows whole.
    box->clear();
    // Three characters past the limit, of which only maxLength arrive.
    QTest::keyClicks(box, QString(maxLength + 3, u'7'));
    QCOMPARE(box->text(), QString(maxLength, u'7'));
    box->setText(QString(maxLength + 3, u'8'));
    QCOMPARE(box->text().size(), maxLength + 3);
    const auto labels = w->findChildren<QLabel*>();
    // Each box is tied to its caption through the label's buddy.
    const auto it = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == box; });
    QVERIFY(it != labels.end());
    QCOMPARE((*it)->text(), label);

    // The rows' order on the screen.
    const QList<int> order{0, 1, 2, 3, 4, 6, 7, 8, 5};
    const int row = static_cast<int>(order.indexOf(index));
    // The top row has no box above it to compare with.
    if (row > 0)
        QVERIFY(w->textBox(order[row - 1])->geometry().top() < box->geometry().top());
}

void TestDealerWindow::loadShowsTheNewestDealer()
{
    addDealer(store(), u"Alpha"_s);
    addDealer(store(), u"Beta"_s);
    auto w = open();
    // On open the window shows the highest ID, Beta, with the registration code in box 5 and the
    // industry code in box 8.
    QCOMPARE(w->textBox(0)->text(), u"Beta"_s);
    QCOMPARE(w->textBox(5)->text(), u"173"_s);
    QCOMPARE(w->textBox(8)->text(), u"5261"_s);
    // IDs start at 1 in the fresh store, so Beta is 2.
    QCOMPARE(w->editor().currentDealerId(), qint64(2));
    QCOMPARE(w->nameList()->count(), 2);
    QCOMPARE(w->nameList()->item(0)->text(), u"Beta"_s);
    // Each item carries its dealer ID under Qt::UserRole; Alpha, the older one, comes second.
    QCOMPARE(w->nameList()->item(1)->data(Qt::UserRole).toLongLong(), 1);
    // Nothing is selected and nothing is prompted at start.
    QVERIFY(w->nameList()->selectedItems().isEmpty());
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestDealerWindow::clickingANameMakesItCurrent()
{
    addDealer(store(), u"Alpha"_s);
    addDealer(store(), u"Beta"_s);
    auto w = open();
    // The list needs real geometry before visualItemRect can give a point to click.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QListWidget* list = w->nameList();
    // Item 1 is Alpha, because the list runs newest first.
    const QRect rect = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(w->textBox(0)->text(), u"Alpha"_s);
    QCOMPARE(w->editor().currentDealerId(), qint64(1));

    // A change goes to the dealer chosen in the list.
    w->textBox(1)->setText(u"新地址"_s);
    QTest::mouseClick(button(*w, u"cmdModify"_s), Qt::LeftButton);
    QCOMPARE(m_prompt.lastText(), u"修改成功！"_s);
    EDBClass db(store());
    // ID 1 is Alpha, the row that was clicked.
    QCOMPARE(db.SelectRec(u"Select Address From Enterprise Where ID = 1"_s)->value(0).toString(),
             u"新地址"_s);
}

void TestDealerWindow::enterMovesOnWithTheTextSelected()
{
    addDealer(store(), u"Alpha"_s);
    auto w = open();
    w->activateWindow();
    // The window must be active before focus changes can be read from QApplication.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->textBox(0)->setFocus();
    // Return moves focus on and selects the next box's text.
    QTest::keyClick(w->textBox(0), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->textBox(1));
    QCOMPARE(w->textBox(1)->selectedText(), u"长江路1号"_s);
    // From the tax office code on to the bank, as the boxes stand on the screen.
    w->textBox(4)->setFocus();
    // Keypad Enter does the same, and follows screen order: box 4 goes to box 6, because box 5
    // sits at the bottom.
    QTest::keyClick(w->textBox(4), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), w->textBox(6));
    QCOMPARE(w->textBox(6)->selectedText(), u"工商银行"_s);
}

void TestDealerWindow::saveFromTheWindow()
{
    addDealer(store(), u"Alpha"_s);
    auto w = open();
    w->textBox(0)->setText(u"Beta"_s);
    QTest::mouseClick(button(*w, u"cmdSave"_s), Qt::LeftButton);
    QCOMPARE(m_prompt.texts(), QStringList{u"添加成功！"_s});
    QCOMPARE(w->nameList()->count(), 2);
    QCOMPARE(w->nameList()->item(0)->text(), u"Beta"_s);
    // The fields keep their text and the shown dealer stays current.
    QCOMPARE(w->textBox(0)->text(), u"Beta"_s);
    // Alpha, shown at open, stays current with ID 1 although Beta has been added.
    QCOMPARE(w->editor().currentDealerId(), qint64(1));

    // The boxes still hold Beta, so the second save meets the duplicate check.
    QTest::mouseClick(button(*w, u"cmdSave"_s), Qt::LeftButton);
    QCOMPARE(m_prompt.lastText(), u"该企业已存在！"_s);
    QCOMPARE(w->nameList()->count(), 2);
}

void TestDealerWindow::faultyInputFocusesTheBox()
{
    addDealer(store(), u"Alpha"_s);
    auto w = open();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->textBox(0)->setText(u"Beta"_s);
    w->textBox(2)->setText(u"0888-6666"_s);
    w->textBox(0)->setFocus();
    QTest::mouseClick(button(*w, u"cmdSave"_s), Qt::LeftButton);
    QCOMPARE(m_prompt.texts(), QStringList{u"企业电话必须是数字！"_s});
    // The box reported by the failed save takes focus, and nothing is added.
    QCOMPARE(QApplication::focusWidget(), w->textBox(2));
    QCOMPARE(w->nameList()->count(), 1);

    // Access keys reach the buttons.
    w->textBox(2)->setText(u"08886666"_s);
    // Alt+S is sent to whichever widget holds focus, here the telephone box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    // A mnemonic presses the button visibly, then clicks it.
    QTRY_COMPARE(m_prompt.lastText(), u"添加成功！"_s);
    QCOMPARE(w->nameList()->count(), 2);
}

void TestDealerWindow::deleteShowsTheNewestRemaining()
{
    addDealer(store(), u"Alpha"_s);
    addDealer(store(), u"Beta"_s);
    auto w = open();
    m_prompt.setNextAnswers({true});
    QTest::mouseClick(button(*w, u"cmdDel"_s), Qt::LeftButton);
    QCOMPARE(m_prompt.texts(), QStringList{u"是否要删除当前企业！"_s});
    // Yes deletes Beta, the newest, and Alpha is shown in its place.
    QCOMPARE(w->textBox(0)->text(), u"Alpha"_s);
    QCOMPARE(w->nameList()->count(), 1);

    m_prompt.setNextAnswers({true});
    QTest::mouseClick(button(*w, u"cmdDel"_s), Qt::LeftButton);
    // Deleting the last row clears every box and empties the list.
    for (int i = 0; i < DealerEditor::FieldCount; ++i)
        QCOMPARE(w->textBox(i)->text(), QString());
    QCOMPARE(w->nameList()->count(), 0);
}

// Widgets need a full QApplication, so this uses QTEST_MAIN rather than the GUI-less main.
QTEST_MAIN(TestDealerWindow)
#include "tst_dealerwindow.moc"
