#pragma once

#include "platform/FileChooser.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QFileDialog;

// The desktop's file dialogs.
class WidgetFileChooser : public FileChooser
{
public:
    explicit WidgetFileChooser(QWidget* parent = nullptr) : m_parent(parent) {}

    std::optional<QString> openFileName(const QString& caption, const QString& proposedName,
                                        const QString& filter) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& proposedName,
                                        const QString& filter) override;

    // The dialog both open: Qt's own, its file types in Chinese, sizes and
    // dates shown whole.
    static std::unique_ptr<QFileDialog> makeDialog(QWidget* parent, const QString& caption,
                                                   const QString& proposedName, const QString& filter,
                                                   bool saving);

private:
    QPointer<QWidget> m_parent;
};
