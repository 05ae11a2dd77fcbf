/*
 * Turns a table of typed fields, rows and an optional change log into CBOR and back, and checks
 * and compares such tables. Reading from bytes first tries a strict in-place reader for packets
 * that hold just fields and then rows, shared among threads when there are many rows. Where that
 * reader raises Unsupported or leaves bytes over, the whole input is parsed again into a
 * QCborValue and decoded by fromCbor(), whose errors name the place. Both ways put field names and
 * sizes through validateStructure() and check value types while decoding. A per-thread cache of
 * field definitions is the one thing kept between calls.
 */
#include "platform/data/DataPacket.h"

#include "platform/data/CborReader.h"
#include "platform/data/CborWriter.h"
#include "platform/data/Currency.h"

#include <QCborArray>
#include <QCborMap>
#include <QSet>
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

namespace zd {

namespace {

const QLatin1String kFields("fields");
const QLatin1String kRows("rows");
const QLatin1String kChanges("changes");
const QLatin1String kName("name");
const QLatin1String kType("type");
const QLatin1String kSize("size");
const QLatin1String kInserted("inserted");
const QLatin1String kModified("modified");
const QLatin1String kDeleted("deleted");

[[noreturn]] void fail(const QString& message)
{
    throw PacketError(QStringLiteral("Data packet: ") + message);
}

QString cborTypeName(const QCborValue& v)
{
    switch (v.type()) {
    case QCborValue::Integer:
        return QStringLiteral("an integer");
    case QCborValue::ByteArray:
        return QStringLiteral("a byte string");
    case QCborValue::String:
        return QStringLiteral("text");
    case QCborValue::Array:
        return QStringLiteral("an array");
    case QCborValue::Map:
        return QStringLiteral("a map");
    case QCborValue::False:
    case QCborValue::True:
        return QStringLiteral("a boolean");
    case QCborValue::Null:
        return QStringLiteral("null");
    case QCborValue::Undefined:
        return QStringLiteral("undefined");
    case QCborValue::Double:
        return QStringLiteral("a floating-point number");
    default:
        return QStringLiteral("a CBOR value of type %1").arg(int(v.type()));
    }
}

// Has to agree with the CBOR types decodeValue() accepts, as its message quotes this text;
// Currency is an integer there because its raw count travels.
QString expectedName(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return QStringLiteral("text");
    case FieldType::Integer:
    case FieldType::Currency:
        return QStringLiteral("an integer");
    case FieldType::Float:
        return QStringLiteral("a floating-point number");
    case FieldType::Boolean:
        return QStringLiteral("a boolean");
    case FieldType::Blob:
        return QStringLiteral("a byte string");
    }
    return {};
}

// Where a value sits, spelled out only when a message needs it: reading rows must stay cheap.
struct Place
{
    const char* what;
    qsizetype index;

    QString text() const { return QLatin1String(what) + u' ' + QString::number(index); }
};

QString where(const Place& place, const FieldDef& field)
{
    return QStringLiteral("%1, field '%2' (%3)").arg(place.text(), field.name, fieldTypeName(field.type));
}

QCborValue encodeValue(const FieldDef& field, const QVariant& v, const Place& place)
{
    if (!v.isValid())
        return QCborValue(nullptr);
    // The type must match exactly, without conversion: the casts below read the variant's storage
    // directly as the field's C++ type.
    if (v.metaType() != fieldMetaType(field.type))
        fail(QStringLiteral("%1 holds a value of type %2")
                 .arg(where(place, field), QString::fromLatin1(v.typeName())));
    switch (field.type) {
    case FieldType::String:
    case FieldType::Memo:
        return QCborValue(*static_cast<const QString*>(v.constData()));
    case FieldType::Integer:
        return QCborValue(*static_cast<const qint64*>(v.constData()));
    case FieldType::Float:
        return QCborValue(*static_cast<const double*>(v.constData()));
    case FieldType::Currency:
        // Sent as ten-thousandths, so 12.5 travels as 125000 and no rounding takes place on the
        // way.
        return QCborValue(static_cast<const Currency*>(v.constData())->raw());
    case FieldType::Boolean:
        return QCborValue(*static_cast<const bool*>(v.constData()));
    case FieldType::Blob:
        return QCborValue(*static_cast<const QByteArray*>(v.constData()));
    }
    return {};
}

// Null becomes an invalid QVariant for a field of any type. Other values must have the field's own
// CBOR type: an integer in a Float field is refused, not converted.
QVariant decodeValue(const FieldDef& field, const QCborValue& v, const Place& place)
{
    if (v.isNull())
        return {};
    bool ok = false;
    QVariant out;
    switch (field.type) {
    case FieldType::String:
    case FieldType::Memo:
        // The test is stored in ok, so that a mismatch in any case reaches the one error below the
        // switch.
        if ((ok = v.isString()))
            out = v.toString();
        break;
    case FieldType::Integer:
        if ((ok = v.isInteger()))
            out = QVariant::fromValue<qint64>(v.toInteger());
        break;
    case FieldType::Float:
        if ((ok = v.isDouble()))
            out = v.toDouble();
        break;
    case FieldType::Currency:
        if ((ok = v.isInteger()))
            out = QVariant::fromValue(Currency::fromRaw(v.toInteger()));
        break;
    case FieldType::Boolean:
        if ((ok = v.isBool()))
            out = v.toBool();
        break;
    case FieldType::Blob:
        if ((ok = v.isByteArray()))
            out = v.toByteArray();
        break;
    }
    if (!ok)
        fail(QStringLiteral("%1 wants %2 or null, got %3")
                 .arg(where(place, field), expectedName(field.type), cborTypeName(v)));
    return out;
}

QCborArray encodeRow(const QList<FieldDef>& fields, const PacketRow& row, const Place& place)
{
    // Checked before the loop, which indexes the fields by the row's columns.
    if (row.size() != fields.size())
        fail(QStringLiteral("%1 has %2 values for %3 fields")
                 .arg(place.text(), QString::number(row.size()), QString::number(fields.size())));
    QCborArray out;
    for (qsizetype c = 0; c < row.size(); ++c)
        out.append(encodeValue(fields[c], row[c], place));
    return out;
}

PacketRow decodeRow(const QList<FieldDef>& fields, const QCborValue& value, const Place& place)
{
    if (!value.isArray())
        fail(QStringLiteral("%1 is %2, not an array").arg(place.text(), cborTypeName(value)));
    const QCborArray array = value.toArray();
    if (array.size() != fields.size())
        fail(QStringLiteral("%1 has %2 values for %3 fields")
                 .arg(place.text(), QString::number(array.size()), QString::number(fields.size())));
    PacketRow row;
    row.reserve(array.size());
    for (qsizetype c = 0; c < array.size(); ++c)
        row.append(decodeValue(fields[c], array.at(c), place));
    return row;
}

// A missing key reads as undefined, which gives an empty array when the member is optional and an
// error when it is required. An explicit null is an error in both cases.
QCborArray arrayMember(const QCborMap& map, QLatin1String key, const QString& owner, bool required)
{
    const QCborValue v = map.value(key);
    if (v.isUndefined() && !required)
        return {};
    if (!v.isArray())
        fail(QStringLiteral("%1 \"%2\" is %3, not an array").arg(owner, key, cborTypeName(v)));
    return v.toArray();
}

// Ensures only a non-negative number that fits an int; whether such a row exists is settled by
// validateStructure(), once the rows are known.
int rowPosition(const QCborValue& v, const Place& place)
{
    if (!v.isInteger())
        fail(QStringLiteral("%1 is %2, not a row position").arg(place.text(), cborTypeName(v)));
    const qint64 i = v.toInteger();
    if (i < 0 || i > std::numeric_limits<int>::max())
        fail(QStringLiteral("%1 (%2) is not a row position").arg(place.text(), QString::number(i)));
    return int(i);
}

// Applies the same tests as encodeRow() without building any CBOR. Invalid variants pass as nulls
// in a field of any type.
void checkRow(const QList<FieldDef>& fields, const PacketRow& row, const Place& place)
{
    if (row.size() != fields.size())
        fail(QStringLiteral("%1 has %2 values for %3 fields")
                 .arg(place.text(), QString::number(row.size()), QString::number(fields.size())));
    for (qsizetype c = 0; c < row.size(); ++c) {
        const QVariant& v = row[c];
        if (v.isValid() && v.metaType() != fieldMetaType(fields[c].type))
            fail(QStringLiteral("%1 holds a value of type %2")
                     .arg(where(place, fields[c]), QString::fromLatin1(v.typeName())));
    }
}

// Field names and the change log's positions; the values are checked by the caller.
void validateStructure(const DataPacket& p)
{
    // The repeated name is reported from inside the loop, so an earlier field with an empty name
    // or negative size is named first.
    const qsizetype repeated = repeatedFieldName(p.fields);
    for (qsizetype i = 0; i < p.fields.size(); ++i) {
        const FieldDef& f = p.fields[i];
        if (f.name.isEmpty())
            fail(QStringLiteral("a field has no name"));
        if (f.size < 0)
            fail(QStringLiteral("field '%1' has a negative size").arg(f.name));
        if (i == repeated)
            fail(QStringLiteral("duplicate field name '%1'").arg(f.name));
    }
    if (!p.changes)
        return;
    // One set serves both lists, so a row listed as inserted and also as modified is refused just
    // like one listed twice. Deleted rows take no part, as they carry values and no position.
    QSet<int> seen;
    const auto checkPosition = [&](int row, const QString& what) {
        if (row < 0 || row >= p.rows.size())
            fail(QStringLiteral("%1 names row %2 of %3")
                     .arg(what, QString::number(row), QString::number(p.rows.size())));
        if (seen.contains(row))
            fail(QStringLiteral("the change log names row %1 twice").arg(row));
        seen.insert(row);
    };
    for (int row : p.changes->inserted)
        checkPosition(row, QStringLiteral("an inserted entry"));
    for (const ModifiedRow& m : p.changes->modified)
        checkPosition(m.row, QStringLiteral("a modified entry"));
}

} // namespace

// Values are compared through sameValue(), as in sameRows(), so change logs and rows follow one
// notion of equality.
bool operator==(const ModifiedRow& a, const ModifiedRow& b)
{
    if (a.row != b.row || a.original.size() != b.original.size())
        return false;
    for (qsizetype i = 0; i < a.original.size(); ++i)
        if (!sameValue(a.original[i], b.original[i]))
            return false;
    return true;
}

namespace {
bool sameRows(const QList<PacketRow>& a, const QList<PacketRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        for (qsizetype c = 0; c < a[r].size(); ++c)
            if (!sameValue(a[r][c], b[r][c]))
                return false;
    }
    return true;
}
} // namespace

// Order counts in all three lists: the same changes logged in another order make an unequal log.
bool operator==(const ChangeLog& a, const ChangeLog& b)
{
    return a.inserted == b.inserted && a.modified == b.modified && sameRows(a.deleted, b.deleted);
}

bool operator==(const DataPacket& a, const DataPacket& b)
{
    return a.fields == b.fields && a.changes == b.changes && sameRows(a.rows, b.rows);
}

int DataPacket::fieldIndex(QAnyStringView name) const
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (QAnyStringView::compare(fields[i].name, name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QCborValue DataPacket::toCbor() const
{
    // Checks names, sizes and change log positions only; the values are checked by encodeRow() as
    // they are written, so a bad one throws midway and no packet results.
    validateStructure(*this);
    QCborArray fieldArray;
    for (const FieldDef& f : fields) {
        QCborMap def;
        def.insert(kName, f.name);
        def.insert(kType, fieldTypeName(f.type));
        def.insert(kSize, f.size);
        fieldArray.append(def);
    }
    QCborArray rowArray;
    for (qsizetype r = 0; r < rows.size(); ++r)
        rowArray.append(encodeRow(fields, rows[r], Place{"row", r}));
    QCborMap map;
    // Fields go in before rows because readPlainPacket() expects them in that order; the other way
    // round, packets would be read by the general path. A change log adds a third key and leads
    // there too.
    map.insert(kFields, fieldArray);
    map.insert(kRows, rowArray);
    if (changes) {
        QCborArray inserted;
        for (int i : changes->inserted)
            inserted.append(i);
        QCborArray modified;
        // Each entry is a pair of the row's position and its values before the change; the current
        // values are already among the rows.
        for (const ModifiedRow& m : changes->modified)
            modified.append(QCborArray{m.row, encodeRow(fields, m.original, Place{"modified row", m.row})});
        QCborArray deleted;
        for (qsizetype d = 0; d < changes->deleted.size(); ++d)
            deleted.append(encodeRow(fields, changes->deleted[d], Place{"deleted row", d}));
        QCborMap log;
        log.insert(kInserted, inserted);
        log.insert(kModified, modified);
        log.insert(kDeleted, deleted);
        map.insert(kChanges, log);
    }
    return map;
}

QByteArray DataPacket::toCborBytes() const
{
    return toCbor().toCbor();
}

// Decodes in the order of dependence: the definitions first, since each row is read by their
// types, then the rows, then the change log that refers to them. It throws PacketError at the
// first fault, so a half-read packet never reaches the caller.
DataPacket DataPacket::fromCbor(const QCborValue& value)
{
    if (!value.isMap())
        fail(QStringLiteral("the packet is %1, not a map").arg(cborTypeName(value)));
    const QCborMap map = value.toMap();
    DataPacket p;

    const QCborArray fieldArray = arrayMember(map, kFields, QStringLiteral("the packet's"), true);
    p.fields.reserve(fieldArray.size());
    for (qsizetype i = 0; i < fieldArray.size(); ++i) {
        const QCborValue def = fieldArray.at(i);
        const QString place = QStringLiteral("field definition %1").arg(i);
        if (!def.isMap())
            fail(QStringLiteral("%1 is %2, not a map").arg(place, cborTypeName(def)));
        const QCborMap m = def.toMap();
        // An absent key gives an undefined value here, so a definition without a name or type
        // fails the text tests below.
        const QCborValue name = m.value(kName);
        const QCborValue type = m.value(kType);
        const QCborValue size = m.value(kSize);
        if (!name.isString())
            fail(QStringLiteral("%1 has a name that is %2, not text").arg(place, cborTypeName(name)));
        if (!type.isString())
            fail(QStringLiteral("%1 has a type that is %2, not text").arg(place, cborTypeName(type)));
        const auto t = fieldTypeFromName(type.toString());
        if (!t)
            fail(QStringLiteral("%1 has the unknown type '%2'").arg(place, type.toString()));
        int width = 0;
        // The size may be left out and then counts as 0; a present one must be an integer from 0
        // to the largest int.
        if (!size.isUndefined()) {
            if (!size.isInteger() || size.toInteger() < 0 ||
                size.toInteger() > std::numeric_limits<int>::max())
                fail(QStringLiteral("%1 has a size that is not a count").arg(place));
            width = int(size.toInteger());
        }
        p.fields.append(FieldDef{name.toString(), *t, width});
    }

    const QCborArray rowArray = arrayMember(map, kRows, QStringLiteral("the packet's"), true);
    p.rows.reserve(rowArray.size());
    for (qsizetype r = 0; r < rowArray.size(); ++r)
        p.rows.append(decodeRow(p.fields, rowArray.at(r), Place{"row", r}));

    const QCborValue log = map.value(kChanges);
    // A missing or null log leaves changes unset, which differs from an empty map: that gives a
    // log with no entries.
    if (!log.isUndefined() && !log.isNull()) {
        if (!log.isMap())
            fail(QStringLiteral("\"changes\" is %1, not a map").arg(cborTypeName(log)));
        const QCborMap m = log.toMap();
        const QString owner = QStringLiteral("the change log's");
        ChangeLog changes;
        const QCborArray inserted = arrayMember(m, kInserted, owner, false);
        for (qsizetype i = 0; i < inserted.size(); ++i)
            changes.inserted.append(rowPosition(inserted.at(i), Place{"inserted entry", i}));
        const QCborArray modified = arrayMember(m, kModified, owner, false);
        for (qsizetype i = 0; i < modified.size(); ++i) {
            const QCborValue entry = modified.at(i);
            const Place place{"modified entry", i};
            if (!entry.isArray() || entry.toArray().size() != 2)
                fail(QStringLiteral("%1 is not a pair of a row position and a row").arg(place.text()));
            const QCborArray pair = entry.toArray();
            // Braced initializers run left to right, so a bad position is reported before a bad
            // row.
            changes.modified.append(
                ModifiedRow{rowPosition(pair.at(0), place), decodeRow(p.fields, pair.at(1), place)});
        }
        const QCborArray deleted = arrayMember(m, kDeleted, owner, false);
        for (qsizetype i = 0; i < deleted.size(); ++i)
            changes.deleted.append(decodeRow(p.fields, deleted.at(i), Place{"deleted entry", i}));
        p.changes = std::move(changes);
    }
    // Comes last because positions in the change log can only be held against the full row count.
    validateStructure(p);
    return p;
}

namespace {

// Any mismatch throws Unsupported without a message: the caller then either drops a wrong guess or
// falls back to the general decoder, which words the error. It must therefore accept nothing that
// decodeRow() would refuse.
PacketRow readRow(CborReader& r, const QList<FieldDef>& fields)
{
    if (r.arrayLength() != quint64(fields.size()))
        throw CborReader::Unsupported();
    // Made null, each value then made in its place: no growing, no moves. A null QVariant holds
    // nothing to release, so it is simply made over.
    PacketRow row(fields.size());
    QVariant* out = row.data();
    for (const FieldDef& f : fields) {
        QVariant* v = out++;
        if (r.nextIsNull()) {
            r.null();
            continue;
        }
        // In each case the value is read before its slot is made over, so a reader that throws
        // leaves the slot null and the row can be destroyed normally.
        switch (f.type) {
        case FieldType::String:
        case FieldType::Memo: {
            QString text = r.text();
            // A QString handed to QVariant would be copied and released again: swapped in instead.
            // Made from an empty text, not from the bare type, which would mark the value null.
            new (v) QVariant(QString());
            static_cast<QString*>(const_cast<void*>(v->constData()))->swap(text);
            break;
        }
        case FieldType::Integer:
            new (v) QVariant(QVariant::fromValue<qint64>(r.integer()));
            break;
        case FieldType::Float:
            new (v) QVariant(r.real());
            break;
        case FieldType::Currency:
            new (v) QVariant(QVariant::fromValue(Currency::fromRaw(r.integer())));
            break;
        case FieldType::Boolean:
            new (v) QVariant(r.boolean());
            break;
        case FieldType::Blob: {
            const QByteArrayView data = r.bytes();
            // Copied, because the view points into the packet's bytes and the row must not depend
            // on how long they live.
            new (v) QVariant(QByteArray(data.data(), data.size()));
            break;
        }
        }
    }
    return row;
}

// A large packet's rows are read by several threads at once, each from its own place. Where a
// part starts is guessed, not found by a pass over the rows before it: from a byte position on,
// the first place where a few rows read cleanly. The part before reads on to the first row that
// starts at or past that position, and must end exactly where the guess is; if any guess was
// wrong (a text holding what looks like rows), the rows are read again one after another.
constexpr quint64 kRowsPerReader = 8192;
// Several rows in succession are asked for, because a single match inside a text or blob would be
// far more likely.
constexpr int kProbeRows = 4;

// Filled by one thread alone and looked at after all parts have run. Its rows count only once the
// part before it has ended exactly at from.
struct Part
{
    qsizetype from = -1; // where the part's first row starts; -1 when no start was found
    qsizetype until = 0; // where the row after its last one starts
    std::vector<PacketRow> rows;
    // Kept rather than thrown, since a part that began at a wrong guess may fail although the
    // packet is sound.
    std::exception_ptr failed;
};

// The first position in [from, limit) where a few rows of `fields` read cleanly (or rows up to
// the end of the bytes), or -1.
qsizetype findRowStart(QByteArrayView bytes, qsizetype from, qsizetype limit, const QList<FieldDef>& fields)
{
    // Holds the array header for this number of fields, the bytes each row has to begin with; the
    // search uses it to pick out candidates before rows are read.
    QByteArray head;
    CborWriter(head).startArray(quint64(fields.size()));
    return findLikelyStart(bytes, from, limit, head, [&fields](CborReader& probe) {
        // Reaching the end of the bytes counts as success, so a start within the last few rows can
        // be found too.
        for (int i = 0; i < kProbeRows && !probe.atEnd(); ++i)
            readRow(probe, fields);
    });
}

std::vector<Part> readParts(QByteArrayView bytes, qsizetype begin, const QList<FieldDef>& fields,
                            unsigned parts, quint64 count)
{
    // Part k starts at the first row at or past guess[k] and ends where part k + 1 starts; the
    // last one at the end of the bytes.
    std::vector<qsizetype> guess(parts + 1);
    // With 1000 bytes, rows from 100 on and 3 parts, the guesses are 100, 400, 700 and 1000. If a
    // row runs from 390 to 412, part 0 still reads it and ends at 412, and part 1, searching from
    // 400, has to come up with 412 as well.
    for (unsigned k = 0; k <= parts; ++k)
        guess[k] = begin + (bytes.size() - begin) * qsizetype(k) / qsizetype(parts);
    std::vector<Part> out(parts);
    const auto readPart = [&](unsigned k) {
        Part& part = out[k];
        try {
            part.from = k == 0 ? begin : findRowStart(bytes, guess[k], guess[k + 1], fields);
            if (part.from < 0)
                return;
            // Rows differ in length, so an even share of the bytes may hold more than an even
            // share of the rows; the extra eighth avoids most regrowth.
            part.rows.reserve(size_t(count / parts + count / parts / 8));
            CborReader r(bytes, part.from);
            const bool last = k + 1 == parts;
            // Tests where the next row starts, not where it ends: a row that begins before the
            // next guess belongs to this part even if it runs past it.
            while (last ? !r.atEnd() : r.offset() < guess[k + 1])
                part.rows.push_back(readRow(r, fields));
            part.until = r.offset();
        } catch (...) {
            // Caught here so that the exception does not leave the thread's function; readRows()
            // decides whether it matters.
            part.failed = std::current_exception();
        }
    };
    runParts(parts, readPart);
    return out;
}

QList<PacketRow> readRows(CborReader& r, const QList<FieldDef>& fields, quint64 count)
{
    QList<PacketRow> rows;
    // Asking for the cores reads a system file: only for packets large enough to share out.
    const quint64 shares = count / kRowsPerReader;
    // Fewer than 16384 rows are read by this thread alone. 40000 rows make 4 shares, hence at most
    // 4 parts, and fewer when partThreads() allows fewer.
    const unsigned parts = shares < 2 ? 1u : unsigned(std::min<quint64>(shares, partThreads()));
    if (parts >= 2) {
        // Rows run to the end of a plain packet, so the last part reads up to there.
        const QByteArrayView bytes = r.whole();
        std::vector<Part> read = readParts(bytes, r.offset(), fields, parts, count);
        bool chained = true;
        quint64 total = 0;
        // Goes in order and stops at the first broken link, so a failure is rethrown only for a
        // part whose start the earlier parts have confirmed.
        for (size_t k = 0; k < read.size() && chained; ++k) {
            // Each part's start is proven by the one before: its failure is the packet's.
            if (read[k].failed)
                std::rethrow_exception(read[k].failed);
            // A part without a start breaks the chain; the last one has no successor to meet.
            chained = read[k].from >= 0 && (k + 1 == read.size() || read[k].until == read[k + 1].from);
            total += read[k].rows.size();
        }
        if (chained) {
            // With the chain intact, reading one after another would find the same rows, so a
            // differing count is a fault of the packet and goes to the general decoder.
            if (total != count)
                throw CborReader::Unsupported();
            rows.reserve(qsizetype(count));
            for (Part& part : read)
                for (PacketRow& row : part.rows)
                    rows.append(std::move(row));
            // The parts used readers of their own; r is moved to the end here so that the caller's
            // atEnd() test holds.
            r = CborReader(bytes, bytes.size());
            return rows;
        }
    }
    // Reached for small packets and after a broken chain. In both cases r still stands at the
    // first row, as the attempt above did not move it.
    rows.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i)
        rows.append(readRow(r, fields));
    return rows;
}

// Takes the keys in any order but each only once: a repeated key fails its "not yet set" test and
// ends in the refusing branch, as does an unknown one. A missing size becomes 0, as in fromCbor().
FieldDef readFieldDef(CborReader& r)
{
    const quint64 keys = r.mapLength();
    std::optional<QString> name;
    std::optional<FieldType> type;
    std::optional<int> size;
    for (quint64 k = 0; k < keys; ++k) {
        const QByteArrayView key = r.textBytes();
        if (key == "name" && !name) {
            name = r.text();
        } else if (key == "type" && !type) {
            type = fieldTypeFromName(r.textBytes());
            if (!type)
                throw CborReader::Unsupported();
        } else if (key == "size" && !size) {
            const qint64 n = r.integer();
            if (n < 0 || n > std::numeric_limits<int>::max())
                throw CborReader::Unsupported();
            size = int(n);
        } else {
            throw CborReader::Unsupported();
        }
    }
    if (!name || !type)
        throw CborReader::Unsupported();
    return FieldDef{*name, *type, size.value_or(0)};
}

// The definitions of the last packets read on this thread, by their bytes: a query asked
// again, as a lookup by another number is, sends the same ones, read and checked only once.
struct KnownFields
{
    QByteArray bytes;
    QList<FieldDef> fields;
};
constexpr size_t kKnownFields = 8;
// One cache per thread, so looking up and replacing entries needs no lock.
thread_local std::array<KnownFields, kKnownFields> t_knownFields;
// Slots are refilled in turn, so the entry stored longest ago goes first, even if it was used a
// moment ago.
thread_local size_t t_nextKnownFields = 0;

QList<FieldDef> readFieldDefs(CborReader& r)
{
    const qsizetype begin = r.offset();
    // A copy of the reader skips the definitions to find where their bytes end; r itself stays at
    // their start in case they have to be read.
    CborReader after = r;
    after.skip();
    const QByteArrayView bytes = r.whole().sliced(begin, after.offset() - begin);
    for (const KnownFields& known : t_knownFields) {
        // A slot not yet filled has no bytes and cannot match, since a CBOR item takes at least
        // one.
        if (known.bytes == bytes) {
            // On a match r must jump past the definitions, because the caller goes on reading at
            // the "rows" key.
            r = after;
            return known.fields;
        }
    }
    DataPacket p;
    const quint64 count = r.arrayLength();
    p.fields.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i)
        p.fields.append(readFieldDef(r));
    try {
        validateStructure(p);
    } catch (const PacketError&) {
        // Translated so that fromCborBytes() falls back to the general path, which finds the same
        // fault and reports it.
        throw CborReader::Unsupported();
    }
    // Stored only after the check, so a match needs none. The bytes are copied, as the view ends
    // with the caller's buffer.
    t_knownFields[t_nextKnownFields++ % kKnownFields] = KnownFields{bytes.toByteArray(), p.fields};
    return p.fields;
}

// The plain packets this system sends, read in place: fields, then rows, no change log. Any
// other shape, and anything the general reading would refuse, raises CborReader::Unsupported.
DataPacket readPlainPacket(CborReader& r)
{
    // The map length has to be read before the key, and || keeps that order.
    if (r.mapLength() != 2 || r.textBytes() != "fields")
        throw CborReader::Unsupported();
    DataPacket p;
    p.fields = readFieldDefs(r);
    if (r.textBytes() != "rows")
        throw CborReader::Unsupported();
    const quint64 rowCount = r.arrayLength();
    p.rows = readRows(r, p.fields, rowCount);
    return p;
}

} // namespace

// Only Unsupported leads to the second attempt; other exceptions pass through. That attempt starts
// again from the first byte, so nothing of a partly read packet is carried over.
DataPacket DataPacket::fromCborBytes(QByteArrayView bytes)
{
    try {
        CborReader r(bytes);
        DataPacket p = readPlainPacket(r);
        // With bytes left over, the packet just read is dropped and the general path reports how
        // many there are.
        if (r.atEnd())
            return p;
    } catch (const CborReader::Unsupported&) {
    }
    // Everything else the general way, which also says what is wrong.
    QCborParserError error;
    const QCborValue value =
        QCborValue::fromCbor(reinterpret_cast<const quint8*>(bytes.data()), bytes.size(), &error);
    if (error.error != QCborError::NoError)
        fail(QStringLiteral("not CBOR at byte %1: %2")
                 .arg(QString::number(error.offset), error.errorString()));
    // The parser stops after the first complete item without an error, so what follows it shows
    // only in the offset.
    if (error.offset != bytes.size())
        fail(QStringLiteral("%1 bytes after the packet").arg(bytes.size() - error.offset));
    return fromCbor(value);
}

// Runs the checks that toCbor() makes, without encoding: for packets put together in code, since
// the readers check what they decode. Throws PacketError at the first fault.
void DataPacket::validate() const
{
    validateStructure(*this);
    for (qsizetype r = 0; r < rows.size(); ++r)
        checkRow(fields, rows[r], Place{"row", r});
    if (!changes)
        return;
    for (const ModifiedRow& m : changes->modified)
        checkRow(fields, m.original, Place{"modified row", m.row});
    for (qsizetype d = 0; d < changes->deleted.size(); ++d)
        checkRow(fields, changes->deleted[d], Place{"deleted row", d});
}

// Gives a value the exact type its field stores, which encodeValue() and checkRow() insist on.
// Null stays null. Integers of other widths become qint64, and integers and floats become double
// for a Float field; text is never parsed and a double never cut to an integer.
QVariant DataPacket::storedValue(FieldType type, const QVariant& value)
{
    if (!value.isValid())
        return {};
    const int id = value.metaType().id();
    const bool isInteger = id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::LongLong ||
                           id == QMetaType::Short || id == QMetaType::UShort || id == QMetaType::Long ||
                           id == QMetaType::ULong || id == QMetaType::SChar || id == QMetaType::UChar ||
                           id == QMetaType::ULongLong;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (id == QMetaType::QString)
            return value;
        break;
    case FieldType::Integer:
        // Unsigned 64-bit values are tested first, as toLongLong() could turn a large one
        // negative: 9223372036854775807 is kept, one more is refused.
        if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
            const qulonglong u = value.toULongLong();
            if (u <= qulonglong(std::numeric_limits<qint64>::max()))
                return QVariant::fromValue<qint64>(qint64(u));
            break;
        }
        if (isInteger)
            return QVariant::fromValue<qint64>(value.toLongLong());
        break;
    case FieldType::Float:
        if (id == QMetaType::Double || id == QMetaType::Float || isInteger)
            return QVariant::fromValue<double>(value.toDouble());
        break;
    case FieldType::Currency:
        // Plain numbers are refused, so the caller has to choose how an amount is rounded when
        // making the Currency.
        if (value.metaType() == QMetaType::fromType<Currency>())
            return value;
        break;
    case FieldType::Boolean:
        if (id == QMetaType::Bool)
            return value;
        break;
    case FieldType::Blob:
        if (id == QMetaType::QByteArray)
            return value;
        break;
    }
    // Reached by each case that breaks out of the switch, that is, by every value without a
    // permitted conversion.
    throw PacketError(QStringLiteral("Data packet: a value of type %1 does not fit a %2 field")
                          .arg(QString::fromLatin1(value.typeName()), fieldTypeName(type)));
}

QDebug operator<<(QDebug debug, const DataPacket& packet)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "DataPacket(" << packet.fields << ", " << packet.rows.size() << " rows";
    // The log, like the rows, is only counted, so a large packet does not flood the output.
    if (packet.changes)
        debug << ", " << packet.changes->count() << " changes";
    debug << ')';
    return debug;
}

} // namespace zd
