#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <concepts>
#include <optional>

namespace zd {

// Money: a 64-bit integer count of ten-thousandths. Sums and differences are exact; products and
// quotients round half away from zero to 4 places. Nothing here wraps: a result outside the range
// throws std::overflow_error, a division by zero std::domain_error. Text is always written and read
// with '.', whatever the locale.
class Currency
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() noexcept = default;
    // Whole units, e.g. Currency(12) is 12.0000.
    template <std::integral T> explicit Currency(T units) : m_raw(fromUnits(static_cast<__int128>(units))) {}

    static constexpr Currency fromRaw(qint64 raw) noexcept { return Currency(raw, RawTag{}); }
    // Rounds the shortest decimal text that reads back as `value` (so 2.675 is taken as 2.675, not as
    // the binary neighbour below it). NaN throws std::domain_error, a value out of range overflow_error.
    static Currency fromDouble(double value);
    // Optional sign, digits, optionally '.' and decimals; surrounding white space is ignored. Decimals
    // past the fourth round half away from zero. Empty text, ',', exponents, other characters and
    // values out of range give no value.
    static std::optional<Currency> parse(QStringView text);

    constexpr qint64 raw() const noexcept { return m_raw; }
    double toDouble() const noexcept { return static_cast<double>(m_raw) / Scale; }
    constexpr bool isZero() const noexcept { return m_raw == 0; }

    // Shortest exact text: "12.5", "-0.0001", "3".
    QString toString() const;
    // Two decimals, rounded half away from zero from the exact value: 2.675 gives "2.68".
    QString format2() const { return format(2); }
    // 0 to 4 decimals with the same rounding; a value that rounds to zero has no sign. Other counts
    // throw std::out_of_range.
    QString format(int decimals) const;

    Currency operator-() const;
    Currency& operator+=(Currency other);
    Currency& operator-=(Currency other);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }

    template <std::integral T> friend Currency operator*(Currency a, T n)
    {
        return a.mulInt(static_cast<__int128>(n));
    }
    template <std::integral T> friend Currency operator*(T n, Currency a)
    {
        return a.mulInt(static_cast<__int128>(n));
    }
    template <std::integral T> friend Currency operator/(Currency a, T n)
    {
        return a.divInt(static_cast<__int128>(n));
    }
    template <std::floating_point T> friend Currency operator*(Currency a, T f)
    {
        return a.mulDouble(static_cast<double>(f));
    }
    template <std::floating_point T> friend Currency operator*(T f, Currency a)
    {
        return a.mulDouble(static_cast<double>(f));
    }
    template <std::floating_point T> friend Currency operator/(Currency a, T f)
    {
        return a.divDouble(static_cast<double>(f));
    }
    template <typename T> Currency& operator*=(T n) { return *this = *this * n; }
    template <typename T> Currency& operator/=(T n) { return *this = *this / n; }

    friend constexpr bool operator==(Currency, Currency) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Currency, Currency) noexcept = default;

private:
    struct RawTag
    {
    };
    constexpr Currency(qint64 raw, RawTag) noexcept : m_raw(raw) {}
    static qint64 fromUnits(__int128 units);
    Currency mulInt(__int128 n) const;
    Currency divInt(__int128 n) const;
    Currency mulDouble(double f) const;
    Currency divDouble(double f) const;

    qint64 m_raw = 0;
};

QDebug operator<<(QDebug debug, Currency value);

} // namespace zd

Q_DECLARE_METATYPE(zd::Currency)
