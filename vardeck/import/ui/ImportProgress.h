#pragma once

#include "import/BackupImport.h"

#include <QProgressDialog>

// Shows how far a long backup-file import has come and lets the clerk stop
// it; what is stored by then stays. The dialog appears only when the import
// takes longer than a moment.
class ImportProgress
{
public:
    explicit ImportProgress(QWidget* parent);

    // For BackupImport::setProgress.
    BackupImport::Progress callback();
    QProgressDialog& dialog() { return m_dialog; }

private:
    QProgressDialog m_dialog;
};
