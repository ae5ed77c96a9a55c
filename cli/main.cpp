#include "CheckCommand.h"
#include "CommandDispatcher.h"
#include "EnterpriseCommands.h"
#include "RecordCommands.h"
#include "ImportCommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    CommandDispatcher dispatcher;
    EnterpriseCommands::registerIn(dispatcher);
    ImportCommands::registerIn(dispatcher);
    CheckCommand::registerIn(dispatcher);
    RecordCommands::registerIn(dispatcher);

    return dispatcher.run(QCoreApplication::arguments().mid(1), out, err);
}
