#pragma once

#include "print/ReportPage.h"

// The back of the declaration: the official filling instructions of the
// form, and the box in which the tax office takes a rubbing of the chassis
// number.
class InstructionLayout
{
public:
    static ReportPage page();

    // The fifteen instructions, one block: each item ends with CR LF.
    static QString instructionText();
    static QString rubbingCaption();
};
