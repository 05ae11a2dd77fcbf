#pragma once

#include "platform/data/Currency.h"

#include <QLineEdit>

namespace zd {

// A field for a number that is never negative (unless allowNegative), with a fixed count of decimals (0 for
// whole numbers, at most 4): only digits and, with decimals, one '.' followed by at most that many digits can
// be typed. Shows its value with every decimal ("0.00", "1.000", "0").
class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumberEdit(int decimals, QWidget* parent = nullptr);

    int decimals() const { return m_decimals; }
    // The number as shown; empty or unreadable text ("", ".") is 0. A text set from code keeps
    // its sign.
    Currency value() const;
    // Whole numbers only: the value without its decimals.
    int intValue() const;
    // Shows the number with the field's decimals, rounded half away from zero.
    void setValue(Currency number);
    void setValue(int number) { setValue(Currency(number)); }
    // Lets a leading '-' be typed, for the few amounts that may be negative.
    void allowNegative();

private:
    int m_decimals;
};

} // namespace zd
