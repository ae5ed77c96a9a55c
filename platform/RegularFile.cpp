#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

QString RegularFile::notRegularText(const QString& path)
{
    return u"%1 不是普通文件（而是文件夹、管道或设备），没有读取。"_s.arg(QDir::toNativeSeparators(path));
}

QString RegularFile::unreadableText(const QString& path, const QString& cause)
{
    return u"无法读取文件 "_s + path + u"："_s + cause;
}

QString RegularFile::refusal(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return S_ISREG(st.st_mode) ? QString() : notRegularText(path);
}
