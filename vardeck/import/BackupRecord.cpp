#include "BackupRecord.h"

QString BackupRecord::payload() const
{
    QString out;
    for (int position = 1; position <= 28; ++position) {
        out += place(position);
        out += u'\n';
    }
    return out;
}
