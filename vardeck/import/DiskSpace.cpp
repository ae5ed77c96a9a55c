#include "import/DiskSpace.h"

#include <QFileInfo>
#include <QStorageInfo>

using namespace Qt::Literals::StringLiterals;

bool DiskSpace::isFull(const QString& file, const QString& error)
{
    if (error.contains(u"disk is full"_s, Qt::CaseInsensitive))
        return true;
    const QStorageInfo storage(QFileInfo(file).absolutePath());
    return storage.isValid() && storage.isReady() && storage.bytesAvailable() >= 0 &&
           storage.bytesAvailable() < MinFreeBytes;
}

QString DiskSpace::fullText()
{
    return u"磁盘空间已满,数据无法保存!!请清理磁盘,留出足够的空间后再导入!!!"_s;
}
