#pragma once

#include "TestConfig.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// Runs the built vardeck-cli on a data folder and collects what it said.
struct CliResult
{
    int status = -1; // -1 when it crashed or did not finish
    QString out;
    QString err;

    QStringList outLines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

inline QString cliProgram()
{
    return QStringLiteral(VARDECK_BINARY_DIR "/vardeck-cli");
}

// With an empty dataFolder the arguments are passed as they are. The default
// environment is read at each call, so the store a test has chosen since
// (VARDECK_DATABASE, set by TestBackend::freshStore) is the program's too.
inline CliResult runCli(const QString& dataFolder, const QStringList& args,
                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(cliProgram(),
            dataFolder.isEmpty() ? args : QStringList{QStringLiteral("--data"), dataFolder} + args);
    CliResult r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
