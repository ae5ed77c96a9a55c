#pragma once

class QCoreApplication;

// Qt's own texts (message box buttons, file and print dialogs) in Chinese,
// whatever the machine's locale: the clerks read Chinese only.
namespace ChineseTranslation {

// Installs Qt's Chinese translation into the application; false when the
// translation file is missing, and Qt's texts stay in English.
bool install(QCoreApplication& app);

} // namespace ChineseTranslation
