#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>

class RecordStore;

// Finding a dealer's declarations by the buyer's name without reading their
// payloads: each engine keeps the names (with the VINs the lists show) where
// an index over their three-character pieces finds a longer text, and a text
// of one or two characters is looked for in the names alone.
class NameSearch
{
public:
    // Where the two values stand in a payload (values joined by line feeds).
    static constexpr int BuyerPosition = 4;
    static constexpr int VinPosition = 11;

    struct Line
    {
        qint64 id = 0;
        QString name;
        QString vin;
    };

    explicit NameSearch(RecordStore& store) : m_store(store) {}

    // The declarations of dealerId whose buyer name contains text (exactly,
    // letter case and all; an empty text is in every name), newest first. A
    // payload without a line feed is no declaration and is never found. No
    // value when the store could not be asked; its GetErrInfo tells why.
    std::optional<QList<Line>> find(qint64 dealerId, const QString& text);

    // The schema steps that make the names searchable and bring the rows of
    // an older store along: the file's and the server's.
    static QStringList fileSteps();
    static QStringList serverSteps();
    // The server's statement that adds the names of the declarations in
    // rows (a table or transition table of TaxValues' columns).
    static QString serverNamesOf(const QString& rows);
    // The statements that find them, for each engine.
    static std::pair<QString, QVariantList> fileStatement(qint64 dealerId, const QString& typed);
    static std::pair<QString, QVariantList> serverStatement(qint64 dealerId, const QString& typed);

private:
    RecordStore& m_store;
};
