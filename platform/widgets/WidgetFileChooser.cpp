#include "platform/widgets/WidgetFileChooser.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace {
// Qt's Chinese translation leaves the file types of its own dialog in
// English ("Folder", "txt File"); the dialog asks its icon provider for them.
class ChineseFileTypes : public QFileIconProvider
{
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return u"驱动器"_s;
        if (info.isDir())
            return u"文件夹"_s;
        if (info.isFile()) {
            const QString suffix = info.suffix();
            return suffix.isEmpty() ? u"文件"_s : suffix.toUpper() + u" 文件"_s;
        }
        return QFileIconProvider::type(info);
    }
};

std::optional<QString> run(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString name = dialog.selectedFiles().constFirst();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
} // namespace

std::unique_ptr<QFileDialog> WidgetFileChooser::makeDialog(QWidget* parent, const QString& caption,
                                                           const QString& proposedName, const QString& filter,
                                                           bool saving)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, proposedName, filter);
    // Qt's own dialog on every desktop, so that its texts are the ones set here.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setViewMode(QFileDialog::Detail);
    // The dialog does not own its provider; one serves every dialog.
    static ChineseFileTypes types;
    dialog->setIconProvider(&types);
    // Size, type and date take the room their texts need; the name the rest.
    if (auto* tree = dialog->findChild<QTreeView*>(u"treeView"_s)) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    dialog->resize(760, 460);
    return dialog;
}

std::optional<QString> WidgetFileChooser::openFileName(const QString& caption, const QString& proposedName,
                                                       const QString& filter)
{
    const std::unique_ptr<QFileDialog> dialog = makeDialog(m_parent, caption, proposedName, filter, false);
    return run(*dialog);
}

std::optional<QString> WidgetFileChooser::saveFileName(const QString& caption, const QString& proposedName,
                                                       const QString& filter)
{
    const std::unique_ptr<QFileDialog> dialog = makeDialog(m_parent, caption, proposedName, filter, true);
    return run(*dialog);
}
