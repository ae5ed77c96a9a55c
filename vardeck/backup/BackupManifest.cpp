/*
 * Reads and writes a backup folder's manifest as JSON holding a format number, the time the backup
 * was taken, an optional sequence and one object per file. save goes through QSaveFile, so the
 * file on disk is only replaced when the write commits. load accepts only the current format with
 * a files array, and it fails entirely if any single entry is rejected by fromJson. measure
 * produces size and hex SHA-256 in the same form entries store them, so a check can compare them
 * directly.
 */
#include "backup/BackupManifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
// A missing "format" reads as 0 and is rejected like any other value.
constexpr int FormatVersion = 1;
}

// Linear and case-insensitive, returning the first match if names repeat.
const BackupManifest::Entry* BackupManifest::entry(const QString& fileName) const
{
    for (const Entry& e : entries) {
        if (e.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

QString BackupManifest::save(const QString& folder) const
{
    QJsonArray files;
    for (const Entry& e : entries)
        files.append(toJson(e));
    QJsonObject root{
        {u"format"_s, FormatVersion}, {u"taken"_s, taken.toString(Qt::ISODate)}, {u"files"_s, files}};
    // An omitted sequence reads back as 0 in load, so a manifest with sequence 0 round-trips
    // unchanged.
    if (sequence > 0)
        root.insert(u"sequence"_s, sequence);
    QSaveFile out(QDir(folder).filePath(fileName()));
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString() + u": "_s + out.fileName();
    const QByteArray bytes = QJsonDocument(root).toJson();
    // A short write or failed commit returns an error, and the uncommitted QSaveFile discards its
    // temporary file without touching an existing manifest.
    if (out.write(bytes) != bytes.size() || !out.commit())
        return out.errorString() + u": "_s + out.fileName();
    return {};
}

std::optional<BackupManifest> BackupManifest::load(const QString& folder, QString* error)
{
    QFile in(QDir(folder).filePath(fileName()));
    // error is written without a null check, so callers must always pass one.
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString() + u": "_s + in.fileName();
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &parseError);
    // A null document yields an empty object, so the isNull test is what tells a parse failure
    // apart from an empty object.
    const QJsonObject root = doc.object();
    if (doc.isNull() || root.value(u"format"_s).toInt() != FormatVersion ||
        !root.value(u"files"_s).isArray()) {
        *error = u"not a backup list: "_s + in.fileName();
        return std::nullopt;
    }
    BackupManifest manifest;
    manifest.taken = QDateTime::fromString(root.value(u"taken"_s).toString(), Qt::ISODate);
    // A missing or negative sequence becomes 0.
    manifest.sequence = std::max<qint64>(0, root.value(u"sequence"_s).toInteger(0));
    const QJsonArray files = root.value(u"files"_s).toArray();
    for (const QJsonValue& v : files) {
        const std::optional<Entry> e = fromJson(v.toObject());
        if (!e) {
            *error = u"not a backup list: "_s + in.fileName();
            return std::nullopt;
        }
        manifest.entries.append(*e);
    }
    return manifest;
}

QJsonObject BackupManifest::toJson(const Entry& e)
{
    QJsonObject rows;
    for (auto it = e.rows.cbegin(); it != e.rows.cend(); ++it)
        rows.insert(it.key(), it.value());
    return QJsonObject{{u"name"_s, e.fileName},
                       {u"size"_s, e.size},
                       {u"sha256"_s, QString::fromLatin1(e.sha256)},
                       {u"rows"_s, rows}};
}

std::optional<BackupManifest::Entry> BackupManifest::fromJson(const QJsonObject& o)
{
    Entry e;
    e.fileName = o.value(u"name"_s).toString();
    // A missing size or row count becomes -1, which no measured file matches, so a check reports
    // the file as changed.
    e.size = o.value(u"size"_s).toInteger(-1);
    e.sha256 = o.value(u"sha256"_s).toString().toLatin1();
    const QJsonObject rows = o.value(u"rows"_s).toObject();
    for (auto it = rows.begin(); it != rows.end(); ++it)
        e.rows.insert(it.key(), it.value().toInteger(-1));
    // A name with a folder in it would reach outside the backup.
    if (e.fileName.isEmpty() || e.fileName.contains(u'/') || e.fileName.contains(u'\\') ||
        e.fileName.startsWith(u'.'))
        return std::nullopt;
    return e;
}

bool BackupManifest::measure(const QString& path, qint64* size, QByteArray* sha256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the whole file through the hash, and a read error fails the measurement without
    // touching the outputs.
    if (!hash.addData(&file))
        return false;
    *size = file.size();
    *sha256 = hash.result().toHex();
    return true;
}
