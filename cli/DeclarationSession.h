#pragma once

#include "declaration/MainForm.h"
#include "platform/Clock.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CliContext;

// The main window of one dealer, without the window: the stores, the form
// opened as the window opens it, and a declaration file applied to it.
class DeclarationSession
{
public:
    // Opens the form of dealer `dealerArg` (a decimal ID). No value, with
    // the status to exit with, when the ID is not a number (wrong usage) or the
    // dealer does not exist (refused, with the start-up's message).
    static std::unique_ptr<DeclarationSession> open(CliContext& context, const QString& dealerArg,
                                                    int* status);

    // `--enterprise ID FILE`: the form of dealer ID holding the declaration of
    // FILE; no value, with the status to exit with, when any step fails.
    static std::unique_ptr<DeclarationSession> fromArguments(CliContext& context, const QStringList& args,
                                                             int* status);

    // Reads FILE (UTF-8 name=value lines) into the form; false with the status
    // to exit with when the file cannot be read (refused) or a line is wrong (wrong usage).
    bool applyFile(CliContext& context, const QString& path, int* status);

    MainForm& form() { return m_form; }
    const Clock& clock() const { return m_clock; }

private:
    DeclarationSession(CliContext& context, qint64 dealerId);

    SystemClock m_clock;
    DBClass m_business;
    // Read on the declarations' connection when both are on one server.
    EDBClass m_dealers;
    MainForm m_form;
};
