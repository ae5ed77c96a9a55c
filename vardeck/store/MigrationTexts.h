#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What moving the files onto a server says: every refusal and failure ends
// by telling that nothing was moved.
namespace MigrationTexts {

QString missingFile(const QString& file);
// Reading a file failed (detail: the database's own words).
QString readError(const QString& file, const QString& detail);
// A column of the file of a type the server has no column for.
QString columnType(const QString& file, const QString& table, const QString& column, const QString& type);
// Rows holding a NUL character, which the server's text cannot keep.
QString nul(const QString& table, const QList<qint64>& ids);
QString notUtf8(const QString& what, const QList<qint64>& ids);
// Rows whose value of the column the server cannot take as it is.
QString shape(const QString& what, const QList<qint64>& ids, const QString& column);
// The file has given keys past what the server's keys can hold.
QString keyRange(const QString& file, qint64 last);

QString serverError(const QString& server, const QString& detail);
QString columnsDiffer(const QString& server, const QString& table, const QString& file,
                      const QStringList& notOnServer, const QStringList& notInFile);
QString notEmpty(const QString& server, qint64 dealers, qint64 declarations);

// The copy read back differs from the file; at: where, or empty.
QString countDiffers(const QString& what, qint64 inFile, qint64 onServer, const QString& at);
QString valuesDiffer(const QString& what, const QString& at);
// Where the copy first differs, for the two above.
QString onlyInFile(const QString& table, const QString& id);
QString onlyOnServer(const QString& table, const QString& id);
QString keysDiffer(const QString& table, const QString& id, const QString& serverId);
QString columnDiffers(const QString& table, const QString& id, const QString& column);

} // namespace MigrationTexts
