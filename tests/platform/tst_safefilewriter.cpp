/*
 * Tests SafeFileWriter::write(path, bytes), which returns an empty QString on success and an error
 * message otherwise. The cases cover several outcomes. A replaced file keeps its mode, and a
 * symlink stays a link to the rewritten target. Bad paths, a write cut short by a size limit and a
 * full tmpfs all leave the old content and no stray file behind. A character device is written in
 * place. init gives every test slot a fresh QTemporaryDir, and the previous one is deleted when
 * the pointer is reassigned.
 */
#include "platform/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The "<unreadable>" marker makes a missing file compare unequal to any expected content, even an
// empty one.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// On failure QVERIFY and QCOMPARE return only from this helper; the failure is still recorded
// against the calling test.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Limits the size of any file this process writes, as a disk that fills up
// part of the way through the write would; restored when it goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the
        // test process.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise
        // it back.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old;
};

} // namespace

class TestSafeFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void replacesWholeKeepingThePermissions()
    {
        const QString path = m_dir->filePath(u"exchange.xml"_s);
        QCOMPARE(SafeFileWriter::write(path, "first"), QString());
        QCOMPARE(contents(path), QByteArray("first"));
        const QByteArray name = QFile::encodeName(path);
        // The mode is changed between writes so the check below shows the replacement carried 0640
        // over rather than using a default.
        QCOMPARE(::chmod(name.constData(), 0640), 0);
        QCOMPARE(SafeFileWriter::write(path, "second, longer"), QString());
        QCOMPARE(contents(path), QByteArray("second, longer"));
        struct stat st = {};
        QCOMPARE(::stat(name.constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
        // An empty payload is a valid write that leaves a zero-length file, not an error.
        QCOMPARE(SafeFileWriter::write(path, QByteArray()), QString());
        QCOMPARE(contents(path), QByteArray());
        // Nothing is left beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"exchange.xml"_s});
    }

    void aLinkKeepsPointingAtTheNewFile()
    {
        const QString target = m_dir->filePath(u"real.pdf"_s);
        const QString link = m_dir->filePath(u"link.pdf"_s);
        put(target, "old");
        QVERIFY(QFile::link(target, link));
        QCOMPARE(SafeFileWriter::write(link, "new"), QString());
        // The link itself must survive as a link; the new bytes land in the file it points at.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(target), QByteArray("new"));
    }

    void failuresKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder missing") << u"no-such-folder/out.xml"_s;
        QTest::newRow("a folder in the way") << u"folder"_s;
        QTest::newRow("no name") << QString();
    }

    void failuresKeepTheOldFile()
    {
        QFETCH(QString, name);
        // The folder exists in every row: it is the target in "a folder in the way", and the
        // listing then proves nothing else was created beside it.
        QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
        const QString path = name.isEmpty() ? QString() : m_dir->filePath(name);
        QVERIFY(!SafeFileWriter::write(path, "bytes").isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"folder"_s});
    }

    void aDeviceThatIsFullIsReported()
    {
        if (!QFile::exists(u"/dev/full"_s))
            QSKIP("no /dev/full on this system");
        // Writes to /dev/full fail with ENOSPC, so the 5000 bytes can never all go out.
        const QString error = SafeFileWriter::write(u"/dev/full"_s, QByteArray(5000, 'x'));
        QVERIFY(!error.isEmpty());
        // The device is written in place, never replaced by a file.
        struct stat st = {};
        QCOMPARE(::stat("/dev/full", &st), 0);
        QVERIFY(S_ISCHR(st.st_mode));
    }

    void aWriteCutShortKeepsTheOldFile()
    {
        const QString path = m_dir->filePath(u"settings.ini"_s);
        put(path, "old content");
        QString error;
        {
            // 1000 bytes is well under the 5000 written, so the write stops part way; the block
            // ends the limit before the checks run.
            FileSizeLimit limit(1000);
            error = SafeFileWriter::write(path, QByteArray(5000, 'n'));
        }
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(path), QByteArray("old content"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"settings.ini"_s});
    }

    void aFullDiskKeepsTheOldFile()
    {
        // A real file system with room for the old file and little more.
        const QString mountPoint = m_dir->filePath(u"small"_s);
        QVERIFY(QDir().mkpath(mountPoint));
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("mounting a small file system needs privileges this run does not have");
        const QString path = mountPoint + u"/exchange.xml"_s;
        // The old 40 KiB plus a second 40 KiB copy would need 80 KiB, more than the 64 KiB tmpfs
        // holds, so writing the new copy beside the old one cannot finish.
        put(path, QByteArray(40 * 1024, 'o'));
        const QString error = SafeFileWriter::write(path, QByteArray(40 * 1024, 'n'));
        const QByteArray after = contents(path);
        const QStringList left = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
        ::umount(QFile::encodeName(mountPoint).constData());
        QVERIFY(!error.isEmpty());
        QCOMPARE(after, QByteArray(40 * 1024, 'o'));
        QCOMPARE(left, QStringList{u"exchange.xml"_s});
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestSafeFileWriter)
#include "tst_safefilewriter.moc"
