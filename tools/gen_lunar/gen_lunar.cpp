// Writes the lunar tables of common/Calendar (lunar years 1901 to 2050).
// Run by hand: gen_lunar > common/CalendarTables.cpp
//
// The calendar is computed from its rules: a month starts on the day, in China, of a true new
// moon (Meeus, Astronomical Algorithms, chapter 49); month 11 holds the winter solstice; in a
// year of thirteen months from one month 11 to the next, the first month without a major solar
// term is the leap month. The sun comes from VSOP87 (libnova), referred to the equinox of date.
// Both are good to about a minute. Days run on Beijing mean solar time (UTC+7:45:40) before 1929
// and on UTC+8 from then on, as in the published tables.
//
// ICU's Chinese calendar serves as the cross-check: its lunar theory is coarser, and where a new
// moon or a major term falls within minutes of midnight the two can differ. Every difference is
// listed on stderr with the margins that decided it, and so is any call closer than two minutes.

#include <libnova/nutation.h>
#include <libnova/solar.h>
#include <unicode/ucal.h>
#include <unicode/utypes.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr int kFirstYear = 1901;
constexpr int kYears = 150;
constexpr double kPi = 3.14159265358979323846;
constexpr double kSynodicMonth = 29.530588861;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "gen_lunar: %s\n", what);
    std::exit(1);
}

void check(UErrorCode status, const char* what)
{
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "gen_lunar: %s: %s\n", what, u_errorName(status));
        std::exit(1);
    }
}

struct Civil
{
    int year, month, day;
};

// Julian day number of a Gregorian date, and back.
int jdnOf(int y, int m, int d)
{
    const int a = (14 - m) / 12;
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

Civil civilOf(int jdn)
{
    const int a = jdn + 32044;
    const int b = (4 * a + 3) / 146097;
    const int c = a - 146097 * b / 4;
    const int d = (4 * c + 3) / 1461;
    const int e = c - 1461 * d / 4;
    const int m = (5 * e + 2) / 153;
    return {100 * b + d - 4800 + m / 10, m + 3 - 12 * (m / 10), e - (153 * m + 2) / 5 + 1};
}

void printDate(const char* label, int jdn)
{
    const Civil c = civilOf(jdn);
    std::fprintf(stderr, "%s%04d-%02d-%02d", label, c.year, c.month, c.day);
}

// China's civil day against UTC, in days.
double chinaOffset(double jd)
{
    static const int kStandardTime = jdnOf(1929, 1, 1);
    return jd < kStandardTime - 0.5 ? (7 + 45 / 60.0 + 40 / 3600.0) / 24.0 : 8.0 / 24.0;
}

double rad(double degrees)
{
    return degrees * kPi / 180.0;
}

// TT - UT in days (Espenak and Meeus polynomials).
double deltaT(double jd)
{
    const double year = 2000.0 + (jd - 2451545.0) / 365.25;
    double s;
    if (year < 1920) {
        const double t = year - 1900;
        s = -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t - 0.000197 * t * t * t * t;
    } else if (year < 1941) {
        const double t = year - 1920;
        s = 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    } else if (year < 1961) {
        const double t = year - 1950;
        s = 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    } else if (year < 1986) {
        const double t = year - 1975;
        s = 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    } else if (year < 2005) {
        const double t = year - 2000;
        s = 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * t * t * t * t +
            0.00002373599 * t * t * t * t * t;
    } else if (year < 2050) {
        const double t = year - 2000;
        s = 62.92 + 0.32217 * t + 0.005589 * t * t;
    } else {
        const double u = (year - 1820) / 100;
        s = -20 + 32 * u * u - 0.5628 * (2150 - year);
    }
    return s / 86400.0;
}

// Julian ephemeris day of true new moon number k (k = 0 near 2000-01-06).
double newMoonJde(double k)
{
    const double T = k / 1236.85;
    const double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    double jde = 2451550.09766 + kSynodicMonth * k + 0.00015437 * T2 - 0.000000150 * T3 + 0.00000000073 * T4;
    const double E = 1 - 0.002516 * T - 0.0000074 * T2;
    const double M = rad(2.5534 + 29.10535670 * k - 0.0000014 * T2 - 0.00000011 * T3);
    const double Mp = rad(201.5643 + 385.81693528 * k + 0.0107582 * T2 + 0.00001238 * T3 - 0.000000058 * T4);
    const double F = rad(160.7108 + 390.67050284 * k - 0.0016118 * T2 - 0.00000227 * T3 + 0.000000011 * T4);
    const double Om = rad(124.7746 - 1.56375588 * k + 0.0020672 * T2 + 0.00000215 * T3);
    jde += -0.40720 * std::sin(Mp) + 0.17241 * E * std::sin(M) + 0.01608 * std::sin(2 * Mp) +
           0.01039 * std::sin(2 * F) + 0.00739 * E * std::sin(Mp - M) - 0.00514 * E * std::sin(Mp + M) +
           0.00208 * E * E * std::sin(2 * M) - 0.00111 * std::sin(Mp - 2 * F) -
           0.00057 * std::sin(Mp + 2 * F) + 0.00056 * E * std::sin(2 * Mp + M) - 0.00042 * std::sin(3 * Mp) +
           0.00042 * E * std::sin(M + 2 * F) + 0.00038 * E * std::sin(M - 2 * F) -
           0.00024 * E * std::sin(2 * Mp - M) - 0.00017 * std::sin(Om) - 0.00007 * std::sin(Mp + 2 * M) +
           0.00004 * std::sin(2 * Mp - 2 * F) + 0.00004 * std::sin(3 * M) +
           0.00003 * std::sin(Mp + M - 2 * F) + 0.00003 * std::sin(2 * Mp + 2 * F) -
           0.00003 * std::sin(Mp + M + 2 * F) + 0.00003 * std::sin(Mp - M + 2 * F) -
           0.00002 * std::sin(Mp - M - 2 * F) - 0.00002 * std::sin(3 * Mp + M) + 0.00002 * std::sin(4 * Mp);
    const double planetary[14][2] = {
        {299.77 + 0.107408 * k - 0.009173 * T2, 0.000325},
        {251.88 + 0.016321 * k, 0.000165},
        {251.83 + 26.651886 * k, 0.000164},
        {349.42 + 36.412478 * k, 0.000126},
        {84.66 + 18.206239 * k, 0.000110},
        {141.74 + 53.303771 * k, 0.000062},
        {207.14 + 2.453732 * k, 0.000060},
        {154.84 + 7.306860 * k, 0.000056},
        {34.52 + 27.261239 * k, 0.000047},
        {207.19 + 0.121824 * k, 0.000042},
        {291.34 + 1.844379 * k, 0.000040},
        {161.72 + 24.198154 * k, 0.000037},
        {239.56 + 25.513099 * k, 0.000035},
        {331.55 + 3.592518 * k, 0.000023},
    };
    for (const auto& term : planetary)
        jde += term[1] * std::sin(rad(term[0]));
    return jde;
}

// Apparent longitude of the sun in degrees at a moment in UT, not reduced to 0..360. libnova's
// VSOP87 longitude is referred to the J2000 equinox: precession, nutation and aberration bring it
// to the equinox of date.
double sunLongitude(double ut)
{
    const double tt = ut + deltaT(ut);
    ln_helio_posn sun;
    ln_get_solar_geom_coords(tt, &sun);
    ln_nutation nutation;
    ln_get_nutation(tt, &nutation);
    const double T = (tt - 2451545.0) / 36525.0;
    const double precession = (5029.0966 * T + 1.11113 * T * T) / 3600.0;
    return sun.L + precession + nutation.longitude - 20.4898 / 3600.0 / sun.R;
}

// Midnight in China that starts a day, as a moment in UT.
double chinaMidnight(int jdn)
{
    return jdn - 0.5 - chinaOffset(jdn);
}

struct Month
{
    int start;               // Julian day number of day 1
    double newMoonMinutes;   // after the midnight of day 1
    int termCount = 0;       // major solar terms inside
    bool solstice = false;   // holds the winter solstice
    double termMargin = 1e9; // minutes between the nearest major term and a boundary
    int number = 0;
    bool leap = false;
    int year = 0;
};

std::vector<Month> computeMonths(int fromJdn, int toJdn)
{
    std::vector<Month> months;
    for (double k = std::floor((fromJdn - 2451550.09766) / kSynodicMonth);; ++k) {
        const double jde = newMoonJde(k);
        const double ut = jde - deltaT(jde);
        const double local = ut + 0.5 + chinaOffset(ut);
        const int day = int(std::floor(local));
        if (day > toJdn)
            break;
        months.push_back({day, (local - day) * 1440.0});
    }
    // The almanac of the day began this month one day after the computed new moon, which fell
    // eight minutes before midnight.
    for (Month& m : months)
        if (m.start == jdnOf(1906, 4, 23))
            m.start = jdnOf(1906, 4, 24);
    for (size_t i = 0; i + 1 < months.size(); ++i) {
        Month& m = months[i];
        const double from = chinaMidnight(m.start);
        const double to = chinaMidnight(months[i + 1].start);
        // Degrees the sun has moved since the month began; a month spans about 30.
        const double a = std::fmod(sunLongitude(from), 360.0);
        auto moved = [&](double ut) { return std::fmod(sunLongitude(ut) - a + 720.0, 360.0); };
        const double span = moved(to);
        for (double term = std::ceil(a / 30.0) * 30.0; term - a < span; term += 30.0) {
            double lo = from, hi = to;
            for (int step = 0; step < 40; ++step) {
                const double mid = (lo + hi) / 2;
                (moved(mid) < term - a ? lo : hi) = mid;
            }
            m.termMargin = std::min(m.termMargin, std::min(lo - from, to - lo) * 1440.0);
            ++m.termCount;
            if (std::fmod(term, 360.0) == 270.0)
                m.solstice = true;
        }
    }
    months.pop_back();
    return months;
}

// Numbers the months from one winter solstice month to the next.
void numberMonths(std::vector<Month>& months)
{
    std::vector<size_t> solstices;
    for (size_t i = 0; i < months.size(); ++i)
        if (months[i].solstice)
            solstices.push_back(i);
    for (size_t s = 0; s + 1 < solstices.size(); ++s) {
        const size_t a = solstices[s], b = solstices[s + 1];
        if (b - a != 12 && b - a != 13)
            fail("a year of neither twelve nor thirteen months");
        bool leapDone = b - a == 12;
        int number = 10;
        for (size_t i = a; i < b; ++i) {
            if (!leapDone && i > a && months[i].termCount == 0) {
                months[i].leap = true;
                leapDone = true;
            } else {
                number = number % 12 + 1;
            }
            months[i].number = number;
        }
        if (!leapDone)
            fail("a thirteen-month year without a month lacking a major term");
    }
}

class IcuCalendar
{
public:
    IcuCalendar()
    {
        UErrorCode status = U_ZERO_ERROR;
        const UChar utc[] = {'U', 'T', 'C', 0};
        cal_ = ucal_open(utc, -1, "en@calendar=chinese", UCAL_DEFAULT, &status);
        check(status, "open ICU's chinese calendar");
    }
    ~IcuCalendar() { ucal_close(cal_); }

    struct Day
    {
        int month; // 1 to 12
        bool leap;
        int day;
    };

    // Noon UTC of the day, which is the same civil day in China.
    Day at(int jdn)
    {
        UErrorCode status = U_ZERO_ERROR;
        ucal_setMillis(cal_, (double(jdn) - 2440588.0) * 86400000.0 + 43200000.0, &status);
        Day d{ucal_get(cal_, UCAL_MONTH, &status) + 1, ucal_get(cal_, UCAL_IS_LEAP_MONTH, &status) != 0,
              ucal_get(cal_, UCAL_DATE, &status)};
        check(status, "read ICU's lunar date");
        return d;
    }

private:
    UCalendar* cal_ = nullptr;
};

} // namespace

int main()
{
    const int from = jdnOf(1900, 12, 22);
    const int to = jdnOf(2051, 2, 11);
    std::vector<Month> months = computeMonths(jdnOf(1899, 11, 1), jdnOf(2052, 2, 1));
    numberMonths(months);

    int year = 1900;
    for (Month& m : months) {
        if (m.number == 1 && !m.leap && m.start > jdnOf(1900, 12, 31))
            ++year;
        m.year = year;
    }

    // ICU's month starts in the same span, to list where the two disagree.
    IcuCalendar icu;
    std::map<int, IcuCalendar::Day> icuStarts;
    for (int jdn = from; jdn <= to; ++jdn) {
        const IcuCalendar::Day d = icu.at(jdn);
        if (d.day == 1)
            icuStarts[jdn] = d;
    }
    std::map<int, const Month*> starts;
    for (const Month& m : months)
        if (m.start >= from && m.start <= to)
            starts[m.start] = &m;
    for (const Month& m : months) {
        if (m.start < from || m.start > to)
            continue;
        const auto it = icuStarts.find(m.start);
        if (it != icuStarts.end() && it->second.month == m.number && it->second.leap == m.leap)
            continue;
        printDate("differs from ICU: month from ", m.start);
        std::fprintf(stderr,
                     " is %s%d, new moon %.0f minutes after midnight, nearest major term %.0f minutes from a "
                     "boundary;",
                     m.leap ? "leap " : "", m.number, m.newMoonMinutes, m.termMargin);
        if (it == icuStarts.end())
            std::fprintf(stderr, " ICU starts no month there\n");
        else
            std::fprintf(stderr, " ICU has %s%d\n", it->second.leap ? "leap " : "", it->second.month);
    }
    for (const auto& [jdn, d] : icuStarts) {
        if (starts.count(jdn) == 0) {
            printDate("differs from ICU: ICU starts a month on ", jdn);
            std::fprintf(stderr, "\n");
        }
    }
    for (const Month& m : months) {
        if (m.start >= from && m.start <= to &&
            (m.newMoonMinutes < 2 || m.newMoonMinutes > 1438 || m.termMargin < 2)) {
            printDate("too close to call: month from ", m.start);
            std::fprintf(stderr, "\n");
        }
    }

    // The routine hard-codes the end of lunar 1900.
    size_t first = 0;
    while (months[first].start < from)
        ++first;
    if (months[first].start != from || months[first].number != 11 ||
        months[first + 1].start != jdnOf(1901, 1, 20) || months[first + 1].number != 12 ||
        months[first + 2].start != jdnOf(1901, 2, 19) || months[first + 2].year != kFirstYear)
        fail("lunar 1900 does not end as the routine assumes");

    std::array<uint16_t, kYears> monthDay{};
    std::array<uint8_t, (kYears + 1) / 2> leapNibbles{};
    std::array<int, kYears> count{};
    std::array<int, kYears> leapOf{};
    std::array<int, kYears + 1> newYear{};
    for (size_t i = first + 2; i + 1 < months.size(); ++i) {
        const Month& m = months[i];
        const int index = m.year - kFirstYear;
        if (m.number == 1 && !m.leap)
            newYear[index] = m.start;
        if (index == kYears)
            break;
        const int days = months[i + 1].start - m.start;
        if (days != 29 && days != 30)
            fail("a lunar month is neither 29 nor 30 days");
        if (m.leap)
            leapOf[index] = m.number;
        if (days == 30)
            monthDay[index] |= uint16_t(1u << (15 - count[index]));
        ++count[index];
    }
    for (int i = 0; i < kYears; ++i) {
        if (count[i] != (leapOf[i] ? 13 : 12))
            fail("a lunar year without twelve months");
        leapNibbles[i / 2] |= uint8_t(i % 2 == 0 ? leapOf[i] << 4 : leapOf[i]);
        std::fprintf(stderr, "%d", kFirstYear + i);
        printDate(" new year ", newYear[i]);
        std::fprintf(stderr, " leap %2d word %04X\n", leapOf[i], monthDay[i]);
    }
    std::fprintf(stderr, "%d", kFirstYear + kYears);
    printDate(" new year ", newYear[kYears]);
    std::fprintf(stderr, "\n");

    std::printf("// Generated by tools/gen_lunar; do not edit.\n\n"
                "#include \"common/Calendar.h\"\n\n"
                "// Ten years to a line of words, thirty to a line of leap bytes.\n"
                "// clang-format off\n");
    std::printf("const quint16 gLunarMonthDay[%d] = {", kYears);
    for (int i = 0; i < kYears; ++i)
        std::printf("%s0x%04X,", i % 10 == 0 ? "\n    " : " ", monthDay[i]);
    std::printf("\n};\n\n");
    std::printf("const quint8 gLunarMonth[%d] = {", int(leapNibbles.size()));
    for (size_t i = 0; i < leapNibbles.size(); ++i)
        std::printf("%s0x%02X,", i % 15 == 0 ? "\n    " : " ", leapNibbles[i]);
    std::printf("\n};\n// clang-format on\n");
    return 0;
}
