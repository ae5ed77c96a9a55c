#include "store/StoreChanges.h"

#include "store/RecordStore.h"
#include "store/StoreEngine.h"

using namespace Qt::Literals::StringLiterals;

StoreChanges::StoreChanges(RecordStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    m_gather.setSingleShot(true);
    m_gather.setInterval(GatherMs);
    connect(&m_gather, &QTimer::timeout, this, [this] {
        if (!m_held)
            return;
        m_held = false;
        m_gather.start();
        emit changed();
    });
}

std::optional<qint64> StoreChanges::version()
{
    // An engine that tells of changes is listened to; another counts them itself.
    const QString channel = m_store.engine().changeChannel();
    if (channel.isEmpty())
        return m_store.changeCount();
    if (!listen(channel))
        return std::nullopt;
    return m_count;
}

bool StoreChanges::listen(const QString& channel)
{
    // A connection can go without a word while the store is idle (the server
    // restarted, the network cut), and with it the notices: a statement that
    // changes nothing finds that out, and the store connects again for it.
    if (!m_store.SelectRec(u"Select 1"_s))
        return false;
    QSqlDriver* driver = m_store.m_db.driver();
    if (driver == m_driver)
        return true;
    if (!driver->subscribedToNotifications().contains(channel) && !driver->subscribeToNotification(channel))
        return false;
    connect(driver, &QSqlDriver::notification, this, &StoreChanges::noticed);
    m_driver = driver;
    // What changed before this connection listened sent its notice to no one.
    ++m_count;
    return true;
}

void StoreChanges::noticed(const QString& name, QSqlDriver::NotificationSource source, const QVariant&)
{
    // The store's own writes come back as notices of this connection.
    if (name != m_store.engine().changeChannel() || source == QSqlDriver::SelfSource)
        return;
    ++m_count;
    // The first is told at once; those that follow closely (another seat's
    // import, a line a transaction) are told together at the end of the pause.
    if (m_gather.isActive()) {
        m_held = true;
        return;
    }
    m_gather.start();
    emit changed();
}
