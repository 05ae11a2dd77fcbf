/*
 * Does money arithmetic, rounding and text conversion on a 64-bit count of ten-thousandths. Sums,
 * products and quotients are worked out in 128-bit integers and narrowed by checked(), so a result
 * out of range throws instead of wrapping, while parse() answers with no value. A double is first
 * split into decimal digits and an exponent, so rounding sees 2.675 and not its binary neighbour.
 * divRound() and scaleRound() hold the half-away-from-zero rule for the arithmetic; format()
 * applies the same rule to an unsigned magnitude.
 */
#include "platform/data/Currency.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace zd {

namespace {

using i128 = __int128;

constexpr i128 kMin64 = std::numeric_limits<qint64>::min();
constexpr i128 kMax64 = std::numeric_limits<qint64>::max();

// 10^38 is the largest power that fits the signed 128-bit type, so callers bound n before the
// call.
constexpr i128 pow10(int n)
{
    i128 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

constexpr i128 abs128(i128 v)
{
    return v < 0 ? -v : v;
}

[[noreturn]] void overflow()
{
    throw std::overflow_error("Currency overflow");
}

qint64 checked(i128 v)
{
    if (v < kMin64 || v > kMax64)
        overflow();
    return static_cast<qint64>(v);
}

// a / b, half away from zero; b is never zero here.
i128 divRound(i128 a, i128 b)
{
    i128 q = a / b;
    const i128 r = abs128(a % b);
    const i128 d = abs128(b);
    // Written as r >= d - r because 2 * r could leave 128 bits. 25 / 10 has q 2 and r 5, giving 3.
    // The direction comes from the operands, since q may be 0 and carry no sign: -5 / 10 gives -1.
    if (r >= d - r)
        q += ((a < 0) != (b < 0)) ? -1 : 1;
    return q;
}

// value == sign * digits * 10^exponent, from the shortest text that reads back as the double.
struct Decimal
{
    bool negative = false;
    i128 digits = 0;
    int exponent = 0;
};

// 2.675 prints as "2.675e+00" and becomes digits 2675, exponent -3. The value must be finite, as
// the letters of "inf" or "nan" would be taken for digits; callers reject those first.
Decimal decompose(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    Decimal d;
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    int fractionDigits = 0;
    bool inFraction = false;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p == '.') {
            inFraction = true;
            continue;
        }
        d.digits = d.digits * 10 + (*p - '0');
        if (inFraction)
            ++fractionDigits;
    }
    int exp = 0;
    if (p < res.ptr) {
        ++p;
        // from_chars accepts a minus sign but no plus, so the plus is stepped over.
        std::from_chars(*p == '+' ? p + 1 : p, res.ptr, exp);
    }
    d.exponent = exp - fractionDigits;
    return d;
}

// v * 10^exp rounded half away from zero, into the 64-bit range.
qint64 scaleRound(i128 v, int exp)
{
    if (v == 0)
        return 0;
    if (exp >= 0) {
        if (exp > 19)
            overflow();
        const i128 p = pow10(exp);
        // One more than kMax64 is allowed here because the negative range reaches 2^63; checked()
        // then decides by sign.
        if (abs128(v) > (kMax64 + 1) / p)
            overflow();
        return checked(v * p);
    }
    // Callers pass at most 36 digits (a 64-bit count times 17 digits), so dividing by 10^39 or
    // more leaves less than a half.
    if (-exp > 38)
        return 0;
    return checked(divRound(v, pow10(-exp)));
}

} // namespace

qint64 Currency::fromUnits(__int128 units)
{
    // Compared before multiplying, since a wide enough argument could overflow even the 128-bit
    // product.
    if (units < kMin64 / Scale || units > kMax64 / Scale)
        overflow();
    return static_cast<qint64>(units * Scale);
}

Currency Currency::fromDouble(double value)
{
    if (std::isnan(value))
        throw std::domain_error("Currency from a value that is not a number");
    if (std::isinf(value))
        overflow();
    const Decimal d = decompose(value);
    // The 4 turns units into ten-thousandths: 2.675 is 2675 with exponent -3 + 4 = 1, raw 26750.
    return fromRaw(scaleRound(d.negative ? -d.digits : d.digits, d.exponent + 4));
}

std::optional<Currency> Currency::parse(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    i128 whole = 0;
    i128 fraction = 0;
    int wholeDigits = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    bool seenPoint = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c == u'.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
        } else if (c >= u'0' && c <= u'9') {
            const int digit = c - u'0';
            if (!seenPoint) {
                whole = whole * 10 + digit;
                // Stopping here keeps the 128-bit sum from overflowing, however many digits
                // follow.
                if (whole > kMax64)
                    return std::nullopt;
                ++wholeDigits;
            } else {
                // The fifth decimal alone settles the rounding; later ones must still be digits.
                // "1.00005" gives raw 10001, "-1.00005" gives -10001.
                ++fractionDigits;
                if (fractionDigits <= 4)
                    fraction = fraction * 10 + digit;
                else if (fractionDigits == 5)
                    roundUp = digit >= 5;
            }
        } else {
            return std::nullopt;
        }
    }
    // Refuses "", "-" and "." but lets "5." and ".5" through.
    if (wholeDigits + fractionDigits == 0)
        return std::nullopt;
    if (fractionDigits < 4)
        fraction *= pow10(4 - fractionDigits);
    i128 magnitude = whole * Scale + fraction + (roundUp ? 1 : 0);
    const i128 raw = negative ? -magnitude : magnitude;
    if (raw < kMin64 || raw > kMax64)
        return std::nullopt;
    return fromRaw(static_cast<qint64>(raw));
}

QString Currency::toString() const
{
    // Negated as unsigned, because the smallest raw value has no positive counterpart in 64 signed
    // bits.
    const quint64 magnitude = m_raw < 0 ? 0 - static_cast<quint64>(m_raw) : static_cast<quint64>(m_raw);
    QString text = QString::number(magnitude / Scale);
    if (m_raw < 0)
        text.prepend(u'-');
    quint64 fraction = magnitude % Scale;
    if (fraction != 0) {
        // Tracks the width while zeros are dropped, so leading zeros come back: raw 10200 has
        // fraction 200, cut to 2 with two digits left, and prints "1.02".
        int digits = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        text += u'.';
        text += QString::number(fraction).rightJustified(digits, u'0');
    }
    return text;
}

QString Currency::format(int decimals) const
{
    if (decimals < 0 || decimals > 4)
        throw std::out_of_range("Currency::format: decimals must be 0 to 4");
    const quint64 magnitude = m_raw < 0 ? 0 - static_cast<quint64>(m_raw) : static_cast<quint64>(m_raw);
    const quint64 divisor = static_cast<quint64>(pow10(4 - decimals));
    quint64 q = magnitude / divisor;
    const quint64 r = magnitude % divisor;
    if (r != 0 && r >= divisor - r)
        ++q;
    const quint64 unit = static_cast<quint64>(pow10(decimals));
    QString text = QString::number(q / unit);
    // The sign is decided after rounding: -0.004 to two decimals has q 0 and prints "0.00".
    if (m_raw < 0 && q != 0)
        text.prepend(u'-');
    if (decimals > 0) {
        text += u'.';
        text += QString::number(q % unit).rightJustified(decimals, u'0');
    }
    return text;
}

Currency Currency::operator-() const
{
    return fromRaw(checked(-static_cast<i128>(m_raw)));
}

Currency& Currency::operator+=(Currency other)
{
    m_raw = checked(static_cast<i128>(m_raw) + other.m_raw);
    return *this;
}

Currency& Currency::operator-=(Currency other)
{
    m_raw = checked(static_cast<i128>(m_raw) - other.m_raw);
    return *this;
}

Currency Currency::mulInt(__int128 n) const
{
    return fromRaw(checked(static_cast<i128>(m_raw) * n));
}

Currency Currency::divInt(__int128 n) const
{
    if (n == 0)
        throw std::domain_error("Currency division by zero");
    return fromRaw(checked(divRound(m_raw, n)));
}

Currency Currency::mulDouble(double f) const
{
    if (std::isnan(f) || (std::isinf(f) && m_raw == 0))
        throw std::domain_error("Currency multiplied by a value that is not a number");
    if (std::isinf(f))
        overflow();
    const Decimal d = decompose(f);
    const i128 v = static_cast<i128>(m_raw) * d.digits;
    // The raw count is scaled already, so no 4 is added: 10 * 0.125 is 100000 * 125 with exponent
    // -3, raw 12500.
    return fromRaw(scaleRound(d.negative ? -v : v, d.exponent));
}

Currency Currency::divDouble(double f) const
{
    if (!std::isfinite(f) || f == 0.0)
        throw std::domain_error("Currency division by zero or by a value that is not a finite number");
    if (m_raw == 0)
        return {};
    const Decimal d = decompose(f);
    const i128 raw = d.negative ? -static_cast<i128>(m_raw) : static_cast<i128>(m_raw);
    if (d.exponent > 0) {
        // The divisor is at least 10^22 past this point, so every quotient rounds to zero.
        if (d.exponent > 21)
            return {};
        return fromRaw(checked(divRound(raw, d.digits * pow10(d.exponent))));
    }
    // raw * 10^k / digits, split so that no intermediate leaves 128 bits.
    const int k = -d.exponent;
    // digits stays below 10^17, so from 10^38 on even a raw count of 1 gives a quotient past 64
    // bits.
    if (k > 37)
        overflow();
    const i128 p = pow10(k);
    const i128 q = p / d.digits;
    const i128 r = p % d.digits;
    if (q > kMax64 + 1)
        overflow();
    // Both terms take the sign of raw, so rounding the second rounds the sum. 1 / 0.3 has p 10, q
    // 3 and r 1: 30000 + 3333 = raw 33333.
    return fromRaw(checked(raw * q + divRound(raw * r, d.digits)));
}

QDebug operator<<(QDebug debug, Currency value)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Currency(" << value.toString() << ')';
    return debug;
}

} // namespace zd
