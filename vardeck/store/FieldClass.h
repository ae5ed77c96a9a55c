#pragma once

#include <QString>

// How a column's value is written and read: numbers, dates, texts, and what
// the store does not know (passed through as typed).
enum class FieldClass
{
    Number,
    Date,
    Text,
    Bare
};

// The class of a column from the type it was declared with.
FieldClass fieldClassOfDeclaredType(const QString& declaredType);
