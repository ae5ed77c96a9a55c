#pragma once

#include <QString>
#include <optional>

// Open and save dialogs. Returns no value when the user cancels.
class FileChooser
{
public:
    virtual ~FileChooser() = default;
    virtual std::optional<QString> openFileName(const QString& caption, const QString& proposedName,
                                                const QString& filter) = 0;
    virtual std::optional<QString> saveFileName(const QString& caption, const QString& proposedName,
                                                const QString& filter) = 0;
};
