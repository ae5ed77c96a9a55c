#include "cli/CheckCommand.h"

#include "cli/CliContext.h"
#include "cli/CommandDispatcher.h"
#include "cli/DeclarationSession.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

void CheckCommand::registerIn(CommandDispatcher& dispatcher)
{
    dispatcher.add(u"check"_s, u"--enterprise ID FILE"_s, &CheckCommand::run);
}

int CheckCommand::run(CliContext& context, const QStringList& args)
{
    int status = CliContext::Done;
    std::unique_ptr<DeclarationSession> session = DeclarationSession::fromArguments(context, args, &status);
    if (!session)
        return status;
    MainForm& form = session->form();
    if (!form.CheckInput()) {
        for (const QString& name : form.model().markedFields())
            context.out() << name << '\n';
        return CliContext::Refused;
    }
    if (!form.CheckVin()) {
        context.out() << "cjhm\n";
        return CliContext::Refused;
    }
    // The window would ask about a doubtful document number; a script is
    // told on standard error and the check still passes.
    const QString finding = InputCheck::documentNumberFinding(form.model(), session->clock().today());
    if (!finding.isEmpty()) {
        context.err() << finding << '\n';
        context.err().flush();
    }
    context.out() << "OK\n";
    return CliContext::Done;
}
