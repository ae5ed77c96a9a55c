#pragma once

#include <QObject>
#include <QPointer>
#include <QSqlDriver>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <optional>

class RecordStore;

// Whether another connection (vardeck-cli, an import, another seat) has
// changed the stored declarations since a version was last read; the store's
// own writes do not count.
//
// A file is asked for its data version each time. A server tells by itself:
// its declarations table sends a notice at each commit that changed rows, and
// this listens for it on the store's own connection, counting the notices of
// other connections and emitting changed() at once. While nothing changes,
// version() only asks whether the connection is still there: one that went is
// made again by the store, listened on, and counted as a change, for notices
// sent while no one listened are lost.
class StoreChanges : public QObject
{
    Q_OBJECT

public:
    explicit StoreChanges(RecordStore& store, QObject* parent = nullptr);

    // A number that differs from the one read before when another connection
    // has changed the declarations in between. No value when the store could
    // not be asked.
    std::optional<qint64> version();

    // After a changed(), the next waits at least this long: notices that
    // follow each other closely make one more changed() at most.
    static constexpr int GatherMs = 100;

signals:
    // Another connection's change has arrived (a server store only): the
    // version has moved.
    void changed();

private:
    // Listens to channel on the store's connection as it is now; false when
    // there is none.
    bool listen(const QString& channel);
    void noticed(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload);

    RecordStore& m_store;
    // The driver of the connection listened on; gone with its connection.
    QPointer<QSqlDriver> m_driver;
    qint64 m_count = 0;
    QTimer m_gather;
    // A notice came while m_gather ran: changed() is due when it ends.
    bool m_held = false;
};
