#include "cli/BackupCommands.h"
#include "cli/CheckCommand.h"
#include "cli/CommandDispatcher.h"
#include "cli/DealerCommands.h"
#include "cli/ImportCommands.h"
#include "cli/MigrateCommand.h"
#include "cli/PrintCommands.h"
#include "cli/RecordCommands.h"
#include "platform/PlatformServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {
// Drawing the printed form needs fonts and a paint engine, so the printing
// subcommands run a GUI application on the offscreen platform; the others
// stay free of it.
bool needsGui(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--data" || arg == "--database") {
            ++i;
            continue;
        }
        if (arg.startsWith("--"))
            continue;
        return arg == "print-pdf" || arg == "scan";
    }
    return false;
}

void prepareOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // A private runtime folder, so the platform does not warn on standard error.
        const QString dir =
            QDir::tempPath() + QStringLiteral("/vardeck-cli-runtime-") + QString::number(getuid());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    }
}
} // namespace

int main(int argc, char* argv[])
{
    const bool gui = needsGui(argc, argv);
    if (gui)
        prepareOffscreen();
    std::unique_ptr<QCoreApplication> app =
        gui ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    // A byte sequence that is not UTF-8 would become U+FFFD and be stored so.
    for (int i = 1; i < argc; ++i) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = utf8(QByteArrayView(argv[i]));
        if (utf8.hasError()) {
            err << QStringLiteral("命令行的第%1项不是UTF-8文字，没有执行！").arg(i) << '\n';
            return 1;
        }
    }
    // A file-size limit ends a write with an error the command reports,
    // instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    CommandDispatcher dispatcher;
    DealerCommands::registerIn(dispatcher);
    ImportCommands::registerIn(dispatcher);
    CheckCommand::registerIn(dispatcher);
    RecordCommands::registerIn(dispatcher);
    PrintCommands::registerIn(dispatcher);
    BackupCommands::registerIn(dispatcher);
    MigrateCommand::registerIn(dispatcher);

    const std::unique_ptr<SettingsStore> settings = PlatformServices::createSettingsStore();
    const int status = dispatcher.run(QCoreApplication::arguments().mid(1), *settings, out, err);
    // Output that never reached its file (a full disk, /dev/full) is a
    // failure, whatever the command did.
    out.flush();
    const int flushed = std::fflush(stdout);
    const int cause = errno;
    if (out.status() == QTextStream::Ok && flushed == 0 && !std::ferror(stdout))
        return status;
    const QString reason = out.status() != QTextStream::Ok && out.device() ? out.device()->errorString()
                                                                           : qt_error_string(cause);
    err << QStringLiteral("不能写出标准输出：%1").arg(reason) << '\n';
    err.flush();
    return status == 0 ? 1 : status;
}
