#pragma once

#include <QString>

// The list control that SetComboTextAndID fills. The store stays free of
// widgets; the windows pass an adapter over their combo box.
class ComboList
{
public:
    virtual ~ComboList() = default;
    virtual void clear() = 0;
    virtual void addItem(const QString& text, qint64 data) = 0;
    virtual int count() const = 0;
    virtual void setCurrentIndex(int index) = 0;
};
