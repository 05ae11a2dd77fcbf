/*
 * Converts field values between their stored QVariant form and plain C++ types, and carries writes
 * from a Field to the dataset that owns it. The to... functions read a stored value according to
 * the field's type, and the from... functions build one, with an invalid QVariant standing for
 * null. Reading takes the payload without checking its type, so it depends on the from... side
 * having produced exactly the type that belongs to the field. A Field setter first checks that
 * writing is allowed, then converts, then stores. A conversion that fails throws DataSetError
 * before anything is stored.
 */
#include "platform/data/Field.h"

#include "platform/data/ClientDataSet.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zd::fieldconv {

namespace {

// Being [[noreturn]], this and the helpers built on it can end a switch case without a break or
// return; were one of them to return, control would fall into the next case.
[[noreturn]] void fail(const QString& message)
{
    throw DataSetError(message);
}

[[noreturn]] void notValid(const FieldDef& def, const QString& text, const char* what)
{
    fail(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
             .arg(text, QLatin1String(what), def.name));
}

[[noreturn]] void noBlob(const FieldDef& def, const char* what)
{
    fail(QStringLiteral("Field '%1' is a blob and cannot be used as %2").arg(def.name, QLatin1String(what)));
}

[[noreturn]] void outOfRange(const FieldDef& def)
{
    fail(QStringLiteral("Value out of range for field '%1'").arg(def.name));
}

// Reads the payload in place with no conversion, so T must be exactly the type held: reading an
// int as qint64 would run past the value. The reference points into v and must not outlive it.
template <typename T> const T& as(const QVariant& v)
{
    return *static_cast<const T*>(v.constData());
}

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale: 0.1 gives "0.1". That takes at most 24 characters, so the buffer cannot
// overflow and res.ec needs no test.
QString floatText(double d)
{
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, res.ptr - buf);
}

std::optional<qint64> parseInteger(QStringView text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars accepts a minus sign but no plus, so a leading plus is skipped by hand: " +42 "
    // gives 42.
    if (begin != end && *begin == '+')
        ++begin;
    qint64 value = 0;
    const auto res = std::from_chars(begin, end, value);
    // The whole text must be used up: "12x" stops at the x and is rejected, as are empty text and
    // 9223372036854775808, one above the qint64 maximum.
    if (begin == end || res.ec != std::errc() || res.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> parseFloat(QStringView text)
{
    const QStringView t = text.trimmed();
    // Lets through only the characters of a decimal number. Without this, from_chars would also
    // accept "inf" and "nan".
    for (QChar c : t)
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;
    const QByteArray bytes = t.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto res = std::from_chars(begin, end, value, std::chars_format::general);
    if (begin == end || res.ec != std::errc() || res.ptr != end)
        return std::nullopt;
    return value;
}

// Accepts the words toString() writes, in any case, plus "1" and "0". Other text, "2" and "yes"
// included, gives nullopt.
std::optional<bool> parseBoolean(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1")
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0")
        return false;
    return std::nullopt;
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The range test has to come
// before the cast, because casting a double that does not fit is undefined behaviour.
qint64 roundToInteger(const FieldDef& def, double d)
{
    const double r = std::round(d);
    // 2^63 is exact as a double; everything below it converts without loss of range.
    if (!std::isfinite(r) || r < -9223372036854775808.0 || r >= 9223372036854775808.0)
        outOfRange(def);
    return static_cast<qint64>(r);
}

// Money from a double or an integer, with the field named when it does not fit.
Currency currencyFrom(const FieldDef& def, double d)
{
    if (!std::isfinite(d))
        outOfRange(def);
    try {
        return Currency::fromDouble(d);
    } catch (const std::overflow_error&) {
        // Replaces the overflow_error, which knows nothing of the field, with a DataSetError that
        // names it.
        outOfRange(def);
    }
}

Currency currencyFrom(const FieldDef& def, qint64 units)
{
    // Dividing the limits instead of multiplying units keeps the test itself from overflowing.
    // With a Scale of 10000 the largest whole amount is 922337203685477.
    if (units < std::numeric_limits<qint64>::min() / Currency::Scale ||
        units > std::numeric_limits<qint64>::max() / Currency::Scale)
        outOfRange(def);
    return Currency(units);
}

// Rounds to whole units in integer arithmetic, halves away from zero as in roundToInteger().
// Division truncates and the remainder keeps the sign: with a Scale of 10000, raw -25000 gives q =
// -2 and r = -5000, hence -3.
qint64 currencyUnits(Currency c)
{
    qint64 q = c.raw() / Currency::Scale;
    const qint64 r = c.raw() % Currency::Scale;
    if (r >= Currency::Scale / 2)
        ++q;
    else if (r <= -Currency::Scale / 2)
        --q;
    return q;
}

} // namespace

// Null and an empty string both come back as empty text, so a caller that must tell them apart has
// to look at the QVariant.
QString toString(const FieldDef& def, const QVariant& v)
{
    if (!v.isValid())
        return {};
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        return as<QString>(v);
    case FieldType::Integer:
        return QString::number(as<qint64>(v));
    case FieldType::Float:
        return floatText(as<double>(v));
    case FieldType::Currency:
        return as<Currency>(v).toString();
    case FieldType::Boolean:
        return as<bool>(v) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        // Bytes that are not valid UTF-8 become replacement characters, so the text of a binary
        // blob does not convert back to the same bytes.
        return QString::fromUtf8(as<QByteArray>(v));
    }
    return {};
}

// Null reads as 0. Text has to be a whole number: "2.5" in a String field throws, while 2.5 in a
// Float field gives 3.
qint64 toInteger(const FieldDef& def, const QVariant& v)
{
    if (!v.isValid())
        return 0;
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        if (const auto n = parseInteger(as<QString>(v)))
            return *n;
        notValid(def, as<QString>(v), "integer");
    case FieldType::Integer:
        return as<qint64>(v);
    case FieldType::Float:
        return roundToInteger(def, as<double>(v));
    case FieldType::Currency:
        return currencyUnits(as<Currency>(v));
    case FieldType::Boolean:
        return as<bool>(v) ? 1 : 0;
    case FieldType::Blob:
        noBlob(def, "an integer");
    }
    return 0;
}

double toFloat(const FieldDef& def, const QVariant& v)
{
    if (!v.isValid())
        return 0;
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        if (const auto d = parseFloat(as<QString>(v)))
            return *d;
        notValid(def, as<QString>(v), "floating-point");
    case FieldType::Integer:
        // A double holds integers exactly only up to 2^53; 9007199254740993 comes out as
        // 9007199254740992.
        return double(as<qint64>(v));
    case FieldType::Float:
        return as<double>(v);
    case FieldType::Currency:
        return as<Currency>(v).toDouble();
    case FieldType::Boolean:
        return as<bool>(v) ? 1 : 0;
    case FieldType::Blob:
        noBlob(def, "a number");
    }
    return 0;
}

Currency toCurrency(const FieldDef& def, const QVariant& v)
{
    if (!v.isValid())
        return {};
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        if (const auto c = Currency::parse(as<QString>(v)))
            return *c;
        notValid(def, as<QString>(v), "currency");
    case FieldType::Integer:
        return currencyFrom(def, as<qint64>(v));
    case FieldType::Float:
        return currencyFrom(def, as<double>(v));
    case FieldType::Currency:
        return as<Currency>(v);
    case FieldType::Boolean:
        return Currency(as<bool>(v) ? 1 : 0);
    case FieldType::Blob:
        noBlob(def, "money");
    }
    return {};
}

// Null reads as false. Numbers count as true when they are not zero, but text goes through
// parseBoolean(), so Integer 2 is true while the string "2" throws.
bool toBoolean(const FieldDef& def, const QVariant& v)
{
    if (!v.isValid())
        return false;
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        if (const auto b = parseBoolean(as<QString>(v)))
            return *b;
        notValid(def, as<QString>(v), "boolean");
    case FieldType::Integer:
        return as<qint64>(v) != 0;
    case FieldType::Float:
        return as<double>(v) != 0;
    case FieldType::Currency:
        return !as<Currency>(v).isZero();
    case FieldType::Boolean:
        return as<bool>(v);
    case FieldType::Blob:
        noBlob(def, "a boolean");
    }
    return false;
}

// Blobs come back byte for byte; the other types give the UTF-8 form of their text, so Integer 42
// yields the two bytes "42".
QByteArray toBytes(const FieldDef& def, const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (def.type == FieldType::Blob)
        return as<QByteArray>(v);
    return toString(def, v).toUtf8();
}

QVariant fromString(const FieldDef& def, const QString& text)
{
    // Text and blob fields are settled before the blank test below, so they keep empty or blank
    // text as a value and do not turn it into null.
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        return text;
    case FieldType::Blob:
        return text.toUtf8();
    default:
        break;
    }
    // For the remaining types blank text means null, so clearing an edit box empties an Integer
    // field and raises no error.
    if (text.trimmed().isEmpty())
        return {};
    switch (def.type) {
    case FieldType::Integer:
        if (const auto n = parseInteger(text))
            return QVariant::fromValue<qint64>(*n);
        notValid(def, text, "integer");
    case FieldType::Float:
        if (const auto d = parseFloat(text))
            return *d;
        notValid(def, text, "floating-point");
    case FieldType::Currency:
        if (const auto c = Currency::parse(text))
            return QVariant::fromValue(*c);
        notValid(def, text, "currency");
    case FieldType::Boolean:
        if (const auto b = parseBoolean(text))
            return *b;
        notValid(def, text, "boolean");
    default:
        return {};
    }
}

QVariant fromInteger(const FieldDef& def, qint64 value)
{
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        return QString::number(value);
    case FieldType::Integer:
        return QVariant::fromValue<qint64>(value);
    case FieldType::Float:
        return double(value);
    case FieldType::Currency:
        return QVariant::fromValue(currencyFrom(def, value));
    case FieldType::Boolean:
        return value != 0;
    case FieldType::Blob:
        noBlob(def, "an integer");
    }
    return {};
}

// Text, Float and Boolean fields take infinities and NaN as they come; Integer and Currency fields
// reject them as out of range.
QVariant fromFloat(const FieldDef& def, double value)
{
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        return floatText(value);
    case FieldType::Integer:
        return QVariant::fromValue<qint64>(roundToInteger(def, value));
    case FieldType::Float:
        return value;
    case FieldType::Currency:
        return QVariant::fromValue(currencyFrom(def, value));
    case FieldType::Boolean:
        return value != 0;
    case FieldType::Blob:
        noBlob(def, "a number");
    }
    return {};
}

QVariant fromCurrency(const FieldDef& def, Currency value)
{
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        return value.toString();
    case FieldType::Integer:
        return QVariant::fromValue<qint64>(currencyUnits(value));
    case FieldType::Float:
        return value.toDouble();
    case FieldType::Currency:
        return QVariant::fromValue(value);
    case FieldType::Boolean:
        return !value.isZero();
    case FieldType::Blob:
        noBlob(def, "money");
    }
    return {};
}

QVariant fromBoolean(const FieldDef& def, bool value)
{
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        return value ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Integer:
        return QVariant::fromValue<qint64>(value ? 1 : 0);
    case FieldType::Float:
        return value ? 1.0 : 0.0;
    case FieldType::Currency:
        return QVariant::fromValue(Currency(value ? 1 : 0));
    case FieldType::Boolean:
        return value;
    case FieldType::Blob:
        noBlob(def, "a boolean");
    }
    return {};
}

// Bytes are never parsed as numbers: the QByteArray "42" is refused by an Integer field, although
// fromString() would accept the same text.
QVariant fromBytes(const FieldDef& def, const QByteArray& bytes)
{
    switch (def.type) {
    case FieldType::Blob:
        return bytes;
    case FieldType::String:
    case FieldType::Memo:
        return QString::fromUtf8(bytes);
    default:
        fail(QStringLiteral("Bytes cannot be stored in the %1 field '%2'")
                 .arg(fieldTypeName(def.type), def.name));
    }
}

// Picks the conversion by the type the QVariant holds, not by what it could be converted to. Null
// stays null for every field type.
QVariant fromVariant(const FieldDef& def, const QVariant& value)
{
    if (!value.isValid())
        return {};
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::QString:
        return fromString(def, as<QString>(value));
    case QMetaType::Bool:
        return fromBoolean(def, as<bool>(value));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // The narrower integers are widened through toLongLong(), since as<qint64>() would misread
        // their smaller payload.
        return fromInteger(def, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Tested while still unsigned, because a value above the qint64 maximum would turn
        // negative in toLongLong().
        if (value.toULongLong() > qulonglong(std::numeric_limits<qint64>::max()))
            outOfRange(def);
        return fromInteger(def, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromFloat(def, value.toDouble());
    case QMetaType::QByteArray:
        return fromBytes(def, as<QByteArray>(value));
    default:
        break;
    }
    // Currency gets its metatype id at run time, so it cannot be a case label in the switch above.
    if (type == QMetaType::fromType<Currency>())
        return fromCurrency(def, as<Currency>(value));
    fail(QStringLiteral("A value of type %1 cannot be stored in field '%2'")
             .arg(QString::fromLatin1(value.typeName()), def.name));
}

} // namespace zd::fieldconv

namespace zd {

const QVariant& Field::value() const
{
    return m_owner->currentValue(m_index);
}

// Returns nothing to test, so a refusal by the dataset can reach the setters only as an exception.
void Field::checkWritable() const
{
    m_owner->checkWritable();
}

// Expects v already in the stored form for this field; no conversion happens from here on.
void Field::store(QVariant v)
{
    m_owner->setCurrentValue(m_index, std::move(v));
}

// The other setters keep this same order. Checking first reports an unwritable dataset ahead of a
// bad value, and converting before store() leaves the current value untouched when the conversion
// throws.
void Field::setValue(const QVariant& v)
{
    checkWritable();
    store(fieldconv::fromVariant(m_def, v));
}

void Field::setAsString(const QString& text)
{
    checkWritable();
    store(fieldconv::fromString(m_def, text));
}

void Field::setAsInteger(qint64 v)
{
    checkWritable();
    store(fieldconv::fromInteger(m_def, v));
}

void Field::setAsFloat(double v)
{
    checkWritable();
    store(fieldconv::fromFloat(m_def, v));
}

void Field::setAsCurrency(Currency v)
{
    checkWritable();
    store(fieldconv::fromCurrency(m_def, v));
}

void Field::setAsBoolean(bool v)
{
    checkWritable();
    store(fieldconv::fromBoolean(m_def, v));
}

void Field::setAsBytes(const QByteArray& v)
{
    checkWritable();
    store(fieldconv::fromBytes(m_def, v));
}

// An invalid QVariant is null for every field type, so no conversion is needed. On a String field
// this differs from setAsString() with empty text, which stores an empty string.
void Field::clear()
{
    checkWritable();
    store(QVariant());
}

} // namespace zd
