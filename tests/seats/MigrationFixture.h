#pragma once

#include "store/DBClass.h"
#include "store/DatabaseUrl.h"
#include "store/EDBClass.h"
#include "tests/seats/PgTestServer.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A data folder to move and an empty database on a server of the test's
// own to move it onto, fresh for every test function. The test class
// derives from it, starts the server in initTestCase and calls
// makeFolderAndDatabase() in init and dropConnections() in cleanup.
class MigrationFixture
{
protected:
    // A declaration's 29 values; Chinese text, an apostrophe and a
    // backslash travel with it.
    static QString payload(int n)
    {
        QStringList values(DBClass::PayloadValues, QString());
        values[0] = QStringLiteral("20070430");
        values[3] = QStringLiteral("王五'的\\车 %1").arg(n);
        values[10] = QStringLiteral("0001234%1").arg(n);
        values[20] = QStringLiteral("LSVAU03361234567%1").arg(n % 10);
        values[25] = QStringLiteral("配置：天窗、真皮座椅");
        return values.join(u'\n');
    }

    static QStringList dealer(const QString& name)
    {
        return {name,
                QStringLiteral("长江路1号"),
                QStringLiteral("08886666"),
                QStringLiteral("530102123456789"),
                QStringLiteral("153010200"),
                QStringLiteral("工商银行"),
                QStringLiteral("62220001"),
                QStringLiteral("5261"),
                QStringLiteral("173")};
    }

    static bool addDealer(EDBClass& dealers, const QString& name, qint64* id = nullptr)
    {
        const QStringList v = dealer(name);
        return dealers.SetIniData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], id);
    }

    // Every row of a table, every column, in key order, as text.
    static QList<QStringList> rows(QSqlDatabase db, const QString& table)
    {
        QList<QStringList> out;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table))) {
            out.append({QStringLiteral("error: ") + q.lastError().text()});
            return out;
        }
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.record().fieldName(i).toLower() + u'=' + text(q.value(i)));
            out.append(row);
        }
        return out;
    }

    void makeFolderAndDatabase()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_database = QStringLiteral("migrate_%1").arg(++m_databases);
        QVERIFY2(m_server->createDatabase(m_database), qPrintable(m_server->error()));
        m_url = m_server->url(m_database);
    }

    void dropConnections()
    {
        for (const QString& name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
        m_dir.reset();
    }

    QString file(const QString& name) const { return m_dir->filePath(name); }
    QString businessFile() const { return file(QStringLiteral("BizData.dbf")); }
    QString dealerFile() const { return file(QStringLiteral("Enterprise.dbf")); }
    DatabaseUrl url() const
    {
        QString error;
        return *DatabaseUrl::parse(m_url, &error);
    }

    // A plain connection to the test database, for what the stores do not say.
    QSqlDatabase server()
    {
        const QString name = QStringLiteral("server-") + m_database;
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        url().applyTo(db);
        if (!db.open())
            qWarning() << db.lastError().text();
        return db;
    }

    // The files' own connection, for rows the programs no longer write.
    QSqlDatabase source(const QString& name)
    {
        const QString connection = QStringLiteral("source-") + name;
        if (QSqlDatabase::contains(connection))
            return QSqlDatabase::database(connection);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file(name));
        db.open();
        return db;
    }

    // Three dealers and twelve declarations (keys past 9: 10 sorts after 2
    // only as a number), of which the second was deleted.
    void fillSource()
    {
        EDBClass dealers(dealerFile());
        for (const QString& name : {QStringLiteral("昆明华丰汽车销售有限公司"), QStringLiteral("Li's Motors"),
                                    QStringLiteral("大理汽车贸易公司")})
            QVERIFY2(addDealer(dealers, name), qPrintable(dealers.GetErrInfo()));
        DBClass business(businessFile());
        for (int n = 1; n <= 12; ++n) {
            qint64 id = 0;
            QCOMPARE(business.addDeclaration(payload(n), QDate(2007, 4, 29 + n % 2), n % 2 + 1, &id),
                     DBClass::StoreOutcome::Stored);
        }
        QCOMPARE(business.DeleteRec(QStringLiteral("TaxValues"), QStringLiteral("ID"), QStringLiteral("2")),
                 QString());
    }

    // The test database has no table at all: nothing was written.
    void verifyUntouched()
    {
        QSqlQuery q(server());
        QVERIFY(q.exec(
            QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    std::unique_ptr<PgTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;
    QString m_url;

private:
    static QString text(const QVariant& v)
    {
        if (v.isNull())
            return QStringLiteral("<null>");
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return v.toString();
    }

    int m_databases = 0;
};
