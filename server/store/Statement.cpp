/*
 * Wraps one SQLite statement from prepare to finalize, and puts writes made outside a transaction
 * in the queue for the file's write lock. The constructors get the statement from a StatementCache
 * or prepare it afresh, and the destructor gives it back or finalizes it accordingly. Parameters
 * are bound before the first step(), and the column readers are meant for the time after a step()
 * that returned true. queryValue and execute run that whole sequence for callers who need one
 * value or a change count.
 */
#include "server/store/Statement.h"

#include "server/store/Connection.h"
#include "server/store/ConnectionState.h"
#include "server/store/StatementCache.h"

#include <sqlite3.h>

namespace zd::store {

namespace {

// The key of the server's own statements, apart from every GenericAccess.
constexpr int kServerAccess = -1;

} // namespace

Statement::Statement(Connection& db, const QString& sql) : db_(db)
{
    if (StatementCache* kept = db.state().serverStatements; kept && !db.genericSqlArmed())
        takeFrom(*kept, sql, kServerAccess);
    else
        prepare(sql);
}

Statement::Statement(Connection& db, const QString& sql, StatementCache& cache, int access) : db_(db)
{
    takeFrom(cache, sql, access);
}

void Statement::takeFrom(StatementCache& cache, const QString& sql, int access)
{
    // Set before prepare, which reads it to choose the persistent flag. It stays set even when
    // take() hands out no slot; the destructor's give() then finalizes the statement instead of
    // keeping it.
    cache_ = &cache;
    stmt_ = cache.take(sql, access, &slot_);
    if (stmt_)
        return;
    // A constructor that throws gets no destructor call, so without this the slot would stay
    // marked in use and its SQL text could not be cached again.
    try {
        prepare(sql);
    } catch (...) {
        cache.give(slot_, nullptr); // frees the slot taken for it
        throw;
    }
}

void Statement::prepare(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    // A statement to be kept tells SQLite so, which keeps it out of the short-lived memory.
    const unsigned flags = cache_ ? SQLITE_PREPARE_PERSISTENT : 0;
    if (sqlite3_prepare_v3(db_.handle(), utf8.constData(), int(utf8.size()), flags, &stmt_, &tail) !=
        SQLITE_OK)
        throw StoreError(db_.errorText());
    if (!stmt_)
        throw StoreError(QStringLiteral("the SQL text holds no statement"));
    // SQLite compiles the first statement and points tail at the rest. Spaces and semicolons may
    // follow: "SELECT 1; " passes, while "SELECT 1; SELECT 2" stops at the second S and throws.
    for (; tail && *tail; ++tail)
        if (!QChar::isSpace(uchar(*tail)) && *tail != ';') {
            // Finalized by hand, since the destructor will not run. takeFrom then gives its slot
            // back with null, so nothing is finalized twice.
            sqlite3_finalize(stmt_);
            throw StoreError(QStringLiteral("one statement expected, more were given"));
        }
}

Statement::~Statement()
{
    // Still set here when the caller stopped before the last row, as step() clears it at the end
    // and on an error.
    if (lockedHere_)
        sqlite3_reset(stmt_); // ends its own transaction before the lock goes
    releaseOwnLock();
    if (cache_)
        cache_->give(slot_, stmt_);
    else
        sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; the local array is
            // gone before the statement runs.
            rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        // Types without a case of their own, such as dates, are stored as the text QVariant
        // converts them to.
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw StoreError(db_.errorText());
    return *this;
}

Statement& Statement::bind(int index, const QString& value)
{
    return bind(index, QVariant(value));
}

Statement& Statement::bind(int index, qint64 value)
{
    return bind(index, QVariant(value));
}

// A write outside a transaction is a transaction of its own: it queues on the file's write lock
// as Transaction does, until its last row.
bool Statement::step()
{
    // Taken at the first step of a run and not again for its later rows. Reads need no lock, and
    // inside an open transaction the write belongs to that transaction.
    if (!lockedHere_ && !db_.holdsWriteLock() && !sqlite3_stmt_readonly(stmt_) &&
        sqlite3_get_autocommit(db_.handle())) {
        db_.takeWriteLock();
        lockedHere_ = true;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // The lock goes before the wait for the disk, so the next writer can work during the sync.
        releaseOwnLock();
        db_.awaitDurable();
        return false;
    }
    // Copied first, because later calls on the connection may replace its error text.
    const QString text = db_.errorText();
    sqlite3_reset(stmt_);
    releaseOwnLock();
    throw StoreError(text);
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    // In SQLite a reset keeps the bound values; clearing them makes parameters not bound again
    // NULL.
    sqlite3_clear_bindings(stmt_);
    releaseOwnLock();
}

void Statement::releaseOwnLock()
{
    if (!lockedHere_)
        return;
    lockedHere_ = false;
    // With autocommit off a transaction is still open, for example after a BEGIN IMMEDIATE run
    // through step(), so the lock stays until that transaction ends.
    if (sqlite3_get_autocommit(db_.handle()))
        db_.releaseWriteLock();
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QString Statement::text(int column) const
{
    // The text is fetched before its length, since the fetch may convert the value and change the
    // byte count. NULL gives a null QString.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

QByteArray Statement::blob(int column) const
{
    // SQLite returns a null pointer for a blob of length zero too, so isNull() is needed to tell
    // it from NULL.
    const void* p = sqlite3_column_blob(stmt_, column);
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : QByteArray();
}

QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(integer(column));
    case SQLITE_FLOAT:
        return QVariant(real(column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB:
        return QVariant(blob(column));
    default:
        return {};
    }
}

static void bindAll(Statement& s, const QVariantList& params)
{
    // List positions count from 0 and parameters from 1, so params.at(0) goes to parameter 1. One
    // value too many makes bind() throw.
    for (int i = 0; i < params.size(); ++i)
        s.bind(i + 1, params.at(i));
}

QVariant queryValue(Connection& db, const QString& sql, const QVariantList& params, const QVariant& fallback)
{
    Statement s(db, sql);
    bindAll(s, params);
    // The fallback stands for a missing row, not for a NULL: a row whose first column is NULL
    // returns a null QVariant.
    return s.step() ? s.value(0) : fallback;
}

int execute(Connection& db, const QString& sql, const QVariantList& params)
{
    Statement s(db, sql);
    bindAll(s, params);
    while (s.step()) {
    }
    // SQLite counts the latest INSERT, UPDATE or DELETE here; another kind of statement leaves the
    // earlier count in place.
    return sqlite3_changes(db.handle());
}

} // namespace zd::store
