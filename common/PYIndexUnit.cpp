/*
 * Turns Chinese characters into their pronunciation initials by table lookup. Both functions go
 * through firstInitial, whose null result means the character is to be left alone.
 */
#include "common/PYIndexUnit.h"

#include "common/PYIndexTable.h"

#include <algorithm>

namespace {

// The first initial, or a null QChar when the character has none in the table.
QChar firstInitial(QChar c)
{
    const char16_t code = c.unicode();
    if (code < kPYFirstCode || code > kPYLastCode)
        return {};
    const char initial = gPYFirstInitials[code - kPYFirstCode];
    return initial == ' ' ? QChar() : QChar(QLatin1Char(initial));
}

} // namespace

QString GetStrPYIndex(const QString& text)
{
    // Replacement is one for one, so the length is unchanged and letters, digits and punctuation
    // stay in place.
    QString out = text;
    for (QChar& c : out) {
        const QChar initial = firstInitial(c);
        if (!initial.isNull())
            c = initial;
    }
    return out;
}

QString GetPYIndex(const QString& ch, bool OnlyOne)
{
    if (ch.isEmpty())
        return {};
    const QChar c = ch.at(0);
    const QChar initial = firstInitial(c);
    // Without an initial the whole input comes back, not only its first character.
    if (initial.isNull())
        return ch;
    if (!OnlyOne) {
        const PYMoreInitials* end = gPYMoreInitials + gPYMoreInitialsCount;
        // The binary search depends on the table being in ascending code order. Characters not
        // found there have a single initial and fall through to it.
        const PYMoreInitials* it =
            std::lower_bound(gPYMoreInitials, end, c.unicode(),
                             [](const PYMoreInitials& e, char16_t code) { return e.code < code; });
        if (it != end && it->code == c.unicode())
            return QString::fromLatin1(it->initials);
    }
    return QString(initial);
}
