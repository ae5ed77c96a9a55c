#include "print/DataReport1.h"

#include "print/InstructionLayout.h"
#include "print/ReportPainter.h"

DataReport1::DataReport1() : m_page(InstructionLayout::page()) {}

void DataReport1::paint(QPainter& painter) const
{
    ReportPainter::paintItems(painter, m_page, {});
}
