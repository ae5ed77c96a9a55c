#pragma once

#include "FileChooser.h"

#include <QPointer>
#include <QWidget>

// The desktop's file dialogs.
class WidgetFileChooser : public FileChooser
{
public:
    explicit WidgetFileChooser(QWidget* parent = nullptr) : m_parent(parent) {}

    std::optional<QString> openFileName(const QString& caption, const QString& proposedName,
                                        const QString& filter) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& proposedName,
                                        const QString& filter) override;

private:
    QPointer<QWidget> m_parent;
};
