#include "server/methods/SqlRunner.h"

#include "platform/data/CborReader.h"
#include "platform/data/CborWriter.h"
#include "platform/data/Currency.h"
#include "platform/wire/Frame.h"
#include "server/store/Connection.h"
#include "server/store/Schema.h"
#include "server/store/Statement.h"
#include "server/store/StatementCache.h"
#include "server/store/Transaction.h"

#include <QSet>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace zd::server {

namespace {

QString cellText(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

// Text as it would be after reading it into a QString: most cells go in as SQLite holds them;
// anything else is decoded (as the client would) and written again. SQLite keeps whatever bytes
// it was given, so text that is not all ASCII is checked.
void textCell(CborWriter& out, const char* p, qsizetype n)
{
    if (isPlainUtf8(QByteArrayView(p, n))) {
        out.utf8(QByteArrayView(p, n));
        return;
    }
    thread_local QVarLengthArray<QChar, 256> buffer;
    buffer.resize(n);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QChar* end = decoder.appendToBuffer(buffer.data(), QByteArrayView(p, n));
    out.text(QStringView(buffer.data(), end - buffer.data()));
}

[[noreturn]] void misfit(const FieldDef& field, qint64 row, const QString& value, const char* what)
{
    throw store::StoreError(
        QStringLiteral("row %1, column %2: the value '%3' is not %4")
            .arg(QString::number(row + 1), field.name, value.left(40), QLatin1String(what)));
}

// Whole numbers as T-SQL converts them: reals lose their fraction, text must be a number.
qint64 toInteger(const FieldDef& field, qint64 row, sqlite3_value* v, int storage)
{
    double real = 0;
    if (storage == SQLITE_INTEGER)
        return sqlite3_value_int64(v);
    if (storage == SQLITE_FLOAT) {
        real = sqlite3_value_double(v);
    } else {
        const QString text = cellText(v).trimmed();
        bool ok = false;
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        real = text.toDouble(&ok);
        if (!ok)
            misfit(field, row, text, "a whole number");
    }
    if (!std::isfinite(real) || std::fabs(real) >= 9.2e18)
        misfit(field, row, QString::number(real), "a whole number in range");
    return qint64(std::trunc(real));
}

double toFloat(const FieldDef& field, qint64 row, sqlite3_value* v, int storage)
{
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
        return sqlite3_value_double(v);
    const QString text = cellText(v).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        misfit(field, row, text, "a number");
    return value;
}

// Currency::fromDouble(value).raw(), read straight from the double when it is an amount of at
// most four decimals, as stored amounts are. Below 2^33 two neighbouring doubles are far closer
// than half a ten-thousandth, so a scaled value that gives the double back is the amount its
// shortest text rounds to.
qint64 rawMoneyOf(double value)
{
    if (std::fabs(value) < 0x1p33) {
        const double scaled = std::nearbyint(value * double(Currency::Scale));
        if (scaled / double(Currency::Scale) == value)
            return qint64(scaled);
    }
    return Currency::fromDouble(value).raw();
}

qint64 toMoney(const FieldDef& field, qint64 row, sqlite3_value* v, int storage)
{
    try {
        if (storage == SQLITE_INTEGER)
            return Currency(sqlite3_value_int64(v)).raw();
        if (storage == SQLITE_FLOAT)
            return rawMoneyOf(sqlite3_value_double(v));
    } catch (const std::exception&) {
        misfit(field, row, cellText(v), "an amount of money in range");
    }
    const QString text = cellText(v);
    const std::optional<Currency> money = Currency::parse(text);
    if (!money)
        misfit(field, row, text, "an amount of money");
    return money->raw();
}

bool toBoolean(const FieldDef& field, qint64 row, sqlite3_value* v, int storage)
{
    if (storage == SQLITE_INTEGER)
        return sqlite3_value_int64(v) != 0;
    if (storage == SQLITE_FLOAT)
        return sqlite3_value_double(v) != 0.0;
    const QString text = cellText(v).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        misfit(field, row, text, "a Boolean");
    return value != 0.0;
}

[[noreturn]] void overLimit(qint64 byteLimit)
{
    throw store::StoreError(QStringLiteral("the result is larger than the %1 bytes one answer may carry; "
                                           "narrow the query")
                                .arg(byteLimit));
}

// Writes one value in its field's type; false, writing nothing, when a text or blob is longer
// than `room`. The value is read straight from the statement's column, which only this worker's
// thread uses (that is what makes sqlite3_value_* on it safe).
bool cell(CborWriter& out, const FieldDef& field, qint64 row, sqlite3_value* v, qint64 room)
{
    const int storage = sqlite3_value_type(v);
    if (storage == SQLITE_NULL) {
        out.null();
        return true;
    }
    switch (field.type) {
    case FieldType::String:
    case FieldType::Memo: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        if (n > room)
            return false;
        textCell(out, p ? p : "", p ? n : 0);
        return true;
    }
    case FieldType::Integer:
        out.integer(toInteger(field, row, v, storage));
        return true;
    case FieldType::Float:
        out.real(toFloat(field, row, v, storage));
        return true;
    case FieldType::Currency:
        out.integer(toMoney(field, row, v, storage));
        return true;
    case FieldType::Boolean:
        out.boolean(toBoolean(field, row, v, storage));
        return true;
    case FieldType::Blob: {
        const void* p = sqlite3_value_blob(v);
        const int n = sqlite3_value_bytes(v);
        if (n > room)
            return false;
        out.bytes(QByteArrayView(static_cast<const char*>(p), p ? n : 0));
        return true;
    }
    }
    out.null();
    return true;
}

} // namespace

const tsql::TsqlTranslator& shopTranslator()
{
    static const tsql::TsqlTranslator translator(store::shopCatalogue());
    return translator;
}

namespace {

// Text always binds as text, the empty one too: it stands for a literal ''.
void bindAll(store::Statement& statement, const QList<tsql::BoundValue>& values)
{
    sqlite3_stmt* stmt = statement.handle();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const tsql::BoundValue& v = values[i];
        int rc = SQLITE_OK;
        if (v.isText) {
            const QByteArray utf8 = v.text.toUtf8();
            rc = sqlite3_bind_text64(stmt, int(i + 1), utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_int64(stmt, int(i + 1), v.integer);
        }
        if (rc != SQLITE_OK)
            throw store::StoreError(QStringLiteral("parameter %1 could not be bound: %2")
                                        .arg(QString::number(i + 1), QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

} // namespace

QList<FieldDef> packetFields(const QList<tsql::ResultColumn>& columns)
{
    // The names taken are needed only to name the unnamed columns, which few queries have.
    QSet<QString> taken;
    const bool unnamed = std::any_of(columns.begin(), columns.end(),
                                     [](const tsql::ResultColumn& c) { return c.name.isEmpty(); });
    for (const tsql::ResultColumn& c : columns)
        if (unnamed && !c.name.isEmpty())
            taken.insert(c.name.toCaseFolded());
    QList<FieldDef> fields;
    fields.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const tsql::ResultColumn& c = columns[i];
        FieldDef f;
        f.type = c.fieldType();
        f.size = f.type == FieldType::String ? c.size : 0;
        f.name = c.name;
        if (f.name.isEmpty()) {
            const QString base = QStringLiteral("Column%1").arg(i + 1);
            f.name = base;
            for (int k = 1; taken.contains(f.name.toCaseFolded()); ++k)
                f.name = base + u'_' + QString::number(k);
            taken.insert(f.name.toCaseFolded());
        }
        fields.append(f);
    }
    return fields;
}

namespace {

// A packet's start up to its row count: the field definitions and the "rows" key.
struct PacketHead
{
    QList<tsql::ResultColumn> columns;
    QList<FieldDef> fields;
    QByteArray bytes;
};

// The head for these columns, kept on this thread for the last few lists of columns: a query
// repeated with other literals writes the same definitions on every call. A kept list shares
// its data with the statement's own as long as both live, which makes the first test exact.
const PacketHead& packetHead(const QList<tsql::ResultColumn>& columns)
{
    constexpr int kKept = 8;
    thread_local std::array<PacketHead, kKept> kept;
    thread_local int next = 0;
    for (const PacketHead& h : kept)
        if (!h.bytes.isEmpty() &&
            ((h.columns.constData() == columns.constData() && h.columns.size() == columns.size()) ||
             h.columns == columns))
            return h;
    PacketHead& h = kept[next];
    next = (next + 1) % kKept;
    h.bytes.clear();
    h.columns = columns;
    h.fields = packetFields(columns);
    CborWriter out(h.bytes);
    out.startMap(2);
    out.latin1Key("fields");
    out.startArray(quint64(h.fields.size()));
    for (const FieldDef& f : h.fields) {
        out.startMap(3);
        out.latin1Key("name");
        out.text(f.name);
        out.latin1Key("type");
        out.text(fieldTypeName(f.type));
        out.latin1Key("size");
        out.integer(f.size);
    }
    out.latin1Key("rows");
    out.finish();
    return h;
}

} // namespace

QByteArray encodeQuery(store::Connection& db, const tsql::TranslatedStatement& query,
                       store::GenericAccess access, qint64 byteLimit, qsizetype headroom,
                       std::chrono::milliseconds limit, store::StatementCache* statements,
                       const QList<tsql::BoundValue>& values)
{
    if (query.kind != tsql::TranslatedStatement::Kind::Select)
        throw store::StoreError(QStringLiteral("only a query can return rows"));
    const PacketHead& head = packetHead(query.columns);
    // A copy (shared, not duplicated): the kept head is this thread's slot and is overwritten by
    // the next query with other columns.
    const QList<FieldDef> fields = head.fields;

    // The row count is known only at the end; its head goes into the widest room kept for it,
    // and what comes before it is moved up to meet it.
    constexpr qsizetype kCountRoom = 9;
    // Room for a few rows at once: most answers are that small.
    QByteArray bytes(headroom + head.bytes.size() + kCountRoom + 4096, Qt::Uninitialized);
    CborWriter out(bytes, headroom);
    out.encoded(head.bytes);
    const qsizetype countAt = out.skip(kCountRoom);

    quint64 rows = 0;
    {
        store::GenericSqlGuard generic(db, access);
        store::TimeLimitGuard timeLimit(db, limit);
        std::optional<store::Statement> kept;
        if (statements)
            kept.emplace(db, query.sql, *statements, int(access));
        else
            kept.emplace(db, query.sql);
        store::Statement& statement = *kept;
        bindAll(statement, values);
        sqlite3_stmt* stmt = statement.handle();
        const int width = sqlite3_column_count(stmt);
        if (width != fields.size())
            throw store::StoreError(QStringLiteral("the query returns %1 columns where %2 were expected")
                                        .arg(width)
                                        .arg(fields.size()));
        // Counted while stepping: a result over the limit stops here, not after filling memory.
        // The count's room may shrink to one byte, so the exact check comes at the end.
        const qint64 end = headroom + byteLimit + kCountRoom - 1;
        out.limitGrowth(qsizetype(end));
        for (; statement.step(); ++rows) {
            out.startArray(quint64(width));
            for (int c = 0; c < width; ++c)
                if (!cell(out, fields[c], qint64(rows), sqlite3_column_value(stmt, c), end - out.size()) ||
                    out.size() > end)
                    overLimit(byteLimit);
        }
    }
    const qsizetype used = CborWriter::headSize(rows);
    const qsizetype shift = kCountRoom - used;
    out.finish();
    if (bytes.size() - headroom - shift > byteLimit)
        overLimit(byteLimit);
    char* data = bytes.data();
    std::memmove(data + headroom + shift, data + headroom, size_t(countAt - headroom));
    CborWriter::writeHead(data + countAt + shift, 4, rows);
    bytes.remove(0, headroom + shift); // moves the start: the room stays free in front
    return bytes;
}

QCborMap runQuery(store::Connection& db, const tsql::TranslatedStatement& query, store::GenericAccess access,
                  std::chrono::milliseconds limit)
{
    return QCborValue::fromCbor(encodeQuery(db, query, access, kDefaultFrameLimit, 0, limit)).toMap();
}

int runBatch(store::Connection& db, const QList<tsql::TranslatedStatement>& statements,
             std::chrono::milliseconds limit, store::StatementCache* prepared,
             const QList<QList<tsql::BoundValue>>& values)
{
    store::Transaction transaction(db);
    int changed = 0;
    {
        store::GenericSqlGuard generic(db, store::GenericAccess::Operator);
        store::TimeLimitGuard timeLimit(db, limit);
        for (qsizetype i = 0; i < statements.size(); ++i) {
            const tsql::TranslatedStatement& s = statements[i];
            if (s.kind == tsql::TranslatedStatement::Kind::Select)
                throw store::StoreError(QStringLiteral("a query cannot run as a statement"));
            std::optional<store::Statement> statement;
            if (prepared)
                statement.emplace(db, s.sql, *prepared, int(store::GenericAccess::Operator));
            else
                statement.emplace(db, s.sql);
            bindAll(*statement, values.value(i));
            while (statement->step()) {
            }
            changed += sqlite3_changes(db.handle());
        }
    }
    transaction.commit();
    return changed;
}

} // namespace zd::server
