/*
 * Limits typing with a pattern and converts between the field's text and Currency. The pattern
 * binds typing only; setValue writes its text unchecked.
 */
#include "platform/ui/NumberEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <limits>

namespace zd {

namespace {

// Nine digits keep a whole number inside an int; twelve keep an amount far inside Currency's
// range.
QString pattern(int decimals, bool negative = false)
{
    const QString sign = negative ? QStringLiteral("-?") : QString();
    if (decimals == 0)
        return sign + QStringLiteral("\\d{0,9}");
    // Two decimals give \d{0,12}(\.\d{0,2})?, which also accepts empty text, so the field can be
    // cleared while typing.
    return sign + QStringLiteral("\\d{0,12}(\\.\\d{0,") + QString::number(decimals) + QStringLiteral("})?");
}

} // namespace

NumberEdit::NumberEdit(int decimals, QWidget* parent)
    : QLineEdit(parent), m_decimals(std::clamp(decimals, 0, 4))
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern(m_decimals)), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(Currency());
}

Currency NumberEdit::value() const
{
    // Empty or unreadable text counts as zero.
    return Currency::parse(text()).value_or(Currency());
}

int NumberEdit::intValue() const
{
    // Integer division drops the decimals towards zero, so 2.9 gives 2.
    const qint64 whole = value().raw() / Currency::Scale;
    return int(std::clamp<qint64>(whole, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void NumberEdit::allowNegative()
{
    const QValidator* unsigned_ = validator();
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern(m_decimals, true)), this));
    // setValidator does not delete the validator it replaces, so the old one is deleted here once
    // it is no longer in use.
    delete unsigned_;
}

void NumberEdit::setValue(Currency number)
{
    setText(number.format(m_decimals));
}

} // namespace zd
