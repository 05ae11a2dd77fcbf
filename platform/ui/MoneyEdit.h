#pragma once

#include "platform/data/Currency.h"

#include <QLineEdit>

namespace zd {

// A field for an amount of money with two decimals. Only digits and one '.' with at most two
// decimals can be typed, so no sign: an amount typed here is never negative. Starts at "0.00".
class MoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);

    // The amount as shown; empty or unreadable text ("", ".") is 0.
    Currency value() const;
    // Shows the amount with two decimals (a negative amount keeps its sign).
    void setValue(Currency amount);
    // Empty text becomes "0.00"; true when it was empty.
    bool fillEmpty();
};

} // namespace zd
