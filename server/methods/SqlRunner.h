#pragma once

#include "platform/data/FieldType.h"
#include "platform/wire/ByteChain.h"
#include "server/store/Authorizer.h"
#include "server/store/Connection.h"
#include "server/tsql/TranslationCache.h"
#include "server/tsql/TsqlTranslator.h"

#include <QCborMap>
#include <QList>
#include <chrono>
#include <functional>

namespace zd::store {
class Connection;
class StatementCache;
} // namespace zd::store

namespace zd::server {

// Longest a client's query may run; well above the slowest report. A query does not hold the
// write lock.
inline constexpr std::chrono::milliseconds kGenericSqlTimeLimit{60000};
// Longest a client's statement text may run. It holds the write lock meanwhile, so it stays far
// below the busy timeout that every other write and login waits for that lock with.
inline constexpr std::chrono::milliseconds kGenericWriteTimeLimit{5000};
static_assert(kGenericWriteTimeLimit.count() * 3 <= store::kBusyTimeoutMs);

// The translator over the shop's catalogue; one for every worker thread.
const tsql::TsqlTranslator& shopTranslator();

// The field definitions a result packet carries for these columns. A column without a name
// (an unnamed expression) is called "Column" and its 1-based position, so that every packet
// has unique names; the client reads such columns by position.
QList<FieldDef> packetFields(const QList<tsql::ResultColumn>& columns);

// Runs one translated SELECT with the generic-SQL authorizer armed for `access` over prepare and
// every step, under the time limit, and writes the DataPacket CBOR form of its result as the
// statement steps: the fields of the translator's columns (also for no rows) and the rows with
// each value in its field's type. Money is rounded to 4 places, Booleans are 0 or not, NULL stays
// null. The bytes have `headroom` bytes of free space in front of them (QByteArray's room at its
// beginning), where an answer's start fits without copying them. A packet longer than byteLimit,
// a value that does not fit its field, an SQLite error, a refusal of the authorizer or the time
// limit throws store::StoreError with the reason. With `statements` the prepared statement is
// taken from there and kept there after. `values` are bound to the SQL's parameters ?1, ?2, ...
//
// With `helpers`, a long query that may run in parts (TranslatedStatement::Split) and whose plan
// reads its rows in order without sorting them runs as ranges of its first ORDER BY key at once
// on other workers, on the snapshot this one reads: the same bytes, sooner, in pieces as each
// worker wrote them. Writers are held back only while the parts begin their reads, and only when
// none is writing at the time.
class QueryHelpers
{
public:
    virtual ~QueryHelpers() = default;
    // How many parts could start on other workers now.
    virtual int spare() const = 0;
    // Runs part on another worker, with that worker's connection and statements; it may start
    // late, or never when the server stops.
    virtual void run(std::function<void(store::Connection&, store::StatementCache*)> part) = 0;
};

// Takes a packet while it is still being made, so that the answer is on its way meanwhile: its
// first bytes, where the row count's head at countAt is 0x9b and eight bytes to be written, then
// every further piece in order, then the count and the packet's size. Raises store::StoreError
// when the bytes cannot go.
class PacketSink
{
public:
    virtual ~PacketSink() = default;
    virtual void begin(QByteArray first, qsizetype countAt) = 0;
    virtual void more(QByteArray bytes) = 0;
    virtual void end(quint64 rows, qint64 size) = 0;
};

// With a sink, a query run in parts hands it each range's bytes as soon as the ranges before it
// are done, and returns nothing; a failure after the sink has begun is raised all the same.
ByteChain encodeQuery(store::Connection& db, const tsql::TranslatedStatement& query,
                      store::GenericAccess access, qint64 byteLimit, qsizetype headroom = 0,
                      std::chrono::milliseconds limit = kGenericSqlTimeLimit,
                      store::StatementCache* statements = nullptr, const QList<tsql::BoundValue>& values = {},
                      QueryHelpers* helpers = nullptr, PacketSink* sink = nullptr);

// The text and values of a query that may run in parts (TranslatedStatement::Split) over one range
// (lower, upper] of its key, an empty end open: what each part runs. The index seeks with the
// range's bounds, whatever bounds the query itself has on the key.
std::pair<QString, QList<tsql::BoundValue>> queryOverRange(const tsql::TranslatedStatement& query,
                                                           const QList<tsql::BoundValue>& values,
                                                           const QString& lower, const QString& upper);

// The same packet as a map, within the default frame limit.
QCborMap runQuery(store::Connection& db, const tsql::TranslatedStatement& query, store::GenericAccess access,
                  std::chrono::milliseconds limit = kGenericSqlTimeLimit);

// Runs the statements in order in one BEGIN IMMEDIATE transaction with the authorizer armed for
// an admitted operator and the time limit: all of them land, or on the first failure none does
// (store::StoreError). Returns the number of rows changed, which may be 0. With `prepared` the
// statements are taken from there and kept there after. values[i], when there, are bound to the
// parameters of statements[i].
int runBatch(store::Connection& db, const QList<tsql::TranslatedStatement>& statements,
             std::chrono::milliseconds limit = kGenericWriteTimeLimit,
             store::StatementCache* prepared = nullptr, const QList<QList<tsql::BoundValue>>& values = {});

} // namespace zd::server
