#include "import/ui/ImportProgress.h"

#include "platform/UserPrompt.h"

using namespace Qt::Literals::StringLiterals;

ImportProgress::ImportProgress(QWidget* parent) : m_dialog(parent)
{
    m_dialog.setWindowTitle(UserPrompt::systemTitle());
    m_dialog.setLabelText(u"正在导入发票数据,请稍候..."_s);
    m_dialog.setCancelButtonText(u"停止导入"_s);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(800);
    m_dialog.setAutoClose(true);
    m_dialog.setAutoReset(true);
    m_dialog.reset();
}

BackupImport::Progress ImportProgress::callback()
{
    return [this](int done, int total) {
        if (m_dialog.maximum() != total)
            m_dialog.setMaximum(total);
        // A modal dialog's setValue also lets the window repaint and the
        // stop button be pressed.
        m_dialog.setValue(done);
        return !m_dialog.wasCanceled();
    };
}
