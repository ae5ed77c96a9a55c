#pragma once

#include "cli/StreamPrompt.h"
#include "settings/ChosenStore.h"
#include "store/StoreLocation.h"

#include <QString>

#include <optional>

class QTextStream;
class RecordStore;
class SettingsStore;

// What a subcommand works with: the output and message streams, the prompt
// that turns message boxes into lines on standard error, the settings and
// the stores, both resolved once for the run.
class CliContext
{
public:
    // The exit statuses.
    static constexpr int Done = 0;
    static constexpr int Refused = 1;
    static constexpr int WrongUsage = 2;
    // An import that stored some lines and left others out, or was stopped.
    static constexpr int DoneInPart = 3;

    CliContext(QTextStream& out, QTextStream& err, const QString& usageLine, SettingsStore& settings,
               const ChosenStore& chosen);

    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }
    UserPrompt& prompt() { return m_prompt; }
    SettingsStore& settings() { return m_settings; }
    // The store and data folder the options, the environment and the
    // settings name; businessStore() and dealerStore() also prepare them.
    const ChosenStore& chosen() const { return m_chosen; }

    // The stores the settings choose: the data folder's files, or a server.
    // On files the first call creates both with their tables when missing,
    // as the windows do; a server makes its tables on the first connection.
    StoreLocation businessStore();
    StoreLocation dealerStore();

    // False, after writing why on standard error, when the store has no
    // connection (a URL that names no server, a server that cannot be
    // reached, a file that cannot be opened).
    bool reportUnconnected(RecordStore& store);

    // A declaration's or dealer's ID as every subcommand takes it: decimal
    // digits only, greater than 0. No value for anything else.
    static std::optional<qint64> parseId(const QString& text);

    // Writes the message on standard error and gives Refused.
    int refuse(const QString& message);
    // Writes this subcommand's usage line and gives WrongUsage.
    int wrongUsage();

private:
    void prepareDataFiles(const StoreLocation& business, const StoreLocation& dealers);

    QTextStream& m_out;
    QTextStream& m_err;
    StreamPrompt m_prompt;
    QString m_usageLine;
    SettingsStore& m_settings;
    const ChosenStore& m_chosen;
    bool m_prepared = false;
};
