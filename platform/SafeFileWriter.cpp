#include "platform/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Every byte written, or the error that stopped it.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        left -= n;
    }
    return 0;
}

// A device or a pipe cannot be replaced; it takes the bytes as they come.
QString writeInPlace(const QByteArray& encodedPath, const QByteArray& bytes)
{
    const int fd = ::open(encodedPath.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno);
    int error = writeAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno; // devices that cannot sync say EINVAL
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 ? QString() : systemError(error);
}

} // namespace

QString SafeFileWriter::unwritableText(const QString& path, const QString& cause)
{
    return u"无法写入文件 "_s + path + u"："_s + cause;
}

QString SafeFileWriter::write(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return u"没有文件名"_s;
    QFileInfo info(path);
    // A link is followed: the file it names is replaced, the link stays.
    if (info.isSymLink() && info.exists())
        info = QFileInfo(info.canonicalFilePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());

    struct stat existing = {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return systemError(EISDIR);
    if (exists && !S_ISREG(existing.st_mode))
        return writeInPlace(target, bytes);

    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray temporary = folder + '/' + QFile::encodeName(u"."_s + info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return systemError(errno);
    // The new file keeps the old one's permissions; a first one gets the
    // usual ones (mkostemp makes it private).
    mode_t mode = existing.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (error == 0)
        error = writeAll(fd, bytes);
    // Synced before the rename: after a crash the name holds the old bytes or
    // the new ones, never a file cut short.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return systemError(error);
    }
    // The rename itself lasts once the folder is synced.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}
