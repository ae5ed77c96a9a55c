#pragma once

#include "platform/FileChooser.h"

// The file named on the command line, given to every dialog.
class FixedFileChooser : public FileChooser
{
public:
    explicit FixedFileChooser(const QString& path) : m_path(path) {}

    std::optional<QString> openFileName(const QString&, const QString&, const QString&) override
    {
        return m_path;
    }
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override
    {
        return m_path;
    }

private:
    QString m_path;
};
