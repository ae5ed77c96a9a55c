#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void resolve_data();
    void resolve();
    void readOnlyDataBesideProgram();
    void relativeChoiceIsMadeAbsolute();
    void environmentVariable();
    void overrideBeatsEnvironment();

private:
    static void makeFile(const QString& path);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDataFolder::initTestCase()
{
    // Keep path() away from the real data folder and the build's bin folder.
    QStandardPaths::setTestModeEnabled(true);
}

void TestDataFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qunsetenv("VARDECK_DATA_DIR");
    DataFolder::setOverride(QString());
}

void TestDataFolder::cleanup()
{
    qunsetenv("VARDECK_DATA_DIR");
    DataFolder::setOverride(QString());
}

void TestDataFolder::makeFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestDataFolder::resolve_data()
{
    // layout: what exists under the program folder before the call.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("expected");

    QTest::newRow("chosen folder, created") << u"chosen/deep"_s << u"data-dir"_s << u"chosen/deep"_s;
    QTest::newRow("data beside the program") << QString() << u"data-dir"_s << u"program/Data"_s;
    QTest::newRow("data created beside the program") << QString() << u"empty"_s << u"program/Data"_s;
    QTest::newRow("data is a file: desktop folder") << QString() << u"data-file"_s << u"xdg/vardeck/Data"_s;
    QTest::newRow("program folder cannot hold folders")
        << QString() << u"program-file"_s << u"xdg/vardeck/Data"_s;
}

void TestDataFolder::resolve()
{
    QFETCH(QString, chosen);
    QFETCH(QString, layout);
    QFETCH(QString, expected);

    const QString root = m_dir->path();
    const QString program = root + u"/program"_s;
    if (layout == u"program-file"_s) {
        makeFile(program);
    } else {
        QVERIFY(QDir().mkpath(program));
        if (layout == u"data-dir"_s)
            QVERIFY(QDir().mkpath(program + u"/Data"_s));
        else if (layout == u"data-file"_s)
            makeFile(program + u"/Data"_s);
    }

    const QString folder =
        DataFolder::resolve(chosen.isEmpty() ? QString() : root + u'/' + chosen, program, root + u"/xdg"_s);
    QCOMPARE(folder, root + u'/' + expected);
    QVERIFY(QFileInfo(folder).isDir());
}

void TestDataFolder::readOnlyDataBesideProgram()
{
    if (::geteuid() == 0)
        QSKIP("root may write into any folder");
    const QString program = m_dir->filePath(u"program"_s);
    QVERIFY(QDir().mkpath(program + u"/Data"_s));
    QVERIFY(QFile::setPermissions(program + u"/Data"_s, QFile::ReadOwner | QFile::ExeOwner));
    const QString folder = DataFolder::resolve(QString(), program, m_dir->filePath(u"xdg"_s));
    QFile::setPermissions(program + u"/Data"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(folder, m_dir->filePath(u"xdg/vardeck/Data"_s));
}

void TestDataFolder::relativeChoiceIsMadeAbsolute()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString folder = DataFolder::resolve(u"./mine/../data"_s, QString(), QString());
    QDir::setCurrent(before);
    QCOMPARE(folder, m_dir->filePath(u"data"_s));
    QVERIFY(QFileInfo(folder).isDir());
}

void TestDataFolder::environmentVariable()
{
    const QString folder = m_dir->filePath(u"from-env"_s);
    qputenv("VARDECK_DATA_DIR", QFile::encodeName(folder));
    QCOMPARE(DataFolder::path(), folder);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(DataFolder::bizDataFile(), folder + u"/BizData.dbf"_s);
    QCOMPARE(DataFolder::dealerFile(), folder + u"/Enterprise.dbf"_s);
}

void TestDataFolder::overrideBeatsEnvironment()
{
    qputenv("VARDECK_DATA_DIR", QFile::encodeName(m_dir->filePath(u"from-env"_s)));
    DataFolder::setOverride(m_dir->filePath(u"from-cli"_s));
    QCOMPARE(DataFolder::path(), m_dir->filePath(u"from-cli"_s));
    QCOMPARE(DataFolder::dealerFile(), m_dir->filePath(u"from-cli/Enterprise.dbf"_s));

    DataFolder::setOverride(QString());
    QCOMPARE(DataFolder::path(), m_dir->filePath(u"from-env"_s));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
