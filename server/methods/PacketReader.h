#pragma once

#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"

#include <QByteArray>
#include <QCborValue>
#include <QString>
#include <initializer_list>

namespace zd::server {

// Reads the data packet a client sent as a Variant parameter, the way the client's own datasets
// read fields: by name without regard to case, each value converted to the type asked for. What
// the packet lacks or cannot give is a Refusal (result ResultCode::Refused) whose text, for the
// operator, names the packet by `what` ("操作员", "会员", ...), the row and the field.
class PacketReader
{
public:
    static constexpr qint64 kLargestAmount = 10'000'000'000;
    static constexpr double kLargestNumber = 1e9;

    // Refusal when the value is not a well-formed packet.
    PacketReader(const QCborValue& value, const QString& what);

    int rowCount() const { return int(m_packet.rows.size()); }
    // Refusal unless the packet holds exactly `rows` rows.
    void requireRows(int rows) const;
    // Refusal naming the first of these fields the packet lacks.
    void requireFields(std::initializer_list<const char*> fields) const;
    bool hasField(const char* field) const { return m_packet.fieldIndex(QLatin1String(field)) >= 0; }

    // Rows count from 0. A missing field is a Refusal; null reads as "", 0, false or an empty
    // byte array, as in the client's datasets.
    bool isNull(int row, const char* field) const;
    // Any value as its text; whole numbers, money and Booleans as the client writes them.
    QString text(int row, const char* field) const;
    // Whole numbers, also written as text or as a number without a fraction.
    qint32 integer(int row, const char* field) const;
    // Money, also from whole numbers, floating-point numbers and decimal text; at most
    // kLargestAmount either way.
    Currency currency(int row, const char* field) const;
    // Quantities, rates and other numbers; at most kLargestNumber either way, so that sums and
    // their exact inverses stay exact.
    double number(int row, const char* field) const;
    // A text no wider than `width` characters; a wider one is a Refusal naming `caption`.
    QString text(int row, const char* field, int width, const QString& caption) const;
    // Booleans, also 0/1/-1 and "true"/"false" as numbers or text.
    bool boolean(int row, const char* field) const;
    QByteArray blob(int row, const char* field) const;

private:
    QVariant value(int row, const char* field) const;
    [[noreturn]] void refuseValue(int row, const char* field, const char* kind) const;
    [[noreturn]] void refuseRange(int row, const char* field, const QString& limit) const;
    Currency anyAmount(int row, const char* field) const;

    DataPacket m_packet;
    QString m_what;
};

// `text` itself when it is no wider than `width` characters; otherwise a Refusal naming `caption`.
QString fitWidth(const QString& text, int width, const QString& caption);

} // namespace zd::server
