#include "store/StoreCopy.h"

#include "backup/FileStoreCopy.h"
#include "store/ServerStoreCopy.h"

namespace {

// A chosen server whose URL does not parse: nothing is copied, and the files
// are not taken in its place.
class UnusableStoreCopy : public StoreCopy
{
public:
    explicit UnusableStoreCopy(const QString& error) : m_error(error) {}

    QStringList fileNames() const override { return {}; }
    QString write(const QString&, QList<Written>*) override { return m_error; }
    QString verify(const QString&, const Rows&) const override { return m_error; }
    Restored restore(const QString&, const QDateTime&) override { return {false, m_error}; }
    QString settleInterrupted() override { return {}; }

private:
    QString m_error;
};

} // namespace

std::unique_ptr<StoreCopy> StoreCopy::of(const StoreLocation& business, const StoreLocation& dealers)
{
    if (!business.error().isEmpty())
        return std::make_unique<UnusableStoreCopy>(business.error());
    if (!dealers.error().isEmpty())
        return std::make_unique<UnusableStoreCopy>(dealers.error());
    // Both on one server: one archive of its database holds them.
    if (business.isServer())
        return std::make_unique<ServerStoreCopy>(business.server());
    return std::make_unique<FileStoreCopy>(QStringList{business.file(), dealers.file()});
}
