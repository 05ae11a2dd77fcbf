/*
 * Fills a blank money field with zero; spaces count as blank.
 */
#include "platform/ui/MoneyEdit.h"

namespace zd {

bool MoneyEdit::fillEmpty()
{
    if (!text().trimmed().isEmpty())
        return false;
    setValue(Currency());
    return true;
}

} // namespace zd
