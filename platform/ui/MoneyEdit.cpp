#include "platform/ui/MoneyEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace zd {

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent)
{
    // Twelve whole digits stay far inside Currency's range.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,12}(\\.\\d{0,2})?")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(Currency());
}

Currency MoneyEdit::value() const
{
    return Currency::parse(text()).value_or(Currency());
}

void MoneyEdit::setValue(Currency amount)
{
    setText(amount.format2());
}

bool MoneyEdit::fillEmpty()
{
    if (!text().trimmed().isEmpty())
        return false;
    setValue(Currency());
    return true;
}

} // namespace zd
