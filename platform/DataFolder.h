#pragma once

#include <QString>

// The folder that holds BizData.dbf and Enterprise.dbf, found the same way by
// Vardeck, Selvane and vardeck-cli so that they share one Enterprise.dbf.
namespace DataFolder {

// In order: the override, the environment variable VARDECK_DATA_DIR, "Data"
// beside the program when it can be written or created there, otherwise the
// desktop's data folder + "/vardeck/Data". Created when missing; absolute.
QString path();
QString bizDataFile();
QString dealerFile();

// For this process, ahead of the environment (vardeck-cli --data DIR); an
// empty folder clears it.
void setOverride(const QString& folder);

// The rule behind path() with its inputs passed in: chosen is the override or
// the environment's folder, empty when neither is set.
QString resolve(const QString& chosen, const QString& programFolder, const QString& dataLocation);

} // namespace DataFolder
