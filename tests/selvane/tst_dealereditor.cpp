/*
 * Tests DealerEditor, the logic behind the dealer form, against a fresh store in a temporary
 * directory. A MockUserPrompt stands in for message boxes, so each test can read what was shown
 * and script the yes/no answers. init builds a new editor for each test and requires its database
 * connection. cleanup destroys the editor before the directory that holds its file. Tests set the
 * nine field values, call save, modify, remove or showDealer, then check the return value, the
 * focus index handed back, the prompts recorded and the rows left in the Enterprise table, read
 * through the editor's own db().
 */
#include "selvane/DealerEditor.h"
#include "tests/IdentityNumberOracle.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/TestBackend.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Column order: Name, Address, Telephone, TaxerNo, DirectorNo, bankName, bankNo, TradeNo, RegistNo.
QStringList dealer(const QString& name)
{
    // Every value here passes the editor's checks: a 15-digit taxpayer number, a 9-digit tax
    // office code and an all-digit telephone. A test that replaces one column therefore exercises
    // only that column's check.
    return {name,
            u"长江路1号"_s,
            u"08886666"_s,
            u"530102123456789"_s,
            u"153010200"_s,
            u"工商银行"_s,
            u"2502011009000123456"_s,
            u"5261"_s,
            u"173"_s};
}

} // namespace

class TestDealerEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checkInput_data();
    void checkInput();
    void checkFieldLengths_data();
    void checkFieldLengths();
    void startsEmptyOnAnEmptyTable();
    void showDealerAndNameList();
    void saveKeepsTheCurrentDealer();
    void saveRefusesADuplicate();
    void modify();
    void modifyOfAMissingDealerSaysSo();
    void deleteAsksFirst();
    void taxpayerNumberCheck_data();
    void taxpayerNumberCheck();
    void databaseErrorsAreShown();
    void openFailureIsShown();

private:
    // Each test gets its store file in its own temporary directory, so rows never carry over
    // between tests.
    StoreLocation store() const { return TestBackend::location(m_dir->filePath(u"Enterprise.dbf"_s)); }
    int dealers()
    {
        // Counts rows over the editor's own connection, so it sees exactly what the editor wrote.
        const auto rs = m_editor->db().SelectRec(u"Select count(*) From Enterprise"_s);
        // A missing record set gives -1, which no comparison against a real count can match.
        return rs ? rs->value(0).toInt() : -1;
    }
    qint64 add(const QString& name)
    {
        // Starts at 0, so a call that sets nothing through the out-parameter returns 0.
        qint64 id = 0;
        const QStringList v = dealer(name);
        // Inserts straight through SetIniData, with none of the editor's checks or prompts, to set
        // up rows for a test.
        m_editor->db().SetIniData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], &id);
        return id;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    MockUserPrompt m_prompt;
    // Declared last, the editor is destroyed before m_prompt, which it is handed in init, and
    // before the directory.
    std::unique_ptr<DealerEditor> m_editor;
};

void TestDealerEditor::init()
{
    // The backend must report an empty string before anything runs; QCOMPARE prints any other text
    // it returns.
    QCOMPARE(TestBackend::freshStore(), QString());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prompt.clear();
    // m_prompt lives across tests, so both the recorded prompts and any answers left unused by an
    // earlier test are dropped.
    m_prompt.answers.clear();
    m_editor = std::make_unique<DealerEditor>(store(), m_prompt);
    // On failure, QVERIFY2 prints the editor's connection error text.
    QVERIFY2(m_editor->db().isConnected(), qPrintable(m_editor->db().connectionError()));
}

void TestDealerEditor::cleanup()
{
    // The editor is reset before the directory, so it is gone before QTemporaryDir deletes the
    // files it used.
    m_editor.reset();
    m_dir.reset();
}

void TestDealerEditor::checkInput_data()
{
    // Each row replaces one column of the default dealer. message is the single prompt expected,
    // and empty means the save succeeds. focus is the box index save reports, or -1 when no box is
    // faulty. For the last columns, column and box differ: column 8, the registration code, is box
    // 5, and column 5, the bank, is box 6.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");

    const QString incomplete = u"请将信息填写完整后再保存！"_s;
    const QString telephone = u"企业电话必须是数字！"_s;
    const QString taxerNo = u"纳税人识别号必须大于等于15位！"_s;
    const QString directorNo = u"主管税务机关代码必须为9位！"_s;

    QTest::newRow("all filled") << 0 << u"华丰汽车"_s << QString() << -1;
    // A value of only blanks counts as unfilled, like an empty one, and names no box to focus.
    QTest::newRow("name of spaces only") << 0 << u"   "_s << incomplete << -1;
    QTest::newRow("registration code empty") << 8 << QString() << incomplete << -1;
    QTest::newRow("industry code a blank") << 7 << u" "_s << incomplete << -1;
    // The telephone check accepts any text that reads as a number once blanks around it are
    // dropped. A sign, a point and an exponent pass; a dash, an inner blank or letters fail.
    QTest::newRow("telephone with leading zero") << 2 << u"08886666"_s << QString() << -1;
    QTest::newRow("telephone with blanks around") << 2 << u" 08886666 "_s << QString() << -1;
    QTest::newRow("telephone sign, point, exponent") << 2 << u"+8.5e3"_s << QString() << -1;
    QTest::newRow("telephone with a dash") << 2 << u"0888-6666"_s << telephone << 2;
    QTest::newRow("telephone with a blank inside") << 2 << u"0888 6666"_s << telephone << 2;
    QTest::newRow("telephone with letters") << 2 << u"0888x"_s << telephone << 2;
    // The taxpayer number is measured after trimming, so 14 digits inside blanks still fail, while
    // 15 and 20 pass.
    QTest::newRow("taxpayer number of 14") << 3 << u"53010212345678"_s << taxerNo << 3;
    QTest::newRow("taxpayer number of 14 in blanks") << 3 << u"  53010212345678  "_s << taxerNo << 3;
    QTest::newRow("taxpayer number of 15") << 3 << u"530102123456789"_s << QString() << -1;
    QTest::newRow("taxpayer number of 20") << 3 << u"53010212345678901234"_s << QString() << -1;
    // The tax office code must be exactly nine long: eight and ten both fail.
    QTest::newRow("tax office code of 8") << 4 << u"15301020"_s << directorNo << 4;
    QTest::newRow("tax office code of 10") << 4 << u"1530102000"_s << directorNo << 4;

    // What the declaration carries of the dealer: its GBK bytes, no control
    // characters, nothing GBK cannot hold.
    auto tooLong = [](const QString& label, int bytes) -> QString {
        return label + u"超过要求最长"_s + QString::number(bytes) + u"个字符！\r\n(一个汉字占两个字符)"_s;
    };
    auto control = [](const QString& label, const QString& code) -> QString {
        return label + u"中含有不可见的控制字符("_s + code + u")，请删除后再保存！"_s;
    };
    // These limits count GBK bytes, two per Chinese character. 15 characters are 30 bytes and fit
    // the address's 30; 16 are 32 and do not.
    QTest::newRow("address of 15 Chinese characters fits 30 bytes")
        << 1 << QString(15, u'路') << QString() << -1;
    QTest::newRow("address of 16 Chinese characters")
        << 1 << QString(16, u'路') << tooLong(u"企业地址"_s, 30) << 1;
    // 22 characters still fit the address box's typing limit, yet their 44 bytes are refused at
    // save.
    QTest::newRow("address of 22 Chinese characters, within the box")
        << 1 << QString(22, u'路') << tooLong(u"企业地址"_s, 30) << 1;
    // Nine Chinese characters are 18 bytes, over the tax office code's 11, so the byte-limit
    // message is the one shown, not the nine-character one.
    QTest::newRow("tax office code of 9 Chinese characters")
        << 4 << QString(9, u'税') << tooLong(u"主管税务机关代码"_s, 11) << 4;
    // 13 characters are 26 bytes, one over the registration code's 25; the reported box is 5, not
    // the column index 8.
    QTest::newRow("registration code of 13 Chinese characters")
        << 8 << QString(13, u'注') << tooLong(u"注册类型代码"_s, 25) << 5;
    // 17 characters are 34 bytes, within the industry code's 40.
    QTest::newRow("industry code of 17 Chinese characters fits 40 bytes")
        << 7 << QString(17, u'业') << QString() << -1;
    // A character GBK cannot encode is quoted back in the message.
    QTest::newRow("name outside GBK")
        << 0 << u"华丰😀汽车"_s << u"企业名称中含有系统无法处理的字符“😀”，请删除或改用其他字符！"_s << 0;
    // A control character is named by its U+ code together with the field's label.
    QTest::newRow("NUL in the bank's name")
        << 5 << QString(u"工商银行"_s + QChar(0)) << control(u"开户银行"_s, u"U+0000"_s) << 6;
    QTest::newRow("backspace in the address")
        << 1 << u"长江路\b1号"_s << control(u"企业地址"_s, u"U+0008"_s) << 1;
    QTest::newRow("line feed in the name")
        << 0 << u"华丰\n汽车"_s << control(u"企业名称"_s, u"U+000A"_s) << 0;
}

void TestDealerEditor::checkInput()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, focus);

    QStringList values = dealer(u"华丰汽车"_s);
    values[column] = typed;
    m_editor->setColumnValues(values);
    // Starts at -99 so the test can see that save always writes the index, -1 included.
    int focusIndex = -99;
    const bool saved = m_editor->save(&focusIndex);
    QCOMPARE(saved, message.isEmpty());
    QCOMPARE(focusIndex, focus);
    // Success and refusal alike show exactly one prompt.
    QCOMPARE(m_prompt.shown.size(), 1);
    if (message.isEmpty()) {
        QCOMPARE(m_prompt.shown[0].icon, UserPrompt::Icon::Information);
        QCOMPARE(m_prompt.shown[0].text, u"添加成功！"_s);
        // Stored as typed, blanks and leading zeros kept.
        const auto rs = m_editor->db().SelectRec(u"Select * From Enterprise"_s);
        QVERIFY(rs && !rs->atEnd());
        // columnOrder maps the column position to a field, and field() gives that field's column
        // in the record, so the value is read back from where it was stored.
        QCOMPARE(rs->text(DealerEditor::field(DealerEditor::columnOrder()[column]).column), typed);
    } else {
        QCOMPARE(m_prompt.shown[0].icon, UserPrompt::Icon::Warning);
        QCOMPARE(m_prompt.shown[0].text, message);
        QCOMPARE(m_prompt.shown[0].title, u"系统提示"_s);
        // A refused save writes no row.
        QCOMPARE(dealers(), 0);
    }
}

void TestDealerEditor::checkFieldLengths_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");

    // This check counts characters, not bytes: 40 Chinese characters pass the name's limit of 40
    // though they are 80 bytes in GBK.
    QTest::newRow("name of 40 Chinese characters") << 0 << QString(40, QChar(0x534E)) << QString() << -1;
    QTest::newRow("name of 41") << 0 << QString(41, u'x') << u"企业名称不能超过40个字符！"_s << 0;
    QTest::newRow("taxpayer number of 21")
        << 3 << QString(21, u'1') << u"纳税人识别号不能超过20个字符！"_s << 3;
    // The registration code is again reported as box 5.
    QTest::newRow("registration code of 18")
        << 8 << QString(18, u'1') << u"注册类型代码不能超过17个字符！"_s << 5;
    QTest::newRow("bank account of 30") << 6 << QString(30, u'1') << QString() << -1;
}

void TestDealerEditor::checkFieldLengths()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, focus);

    QStringList values = dealer(u"华丰汽车"_s);
    values[column] = typed;
    m_editor->setColumnValues(values);
    int focusIndex = -99;
    // Called directly, with no save and no store access.
    QCOMPARE(m_editor->checkFieldLengths(&focusIndex), message.isEmpty());
    QCOMPARE(focusIndex, focus);
    // On success lastText must be empty, so a passing length check shows nothing.
    QCOMPARE(m_prompt.lastText(), message);
}

void TestDealerEditor::startsEmptyOnAnEmptyTable()
{
    m_editor->setValue(0, u"left over"_s);
    m_editor->setCurrentDealerId(5);
    // On an empty table, showDealer with "qu" clears every box yet leaves the current ID as it
    // was.
    m_editor->showDealer(u"qu"_s);
    for (int i = 0; i < DealerEditor::FieldCount; ++i)
        QCOMPARE(m_editor->value(i), QString());
    QCOMPARE(m_editor->currentDealerId(), qint64(5));
    QVERIFY(m_editor->dealerNames().isEmpty());

    // A delete then deletes nothing and reports nothing.
    m_editor->setCurrentDealerId(0);
    // remove returns true, and the confirmation question is the only prompt recorded.
    QVERIFY(m_editor->remove());
    QCOMPARE(m_prompt.texts(), QStringList{u"是否要删除当前企业！"_s});
}

void TestDealerEditor::showDealerAndNameList()
{
    const qint64 a = add(u"Alpha"_s);
    const qint64 b = add(u"Beta"_s);
    // "qu" shows the dealer with the highest ID, here the last one added.
    m_editor->showDealer(u"qu"_s);
    QCOMPARE(m_editor->currentDealerId(), b);
    QCOMPARE(m_editor->columnValues(), dealer(u"Beta"_s));

    // A numeric argument shows the dealer with that ID.
    m_editor->showDealer(QString::number(a));
    QCOMPARE(m_editor->currentDealerId(), a);
    QCOMPARE(m_editor->value(0), u"Alpha"_s);
    // The registration code is box 5 though its column comes last.
    QCOMPARE(m_editor->value(5), u"173"_s);
    QCOMPARE(m_editor->value(8), u"5261"_s);

    // An ID with no row clears the boxes but keeps the previous current ID.
    m_editor->showDealer(u"999"_s);
    QCOMPARE(m_editor->value(0), QString());
    QCOMPARE(m_editor->currentDealerId(), a);

    // Names come newest first, each with its ID.
    const QList<DealerEditor::NameItem> names = m_editor->dealerNames();
    QCOMPARE(names.size(), 2);
    QCOMPARE(names[0].name, u"Beta"_s);
    QCOMPARE(names[0].id, b);
    QCOMPARE(names[1].name, u"Alpha"_s);
    QCOMPARE(names[1].id, a);
}

void TestDealerEditor::saveKeepsTheCurrentDealer()
{
    const qint64 a = add(u"Alpha"_s);
    m_editor->showDealer(u"qu"_s);
    m_editor->setValue(0, u"  Gamma  "_s);
    // Saving adds a new row but leaves the shown dealer's ID current.
    QVERIFY(m_editor->save());
    QCOMPARE(m_editor->currentDealerId(), a);
    QCOMPARE(m_editor->value(0), u"  Gamma  "_s);
    // The name is stored with its surrounding blanks, and the new row heads the name list.
    QCOMPARE(m_editor->dealerNames().first().name, u"  Gamma  "_s);
}

void TestDealerEditor::saveRefusesADuplicate()
{
    add(u"Li's Motors"_s);
    // The duplicate check ignores case and surrounding blanks, so " li's motors " matches "Li's
    // Motors".
    m_editor->setColumnValues(dealer(u" li's motors "_s));
    QVERIFY(!m_editor->save());
    QCOMPARE(m_prompt.texts(), QStringList{u"该企业已存在！"_s});
    QCOMPARE(dealers(), 1);
}

void TestDealerEditor::modify()
{
    const qint64 a = add(u"Alpha"_s);
    add(u"Beta"_s);
    m_editor->showDealer(QString::number(a));
    m_editor->setValue(1, u"新地址"_s);
    // modify writes to the current dealer's row, found by its ID, and reports success with an
    // Information prompt.
    QVERIFY(m_editor->modify());
    QCOMPARE(m_prompt.shown.last().icon, UserPrompt::Icon::Information);
    QCOMPARE(m_prompt.lastText(), u"修改成功！"_s);
    QCOMPARE(
        m_editor->db().SelectRec(u"Select Address From Enterprise Where ID = ?"_s, {a})->value(0).toString(),
        u"新地址"_s);

    // Renaming Alpha to another dealer's name, in different case, is refused as a duplicate.
    m_editor->setValue(0, u"BETA"_s);
    QVERIFY(!m_editor->modify());
    QCOMPARE(m_prompt.lastText(), u"该企业已存在！"_s);
}

void TestDealerEditor::modifyOfAMissingDealerSaysSo()
{
    // Nothing stored: the fields were typed into an empty window.
    m_editor->setColumnValues(dealer(u"Alpha"_s));
    // With no stored row, modify returns true but changes nothing, and shows only the
    // missing-dealer warning.
    QVERIFY(m_editor->modify());
    QCOMPARE(m_prompt.texts(), QStringList{DealerEditor::missingDealerText()});
    QCOMPARE(m_prompt.shown.last().icon, UserPrompt::Icon::Warning);
    QCOMPARE(dealers(), 0);

    // Deleted by another program after it was shown.
    const qint64 a = add(u"Alpha"_s);
    m_editor->showDealer(u"qu"_s);
    // A second connection to the same store deletes the row; an empty return is taken as success.
    EDBClass other(store());
    QCOMPARE(other.DeleteRec(u"Enterprise"_s, u"ID"_s, a), QString());
    m_prompt.clear();
    QVERIFY(m_editor->modify());
    QCOMPARE(m_prompt.texts(), QStringList{DealerEditor::missingDealerText()});
}

void TestDealerEditor::deleteAsksFirst()
{
    add(u"Alpha"_s);
    const qint64 b = add(u"Beta"_s);
    const qint64 c = add(u"Gamma"_s);
    m_editor->showDealer(QString::number(b));

    // Answering No leaves all three rows, and remove returns false.
    m_prompt.setNextAnswers({false});
    QVERIFY(!m_editor->remove());
    QCOMPARE(dealers(), 3);
    QCOMPARE(m_prompt.shown.last().icon, UserPrompt::Icon::Question);
    QCOMPARE(m_prompt.shown.last().text, u"是否要删除当前企业！"_s);
    // cautious marks the question as one whose default is No.
    QVERIFY(m_prompt.shown.last().cautious);

    m_prompt.setNextAnswers({true});
    QVERIFY(m_editor->remove());
    // Answering Yes removes the shown dealer, Beta.
    QCOMPARE(dealers(), 2);
    // The newest remaining dealer becomes current.
    QCOMPARE(m_editor->currentDealerId(), c);
    QCOMPARE(m_editor->value(0), u"Gamma"_s);
}

void TestDealerEditor::databaseErrorsAreShown()
{
    add(u"Alpha"_s);
    m_editor->showDealer(u"qu"_s);
    // Closing the editor's connection makes each later store call fail.
    m_editor->db().CloseDB();

    m_editor->setValue(0, u"Beta"_s);
    QVERIFY(!m_editor->save());
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, UserPrompt::Icon::Error);
    // The error prompt carries the db's own error text, which must not be empty.
    QCOMPARE(m_prompt.shown[0].text, m_editor->db().GetErrInfo());
    QVERIFY(!m_prompt.shown[0].text.isEmpty());

    m_prompt.clear();
    QVERIFY(!m_editor->modify());
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, UserPrompt::Icon::Error);

    // A refused check after a failed store shows only the check's message.
    m_prompt.clear();
    m_editor->setValue(2, u"0888-6666"_s);
    QVERIFY(!m_editor->save());
    QCOMPARE(m_prompt.texts(), QStringList{u"企业电话必须是数字！"_s});

    m_prompt.clear();
    // remove still returns true; the second of its two prompts is the error.
    QVERIFY(m_editor->remove());
    QCOMPARE(m_prompt.shown.size(), 2);
    QCOMPARE(m_prompt.shown[1].icon, UserPrompt::Icon::Error);
}

void TestDealerEditor::openFailureIsShown()
{
    // A path under folders that do not exist makes opening fail.
    DealerEditor broken(m_dir->filePath(u"missing/folder/Enterprise.dbf"_s), m_prompt);
    // A failed open gives false and shows one error that names the path; the working editor gives
    // true.
    QVERIFY(!broken.reportOpenFailure());
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, UserPrompt::Icon::Error);
    QVERIFY(m_prompt.shown[0].text.contains(u"missing/folder"_s));
    QVERIFY(m_editor->reportOpenFailure());
}

void TestDealerEditor::taxpayerNumberCheck_data()
{
    using namespace IdentityNumberOracle;
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("passes");
    QTest::newRow("credit code") << creditCode(u"91530102MA6K3D7P2"_s) << true;
    QTest::newRow("credit code with a wrong check")
        << withWrongCheck(creditCode(u"91530102MA6K3D7P2"_s)) << false;
    QTest::newRow("identity number of a person's business") << u"11010519491231002X"_s << true;
    // Only 18-character numbers are checked. One passes if it is valid either as a credit code or
    // as a personal identity number, and fails only when it fails both.
    QTest::newRow("18 digits failing both") << u"110105194912310021"_s << false;
    // 15- and 20-character numbers pass without a check.
    QTest::newRow("old 15-digit number") << u"530102123456789"_s << true;
    QTest::newRow("20 characters") << u"53010219491231002X01"_s << true;
}

// A taxpayer number of 18 characters that fails its check character is a
// question with No as its default, for add and for change alike.
void TestDealerEditor::taxpayerNumberCheck()
{
    QFETCH(QString, number);
    QFETCH(bool, passes);
    const QString question = u"纳税人识别号校验未通过，请核对。是否仍然保存？"_s;
    QStringList values = dealer(u"Alpha"_s);
    values[3] = number;
    m_editor->setColumnValues(values);

    // The answer No refuses the save: no row is written and focus goes to box 3.
    m_prompt.setNextAnswers({false});
    int focus = -1;
    QCOMPARE(m_editor->save(&focus), passes);
    QCOMPARE(dealers(), passes ? 1 : 0);
    if (passes) {
        QCOMPARE(m_prompt.texts(), QStringList{u"添加成功！"_s});
        return;
    }
    QCOMPARE(m_prompt.texts(), QStringList{question});
    QVERIFY(m_prompt.shown.first().cautious);
    QCOMPARE(focus, 3);

    m_prompt.clear();
    // Answering Yes stores the number exactly as typed.
    m_prompt.setNextAnswers({true});
    QVERIFY(m_editor->save());
    QCOMPARE(m_prompt.texts(), QStringList({question, u"添加成功！"_s}));
    m_editor->showDealer(u"qu"_s);
    QCOMPARE(m_editor->value(3), number);

    m_prompt.clear();
    m_editor->setValue(1, u"新地址"_s);
    // modify asks the same question for the stored number, and No cancels the change.
    m_prompt.setNextAnswers({false});
    QVERIFY(!m_editor->modify());
    QCOMPARE(m_prompt.texts(), QStringList{question});
}

// No widgets are built, so a GUI-less test main is enough.
QTEST_GUILESS_MAIN(TestDealerEditor)
#include "tst_dealereditor.moc"
