// Restores a backup into a data folder and dies, as at a power cut, when the
// restore reaches the stage named: restore_until DATA BACKUP STAGE.
#include "backup/StoreRestore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <csignal>
#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fputs("usage: restore_until DATA BACKUP STAGE\n", stderr);
        return 2;
    }
    const QDir data(args.at(1));
    StoreRestore restore(
        {data.filePath(QStringLiteral("BizData.dbf")), data.filePath(QStringLiteral("Enterprise.dbf"))});
    const QString stop = args.at(3);
    restore.setStageHook([&](const QString& stage) {
        if (stage == stop)
            ::kill(::getpid(), SIGKILL);
    });
    const StoreRestore::Result r = restore.run(args.at(2), QDateTime::currentDateTime());
    std::fprintf(stderr, "stage %s never reached: %s\n", qPrintable(stop), qPrintable(r.message));
    return 3;
}
