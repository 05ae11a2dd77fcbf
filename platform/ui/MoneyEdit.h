#pragma once

#include "platform/ui/NumberEdit.h"

namespace zd {

// A field for an amount of money with two decimals. Only digits and one '.' with at most two
// decimals can be typed, so no sign: an amount typed here is never negative. Starts at "0.00".
class MoneyEdit : public NumberEdit
{
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr) : NumberEdit(2, parent) {}

    // Empty text becomes "0.00"; true when it was empty.
    bool fillEmpty();
};

} // namespace zd
