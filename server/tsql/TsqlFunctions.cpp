/*
 * Implements the T-SQL functions, datetime arithmetic, casts and LIKE that translated statements
 * call from inside SQLite. registerTsqlFunctions binds the functions to a connection with
 * guardedCall as their shared entry, and guardedCall finds the real function, the stop check and
 * the write limit in the Registered it gets as user data. A function reads its arguments as UTF-8
 * views, QStrings or Stamps and sets one result or error. Dates pass through Stamp: readStamp
 * parses, the date functions compute, isoText or styled writes. Long matching loops count their
 * work in a WorkMeter, so a statement can be stopped inside a single call.
 */
#include "server/tsql/TsqlFunctions.h"

#include <QDate>
#include <QDateTime>
#include <QUuid>
#include <QVector>

#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace zd::tsql {

namespace {

// Most functions here ask this first, because in T-SQL a NULL argument makes the whole result
// NULL. It looks at the storage class only, so no value is converted by the test.
bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// The view points into memory that SQLite owns, and it lasts only until the value is converted
// again or the call ends. The text must be asked for before the byte count, since the first call
// may convert the value and so change its size. A NULL value gives an empty view.
std::string_view utf8(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

QString qtext(sqlite3_value* v)
{
    const std::string_view s = utf8(v);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes before this returns, which is needed because the
// byte array dies with this call.
void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

// The view may point into an argument's own buffer, as in fnLeftRight, so here too SQLite has to
// take its own copy.
void resultText(sqlite3_context* ctx, std::string_view s)
{
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Only sets the statement's error: the calling function goes on running, so callers return right
// after it and set no other result.
void error(sqlite3_context* ctx, const QString& message)
{
    const QByteArray b = message.toUtf8();
    sqlite3_result_error(ctx, b.constData(), static_cast<int>(b.size()));
}

// Checks a planned size against the connection's own length limit. When it answers true the error
// is already set and the caller must just return. Callers use it before they build a large result
// or narrow its size to int.
bool tooBig(sqlite3_context* ctx, qint64 bytes)
{
    // A new limit of -1 reads the current one and leaves it unchanged.
    if (bytes > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1)) {
        sqlite3_result_error_toobig(ctx);
        return true;
    }
    return false;
}

// Byte offset of the code point with index n (0-based), or the size when n is past the end.
size_t utf8Offset(std::string_view s, qint64 n)
{
    size_t i = 0;
    while (n > 0 && i < s.size()) {
        // Steps over one lead byte and then its continuation bytes (10xxxxxx), so the offset falls
        // on a character boundary. In "éa" index 1 is byte 2. A count of zero or less gives 0.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
        --n;
    }
    return i;
}

// Counts code points by skipping continuation bytes, so lengths agree with the positions
// utf8Offset takes: "éa" has 3 bytes and length 2.
qint64 utf8Length(std::string_view s)
{
    qint64 n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Half away from zero, as T-SQL rounds; the nudge keeps 2.675 (stored a hair below) at 2.68.
double roundHalfAway(double x, int digits, bool truncate)
{
    // Infinity and NaN come back as they are. The same holds further down when scaling overflows:
    // a number that large has no digits left to round.
    if (!std::isfinite(x))
        return x;
    // Negative digits round left of the point: 1250 with -2 is scaled to 12.5, rounds to 13 and
    // comes back as 1300.
    const double p = std::pow(10.0, digits);
    double y = x * p;
    if (!std::isfinite(y))
        return x;
    if (truncate)
        y = std::trunc(y);
    else
        y = std::round(y * (1.0 + 4 * DBL_EPSILON));
    return y / p;
}

// A datetime as a calendar day and a time within it. A fresh Stamp has an invalid date, so one has
// to be filled before use. Code that builds one keeps ms from 0 to 86399999, also for days before
// 1900.
struct Stamp
{
    QDate date;
    qint64 ms = 0; // since midnight
};

// Day 0 of the numeric form of a datetime, and the date given to a text that holds only a time.
const QDate kBase(1900, 1, 1);
constexpr qint64 kDayMs = 86400000;

// The years that T-SQL's datetime type can hold. An impossible date such as February 30 fails here
// as well, because QDate marks it invalid.
bool inRange(const QDate& d)
{
    return d.isValid() && d.year() >= 1753 && d.year() <= 9999;
}

// Floor, not truncation, keeps the time of day positive before 1900: -0.25 splits into day -1 and
// 0.75 of a day, which is 1899-12-31 18:00. Callers bound the number first, since the cast to an
// integer needs it, and check the year afterwards.
Stamp fromDays(double days)
{
    const double whole = std::floor(days);
    Stamp s;
    s.date = kBase.addDays(static_cast<qint64>(whole));
    s.ms = std::llround((days - whole) * kDayMs);
    // Rounding to milliseconds can reach a full 86400000 when the fraction is a hair below one.
    // That is midnight of the next day, so it is carried over to keep ms inside its day.
    if (s.ms >= kDayMs) {
        s.date = s.date.addDays(1);
        s.ms -= kDayMs;
    }
    return s;
}

// The inverse of fromDays. The time is added even when the day count is negative: 1899-12-31 18:00
// is -1 + 0.75 = -0.25.
double toDays(const Stamp& s)
{
    return static_cast<double>(kBase.daysTo(s.date)) + static_cast<double>(s.ms) / kDayMs;
}

// Reads h:mm, h:mm:ss, h:mm:ss.fraction or h:mm:ss:mmm, with an optional AM or PM. "1:05:07.5 PM"
// becomes 13 h 5 min 7 s and 500 ms, or 47107500. On failure *ms is left as it was.
bool parseTime(const QString& t, qint64* ms)
{
    QString s = t.trimmed().toUpper();
    int addHours = 0;
    bool twelve = false;
    if (s.endsWith(QLatin1String("AM")) || s.endsWith(QLatin1String("PM"))) {
        twelve = true;
        addHours = s.endsWith(QLatin1String("PM")) ? 12 : 0;
        s = s.left(s.size() - 2).trimmed();
    }
    const QStringList parts = s.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 4)
        return false;
    bool ok = true;
    // A bad field only clears the shared ok flag, and that is tested once after every part has
    // been read. The digit limit keeps toInt far from overflow and refuses a field such as "007"
    // for hours.
    auto num = [&](const QString& p, int maxDigits) {
        if (p.isEmpty() || p.size() > maxDigits) {
            ok = false;
            return 0;
        }
        for (QChar c : p)
            if (!c.isDigit())
                ok = false;
        return p.toInt();
    };
    int h = num(parts[0], 2);
    const int m = num(parts[1], 2);
    int sec = 0;
    int frac = 0;
    if (parts.size() >= 3) {
        QString secPart = parts[2];
        QString fracPart;
        const int dot = static_cast<int>(secPart.indexOf(QLatin1Char('.')));
        if (dot >= 0) {
            fracPart = secPart.mid(dot + 1);
            secPart = secPart.left(dot);
        }
        sec = num(secPart, 2);
        if (!fracPart.isEmpty()) {
            // The fraction is padded to three digits, so ".5" means 500 ms. Digits after the third
            // are dropped without rounding, but the loop below still requires them to be digits.
            const QString three = (fracPart + QStringLiteral("00")).left(3);
            frac = num(three, 3);
            for (QChar c : fracPart)
                if (!c.isDigit())
                    ok = false;
        }
    }
    // After a colon the last part is a plain count of milliseconds: ":5" is 5 ms, where ".5" is
    // 500 ms.
    if (parts.size() == 4)
        frac = num(parts[3], 3);
    if (!ok)
        return false;
    // A twelve-hour clock has no hour 0 or 13. Taking 12 as 0 before adding the half day makes 12
    // AM hour 0 and 12 PM hour 12.
    if (twelve) {
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + addHours;
    }
    if (h > 23 || m > 59 || sec > 59)
        return false;
    *ms = ((h * 60LL + m) * 60 + sec) * 1000 + frac;
    return true;
}

// Compares prefixes, so "Jan" and "January" both give 1. The answer runs from 1 to 12, and 0 means
// no month, which lets callers use it as a condition.
int monthFromName(const QString& name)
{
    static const char* const names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QString u = name.toUpper();
    if (u.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (u.startsWith(QLatin1String(names[i])))
            return i + 1;
    return 0;
}

// The parser asks this before toInt, so signs and empty parts are refused. An empty string is not
// a number here.
bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

// The text forms T-SQL reads as datetime with its default (us_english) settings: ISO with '-', '/' or '.',
// yyyymmdd, m/d/yyyy, "Mon d yyyy", each with an optional time; a time alone is on 1900-01-01.
std::optional<Stamp> parseDateTime(const QString& input)
{
    const QString s = input.trimmed();
    Stamp st;
    // Blank text is a valid datetime, midnight on 1900-01-01, and not a failure.
    if (s.isEmpty()) {
        st.date = kBase;
        return st;
    }
    QString datePart = s;
    QString timePart;
    // A 'T' splits date from time only when a digit follows it, as in "2024-01-05T10:00". The T of
    // "OCT 5 2024" is followed by a space and so stays part of the month name.
    const int t = static_cast<int>(s.indexOf(QLatin1Char('T')));
    if (t > 0 && t + 1 < s.size() && s[t + 1].isDigit()) {
        datePart = s.left(t);
        timePart = s.mid(t + 1);
    } else if (!s.contains(QLatin1Char(' ')) && s.contains(QLatin1Char(':'))) {
        datePart.clear();
        timePart = s;
    } else {
        // The date is everything up to the first token holding a ':' or AM/PM.
        const QStringList tokens = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList d;
        QStringList tm;
        for (const QString& tok : tokens) {
            // Once one token belongs to the time, all later ones do too, which keeps the "PM" of
            // "Jan 5 2024 10:00 PM" with its hour.
            if (!tm.isEmpty() || tok.contains(QLatin1Char(':')) ||
                tok.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0 ||
                tok.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0 ||
                ((tok.endsWith(QLatin1String("AM"), Qt::CaseInsensitive) ||
                  tok.endsWith(QLatin1String("PM"), Qt::CaseInsensitive)) &&
                 tok.size() > 2 && tok[0].isDigit()))
                tm << tok;
            else
                d << tok;
        }
        datePart = d.join(QLatin1Char(' '));
        timePart = tm.join(QLatin1Char(' '));
    }

    if (datePart.isEmpty()) {
        st.date = kBase;
    } else {
        int y = 0;
        int m = 0;
        int d = 0;
        const QStringList words = datePart.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 3 && monthFromName(words[0])) {
            m = monthFromName(words[0]);
            // The year must have four digits, so a two-digit year is refused and no century is
            // guessed.
            if (!allDigits(words[1]) || !allDigits(words[2]) || words[2].size() != 4)
                return std::nullopt;
            d = words[1].toInt();
            y = words[2].toInt();
        } else if (words.size() == 3 && monthFromName(words[1])) {
            m = monthFromName(words[1]);
            if (!allDigits(words[0]) || !allDigits(words[2]) || words[2].size() != 4)
                return std::nullopt;
            d = words[0].toInt();
            y = words[2].toInt();
        } else if (words.size() == 1 && allDigits(datePart) && datePart.size() == 8) {
            // Eight digits without a separator are read by position: "20240105" is 2024, 01, 05.
            y = datePart.left(4).toInt();
            m = datePart.mid(4, 2).toInt();
            d = datePart.mid(6, 2).toInt();
        } else if (words.size() == 1) {
            // The first separator found has to split the whole date. "2024-01/05" is cut at '-'
            // into two parts and so refused.
            QChar sep;
            for (QChar c : datePart)
                if (c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('.')) {
                    sep = c;
                    break;
                }
            if (sep.isNull())
                return std::nullopt;
            const QStringList p = datePart.split(sep);
            if (p.size() != 3 || !allDigits(p[0]) || !allDigits(p[1]) || !allDigits(p[2]))
                return std::nullopt;
            // The place of the four-digit part decides the order: "2024-03-04" is year, month,
            // day, while "03/04/2024" is month first, so March 4. With no four-digit part at
            // either end the text is refused.
            if (p[0].size() == 4) {
                if (p[1].size() > 2 || p[2].size() > 2)
                    return std::nullopt;
                y = p[0].toInt();
                m = p[1].toInt();
                d = p[2].toInt();
            } else if (p[2].size() == 4) {
                if (p[0].size() > 2 || p[1].size() > 2)
                    return std::nullopt;
                m = p[0].toInt();
                d = p[1].toInt();
                y = p[2].toInt();
            } else {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
        // QDate accepts any numbers and just becomes invalid, so the range test below is what
        // rejects month 13 or February 30.
        st.date = QDate(y, m, d);
        if (!inRange(st.date))
            return std::nullopt;
    }
    // A date without a time keeps ms at 0, which is midnight.
    if (!timePart.isEmpty() && !parseTime(timePart, &st.ms))
        return std::nullopt;
    return st;
}

// Reads a value as T-SQL datetime: ISO text as the translator writes it, any accepted text, or
// a number of days since 1900-01-01.
std::optional<Stamp> readStamp(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double days = sqlite3_value_double(v);
        // Bounds the number before fromDays casts it. The year 9999 is a little under 3 million
        // days from 1900, so no valid date is lost; the exact range is tested after the
        // conversion.
        if (!std::isfinite(days) || std::fabs(days) > 3e6)
            return std::nullopt;
        Stamp s = fromDays(days);
        if (!inRange(s.date))
            return std::nullopt;
        return s;
    }
    case SQLITE_TEXT:
        return parseDateTime(qtext(v));
    // NULL and binary values have no datetime reading. Callers that want NULL to give NULL must
    // test for it before they come here.
    default:
        return std::nullopt;
    }
}

// Fixed width with leading zeros and the largest unit first, so comparing two such texts as
// strings orders them by time. parseDateTime reads this form back without loss.
QString isoText(const Stamp& s)
{
    const qint64 ms = s.ms;
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(s.date.year(), 4, 10, QLatin1Char('0'))
        .arg(s.date.month(), 2, 10, QLatin1Char('0'))
        .arg(s.date.day(), 2, 10, QLatin1Char('0'))
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// On failure the SQL error is already set and *out is untouched, so the caller returns without
// setting a result of its own.
bool readStampOrFail(sqlite3_context* ctx, sqlite3_value* v, Stamp* out)
{
    const std::optional<Stamp> s = readStamp(v);
    if (!s) {
        error(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string "
                                  "'%1'")
                       .arg(qtext(v)));
        return false;
    }
    *out = *s;
    return true;
}

// The text of CONVERT's datetime styles. A style without a case of its own gets the default form
// at the end and no error.
QString styled(const Stamp& s, int style)
{
    const int y = s.date.year();
    const int mo = s.date.month();
    const int d = s.date.day();
    const qint64 h = s.ms / 3600000;
    const qint64 mi = s.ms / 60000 % 60;
    const qint64 sec = s.ms / 1000 % 60;
    const qint64 ms = s.ms % 1000;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString yyyy = QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
    const QString time = two(h) + QLatin1Char(':') + two(mi) + QLatin1Char(':') + two(sec);
    const QString msText = QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
    switch (style) {
    case 101:
        return two(mo) + QLatin1Char('/') + two(d) + QLatin1Char('/') + yyyy;
    case 102:
        return yyyy + QLatin1Char('.') + two(mo) + QLatin1Char('.') + two(d);
    case 103:
        return two(d) + QLatin1Char('/') + two(mo) + QLatin1Char('/') + yyyy;
    case 104:
        return two(d) + QLatin1Char('.') + two(mo) + QLatin1Char('.') + yyyy;
    case 105:
        return two(d) + QLatin1Char('-') + two(mo) + QLatin1Char('-') + yyyy;
    case 108:
        return time;
    case 110:
        return two(mo) + QLatin1Char('-') + two(d) + QLatin1Char('-') + yyyy;
    case 111:
        return yyyy + QLatin1Char('/') + two(mo) + QLatin1Char('/') + two(d);
    case 112:
        return yyyy + two(mo) + two(d);
    case 20:
    case 120:
        return yyyy + QLatin1Char('-') + two(mo) + QLatin1Char('-') + two(d) + QLatin1Char(' ') + time;
    case 21:
    case 121:
        return yyyy + QLatin1Char('-') + two(mo) + QLatin1Char('-') + two(d) + QLatin1Char(' ') + time +
               QLatin1Char('.') + msText;
    case 23:
        return yyyy + QLatin1Char('-') + two(mo) + QLatin1Char('-') + two(d);
    // Unlike style 121, this one leaves the milliseconds out when they are zero:
    // "2024-01-05T10:00:00".
    case 126:
        return yyyy + QLatin1Char('-') + two(mo) + QLatin1Char('-') + two(d) + QLatin1Char('T') + time +
               (ms ? QLatin1Char('.') + msText : QString());
    default: {
        // 0 and 100: "Jan  1 2024 12:00AM"
        static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // Hours 0 and 12 both print as 12, and 13 prints as 1. Day and hour are padded with a
        // space, not a zero, which gives the two blanks in the example above.
        const qint64 h12 = h % 12 == 0 ? 12 : h % 12;
        return QStringLiteral("%1 %2 %3 %4:%5%6")
            .arg(QLatin1String(names[mo - 1]), QString::number(d).rightJustified(2), yyyy,
                 QString::number(h12).rightJustified(2), two(mi),
                 h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    }
}

// Moves *s by n units of the named part. False means an unknown part or a result outside the
// datetime years; *s may have been changed by then, so the caller must drop it. When a month or
// year step lands on a day that does not exist, Qt takes the last day of the month: January 31
// plus one month is February 29 in 2024.
bool addToStamp(Stamp* s, const QString& part, qint64 n)
{
    // The clamps in these branches keep n inside what the Qt calls and int can take. They change
    // no valid answer, since each bound is wider than the whole span from 1753 to 9999 and a
    // clamped move still fails the final range test.
    if (part == QLatin1String("year"))
        s->date = s->date.addYears(static_cast<int>(std::clamp<qint64>(n, -20000, 20000)));
    else if (part == QLatin1String("quarter"))
        s->date = s->date.addMonths(static_cast<int>(std::clamp<qint64>(n * 3, -300000, 300000)));
    else if (part == QLatin1String("month"))
        s->date = s->date.addMonths(static_cast<int>(std::clamp<qint64>(n, -300000, 300000)));
    else if (part == QLatin1String("day") || part == QLatin1String("dayofyear") ||
             part == QLatin1String("weekday"))
        s->date = s->date.addDays(std::clamp<qint64>(n, -4000000, 4000000));
    else if (part == QLatin1String("week"))
        s->date = s->date.addDays(std::clamp<qint64>(n, -600000, 600000) * 7);
    else {
        qint64 unit = 0;
        if (part == QLatin1String("hour"))
            unit = 3600000;
        else if (part == QLatin1String("minute"))
            unit = 60000;
        else if (part == QLatin1String("second"))
            unit = 1000;
        else if (part == QLatin1String("millisecond"))
            unit = 1;
        else
            return false;
        // n may be as large as 9e15, and times 3600000 that would overflow 64 bits, so the sum is
        // bounded in long double before it becomes an integer.
        const long double total = static_cast<long double>(s->ms) + static_cast<long double>(n) * unit;
        if (std::fabs(total) > 1e15L)
            return false;
        const qint64 t = static_cast<qint64>(total);
        qint64 days = t / kDayMs;
        qint64 rest = t % kDayMs;
        // C++ division rounds toward zero, so a negative rest borrows a day. Midnight minus one
        // hour gives days 0 and rest -3600000, which becomes day -1 and 82800000, or 23:00 the day
        // before.
        if (rest < 0) {
            rest += kDayMs;
            --days;
        }
        s->date = s->date.addDays(days);
        s->ms = rest;
    }
    return inRange(s->date);
}

// One step of a compiled LIKE pattern. Any is '%' and One is '_'; c belongs to Char, while negated
// and ranges belong to Set. Without case sensitivity c and the range ends are stored folded, so
// the value must be folded before it is compared.
struct LikeToken
{
    enum Kind
    {
        Any,
        One,
        Char,
        Set
    } kind = Char;
    char32_t c = 0;
    bool negated = false;
    QVector<QPair<char32_t, char32_t>> ranges;
};

// Folds one code point to one code point, so folding does not shift positions in a text.
char32_t fold(char32_t c)
{
    return QChar::toCaseFolded(c);
}

// Turns a pattern into tokens, one for each character, wildcard or bracket set. matchLike must be
// given the same caseSensitive as this call, because the folding done here is not recorded in the
// tokens.
QVector<LikeToken> compileLike(const QList<uint>& p, char32_t escape, bool hasEscape, bool caseSensitive)
{
    QVector<LikeToken> out;
    auto norm = [&](char32_t c) { return caseSensitive ? c : fold(c); };
    for (int i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        LikeToken t;
        // The character after an escape is taken literally, whatever it is. An escape at the very
        // end has nothing to protect and falls through to the tests below.
        if (hasEscape && c == escape && i + 1 < p.size()) {
            t.c = norm(p[++i]);
        } else if (c == U'%') {
            // A run of '%' matches what a single one does, so it is kept as one token.
            if (!out.isEmpty() && out.back().kind == LikeToken::Any)
                continue;
            t.kind = LikeToken::Any;
        } else if (c == U'_') {
            t.kind = LikeToken::One;
        } else if (c == U'[') {
            int close = -1;
            for (int k = i + 1; k < p.size(); ++k) {
                // A ']' directly after '[' or '[^' is a member of the set and does not close it:
                // "[]a]" matches ']' or 'a'.
                if (p[k] == U']' && k > i + 1 + ((i + 1 < p.size() && p[i + 1] == U'^') ? 1 : 0)) {
                    close = k;
                    break;
                }
            }
            // A '[' that is not closed stands for itself.
            if (close < 0) {
                t.c = norm(c);
            } else {
                t.kind = LikeToken::Set;
                int k = i + 1;
                if (p[k] == U'^') {
                    t.negated = true;
                    ++k;
                }
                for (; k < close; ++k) {
                    const char32_t a = p[k];
                    // A range needs an end before the closing bracket, so the '-' in "[a-]" is an
                    // ordinary member. In "[^a-c]" k starts at 2 with the close at 5, and a to c
                    // is stored as one pair.
                    if (k + 2 < close && p[k + 1] == U'-') {
                        t.ranges.append({norm(a), norm(p[k + 2])});
                        k += 2;
                    } else {
                        t.ranges.append({norm(a), norm(a)});
                    }
                }
                // Leaves i on the ']', and the loop's own increment moves past it.
                i = close;
            }
        } else {
            t.c = norm(c);
        }
        out.append(t);
    }
    return out;
}

// Tests one token against one character that has already been folded if need be. matchLike handles
// Any itself before it calls this, so the false for Any is just a fallback.
bool tokenMatches(const LikeToken& t, char32_t c)
{
    switch (t.kind) {
    case LikeToken::One:
        return true;
    case LikeToken::Char:
        return t.c == c;
    case LikeToken::Set: {
        bool in = false;
        for (const auto& r : t.ranges)
            if (c >= r.first && c <= r.second)
                in = true;
        // A negated set matches exactly when no range held the character.
        return in != t.negated;
    }
    case LikeToken::Any:
        break;
    }
    return false;
}

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

// What each registered function carries as its user data.
struct Registered
{
    Function fn;
    StopCheck check;
    // Read by fnWritten alone; zero or less means no limit.
    qint64 writtenValueLimit;
};

// The one entry SQLite calls: no C++ exception may unwind through SQLite's C frames, so any
// failure of the function (out of memory above all) becomes the statement's error.
void guardedCall(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        // The user data is taken to be a Registered, so this entry may be used only for functions
        // registered with one.
        static_cast<const Registered*>(sqlite3_user_data(ctx))->fn(ctx, argc, argv);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, "an SQL function failed", -1);
    }
}

// Counts work steps and asks the stop check every so many of them.
class WorkMeter
{
public:
    // Borrows the check from the calling function's Registered, which outlives the call. Without a
    // context there is no check, and step() then answers true for good.
    explicit WorkMeter(sqlite3_context* ctx = nullptr)
        : m_check(ctx ? &static_cast<const Registered*>(sqlite3_user_data(ctx))->check : nullptr)
    {
    }
    // False once the statement must stop.
    bool step()
    {
        // The callback is asked once in 65536 steps, which keeps a step nearly free inside inner
        // loops. A caller must leave at the first false, because the steps between two checks
        // answer true without looking at m_stopped.
        if (++m_steps % kStepsPerCheck != 0 || !m_check || !m_check->mustStop)
            return true;
        m_stopped = m_stopped || m_check->mustStop(m_check->context);
        return !m_stopped;
    }
    // Lets a caller tell a stopped search from a search that found nothing.
    bool stopped() const { return m_stopped; }

private:
    static constexpr quint64 kStepsPerCheck = 1 << 16;
    const StopCheck* m_check;
    quint64 m_steps = 0;
    bool m_stopped = false;
};

// The order matters: sqlite3_result_error sets the code to SQLITE_ERROR, so the interrupt code has
// to be put in after the message.
void stopped(sqlite3_context* ctx)
{
    sqlite3_result_error(ctx, "the statement ran longer than its time limit", -1);
    sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
}

// Stops early, answering false, when the meter says so.
bool matchLike(const QVector<LikeToken>& pat, const QList<uint>& value, bool caseSensitive, WorkMeter& meter)
{
    int vi = 0;
    int pi = 0;
    int starP = -1;
    int starV = 0;
    const int vn = static_cast<int>(value.size());
    const int pn = static_cast<int>(pat.size());
    while (vi < vn) {
        // Retries can make the work grow with value length times pattern length, so each round is
        // counted.
        if (!meter.step())
            return false;
        const char32_t c = caseSensitive ? value[vi] : fold(value[vi]);
        if (pi < pn && pat[pi].kind == LikeToken::Any) {
            starP = pi++;
            starV = vi;
        } else if (pi < pn && tokenMatches(pat[pi], c)) {
            ++pi;
            ++vi;
        } else if (starP >= 0) {
            // Gives the last '%' one more character and starts again right behind it.
            pi = starP + 1;
            vi = ++starV;
        } else {
            return false;
        }
    }
    // The value is used up, so what remains of the pattern can match only if it is '%', which
    // accepts nothing at all.
    while (pi < pn && pat[pi].kind == LikeToken::Any)
        ++pi;
    return pi == pn;
}

// A compiled pattern kept by SQLite between calls, together with the inputs it was made from so
// that fnLike can see whether it still fits.
struct CompiledLike
{
    QString pattern;
    char32_t escape = 0;
    bool hasEscape = false;
    bool caseSensitive = false;
    QVector<LikeToken> tokens;
};

// The destructor handed to SQLite, which decides when the cached pattern goes.
void deleteCompiled(void* p)
{
    delete static_cast<CompiledLike*>(p);
}

QString fixedDecimals(double v, int decimals, bool commas)
{
    const double r = roundHalfAway(v, decimals, false);
    QString s = QString::number(r, 'f', decimals);
    // A small negative number can round to zero and print as "-0.00", as -0.001 does with two
    // decimals; the sign is dropped.
    if (s.startsWith(QLatin1String("-")) && r == 0)
        s.remove(0, 1);
    if (commas) {
        const int dot = static_cast<int>(s.indexOf(QLatin1Char('.')));
        int end = dot < 0 ? static_cast<int>(s.size()) : dot;
        const int start = s.startsWith(QLatin1Char('-')) ? 1 : 0;
        // Inserting from the right leaves the positions still to come unmoved. For "1234567.50"
        // the point is at 7, so commas go in at 4 and then at 1, giving "1,234,567.50". Stopping
        // above start keeps a comma from following the minus sign in "-123".
        for (int k = end - 3; k > start; k -= 3)
            s.insert(k, QLatin1Char(','));
    }
    return s;
}

// float to varchar, style 0: six significant digits, T-SQL's three-digit exponent.
QString floatText(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    QString s = QString::fromLatin1(buf);
    // C prints at least two exponent digits, so 1000000 comes as "1e+06" and is widened to
    // "1e+006". Text without an exponent is returned as printed.
    const int e = static_cast<int>(s.indexOf(QLatin1Char('e')));
    if (e >= 0) {
        const QChar sign = s[e + 1];
        QString digits = s.mid(e + 2);
        while (digits.size() < 3)
            digits.prepend(QLatin1Char('0'));
        s = s.left(e + 1) + sign + digits;
    }
    return s;
}

// The shared body of LEFT and RIGHT, counting code points. A length beyond the text returns all of
// it, and a negative one is an error.
void fnLeftRight(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return error(ctx, QStringLiteral("Invalid length parameter passed to the %1 function")
                              .arg(left ? QStringLiteral("left") : QStringLiteral("right")));
    const std::string_view s = utf8(argv[0]);
    if (left)
        return resultText(ctx, s.substr(0, utf8Offset(s, n)));
    // RIGHT is the text after the first len - n characters: for length 5 and n 2 it starts at
    // index 3. The floor of 0 covers an n above the length.
    const qint64 len = utf8Length(s);
    resultText(ctx, s.substr(utf8Offset(s, std::max<qint64>(0, len - n))));
}

// Whether `hay` holds `needle`, ASCII letters compared without regard to case (UTF-8: a match
// always starts on a character, and no byte of a multi-byte character is an ASCII letter).
bool containsFolded(std::string_view hay, std::string_view needle)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    if (needle.empty())
        return true;
    if (needle.size() > hay.size())
        return false;
    // Comparing the first byte before the rest skips most positions cheaply. The size test above
    // also keeps the unsigned subtraction below from wrapping.
    const char first = fold(needle.front());
    const size_t last = hay.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        if (fold(hay[i]) != first)
            continue;
        size_t k = 1;
        while (k < needle.size() && fold(hay[i + k]) == fold(needle[k]))
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// tsql_contains(text, v1, v2, ...): 1 when a value holds the text (ASCII case folded, as SQLite's
// LIKE '%text%' finds it), else NULL when a value is NULL, else 0: the OR of the LIKEs.
void fnContains(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // The function is registered for any number of arguments, so SQLite does not check the count
    // and it is done here.
    if (argc < 2)
        return error(ctx, QStringLiteral("tsql_contains needs a text and at least one value"));
    const std::string_view needle = utf8(argv[0]);
    bool sawNull = false;
    for (int i = 1; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            // A NULL does not end the search, because a later value that holds the text still
            // makes the answer 1.
            sawNull = true;
            continue;
        }
        if (containsFolded(utf8(argv[i]), needle))
            return sqlite3_result_int(ctx, 1);
    }
    if (sawNull)
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, 0);
}

void fnLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    fnLeftRight(ctx, argc, argv, true);
}

void fnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    fnLeftRight(ctx, argc, argv, false);
}

// LEN leaves out trailing spaces but no other white space: "ab  " has length 2, and a text of
// spaces alone has length 0.
void fnLen(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    std::string_view s = utf8(argv[0]);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    sqlite3_result_int64(ctx, utf8Length(s));
}

// Positions count from 1, in characters for text and in bytes for binary values. A start before
// the text uses up part of the length: start 0 with length 3 covers positions 0 to 2, so two
// characters come back.
void fnSubstring(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 length = sqlite3_value_int64(argv[2]);
    if (length < 0)
        return error(ctx, QStringLiteral("Invalid length parameter passed to the substring function"));
    // Characters start..start+length-1, cut to the text: start may be 0 or negative. The end
    // saturates, and only a positive start can carry it past the largest value.
    const qint64 from = std::max<qint64>(start, 1);
    const qint64 to = start > 0 && length > LLONG_MAX - start ? LLONG_MAX : start + length;
    // Nothing is left when the span ends before position 1, as with start -1 and length 2. The
    // empty result keeps the argument's kind, binary or text.
    if (to <= from)
        return sqlite3_value_type(argv[0]) == SQLITE_BLOB ? sqlite3_result_zeroblob(ctx, 0)
                                                          : sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(argv[0]));
        const qint64 n = sqlite3_value_bytes(argv[0]);
        // Both ends are cut to the value's size first, so the difference is not negative and fits
        // the int that SQLite takes.
        const qint64 a = std::min(from - 1, n);
        const qint64 b = std::min(to - 1, n);
        return sqlite3_result_blob(ctx, p + a, static_cast<int>(b - a), SQLITE_TRANSIENT);
    }
    const std::string_view s = utf8(argv[0]);
    const size_t a = utf8Offset(s, from - 1);
    const size_t b = utf8Offset(s, to - 1);
    resultText(ctx, s.substr(a, b - a));
}

// Arguments are the text to find, the text to search, the start position and a flag for exact
// case. Both texts become code points, so the position fits what LEN and SUBSTRING count.
void fnCharindex(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const bool exact = sqlite3_value_int(argv[3]) != 0;
    QList<uint> find = qtext(argv[0]).toUcs4();
    QList<uint> in = qtext(argv[1]).toUcs4();
    qint64 start = sqlite3_value_int64(argv[2]);
    if (start < 1)
        start = 1;
    // An empty search text is never found, whatever the start.
    if (find.isEmpty())
        return sqlite3_result_int(ctx, 0);
    if (!exact) {
        for (auto& c : find)
            c = fold(c);
        for (auto& c : in)
            c = fold(c);
    }
    const qint64 n = in.size();
    const qint64 m = find.size();
    WorkMeter meter(ctx);
    // The bound covers a search text longer than what is left as well as a start past the end;
    // both fall through to 0. The result counts from the beginning of the whole text: "b" in
    // "abcb" from position 3 gives 4.
    for (qint64 i = start - 1; i + m <= n; ++i) {
        bool hit = true;
        for (qint64 k = 0; k < m && hit; ++k) {
            if (!meter.step())
                return stopped(ctx);
            hit = in[i + k] == find[k];
        }
        if (hit)
            return sqlite3_result_int64(ctx, i + 1);
    }
    sqlite3_result_int(ctx, 0);
}

void fnUpper(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    resultText(ctx, qtext(argv[0]).toUpper());
}

void fnLower(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    resultText(ctx, qtext(argv[0]).toLower());
}

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    QString s = qtext(argv[0]);
    const QString find = qtext(argv[1]);
    // An empty search text would match everywhere, so the text is returned as it came.
    if (find.isEmpty())
        return resultText(ctx, s);
    const QString with = qtext(argv[2]);
    const Qt::CaseSensitivity cs = sqlite3_value_int(argv[3]) != 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The result's length before the result: each UTF-16 unit is at least one byte.
    qint64 hits = 0;
    // Steps over each whole match, so it counts the non-overlapping matches that replace() will
    // find.
    for (qsizetype at = s.indexOf(find, 0, cs); at >= 0; at = s.indexOf(find, at + find.size(), cs))
        ++hits;
    // This figure is at most the real byte size, so it refuses no result that would fit, and it
    // stops a huge one before memory is taken for it. The exact size is tested again once the
    // UTF-8 exists.
    if (tooBig(ctx, s.size() + hits * (qint64(with.size()) - find.size())))
        return;
    s.replace(find, with, cs);
    const QByteArray bytes = s.toUtf8();
    if (tooBig(ctx, bytes.size()))
        return;
    sqlite3_result_text(ctx, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// STR: the number right-aligned in a field of the given length. Decimals are held to 0 to 16, and
// a length outside 1 to 8000 gives NULL.
void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const double v = sqlite3_value_double(argv[0]);
    const qint64 length = sqlite3_value_int64(argv[1]);
    qint64 decimals = std::clamp<qint64>(sqlite3_value_int64(argv[2]), 0, 16);
    if (length <= 0 || length > 8000)
        return sqlite3_result_null(ctx);
    QString s = fixedDecimals(v, static_cast<int>(decimals), false);
    // A number that is too wide loses decimals before it fails. For 123.456 with length 6 and 4
    // decimals, "123.4560" is too long; the whole part takes 3 and the point 1, so 2 decimals
    // remain and the result is "123.46". If even the whole part does not fit, the field is filled
    // with asterisks.
    if (s.size() > length) {
        const QString whole = fixedDecimals(v, 0, false);
        if (whole.size() > length)
            return resultText(ctx, QString(static_cast<int>(length), QLatin1Char('*')));
        decimals = length - whole.size() - 1;
        s = decimals > 0 ? fixedDecimals(v, static_cast<int>(decimals), false) : whole;
    }
    resultText(ctx, s.rightJustified(static_cast<int>(length), QLatin1Char(' ')));
}

void fnSpace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0)
        return sqlite3_result_null(ctx);
    // n is also the size in bytes, so the limit is checked before the string is allocated.
    if (tooBig(ctx, n))
        return;
    resultText(ctx, std::string(static_cast<size_t>(n), ' '));
}

void fnReplicate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return sqlite3_result_null(ctx);
    const std::string_view s = utf8(argv[0]);
    if (!s.empty() && tooBig(ctx, static_cast<qint64>(s.size()) * n))
        return;
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (qint64 i = 0; i < n; ++i)
        out += s;
    resultText(ctx, out);
}

// The third argument may be NULL and then means rounding, so anyNull cannot be used here.
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int digits = static_cast<int>(std::clamp<qint64>(sqlite3_value_int64(argv[1]), -38, 38));
    const bool truncate = sqlite3_value_type(argv[2]) != SQLITE_NULL && sqlite3_value_int64(argv[2]) != 0;
    // Integers are rounded in integer arithmetic, because a double would lose digits above 2^53.
    // Positive digits change nothing in them.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 v = sqlite3_value_int64(argv[0]);
        if (digits >= 0)
            return sqlite3_result_int64(ctx, v);
        // 10^18 is the largest power of ten a qint64 holds, so anything coarser is answered with 0
        // before the loop can overflow.
        if (digits < -18)
            return sqlite3_result_int64(ctx, 0);
        qint64 p = 1;
        for (int i = 0; i < -digits; ++i)
            p *= 10;
        qint64 q = v / p;
        const qint64 rest = v % p;
        // rest has the sign of v, hence the absolute value. With -2 digits 1250 gives q 12 and
        // rest 50; 50 * 2 reaches 100, so q becomes 13 and the result 1300. -1250 goes to -1300 in
        // the same way.
        if (!truncate && std::llabs(rest) * 2 >= p)
            q += v < 0 ? -1 : 1;
        return sqlite3_result_int64(ctx, q * p);
    }
    sqlite3_result_double(ctx, roundHalfAway(sqlite3_value_double(argv[0]), digits, truncate));
}

// Integers are returned untouched and so keep their type and full precision; everything else goes
// through double.
void fnCeilingFloor(sqlite3_context* ctx, sqlite3_value* v, bool ceiling)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
        return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
    default: {
        const double d = sqlite3_value_double(v);
        sqlite3_result_double(ctx, ceiling ? std::ceil(d) : std::floor(d));
    }
    }
}

void fnCeiling(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    fnCeilingFloor(ctx, argv[0], true);
}

void fnFloor(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    fnCeilingFloor(ctx, argv[0], false);
}

// Local time in the same layout as isoText, so it compares directly with stored datetime text.
void fnGetdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

// Brings any accepted form of a datetime, text or day number, to the one ISO layout.
void fnDatetime(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    Stamp s;
    if (readStampOrFail(ctx, argv[0], &s))
        resultText(ctx, isoText(s));
}

// Gives days since 1900-01-01 with the time as a fraction: 1900-01-02 12:00 is 1.5.
void fnDatenum(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    Stamp s;
    if (readStampOrFail(ctx, argv[0], &s))
        sqlite3_result_double(ctx, toDays(s));
}

void overflow(sqlite3_context* ctx)
{
    error(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow"));
}

// A datetime plus a number of days, which may have a fraction or be negative: adding 0.5 to a
// midnight gives noon.
void fnDateplus(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    Stamp s;
    if (!readStampOrFail(ctx, argv[0], &s))
        return;
    const double days = sqlite3_value_double(argv[1]);
    // Keeps fromDays from casting a number too large for an integer. A step of over 4 million days
    // leaves the datetime range from any starting date.
    if (!std::isfinite(days) || std::fabs(days) > 4e6)
        return overflow(ctx);
    // The sum is a double, whose error at this size is well below a millisecond, and fromDays
    // rounds it away.
    const Stamp r = fromDays(toDays(s) + days);
    if (!inRange(r.date))
        return overflow(ctx);
    resultText(ctx, isoText(r));
}

// Arguments are the part's name, the number and the datetime. The number is read as a double so
// that fractional input can be cut.
void fnDateadd(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    Stamp s;
    if (!readStampOrFail(ctx, argv[2], &s))
        return;
    // T-SQL drops the fraction of the number.
    const double n = sqlite3_value_double(argv[1]);
    // Within this bound the cast is exact, and the product by 3 for quarters in addToStamp cannot
    // overflow.
    if (!std::isfinite(n) || std::fabs(n) > 9e15)
        return overflow(ctx);
    if (!addToStamp(&s, qtext(argv[0]), static_cast<qint64>(std::trunc(n))))
        return overflow(ctx);
    resultText(ctx, isoText(s));
}

// Numbers the weeks so that the index goes up on each Sunday: Saturday 2024-01-06 gives 351473 and
// the next day 351474. Only differences between two indexes are used.
qint64 weekIndex(const QDate& d)
{
    // Julian day 0 is a Monday; T-SQL counts week boundaries at Sundays.
    const qint64 jd = d.toJulianDay() + 1;
    return jd >= 0 ? jd / 7 : (jd - 6) / 7;
}

// Counts the boundaries crossed, not the full units that have passed: from 2023-12-31 to
// 2024-01-01 is one year, and from 10:59 to 11:00 is one hour. The result is negative when the
// second date comes first.
void fnDatediff(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    Stamp a;
    Stamp b;
    if (!readStampOrFail(ctx, argv[1], &a) || !readStampOrFail(ctx, argv[2], &b))
        return;
    const QString part = qtext(argv[0]);
    qint64 r = 0;
    const qint64 days = a.date.daysTo(b.date);
    if (part == QLatin1String("year"))
        r = b.date.year() - a.date.year();
    else if (part == QLatin1String("quarter"))
        r = (b.date.year() * 4LL + (b.date.month() - 1) / 3) -
            (a.date.year() * 4LL + (a.date.month() - 1) / 3);
    else if (part == QLatin1String("month"))
        r = (b.date.year() * 12LL + b.date.month()) - (a.date.year() * 12LL + a.date.month());
    else if (part == QLatin1String("day") || part == QLatin1String("dayofyear") ||
             part == QLatin1String("weekday"))
        r = days;
    else if (part == QLatin1String("week"))
        r = weekIndex(b.date) - weekIndex(a.date);
    else {
        qint64 unit = 1;
        if (part == QLatin1String("hour"))
            unit = 3600000;
        else if (part == QLatin1String("minute"))
            unit = 60000;
        else if (part == QLatin1String("second"))
            unit = 1000;
        // Numbers the units from midnight of a's day, which keeps the values small. Division must
        // round down, since b may lie before that midnight: 23:30 the evening before is -1800000
        // ms, or hour -1, not hour 0.
        auto units = [&](const Stamp& s, qint64 dayOffset) {
            const qint64 t = dayOffset * kDayMs + s.ms;
            return t >= 0 ? t / unit : (t - unit + 1) / unit;
        };
        r = units(b, days) - units(a, 0);
    }
    // The result has to fit T-SQL's int. In milliseconds that is reached after a little less than
    // 25 days.
    if (r > INT_MAX || r < INT_MIN)
        return error(ctx, QStringLiteral("The datediff function resulted in an overflow"));
    sqlite3_result_int64(ctx, r);
}

// Qt numbers Monday 1 to Sunday 7, which is turned into Sunday 1 to Saturday 7. Weeks count from
// the one that holds January 1, with a new one each Sunday: in 2024, which began on a Monday,
// January 7 is already in week 2.
void fnDatepart(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    Stamp s;
    if (!readStampOrFail(ctx, argv[1], &s))
        return;
    const QString part = qtext(argv[0]);
    const QDate& d = s.date;
    qint64 r = 0;
    if (part == QLatin1String("year"))
        r = d.year();
    else if (part == QLatin1String("quarter"))
        r = (d.month() - 1) / 3 + 1;
    else if (part == QLatin1String("month"))
        r = d.month();
    else if (part == QLatin1String("dayofyear"))
        r = d.dayOfYear();
    else if (part == QLatin1String("day"))
        r = d.day();
    else if (part == QLatin1String("weekday"))
        r = d.dayOfWeek() % 7 + 1; // Sunday is 1
    else if (part == QLatin1String("week"))
        r = weekIndex(d) - weekIndex(QDate(d.year(), 1, 1)) + 1;
    else if (part == QLatin1String("hour"))
        r = s.ms / 3600000;
    else if (part == QLatin1String("minute"))
        r = s.ms / 60000 % 60;
    else if (part == QLatin1String("second"))
        r = s.ms / 1000 % 60;
    else if (part == QLatin1String("millisecond"))
        r = s.ms % 1000;
    sqlite3_result_int64(ctx, r);
}

// Floats get T-SQL's six-digit form in place of SQLite's own text; other values use SQLite's
// conversion.
QString valueText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_FLOAT)
        return floatText(sqlite3_value_double(v));
    return qtext(v);
}

// tsql_cast_text(x, kind, n, fixed): kind says what x is: i int, mN money in style N, dS decimal
// with S places, f float, DN datetime in style N, t text, a anything (by storage class).
void fnCastText(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return error(ctx, QStringLiteral("A binary value cannot be converted to text"));
    const QString kind = qtext(argv[1]);
    const qint64 n = sqlite3_value_int64(argv[2]);
    const bool fixed = sqlite3_value_int(argv[3]) != 0;
    const QChar k = kind.isEmpty() ? QLatin1Char('a') : kind[0];
    // The digits after the letter: 2 for "d2", 120 for "D120", and 0 when there are none.
    const int arg = kind.mid(1).toInt();
    QString s;
    // Decides what happens to a result that is too long: a number is an error, while text and
    // datetimes are cut.
    bool numeric = true;
    switch (k.unicode()) {
    case 'i':
        s = sqlite3_value_type(argv[0]) == SQLITE_INTEGER
                ? QString::number(sqlite3_value_int64(argv[0]))
                : QString::number(static_cast<qint64>(std::trunc(sqlite3_value_double(argv[0]))));
        // An integer that does not fit becomes a single "*", so 123 as varchar(2) is "*". It
        // returns here because the length test below would raise an error.
        if (n > 0 && s.size() > n)
            return resultText(ctx, QStringLiteral("*"));
        break;
    case 'm':
        // Style 2 prints four decimals and the others two, with commas for style 1: 1234.5 is
        // "1234.5000", "1,234.50" or, in style 0, "1234.50".
        s = arg == 2 ? fixedDecimals(sqlite3_value_double(argv[0]), 4, false)
                     : fixedDecimals(sqlite3_value_double(argv[0]), 2, arg == 1);
        break;
    case 'd':
        s = fixedDecimals(sqlite3_value_double(argv[0]), arg, false);
        break;
    case 'f':
        s = floatText(sqlite3_value_double(argv[0]));
        break;
    case 'D': {
        Stamp st;
        if (!readStampOrFail(ctx, argv[0], &st))
            return;
        s = styled(st, arg);
        numeric = false;
        break;
    }
    default:
        s = valueText(argv[0]);
        numeric = false;
        break;
    }
    // A length of zero or less means no limit. The UTF-16 size is at least the number of
    // characters, so this cheap test misses no text that is too long.
    if (n > 0 && s.size() > n) {
        if (numeric)
            return error(ctx,
                         QStringLiteral("Arithmetic overflow error converting '%1' to data type varchar(%2)")
                             .arg(s, QString::number(n)));
        // The cut is made on code points, so a surrogate pair is not split in half.
        QList<uint> cps = s.toUcs4();
        if (cps.size() > n)
            s = QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()),
                                  static_cast<qsizetype>(n));
    }
    // The fixed type, char(n), is filled with spaces up to its length.
    if (fixed && n > 0 && s.size() < n)
        s = s.leftJustified(static_cast<int>(n), QLatin1Char(' '));
    resultText(ctx, s);
}

// tsql_cast_int(x, mode): r rounds (money, datetime days), t truncates (float, decimal), s reads
// text strictly as T-SQL does.
void fnCastInt(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
        return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
        const std::string_view mode = utf8(argv[1]);
        const double d = sqlite3_value_double(v);
        // Money and datetime round, so 2.5 gives 3; with a mode other than "r" it gives 2.
        const double r = mode == "r" ? roundHalfAway(d, 0, false) : std::trunc(d);
        // The bound lies just under the largest qint64, so the cast below it is defined. NaN and
        // infinity are caught as well.
        if (!std::isfinite(r) || std::fabs(r) > 9.2e18)
            return error(ctx,
                         QStringLiteral("Arithmetic overflow error converting expression to data type int"));
        return sqlite3_result_int64(ctx, static_cast<qint64>(r));
    }
    case SQLITE_TEXT: {
        // Blank text is 0, but "12.5" is an error, since only a whole number is accepted.
        const QString s = qtext(v).trimmed();
        if (s.isEmpty())
            return sqlite3_result_int(ctx, 0);
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (!ok)
            return error(
                ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type "
                                    "int")
                         .arg(qtext(v)));
        return sqlite3_result_int64(ctx, n);
    }
    default:
        return error(ctx, QStringLiteral("A binary value cannot be converted to int"));
    }
}

std::optional<double> readNumber(const QString& text, bool allowMoneySigns)
{
    QString s = text.trimmed();
    if (allowMoneySigns) {
        if (s.startsWith(QLatin1Char('$')) || s.startsWith(QChar(0x00A5)) || s.startsWith(QChar(0xFFE5)))
            s = s.mid(1).trimmed();
        s.remove(QLatin1Char(','));
    }
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Money keeps four decimals, rounded half away from zero. Integers stay integers, and blank text
// is 0.
void fnCastMoney(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
        return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_result_double(ctx, roundHalfAway(sqlite3_value_double(v), 4, false));
    case SQLITE_TEXT: {
        const QString s = qtext(v);
        if (s.trimmed().isEmpty())
            return sqlite3_result_int(ctx, 0);
        const std::optional<double> d = readNumber(s, true);
        if (!d)
            return error(ctx, QStringLiteral("Cannot convert the value '%1' to money").arg(s));
        return sqlite3_result_double(ctx, roundHalfAway(*d, 4, false));
    }
    default:
        return error(ctx, QStringLiteral("A binary value cannot be converted to money"));
    }
}

// Blank text is 0, as for money, but currency signs and commas are refused.
void fnCastFloat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_double(ctx, sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const QString s = qtext(v);
        if (s.trimmed().isEmpty())
            return sqlite3_result_double(ctx, 0);
        const std::optional<double> d = readNumber(s, false);
        if (!d)
            return error(ctx, QStringLiteral("Error converting data type varchar to float ('%1')").arg(s));
        return sqlite3_result_double(ctx, *d);
    }
    default:
        return error(ctx, QStringLiteral("A binary value cannot be converted to float"));
    }
}

// The second argument is the scale, held to 0 to 38. Blank text is an error here, unlike in the
// money and float casts, because readNumber refuses it.
void fnCastDecimal(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const int scale = static_cast<int>(std::clamp<qint64>(sqlite3_value_int64(argv[1]), 0, 38));
    std::optional<double> d;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
        // Returned directly so that a large integer does not lose digits on the way through
        // double.
        if (scale == 0)
            return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
        d = sqlite3_value_double(v);
        break;
    case SQLITE_FLOAT:
        d = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        d = readNumber(qtext(v), false);
        if (!d)
            return error(
                ctx, QStringLiteral("Error converting data type varchar to numeric ('%1')").arg(qtext(v)));
        break;
    default:
        return error(ctx, QStringLiteral("A binary value cannot be converted to numeric"));
    }
    const double r = roundHalfAway(*d, scale, false);
    // Below 9e15 a double holds each whole number exactly, so the result can become an integer.
    // Larger ones stay floating point.
    if (scale == 0 && std::fabs(r) < 9e15)
        return sqlite3_result_int64(ctx, static_cast<qint64>(r));
    sqlite3_result_double(ctx, r);
}

// Anything that is not zero is 1, so 0.5 is 1. Text may be "true" or "false" in any case, or a
// number: "0.0" gives 0. Blank text is 0.
void fnCastBit(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_int(ctx, sqlite3_value_double(v) != 0 ? 1 : 0);
    case SQLITE_TEXT: {
        const QString s = qtext(v).trimmed();
        if (s.isEmpty() || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 0);
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 1);
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            return error(
                ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type "
                                    "bit")
                         .arg(qtext(v)));
        return sqlite3_result_int(ctx, d != 0 ? 1 : 0);
    }
    default:
        return error(ctx, QStringLiteral("A binary value cannot be converted to bit"));
    }
}

// Arguments are the value, the pattern, the escape and a flag for exact case. A NULL escape means
// there is none, so just the first two make the result NULL; of the escape text the first
// character counts.
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const bool exact = sqlite3_value_int(argv[3]) != 0;
    const bool hasEscape = sqlite3_value_type(argv[2]) != SQLITE_NULL;
    const QString escapeText = hasEscape ? qtext(argv[2]) : QString();
    const char32_t escape = escapeText.isEmpty() ? 0 : escapeText.toUcs4().value(0);
    const QString pattern = qtext(argv[1]);

    // A constant pattern is compiled once per statement.
    auto* compiled = static_cast<CompiledLike*>(sqlite3_get_auxdata(ctx, 1));
    // SQLite keeps auxiliary data by argument position, so the kept pattern is used again only if
    // everything it was built from is the same.
    if (!compiled || compiled->pattern != pattern || compiled->escape != escape ||
        compiled->hasEscape != hasEscape || compiled->caseSensitive != exact) {
        auto* fresh = new CompiledLike;
        fresh->pattern = pattern;
        fresh->escape = escape;
        fresh->hasEscape = hasEscape && !escapeText.isEmpty();
        fresh->caseSensitive = exact;
        fresh->tokens = compileLike(pattern.toUcs4(), escape, fresh->hasEscape, exact);
        // SQLite owns fresh from here on and may delete it at once, for instance when memory runs
        // out. The pointer is therefore read back and not used directly.
        sqlite3_set_auxdata(ctx, 1, fresh, deleteCompiled);
        compiled = static_cast<CompiledLike*>(sqlite3_get_auxdata(ctx, 1));
        if (!compiled)
            return sqlite3_result_error_nomem(ctx);
    }
    WorkMeter meter(ctx);
    const bool match = matchLike(compiled->tokens, qtext(argv[0]).toUcs4(), exact, meter);
    // Tested before the result is set, because a stopped match also answers false and would pass
    // for a real 0.
    if (meter.stopped())
        return stopped(ctx);
    sqlite3_result_int(ctx, match ? 1 : 0);
}

// The + of operands whose types are known only at run time: text on either side joins, two numbers
// add. So 1 + '2' is "12".
void fnPlus(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const int a = sqlite3_value_type(argv[0]);
    const int b = sqlite3_value_type(argv[1]);
    if (a == SQLITE_BLOB || b == SQLITE_BLOB)
        return error(ctx, QStringLiteral("The operator + cannot join binary values"));
    if (a == SQLITE_TEXT || b == SQLITE_TEXT)
        return resultText(ctx, valueText(argv[0]) + valueText(argv[1]));
    if (a == SQLITE_INTEGER && b == SQLITE_INTEGER) {
        qint64 r = 0;
        // The sum is used only when it fits 64 bits; otherwise the addition is done again in
        // double below.
        if (!__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &r))
            return sqlite3_result_int64(ctx, r);
    }
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) + sqlite3_value_double(argv[1]));
}

// A value on its way into a column, unchanged unless it is too long to be written.
void fnWritten(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const qint64 limit = static_cast<const Registered*>(sqlite3_user_data(ctx))->writtenValueLimit;
    const int type = sqlite3_value_type(argv[0]);
    // The size is counted in bytes, not characters. Numbers and NULL pass without a check.
    if (limit > 0 && (type == SQLITE_TEXT || type == SQLITE_BLOB) && sqlite3_value_bytes(argv[0]) > limit)
        return error(ctx,
                     QStringLiteral("a value of %1 bytes is longer than the %2 bytes client SQL may write")
                         .arg(QString::number(sqlite3_value_bytes(argv[0])), QString::number(limit)));
    sqlite3_result_value(ctx, argv[0]);
}

// A new value on each call, in upper case and without braces.
void fnNewid(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

} // namespace

// The same LIKE for C++ callers outside a statement. A null escape means none, and the meter has
// no check to ask, so a false here is a real mismatch.
bool tsqlLike(const QString& value, const QString& pattern, QChar escape, bool caseSensitive)
{
    const auto tokens = compileLike(pattern.toUcs4(), escape.unicode(), !escape.isNull(), caseSensitive);
    WorkMeter unlimited;
    return matchLike(tokens, value.toUcs4(), caseSensitive, unlimited);
}

// Returns an SQLite result code. After a failure the functions registered so far stay on the
// connection. Each function keeps its own copy of check, so whatever its context points to must
// live as long as statements can run on db.
int registerTsqlFunctions(sqlite3* db, StopCheck check, qint64 writtenValueLimit)
{
    struct Fn
    {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        // False for functions that give a new answer on each call. A function marked true may be
        // computed once and reused by SQLite when its arguments are constant.
        bool deterministic;
    };
    static const Fn fns[] = {
        {"tsql_left", 2, fnLeft, true},
        {"tsql_right", 2, fnRight, true},
        {"tsql_len", 1, fnLen, true},
        {"tsql_substring", 3, fnSubstring, true},
        {"tsql_charindex", 4, fnCharindex, true},
        {"tsql_upper", 1, fnUpper, true},
        {"tsql_lower", 1, fnLower, true},
        {"tsql_replace", 4, fnReplace, true},
        {"tsql_str", 3, fnStr, true},
        {"tsql_space", 1, fnSpace, true},
        {"tsql_replicate", 2, fnReplicate, true},
        {"tsql_round", 3, fnRound, true},
        {"tsql_ceiling", 1, fnCeiling, true},
        {"tsql_floor", 1, fnFloor, true},
        {"tsql_getdate", 0, fnGetdate, false},
        {"tsql_datetime", 1, fnDatetime, true},
        {"tsql_datenum", 1, fnDatenum, true},
        {"tsql_dateplus", 2, fnDateplus, true},
        {"tsql_dateadd", 3, fnDateadd, true},
        {"tsql_datediff", 3, fnDatediff, true},
        {"tsql_datepart", 2, fnDatepart, true},
        {"tsql_cast_text", 4, fnCastText, true},
        {"tsql_cast_int", 2, fnCastInt, true},
        {"tsql_cast_money", 1, fnCastMoney, true},
        {"tsql_cast_float", 1, fnCastFloat, true},
        {"tsql_cast_decimal", 2, fnCastDecimal, true},
        {"tsql_cast_bit", 1, fnCastBit, true},
        {"tsql_like", 4, fnLike, true},
        {"tsql_contains", -1, fnContains, true},
        {"tsql_plus", 2, fnPlus, true},
        {"tsql_newid", 0, fnNewid, false},
        {"tsql_written", 1, fnWritten, true},
    };
    // Turns off SQLite's habit of reading an unknown name in double quotes as a string, in queries
    // and in schema statements. A misspelt column then gives an error and not a constant text.
    int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    for (const Fn& f : fns) {
        if (rc != SQLITE_OK)
            break;
        // SQLITE_INNOCUOUS lets views and triggers call these functions even on a connection that
        // does not trust its schema.
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
        if (f.deterministic)
            flags |= SQLITE_DETERMINISTIC;
        // SQLite runs the destructor when the function is replaced, when the connection closes and
        // also when this call fails, so the new Registered needs no cleanup here.
        rc = sqlite3_create_function_v2(db, f.name, f.args, flags,
                                        new Registered{f.fn, check, writtenValueLimit}, guardedCall, nullptr,
                                        nullptr, [](void* p) { delete static_cast<Registered*>(p); });
    }
    return rc;
}

} // namespace zd::tsql
