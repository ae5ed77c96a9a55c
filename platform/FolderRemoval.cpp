#include "platform/FolderRemoval.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Every entry in the open folder, removed; the first failure is kept.
void removeEntries(int folder, const QString& where, QString* failure)
{
    std::vector<std::string> names;
    {
        // fdopendir takes the descriptor over, so it gets its own.
        const int listing = ::dup(folder);
        DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
        if (!dir) {
            if (listing >= 0)
                ::close(listing);
            if (failure->isEmpty())
                *failure = where + u": "_s + qt_error_string(errno);
            return;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    for (const std::string& name : names) {
        const QString path = where + u'/' + QFile::decodeName(name.c_str());
        struct stat st = {};
        bool ok = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (ok && S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW: a folder swapped for a link since the stat is refused.
            const Descriptor inner(
                ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            ok = inner.get() >= 0;
            if (ok) {
                removeEntries(inner.get(), path, failure);
                ok = ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
            }
        } else if (ok) {
            ok = ::unlinkat(folder, name.c_str(), 0) == 0;
        }
        if (!ok && failure->isEmpty())
            *failure = path + u": "_s + qt_error_string(errno);
    }
}

} // namespace

QString FolderRemoval::remove(const QString& parent, const QString& name)
{
    const QString where = QDir::toNativeSeparators(QDir(parent).filePath(name));
    const Descriptor parentFolder(
        ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFolder.get() < 0)
        return where + u": "_s + qt_error_string(errno);
    const QByteArray encoded = QFile::encodeName(name);
    const Descriptor folder(
        ::openat(parentFolder.get(), encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return where + u": "_s + qt_error_string(errno);
    QString failure;
    removeEntries(folder.get(), where, &failure);
    if (::unlinkat(parentFolder.get(), encoded.constData(), AT_REMOVEDIR) != 0 && failure.isEmpty())
        failure = where + u": "_s + qt_error_string(errno);
    return failure;
}
