#pragma once

#include <QString>

class DeclarationModel;

// A declaration as a text file: one name=value line per field, the value
// everything after the first '=' (untrimmed). kprq is yyyyMMdd, the lists take
// their item text and nsrzjzlmc its code; the dealer fields are ignored (they
// come from the dealer's row). Blank lines and lines starting with '#' are skipped.
class DeclarationTextFile
{
public:
    // Applies the lines to the model; false with a message naming the line
    // when a name is unknown or a value cannot be shown by its field.
    static bool apply(const QString& content, DeclarationModel& model, QString* error);
};
