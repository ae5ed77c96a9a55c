#pragma once

#include <QString>

// The folder that holds BizData.dbf and Enterprise.dbf, found the same way by
// Vardeck, Selvane and vardeck-cli so that they share one Enterprise.dbf.
namespace DataFolder {

// The folder named for this run, the first of: the command line's option
// (vardeck-cli --data DIR), the environment variable VARDECK_DATA_DIR, the
// setting "dataFolder" (blanks at the ends dropped; a relative one is taken
// from the home folder). Empty when none names one.
QString chosen(const QString& option, const QString& environment, const QString& setting);

// "Data" beside the program in programFolder when a portable copy carries
// it there (see resolve); empty otherwise.
QString besideProgram(const QString& programFolder);

// The setting's name under the program's settings key.
QString settingName();

// The folder in use, created when missing; absolute. In order: the folder
// chosen (see chosen()), "Data" beside the program when that folder is
// already there and can be written (a portable copy that carries its data)
// and the program is not an installed one, otherwise the desktop's data
// folder (dataLocation) + "/vardeck/Data". An installed program's folder
// (under /usr, or with the package's share/vardeck beside its bin) never
// holds the data, even when a "Data" is there: the clerks would not see it,
// and nothing owns it.
QString resolve(const QString& chosen, const QString& programFolder, const QString& dataLocation);

} // namespace DataFolder
