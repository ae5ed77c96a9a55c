#pragma once

#include "store/StoreCopy.h"

// The copy of a store kept in SQLite files: each file copied page by page in
// one read transaction while other programs go on writing; a restore puts
// the files back together, keeping the replaced ones aside.
class FileStoreCopy : public StoreCopy
{
public:
    // files: the store files, all in one folder; a backup holds each under
    // its own name.
    explicit FileStoreCopy(const QStringList& files);

    QStringList fileNames() const override;
    QString write(const QString& folder, QList<Written>* written) override;
    QString verify(const QString& path, const Rows& rows) const override;
    Restored restore(const QString& backupFolder, const QDateTime& moment) override;
    QString settleInterrupted() override;

private:
    QString copyOne(const QString& source, const QString& folder, Written* written) const;

    QStringList m_files;
};
