#include "server/methods/SqlRunner.h"

#include "platform/data/CborReader.h"
#include "platform/data/CborWriter.h"
#include "platform/data/Currency.h"
#include "platform/wire/Frame.h"
#include "server/store/Connection.h"
#include "server/store/Schema.h"
#include "server/store/SharedFile.h"
#include "server/store/Statement.h"
#include "server/store/StatementCache.h"
#include "server/store/Transaction.h"

#include <QDate>
#include <QSet>
#include <QStringDecoder>
#include <QTime>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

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

namespace {

// Shared by the parts of one query: the bytes they have written so far, and whether one failed.
struct RowBudget
{
    std::atomic<qint64> used{0};
    std::atomic<bool> stop{false};
};

// Raised in a part when another has failed: its own rows are not wanted any more.
struct Stopped
{
};

void checkWidth(sqlite3_stmt* stmt, const QList<FieldDef>& fields)
{
    const int width = sqlite3_column_count(stmt);
    if (width != fields.size())
        throw store::StoreError(QStringLiteral("the query returns %1 columns where %2 were expected")
                                    .arg(width)
                                    .arg(fields.size()));
}

// Steps the statement for at most `most` rows, each an array of its cells, checked against the
// limit as it goes: at `end` bytes of out, and with a budget at byteLimit over all parts. *ended
// says whether the statement has no rows left; stepping it again would run it anew.
quint64 writeRows(store::Statement& statement, const QList<FieldDef>& fields, CborWriter& out, qint64 end,
                  qint64 byteLimit, quint64 most = std::numeric_limits<quint64>::max(),
                  RowBudget* budget = nullptr, bool* ended = nullptr)
{
    sqlite3_stmt* stmt = statement.handle();
    const int width = int(fields.size());
    quint64 rows = 0;
    qsizetype counted = out.size();
    for (;;) {
        if (rows == most)
            break;
        if (!statement.step()) {
            if (ended)
                *ended = true;
            break;
        }
        out.startArray(quint64(width));
        for (int c = 0; c < width; ++c)
            if (!cell(out, fields[c], qint64(rows), sqlite3_column_value(stmt, c), end - out.size()) ||
                out.size() > end)
                overLimit(byteLimit);
        ++rows;
        if (budget && (rows & 1023) == 0) {
            if (budget->stop.load(std::memory_order_relaxed))
                throw Stopped{};
            if (budget->used.fetch_add(out.size() - counted) + (out.size() - counted) > byteLimit)
                overLimit(byteLimit);
            counted = out.size();
        }
    }
    if (budget && budget->used.fetch_add(out.size() - counted) + (out.size() - counted) > byteLimit)
        overLimit(byteLimit);
    return rows;
}

void exec(store::Connection& db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db.handle(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString why = QString::fromUtf8(message ? message : sqlite3_errmsg(db.handle()));
        sqlite3_free(message);
        throw store::StoreError(why);
    }
}

// A read transaction whose snapshot is taken at once, not at its first statement.
void beginSnapshot(store::Connection& db)
{
    exec(db, "BEGIN");
    try {
        exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1");
    } catch (...) {
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void endSnapshot(store::Connection& db)
{
    sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

// Seconds of a key as the shop writes date-times ("yyyy-mm-dd hh:mm:ss", or the day alone).
std::optional<qint64> keySeconds(QStringView text)
{
    const QDate day = QDate::fromString(text.left(10), u"yyyy-MM-dd");
    if (!day.isValid())
        return std::nullopt;
    qint64 seconds = day.toJulianDay() * 86400;
    if (text.size() >= 19) {
        const QTime time = QTime::fromString(text.mid(11, 8), u"hh:mm:ss");
        if (!time.isValid())
            return std::nullopt;
        seconds += time.msecsSinceStartOfDay() / 1000;
    }
    return seconds;
}

QString keyText(qint64 seconds)
{
    const QDate day = QDate::fromJulianDay(seconds / 86400);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(seconds % 86400) * 1000);
    return day.toString(u"yyyy-MM-dd") + u' ' + time.toString(u"hh:mm:ss");
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt, column)) : QString();
}

// Most threads a query runs on, and how many rows it reads alone before it is split: a short
// query never pays for the split.
constexpr int kMostParts = 8;
constexpr quint64 kRowsAlone = 8192;
// Ranges per thread: each thread takes the next range when it is done with one, so a thread on a
// slower processor, or over a denser stretch of the key, takes fewer and none waits long for the
// last.
constexpr int kRangesPerPart = 8;
// The share of the key's range those rows may have covered for the rest to be split.
constexpr double kMostReadAlone = 0.25;
// How long the helpers may take to begin their reads while writers are held back; a helper not
// begun by then takes no range.
constexpr std::chrono::milliseconds kPartStartWait{20};
// How long the query waits for a moment when nobody writes.
constexpr std::chrono::milliseconds kLockTries{5};

// One query's ranges and what became of them.
struct SplitRun
{
    enum class Helper
    {
        Waiting,
        Begun,
        Abandoned,
        Done
    };
    // Set before the helpers start.
    QList<FieldDef> fields;
    store::GenericAccess access = store::GenericAccess::Operator;
    std::chrono::milliseconds limit{};
    qint64 byteLimit = 0;
    QStringList sql;                       // by range, in the order of the answer's rows
    QList<QList<tsql::BoundValue>> values; // the same
    RowBudget budget;
    // The next range no thread has taken; the first is the query's own.
    std::atomic<int> next{1};

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Helper> helpers;
    // By range, under the mutex: what the thread that took it wrote, whether it is done.
    std::vector<QByteArray> bytes;
    std::vector<quint64> rows;
    std::vector<QString> errors;
    std::vector<char> done;
};

// The rows of one range appended to out, on db's current read transaction.
quint64 runRange(store::Connection& db, store::StatementCache* statements, SplitRun& run, int range,
                 CborWriter& out, qint64 end)
{
    store::GenericSqlGuard generic(db, run.access);
    store::TimeLimitGuard timeLimit(db, run.limit);
    std::optional<store::Statement> kept;
    if (statements)
        kept.emplace(db, run.sql[range], *statements, int(run.access));
    else
        kept.emplace(db, run.sql[range]);
    bindAll(*kept, run.values[range]);
    checkWidth(kept->handle(), run.fields);
    return writeRows(*kept, run.fields, out, end, run.byteLimit, std::numeric_limits<quint64>::max(),
                     &run.budget);
}

// Takes ranges until none is left or one has failed, each written to its own bytes, on db's
// current read transaction.
void takeRanges(store::Connection& db, store::StatementCache* statements, SplitRun& run,
                int most = std::numeric_limits<int>::max())
{
    const int ranges = int(run.sql.size());
    for (int taken = 0; taken < most && !run.budget.stop.load(std::memory_order_relaxed); ++taken) {
        const int range = run.next.fetch_add(1, std::memory_order_relaxed);
        if (range >= ranges)
            return;
        QString error;
        QByteArray bytes;
        try {
            CborWriter out(bytes, 0);
            out.limitGrowth(qsizetype(run.byteLimit));
            run.rows[range] = runRange(db, statements, run, range, out, run.byteLimit);
            out.finish();
        } catch (const store::StoreError& e) {
            error = e.message();
        } catch (const Stopped&) {
            error = QStringLiteral("stopped");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        {
            std::lock_guard hold(run.mutex);
            if (error.isEmpty()) {
                run.bytes[range] = std::move(bytes);
                run.done[size_t(range)] = 1;
            } else {
                run.errors[range] = error;
                run.budget.stop = true;
            }
        }
        // A sender may wait for this range.
        run.changed.notify_all();
        if (!error.isEmpty())
            return;
    }
}

// A helper on another worker: it begins its read only while the query waits for it, then takes
// ranges as the query's own worker does.
void runHelper(const std::shared_ptr<SplitRun>& run, int helper, store::Connection& db,
               store::StatementCache* statements)
{
    {
        std::lock_guard hold(run->mutex);
        if (run->helpers[helper] != SplitRun::Helper::Waiting)
            return;
    }
    bool begun = true;
    try {
        beginSnapshot(db);
    } catch (const store::StoreError&) {
        begun = false; // its ranges are left to the others
    }
    {
        std::lock_guard hold(run->mutex);
        if (run->helpers[helper] != SplitRun::Helper::Waiting) {
            if (begun)
                endSnapshot(db);
            return;
        }
        run->helpers[helper] = begun ? SplitRun::Helper::Begun : SplitRun::Helper::Abandoned;
    }
    run->changed.notify_all();
    if (!begun)
        return;
    takeRanges(db, statements, *run);
    endSnapshot(db);
    {
        std::lock_guard hold(run->mutex);
        run->helpers[helper] = SplitRun::Helper::Done;
    }
    run->changed.notify_all();
}

// The ranges (lower, upper] of the key for `parts` parts between its first and last values, in
// the order the query gives its rows; an empty end is open.
QList<std::pair<QString, QString>> keyRanges(qint64 first, qint64 last, int parts, bool descending)
{
    const qint64 low = std::min(first, last);
    const qint64 high = std::max(first, last);
    QStringList cuts; // ascending
    for (int i = 1; i < parts; ++i)
        cuts << keyText(low + (high - low) * i / parts);
    cuts.removeDuplicates();
    QList<std::pair<QString, QString>> ranges;
    for (qsizetype i = 0; i <= cuts.size(); ++i)
        ranges.append({i == 0 ? QString() : cuts[i - 1], i == cuts.size() ? QString() : cuts[i]});
    if (descending)
        std::reverse(ranges.begin(), ranges.end());
    return ranges;
}

// How likely the planner is told a range's bound holds. A query may bound its key itself (a day
// range over all days), and SQLite seeks with the bounds it meets first unless told that others
// are narrower: a range far from the query's start would step over every row before it.
constexpr double kRangeBoundLikelihood = 0.01;

// The query's text and values for one range of its key.
std::pair<QString, QList<tsql::BoundValue>> rangeStatement(const tsql::TranslatedStatement& query,
                                                           const QList<tsql::BoundValue>& values,
                                                           const std::pair<QString, QString>& range)
{
    const tsql::TranslatedStatement::Split& split = query.split;
    QList<tsql::BoundValue> bound = values;
    QStringList conditions;
    const auto add = [&](const char* op, const QString& value) {
        tsql::BoundValue v;
        v.isText = true;
        v.text = value;
        bound.append(v);
        conditions << QStringLiteral("likelihood(%1 %2 ?%3, %4)")
                          .arg(split.key, QLatin1String(op))
                          .arg(bound.size())
                          .arg(kRangeBoundLikelihood);
    };
    if (!range.first.isEmpty())
        add(">", range.first);
    if (!range.second.isEmpty())
        add("<=", range.second);
    QString sql = query.sql;
    if (!conditions.isEmpty())
        sql.insert(sql.size() - split.tail,
                   (split.hasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) +
                       conditions.join(QStringLiteral(" AND ")));
    return {sql, bound};
}

// The key of the query's last row: the query in the opposite order, one row.
std::optional<QString> lastKey(store::Connection& db, const tsql::TranslatedStatement& query,
                               const QList<tsql::BoundValue>& values)
{
    const QString sql = query.sql.left(query.sql.size() - query.split.tail) + query.split.reverseTail +
                        QStringLiteral(" LIMIT 1");
    store::Statement statement(db, sql);
    bindAll(statement, values);
    if (!statement.step())
        return std::nullopt;
    return columnText(statement.handle(), query.split.output);
}

// The ranges for a query whose first row has the key `first` and whose rows read alone have come
// as far as `reached`, when it spans more than one and most of its range is still to be read: a
// query that gives few of the rows it reads has done most of its work by then.
std::shared_ptr<SplitRun> planSplit(store::Connection& db, const tsql::TranslatedStatement& query,
                                    const QList<tsql::BoundValue>& values, const QString& first,
                                    const QString& reached, int spare)
{
    const int parts = std::min(kMostParts, spare + 1);
    if (parts < 2)
        return nullptr;
    std::optional<QString> last;
    try {
        last = lastKey(db, query, values);
    } catch (const store::StoreError&) {
        return nullptr; // the query itself goes on, and fails with its own reason if it must
    }
    if (!last)
        return nullptr;
    const std::optional<qint64> from = keySeconds(first);
    const std::optional<qint64> to = keySeconds(*last);
    const std::optional<qint64> now = keySeconds(reached);
    if (!from || !to || !now || *from == *to)
        return nullptr;
    if (double(std::abs(*now - *from)) > kMostReadAlone * double(std::abs(*to - *from)))
        return nullptr;
    auto run = std::make_shared<SplitRun>();
    for (const auto& range : keyRanges(*from, *to, parts * kRangesPerPart, query.split.descending)) {
        auto [sql, bound] = rangeStatement(query, values, range);
        run->sql << sql;
        run->values << bound;
    }
    const size_t n = size_t(run->sql.size());
    run->helpers.assign(size_t(parts - 1), SplitRun::Helper::Waiting);
    run->bytes.resize(n);
    run->rows.assign(n, 0);
    run->errors.resize(n);
    run->done.assign(n, 0);
    return run;
}

// Takes the file's write lock for a moment when nobody writes.
bool holdWriters(store::Connection& db)
{
    store::WriteLock& lock = db.sharedFile().writeLock;
    if (lock.heldHere())
        return false;
    const auto giveUp = std::chrono::steady_clock::now() + kLockTries;
    while (!lock.tryLock()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Hands the ranges after the first to the sink in order as they are done; while the next is not,
// takes a range itself (all that are left when no helper reads any more). The bytes handed on.
// Stops at the first failure.
qint64 sendRanges(store::Connection& db, store::StatementCache* statements, SplitRun& run, PacketSink& sink)
{
    qint64 sent = 0;
    const int ranges = int(run.sql.size());
    for (int k = 1; k < ranges;) {
        QByteArray bytes;
        bool got = false;
        bool alone = false;
        {
            std::unique_lock hold(run.mutex);
            for (;;) {
                if (run.budget.stop.load(std::memory_order_relaxed))
                    return sent;
                if (run.done[size_t(k)]) {
                    bytes = std::move(run.bytes[size_t(k)]);
                    got = true;
                    break;
                }
                alone = std::none_of(run.helpers.begin(), run.helpers.end(),
                                     [](SplitRun::Helper h) { return h == SplitRun::Helper::Begun; });
                if (alone || run.next.load(std::memory_order_relaxed) < ranges)
                    break;
                run.changed.wait(hold);
            }
        }
        if (!got) {
            takeRanges(db, statements, run, alone ? std::numeric_limits<int>::max() : 1);
            continue;
        }
        sent += bytes.size();
        if (!bytes.isEmpty())
            sink.more(std::move(bytes));
        ++k;
    }
    return sent;
}

// Runs the ranges with the write lock held (by holdWriters), which it gives back once every helper
// has begun its read or been left out; the first range's rows go to out, and the others' bytes
// follow it in *after, each where its thread wrote it. With a sink, beginSink() hands it out once
// the first range is done, the others follow as they are done, and *sent counts their bytes. The
// rows written.
quint64 runSplit(store::Connection& db, store::StatementCache* statements, QueryHelpers& helpers,
                 const std::shared_ptr<SplitRun>& run, CborWriter& out, qint64 end,
                 std::vector<QByteArray>* after, PacketSink* sink, const std::function<void()>& beginSink,
                 qint64* sent)
{
    store::WriteLock& lock = db.sharedFile().writeLock;
    try {
        beginSnapshot(db);
    } catch (...) {
        lock.unlock();
        throw;
    }
    const int helperCount = int(run->helpers.size());
    for (int h = 0; h < helperCount; ++h)
        helpers.run([run, h](store::Connection& other, store::StatementCache* cache) {
            runHelper(run, h, other, cache);
        });
    {
        std::unique_lock hold(run->mutex);
        run->changed.wait_for(hold, kPartStartWait, [&] {
            return std::none_of(run->helpers.begin(), run->helpers.end(),
                                [](SplitRun::Helper h) { return h == SplitRun::Helper::Waiting; });
        });
        for (SplitRun::Helper& h : run->helpers)
            if (h == SplitRun::Helper::Waiting)
                h = SplitRun::Helper::Abandoned;
    }
    lock.unlock();

    quint64 rows = 0;
    QString error;
    try {
        rows = runRange(db, statements, *run, 0, out, end);
    } catch (const store::StoreError& e) {
        error = e.message();
    } catch (const Stopped&) {
    } catch (const std::exception& e) {
        // Still waits for the helpers and ends its read below.
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty() && sink) {
        try {
            beginSink();
            *sent = sendRanges(db, statements, *run, *sink);
        } catch (const store::StoreError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    } else if (error.isEmpty()) {
        takeRanges(db, statements, *run);
    }
    if (!error.isEmpty()) {
        std::lock_guard hold(run->mutex);
        run->budget.stop = true;
    }
    {
        std::unique_lock hold(run->mutex);
        run->changed.wait(hold, [&] {
            return std::none_of(run->helpers.begin(), run->helpers.end(),
                                [](SplitRun::Helper h) { return h == SplitRun::Helper::Begun; });
        });
    }
    endSnapshot(db);
    // The first failure in the answer's order; "stopped" only ever follows another.
    for (size_t i = 1; i < run->errors.size() && error.isEmpty(); ++i)
        if (!run->errors[i].isEmpty() && run->errors[i] != QLatin1String("stopped"))
            error = run->errors[i];
    if (!error.isEmpty())
        throw store::StoreError(error);
    // The answer's size is checked whole where the pieces are put together.
    for (size_t i = 1; i < run->rows.size(); ++i)
        rows += run->rows[i];
    after->assign(std::make_move_iterator(run->bytes.begin() + 1), std::make_move_iterator(run->bytes.end()));
    return rows;
}

} // namespace

ByteChain encodeQuery(store::Connection& db, const tsql::TranslatedStatement& query,
                      store::GenericAccess access, qint64 byteLimit, qsizetype headroom,
                      std::chrono::milliseconds limit, store::StatementCache* statements,
                      const QList<tsql::BoundValue>& values, QueryHelpers* helpers, PacketSink* sink)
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
    const bool splittable = helpers && !query.split.key.isEmpty() && sqlite3_get_autocommit(db.handle());

    // Counted while stepping: a result over the limit stops here, not after filling memory.
    // The count's room may shrink to one byte, so the exact check comes at the end.
    const qint64 end = headroom + byteLimit + kCountRoom - 1;
    out.limitGrowth(qsizetype(end));
    quint64 rows = 0;
    std::shared_ptr<SplitRun> split;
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
        checkWidth(stmt, fields);
        bool ended = false;
        if (splittable) {
            rows = writeRows(statement, fields, out, end, byteLimit, 1, nullptr, &ended);
            const QString first = rows ? columnText(stmt, query.split.output) : QString();
            if (!ended)
                rows += writeRows(statement, fields, out, end, byteLimit, kRowsAlone - 1, nullptr, &ended);
            // Only rows that come in order from an index: a sorted plan has read them all.
            if (!ended && sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_SORT, 0) == 0)
                split = planSplit(db, query, values, first, columnText(stmt, query.split.output),
                                  helpers->spare());
            if (split) {
                split->fields = fields;
                split->access = access;
                split->limit = limit;
                split->byteLimit = byteLimit;
                if (holdWriters(db))
                    statement.reset(); // its read ends; the ranges read anew, all on one snapshot
                else
                    split.reset();
            }
        }
        if (!split && !ended)
            rows += writeRows(statement, fields, out, end, byteLimit);
    }
    std::vector<QByteArray> after;
    if (split) {
        out.rewind(countAt + kCountRoom);
        // The first range's bytes go as soon as they are done, with the count in its widest head.
        qint64 sent = 0;
        qsizetype first = 0;
        const auto beginSink = [&] {
            out.finish();
            char* data = bytes.data();
            data[countAt] = char(0x9b);
            std::memset(data + countAt + 1, 0, 8);
            bytes.remove(0, headroom);
            first = bytes.size();
            sink->begin(std::move(bytes), countAt - headroom);
        };
        rows = runSplit(db, statements, *helpers, split, out, end, &after, sink, beginSink, &sent);
        if (sink) {
            if (first + sent > byteLimit)
                overLimit(byteLimit);
            sink->end(rows, first + sent);
            return ByteChain();
        }
    }
    const qsizetype used = CborWriter::headSize(rows);
    const qsizetype shift = kCountRoom - used;
    out.finish();
    qsizetype size = bytes.size() - headroom - shift;
    for (const QByteArray& piece : after)
        size += piece.size();
    if (size > byteLimit)
        overLimit(byteLimit);
    char* data = bytes.data();
    std::memmove(data + headroom + shift, data + headroom, size_t(countAt - headroom));
    CborWriter::writeHead(data + countAt + shift, 4, rows);
    bytes.remove(0, headroom + shift); // moves the start: the room stays free in front
    ByteChain packet(std::move(bytes));
    for (QByteArray& piece : after)
        packet.append(std::move(piece));
    return packet;
}

std::pair<QString, QList<tsql::BoundValue>> queryOverRange(const tsql::TranslatedStatement& query,
                                                           const QList<tsql::BoundValue>& values,
                                                           const QString& lower, const QString& upper)
{
    return rangeStatement(query, values, {lower, upper});
}

QCborMap runQuery(store::Connection& db, const tsql::TranslatedStatement& query, store::GenericAccess access,
                  std::chrono::milliseconds limit)
{
    return QCborValue::fromCbor(encodeQuery(db, query, access, kDefaultFrameLimit, 0, limit).joined())
        .toMap();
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
