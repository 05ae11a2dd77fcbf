#pragma once

#include "platform/data/FieldType.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QCborValue>
#include <QList>
#include <QVariant>
#include <optional>
#include <stdexcept>

namespace zd {

// A data packet that cannot be read or does not fit its own field definitions.
class PacketError : public std::runtime_error
{
public:
    explicit PacketError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

using PacketRow = QList<QVariant>;

struct ModifiedRow
{
    int row = 0;        // position in DataPacket::rows
    PacketRow original; // the values at the last merge

    friend bool operator==(const ModifiedRow& a, const ModifiedRow& b);
};

// What changed since the last merge of the change log.
struct ChangeLog
{
    QList<int> inserted;         // positions in DataPacket::rows
    QList<ModifiedRow> modified; // ascending by position when a dataset writes them
    QList<PacketRow> deleted;    // the rows as they were at the last merge

    bool isEmpty() const { return inserted.isEmpty() && modified.isEmpty() && deleted.isEmpty(); }
    int count() const { return int(inserted.size() + modified.size() + deleted.size()); }
    friend bool operator==(const ChangeLog& a, const ChangeLog& b);
};

// The content of a dataset as it travels: field definitions, rows in the dataset's natural order,
// and optionally its change log. Values hold the types fieldMetaType() names; null is an invalid
// QVariant. CBOR form:
//   {"fields": [{"name": t, "type": t, "size": n}...], "rows": [[v...]...],
//    "changes": {"inserted": [i...], "modified": [[i, [v...]]...], "deleted": [[v...]...]}}
// where i is a position in "rows"; currency is an integer of ten-thousandths, blob a byte string.
struct DataPacket
{
    QList<FieldDef> fields;
    QList<PacketRow> rows;
    std::optional<ChangeLog> changes;

    // Position of the field, looked up without regard to case; -1 when there is none.
    int fieldIndex(QAnyStringView name) const;

    QCborValue toCbor() const;
    QByteArray toCborBytes() const;
    // Throw PacketError on anything that is not a well-formed packet; never return half a packet.
    static DataPacket fromCbor(const QCborValue& value);
    // The bytes of a packet, read in place without a value tree in between for the plain packets
    // this system sends; the same result, or error, as fromCbor() of their value.
    static DataPacket fromCborBytes(QByteArrayView bytes);

    // Throws PacketError when a field definition is unusable (empty or duplicate name, negative size),
    // a row has the wrong width, a value the wrong type, or the change log points outside the rows.
    void validate() const;

    // A value in the stored form of a field of `type`, from the types C++ code naturally has at hand
    // (int, uint, QString, float, ...). Throws PacketError when the value does not fit without loss.
    static QVariant storedValue(FieldType type, const QVariant& value);

    friend bool operator==(const DataPacket& a, const DataPacket& b);
};

QDebug operator<<(QDebug debug, const DataPacket& packet);

} // namespace zd
