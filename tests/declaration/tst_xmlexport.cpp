/*
 * Tests the declaration form's XML exchange-file export. Each test builds a records fixture whose
 * form asks a mock file chooser for the target, sets field text in the model, calls ExportXMLFile,
 * and then checks the GBK bytes on disk, the prompts shown and how the chooser was called. Two
 * helpers read a file back, once as raw bytes and once as element values parsed after GBK
 * decoding. The cases cover a good write, a failing input check, cancelling and the remembered
 * name, failed writes, escaping of markup characters, round trips through exchangePayload and
 * exchangeDocument, and the unescaped helper itself.
 */
#include "common/CommonClass.h"
#include "common/DeclarationFields.h"
#include "declaration/XmlFileExport.h"
#include "platform/GbkCodec.h"
#include "tests/declaration/RecordsFixture.h"
#include "tests/mock/MockFileChooser.h"

#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

namespace {
// A file that cannot be opened yields empty bytes, so a missing export shows up as an empty
// comparison rather than a thrown error.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Element values as an XML reader sees the file.
QHash<QString, QString> readElements(const QByteArray& file)
{
    QHash<QString, QString> out;
    // The bytes are decoded from GBK first, so the reader parses text instead of raw bytes.
    QXmlStreamReader xml(GbkCodec::decode(file));
    while (!xml.atEnd()) {
        // The root and the record container are skipped because readElementText on an element with
        // child elements stops with an error by default; only leaf elements are collected.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() != u"taxML"_s &&
            xml.name() != u"jdcxsfpMxxx"_s)
            out.insert(xml.name().toString(), xml.readElementText());
    }
    // A parse error is stored under "#error", which cannot be an element name, so tests assert a
    // clean parse by comparing that key with an empty string.
    if (xml.hasError())
        out.insert(u"#error"_s, xml.errorString());
    return out;
}
} // namespace

class TestXmlExport : public QObject
{
    Q_OBJECT

private:
    // The form inherited from RecordsFixture is given the mock chooser, so export asks it instead
    // of opening a dialog; path places names in the fixture's directory.
    struct Fixture : RecordsFixture
    {
        Fixture() { form.setFileChooser(&files); }
        QString path(const QString& name) const { return dir.filePath(name); }
        MockFileChooser files;
    };

private slots:
    void writesTheExportDocumentInGbk()
    {
        Fixture f;
        f.model().setText(u"nsrdz"_s, u"北京市海淀区中关村大街1号"_s);
        const QString target = f.path(u"out.xml"_s);
        f.files.setNextFileName(target);
        QVERIFY(f.form.ExportXMLFile());

        QVERIFY(f.prompt.shown.isEmpty());
        QCOMPARE(f.files.calls, 1);
        QCOMPARE(f.files.lastProposedName, u"exchange.xml"_s);
        QCOMPARE(f.files.lastFilter, u"接口文件(*.xml)"_s);
        // The expected document is built from the same payload by the form's common object, and
        // the file must equal its GBK encoding byte for byte.
        const QString doc = f.form.common().Decode2DBarCodeToXMLDoc(f.form.BuildEncodeFromForm(), 0);
        const QByteArray bytes = readAll(target);
        QCOMPARE(bytes, GbkCodec::encode(doc));
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GBK\" ?>\r\n"));
        QVERIFY(bytes.contains("<ghdw>\xCD\xF5\xCE\xE5</ghdw>\r\n")); // 王五 in GBK
        // Both counts are 33, so every line feed belongs to a CRLF pair and none stands alone.
        QCOMPARE(bytes.count("\r\n"), 33);
        QCOMPARE(bytes.count('\n'), 33);
        // The export form: the tax rate fixed, the price left out.
        QVERIFY(bytes.contains("<zzssl>0.17</zzssl>"));
        QVERIFY(bytes.contains("<jshj></jshj>"));
        QVERIFY(bytes.endsWith("</jdcxsfpMxxx></taxML>"));
        // An unstored declaration is exported, and nothing is stored.
        QCOMPARE(f.rowCount(), 0);
        QCOMPARE(f.model().curRecId(), qint64(0));
        // The file must also parse as XML without error.
        QCOMPARE(readElements(bytes).value(u"#error"_s), QString());
    }

    void failingCheckOpensNoDialog()
    {
        Fixture f;
        f.model().setText(u"jshj"_s, u"abc"_s);
        f.files.setNextFileName(f.path(u"out.xml"_s));
        // The input check fails before any dialog, so the chooser is never called and no file
        // appears.
        QVERIFY(!f.form.ExportXMLFile());
        QCOMPARE(f.prompt.texts(), QStringList{u"黄色背景必须为数字！"_s});
        QCOMPARE(f.files.calls, 0);
        QVERIFY(!QFile::exists(f.path(u"out.xml"_s)));
    }

    // Export goes ahead with this VIN: no prompt is shown and the file is written.
    void theVinCheckDigitIsNotTested()
    {
        Fixture f;
        f.model().setText(u"cjhm"_s, u"LSVAU033612345679"_s);
        f.files.setNextFileName(f.path(u"out.xml"_s));
        f.form.ExportXMLFile();
        QVERIFY(f.prompt.shown.isEmpty());
        QVERIFY(QFile::exists(f.path(u"out.xml"_s)));
    }

    void cancelWritesNothingAndTheLastNameIsProposed()
    {
        Fixture f;
        // Cancelled first: nothing written, the default still proposed.
        f.form.ExportXMLFile();
        QCOMPARE(f.files.calls, 1);
        QCOMPARE(f.files.lastProposedName, u"exchange.xml"_s);
        QVERIFY(f.prompt.shown.isEmpty());

        const QString first = f.path(u"first.xml"_s);
        f.files.setNextFileName(first);
        f.form.ExportXMLFile();
        QCOMPARE(f.files.lastProposedName, u"exchange.xml"_s);
        const QByteArray written = readAll(first);
        QVERIFY(!written.isEmpty());

        // Cancelled later: the file of the first export stays as it was.
        f.model().setText(u"ghdw"_s, u"赵六"_s);
        f.form.ExportXMLFile();
        // After a successful export the written path becomes the proposal, while the cancelled
        // call at 111 left the default in place.
        QCOMPARE(f.files.lastProposedName, first);
        QCOMPARE(readAll(first), written);
        // The cancelled export created no other file in the directory.
        QCOMPARE(QDir(f.dir.path()).entryList({u"*.xml"_s}), QStringList{u"first.xml"_s});

        f.files.setNextFileName(first);
        f.form.ExportXMLFile();
        QCOMPARE(f.files.lastProposedName, first);
        QVERIFY(readAll(first).contains("<ghdw>\xD5\xD4\xC1\xF9</ghdw>")); // 赵六 replaced 王五
    }

    // Two ways the write fails: a parent folder that does not exist, and a path that is itself a
    // directory, created in the test.
    void failedWriteIsReported_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << u"no/such/folder/out.xml"_s;
        QTest::newRow("a folder") << u"folder.xml"_s;
    }

    void failedWriteIsReported()
    {
        QFETCH(QString, target);
        Fixture f;
        QVERIFY(QDir(f.dir.path()).mkdir(u"folder.xml"_s));
        const QString path = f.path(target);
        f.files.setNextFileName(path);
        QVERIFY(!f.form.ExportXMLFile());
        QCOMPARE(f.prompt.shown.size(), 1);
        QCOMPARE(f.prompt.shown.first().icon, UserPrompt::Icon::Error);
        QCOMPARE(f.prompt.shown.first().title, u"系统提示"_s);
        QVERIFY(f.prompt.lastText().startsWith(u"导出文件失败"_s));
        QVERIFY(f.prompt.lastText().contains(path));
        // The failed write leaves either the pre-made directory or nothing at the path.
        QVERIFY(QFileInfo(path).isDir() || !QFileInfo::exists(path));
        // The name is still proposed next time, so the clerk can correct it.
        f.form.ExportXMLFile();
        QCOMPARE(f.files.lastProposedName, path);
    }

    // The expected bytes show the escaped markup, with non-ASCII characters as their GBK bytes.
    void markupCharactersAreEscapedInTheFileOnly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("inFile");
        QTest::newRow("ampersand") << u"ghdw"_s << u"A&B汽车"_s
                                   << QByteArray("<ghdw>A&amp;B\xC6\xFB\xB3\xB5</ghdw>");
        QTest::newRow("angle brackets")
            << u"nsrdz"_s << u"<1>号"_s << QByteArray("<nsrdz>&lt;1&gt;\xBA\xC5</nsrdz>");
        QTest::newRow("an entity typed as text")
            << u"fdjhm"_s << u"&AMP;"_s << QByteArray("<fdjhm>&amp;AMP;</fdjhm>");
    }

    void markupCharactersAreEscapedInTheFileOnly()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QByteArray, inFile);
        Fixture f;
        f.model().setText(field, typed);
        const QString target = f.path(u"out.xml"_s);
        f.files.setNextFileName(target);
        f.form.ExportXMLFile();
        QVERIFY2(f.prompt.shown.isEmpty(), qPrintable(f.prompt.lastText()));
        const QByteArray bytes = readAll(target);
        QVERIFY2(bytes.contains(inFile), bytes.constData());
        // An XML reader gets the value back as typed.
        const QHash<QString, QString> read = readElements(bytes);
        QCOMPARE(read.value(u"#error"_s), QString());
        // The reader undoes the escaping, so the value equals the typed text in capitals.
        QCOMPARE(read.value(field), typed.toUpper());
        // The payload and the document in memory keep the text as typed.
        const QString payload = f.form.BuildEncodeFromForm();
        QVERIFY(payload.contains(typed.toUpper()));
        // Escaping happens only when writing the file; the in-memory document still holds the
        // plain text.
        QVERIFY(f.form.common().Decode2DBarCodeToXMLDoc(payload, 0).contains(typed.toUpper()));
    }

    // What the export escapes, the system's own reading gives back: the value
    // as typed, and the same file when written again.
    void exchangeFileReadsBackAsTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("ampersand in the buyer") << u"ghdw"_s << u"A&B汽车销售"_s;
        QTest::newRow("angle brackets") << u"nsrdz"_s << u"<1>号</nsrdz>"_s;
        QTest::newRow("an entity typed as text") << u"fdjhm"_s << u"&AMP;"_s;
        // The entity here is escaped twice, so reading back must undo exactly one level.
        QTest::newRow("an escaped entity typed as text") << u"sfzhm"_s << u"&AMP;LT;"_s;
        QTest::newRow("quotes") << u"nsrdz"_s << u"\"长江\"路'1'号"_s;
        QTest::newRow("ampersand at the end") << u"ghdw"_s << u"张三&"_s;
    }

    void exchangeFileReadsBackAsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        Fixture f;
        f.model().setText(field, typed);
        const QString target = f.path(u"out.xml"_s);
        f.files.setNextFileName(target);
        QVERIFY(f.form.ExportXMLFile());
        const QByteArray bytes = readAll(target);

        // exchangePayload parses the exported file back into the newline-separated payload the
        // form builds.
        const QString payload = XmlFileExport::exchangePayload(f.form.common(), bytes);
        const QStringList values = payload.split(u'\n');
        // The payload has 29 values, one per declaration field.
        QCOMPARE(values.size(), 29);
        // The value as the payload holds it (the form writes letters in capitals).
        const int at = DeclarationFields::position(field) - 1;
        QCOMPARE(values.at(at), f.form.BuildEncodeFromForm().split(u'\n').at(at));
        QCOMPARE(values.at(at), typed.toUpper());
        // Written again from what was read: the same bytes.
        QCOMPARE(GbkCodec::encode(XmlFileExport::exchangeDocument(f.form.common(), payload)), bytes);
    }

    void unescaped_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("the five entities") << u"&amp;&lt;&gt;&quot;&apos;"_s << u"&<>\"'"_s;
        // Unescaping runs one pass only: "&amp;lt;" becomes "&lt;", not "<".
        QTest::newRow("one pass only") << u"&amp;lt;"_s << u"&lt;"_s;
        // Only the five named XML entities are replaced; numeric references and other names are
        // left as they are.
        QTest::newRow("an unknown entity stays") << u"&nbsp;&#38;"_s << u"&nbsp;&#38;"_s;
        QTest::newRow("a lone ampersand stays") << u"A&B"_s << u"A&B"_s;
        // Without the closing semicolon the text is not taken as an entity.
        QTest::newRow("an unfinished entity stays") << u"x&amp"_s << u"x&amp"_s;
        QTest::newRow("Chinese around") << u"汽车&amp;销售"_s << u"汽车&销售"_s;
    }

    void unescaped()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(XmlFileExport::unescaped(value), text);
    }
};

// The tests need no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestXmlExport)
#include "tst_xmlexport.moc"
