/*
 * Decodes a client's packet once and then hands out its cells converted to the type asked for.
 * Each typed reader goes through value(), which checks field and row, and then chooses by the type
 * the cell is stored in. A cell that cannot be converted ends in refuseValue, one that is too
 * large in refuseRange; both raise a Refusal that counts rows from 1.
 */
#include "server/methods/PacketReader.h"

#include "server/methods/Refusal.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace zd::server {

namespace {

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

// Currency is a type of our own, with no QMetaType constant to use as a case label, so the readers
// test for it in their default branch.
bool isMoney(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Currency>();
}

} // namespace

PacketReader::PacketReader(const QCborValue& value, const QString& what) : m_what(what)
{
    try {
        m_packet = DataPacket::fromCbor(value);
    } catch (const PacketError& e) {
        // A decoding error becomes a Refusal, so callers have one kind of failure to expect from
        // bad packets.
        throw Refusal(what + QStringLiteral("数据无法读取：") + QString::fromUtf8(e.what()));
    }
}

void PacketReader::requireRows(int rows) const
{
    if (rowCount() == rows)
        return;
    const QString wanted = rows == 1 ? QStringLiteral("一") : QString::number(rows);
    throw Refusal(m_what + QStringLiteral("数据应为") + wanted + QStringLiteral("行，收到") +
                  QString::number(rowCount()) + QStringLiteral("行！"));
}

void PacketReader::requireFields(std::initializer_list<const char*> fields) const
{
    for (const char* field : fields)
        if (!hasField(field))
            throw Refusal(m_what + QStringLiteral("数据缺少字段") + latin(field) + QStringLiteral("！"));
}

QVariant PacketReader::value(int row, const char* field) const
{
    requireFields({field});
    // A wrong row number is the calling code's mistake, not the client's, hence a logic_error and
    // no Refusal. Callers check requireRows or rowCount first.
    if (row < 0 || row >= rowCount())
        throw std::logic_error("a packet row outside the packet was read");
    return m_packet.rows.at(row).at(m_packet.fieldIndex(QLatin1String(field)));
}

void PacketReader::refuseValue(int row, const char* field, const char* kind) const
{
    throw Refusal(m_what + QStringLiteral("数据第") + QString::number(row + 1) + QStringLiteral("行的字段") +
                  latin(field) + QStringLiteral("不是") + QString::fromUtf8(kind) + QStringLiteral("！"));
}

bool PacketReader::isNull(int row, const char* field) const
{
    // value() gives an invalid QVariant for null; an empty text is valid and therefore not null.
    return !value(row, field).isValid();
}

QString PacketReader::text(int row, const char* field) const
{
    const QVariant v = value(row, field);
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::QString:
        return v.toString();
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads as "0.3", not
        // "0.30000000000000004".
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        if (isMoney(v))
            return v.value<Currency>().toString();
        refuseValue(row, field, "文本");
    }
}

qint32 PacketReader::integer(int row, const char* field) const
{
    const QVariant v = value(row, field);
    qint64 whole = 0;
    bool ok = true;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::LongLong:
        whole = v.toLongLong();
        break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Checked before the cast, because converting a double that qint64 cannot hold is
        // undefined. The bound is only coarse: 3e9 passes here and is refused by the 32-bit test
        // below.
        ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 4e9;
        whole = ok ? qint64(d) : 0;
        break;
    }
    case QMetaType::QString:
        // Text has to be written as a whole number: " 12 " gives 12, while "12.0" and an empty
        // text are refused, although a floating-point 12.0 is accepted.
        whole = v.toString().trimmed().toLongLong(&ok);
        break;
    case QMetaType::Bool:
        whole = v.toBool() ? 1 : 0;
        break;
    default:
        ok = false;
    }
    if (!ok || whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max())
        refuseValue(row, field, "整数");
    return qint32(whole);
}

// Converts without the limit of currency(), which is the reader to call from outside.
Currency PacketReader::anyAmount(int row, const char* field) const
{
    const QVariant v = value(row, field);
    try {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            return Currency();
        case QMetaType::LongLong:
            // A plain integer counts whole units, not ten-thousandths: 5 is an amount of 5.
            return Currency(v.toLongLong());
        case QMetaType::Double:
            return Currency::fromDouble(v.toDouble());
        case QMetaType::QString:
            if (const std::optional<Currency> money = Currency::parse(v.toString().trimmed()))
                return *money;
            break;
        default:
            if (isMoney(v))
                return v.value<Currency>();
        }
    } catch (const std::exception&) {
        // Out of range: refused below like any other value that is not an amount.
    }
    refuseValue(row, field, "金额");
}

Currency PacketReader::currency(int row, const char* field) const
{
    const Currency amount = anyAmount(row, field);
    // The limit itself is still allowed, on both sides.
    if (amount > Currency(kLargestAmount) || amount < Currency(-kLargestAmount))
        refuseRange(row, field, QStringLiteral("100亿"));
    return amount;
}

void PacketReader::refuseRange(int row, const char* field, const QString& limit) const
{
    throw Refusal(m_what + QStringLiteral("数据第") + QString::number(row + 1) + QStringLiteral("行的字段") +
                  latin(field) + QStringLiteral("超出范围（绝对值不能超过") + limit + QStringLiteral("）！"));
}

QString PacketReader::text(int row, const char* field, int width, const QString& caption) const
{
    // Nothing is trimmed first, so blanks at either end count towards the width.
    return fitWidth(text(row, field), width, caption);
}

QString fitWidth(const QString& text, int width, const QString& caption)
{
    // size() counts UTF-16 units: a common Chinese character is one, a character outside the basic
    // plane, such as an emoji, two.
    if (text.size() > width)
        throw Refusal(QStringLiteral("%1超过%2个字符，请修改！").arg(caption, QString::number(width)));
    return text;
}

double PacketReader::number(int row, const char* field) const
{
    const QVariant v = value(row, field);
    bool ok = true;
    double d = 0;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::LongLong:
        d = double(v.toLongLong());
        break;
    case QMetaType::Double:
        d = v.toDouble();
        break;
    case QMetaType::QString:
        d = v.toString().trimmed().toDouble(&ok);
        break;
    default:
        if (isMoney(v)) {
            d = v.value<Currency>().toDouble();
            break;
        }
        ok = false;
    }
    if (!ok || !std::isfinite(d))
        refuseValue(row, field, "数字");
    if (std::abs(d) > kLargestNumber)
        refuseRange(row, field, QStringLiteral("10亿"));
    return d;
}

bool PacketReader::boolean(int row, const char* field) const
{
    // Stricter than integer(): a floating-point cell, an empty text or a text such as "2" is
    // refused, whereas the integer 2 is true.
    const QVariant v = value(row, field);
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return false;
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
        return v.toLongLong() != 0;
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1") ||
            t == QLatin1String("-1"))
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            return false;
        break;
    }
    default:
        break;
    }
    refuseValue(row, field, "逻辑值");
}

QByteArray PacketReader::blob(int row, const char* field) const
{
    const QVariant v = value(row, field);
    if (!v.isValid())
        return {};
    // Text is not taken for bytes; only a true byte array passes.
    if (v.typeId() != QMetaType::QByteArray)
        refuseValue(row, field, "二进制数据");
    return v.toByteArray();
}

} // namespace zd::server
