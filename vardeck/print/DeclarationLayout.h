#pragma once

#include "print/ReportPage.h"

// The front of the declaration: the official form "车 辆 购 置 税 纳 税 申
// 报 表" with its fixed texts and ruling, a data label for every field of the
// declaration, the fill date and the box of the PDF417 symbol.
class DeclarationLayout
{
public:
    static ReportPage page();

    static QString requestTableName() { return QStringLiteral("imgRequestTable"); }
    static QString fillDateName() { return QStringLiteral("handDate"); }

    // The three long texts of the form, with the blanks left for writing.
    static QString declarationText();
    static QString authorisationLine1();
    static QString authorisationLine2();
};
