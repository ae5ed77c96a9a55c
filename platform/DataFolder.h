#pragma once

#include <QString>

// The folder that holds BizData.dbf and Enterprise.dbf, found the same way by
// Vardeck, Selvane and vardeck-cli so that they share one Enterprise.dbf.
namespace DataFolder {

// In order: the folder chosen (see chosen()), "Data" beside the program when
// that folder is already there and can be written (a portable copy that
// carries its data) and the program is not an installed one, otherwise the
// desktop's data folder + "/vardeck/Data". Created when missing; absolute.
QString path();
QString bizDataFile();
QString dealerFile();

// The folder named for this run: the override, the environment variable
// VARDECK_DATA_DIR or the setting "dataFolder" (a relative one is taken from
// the home folder), in that order; empty when none names one.
QString chosen();

// For this process, ahead of the environment (vardeck-cli --data DIR); an
// empty folder clears it.
void setOverride(const QString& folder);

// "Data" beside the program in programFolder when a portable copy carries
// it there (see resolve); empty otherwise.
QString besideProgram(const QString& programFolder);

// The setting's name under the program's settings key.
QString settingName();

// The rule behind path() with its inputs passed in: chosen is chosen()'s
// answer. An installed program's folder (under /usr, or with the package's
// share/vardeck beside its bin) never holds the data, even when a "Data" is
// there: the clerks would not see it, and nothing owns it.
QString resolve(const QString& chosen, const QString& programFolder, const QString& dataLocation);

} // namespace DataFolder
