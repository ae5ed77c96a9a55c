/*
 * Builds a throwaway data folder inside a QTemporaryDir and fills its two store files through
 * EDBClass and DBClass, then reads them back for the backup tests without those classes. The
 * constructor only creates the Data folder, and each add method opens its file on its own, so the
 * adds may be called in any order and more than once with fresh ranges. The static readers open a
 * file read-only over a short-lived named SQLite connection. fingerprint hashes a whole folder
 * tree and entries lists a folder by name, so a test can tell whether anything on disk changed.
 */
#pragma once

#include "backup/BackupManifest.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "store/FieldTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

// A data folder with dealers and declarations, written through the store
// classes as the programs write it, and what the backup tests read back.
struct StoreFixture
{
    // The body runs after dir is constructed, so dataFolder already names a path inside the
    // temporary directory.
    StoreFixture() { QDir().mkpath(dataFolder()); }

    QString dataFolder() const { return dir.filePath(u"Data"_s); }
    QString bizFile() const { return dataFolder() + u"/BizData.dbf"_s; }
    QString dealerFile() const { return dataFolder() + u"/Enterprise.dbf"_s; }
    QStringList files() const { return {bizFile(), dealerFile()}; }
    QString path(const QString& name) const { return dir.filePath(name); }

    // A payload of 29 values, the VIN in place 11.
    static QString payload(int n)
    {
        QStringList values(29);
        values[0] = u"20070430"_s;
        values[3] = u"买方%1"_s.arg(n);
        // The VIN is a fixed 9-character prefix plus n zero-padded to 8 digits: n = 7 gives
        // LSVAU033000000007, 17 characters; unset places stay empty, so the join holds 28
        // newlines.
        values[10] = u"LSVAU0330%1"_s.arg(n, 8, 10, QLatin1Char('0'));
        return values.join(u'\n');
    }

    void addDealers(int first, int count)
    {
        EDBClass dealers(dealerFile());
        // Each dealer's tax number is a fixed prefix plus i padded to 4 digits (i = 12 ends in
        // 0012), so distinct i give distinct names and numbers.
        for (int i = first; i < first + count; ++i)
            dealers.SetIniData(u"经销商%1"_s.arg(i), u"地址"_s, u"020"_s,
                               u"44010012345%1"_s.arg(i, 4, 10, QLatin1Char('0')), u"144010000"_s, u"工行"_s,
                               u"1"_s, u"5210"_s, u"159"_s);
    }

    void addDeclarations(int first, int count)
    {
        DBClass business(bizFile());
        for (int i = first; i < first + count; ++i) {
            FieldTable row;
            row.append(u"TaxValues"_s, payload(i));
            row.append(u"FillDate"_s, u"2007-05-01"_s);
            row.append(u"EID"_s, u"1"_s);
            row.appendSpare();
            // id only receives what InsertRecRID hands back; the fixture does not use it.
            qint64 id = 0;
            business.InsertRecRID(u"TaxValues"_s, row, u"ID"_s, id);
        }
    }

    // The rows of a query, each its columns joined by a tab, read without
    // changing the file (the store classes would switch its journal).
    static QStringList rows(const QString& file, const QString& sql)
    {
        QStringList out;
        // A fixed connection name: each call adds it and removes it before returning, so calls
        // must not run at the same time.
        const QString name = u"fixture-read"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(file);
            // Read-only, and the busy timeout waits up to 5000 ms for a writer's lock instead of
            // failing at once.
            db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql)) {
                    while (q.next()) {
                        QStringList columns;
                        for (int i = 0; i < q.record().count(); ++i)
                            columns.append(q.value(i).toString());
                        out.append(columns.join(u'\t'));
                    }
                } else {
                    // Failures come back as a row starting with error:, so a test comparing lists
                    // fails with the message in view.
                    out.append(u"error: "_s + q.lastError().text());
                }
            } else {
                out.append(u"error: "_s + db.lastError().text());
            }
        }
        // Only after the braces close are db and q gone, so removing the connection here leaves no
        // query or handle using it.
        QSqlDatabase::removeDatabase(name);
        return out;
    }
    static QStringList declarations(const QString& bizFile)
    {
        // Ordering by ID makes the live store's list and a backup's list comparable element by
        // element.
        return rows(bizFile, u"SELECT ID, TaxValues FROM TaxValues ORDER BY ID"_s);
    }
    static QStringList dealerNames(const QString& dealerFile)
    {
        return rows(dealerFile, u"SELECT Name FROM Enterprise ORDER BY ID"_s);
    }

    // Every file under folder, by relative path, with its checksum.
    static QMap<QString, QByteArray> fingerprint(const QString& folder)
    {
        QMap<QString, QByteArray> out;
        const QDir root(folder);
        const QStringList names =
            root.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            const QString path = root.filePath(name);
            if (QFileInfo(path).isDir()) {
                const QMap<QString, QByteArray> inner = fingerprint(path);
                for (auto it = inner.cbegin(); it != inner.cend(); ++it)
                    out.insert(name + u'/' + it.key(), it.value());
                // A folder also gets its own key with a trailing slash and an empty value, so an
                // empty folder left behind still changes the map; a tree with a.txt and b/c yields
                // a.txt, b/ and b/c.
                out.insert(name + u'/', QByteArray());
                continue;
            }
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            out.insert(name, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        }
        return out;
    }

    // Backups are written read-only; a test that damages one lifts that first.
    static bool makeWritable(const QString& file)
    {
        // Sets exactly owner read and write, replacing the file's other permission bits; answers
        // false when the change is refused.
        return QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }

    static QStringList entries(const QString& folder)
    {
        // Sorted by name and including hidden entries, so a leftover hidden folder shows up in a
        // comparison.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Declared last; the data folder and everything in it go when the fixture is destroyed.
    QTemporaryDir dir;
};
