/*
 * Lends one connection to one worker at a time, under the file's write lock. A turn takes the lock
 * and marks the connection as lent; its end rolls back an open transaction, hands the number of
 * the unsynced commit to the worker's own connection and unlocks. Only then does finish() wait for
 * the disk.
 */
#include "server/store/SharedWriter.h"

#include "server/store/ConnectionState.h"
#include "server/store/SharedFile.h"
#include "server/store/Startup.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace zd::store {

SharedWriter::SharedWriter(Connection db) : db_(std::move(db)), generation_(schemaGeneration())
{
    if (!sqlite3_get_autocommit(db_.handle()))
        throw StoreError(QStringLiteral("a connection in a transaction cannot write for others"));
    db_.mapFile(false);
    db_.state().writesForOthers = true;
    // The connection's state now points into this object, which must stay at its address; the
    // deleted copy operations keep it there.
    db_.state().serverStatements = &statements_;
}

WriterTurn::WriterTurn(SharedWriter& writer, Connection& own) : writer_(&writer), own_(own)
{
    Q_ASSERT(&own.sharedFile() == &writer.db_.sharedFile());
    writer.db_.sharedFile().writeLock.lock();
    Connection::State& state = writer.db_.state();
    state.holdsWriteLock = true;
    state.lent = true;
    // Compared under the lock, so no other turn is using the cached statements while they are
    // cleared.
    if (const quint64 now = schemaGeneration(); now != writer.generation_) {
        writer.statements_.clear();
        writer.generation_ = now;
    }
}

WriterTurn::~WriterTurn()
{
    end();
}

Connection& WriterTurn::db()
{
    Q_ASSERT(writer_);
    return writer_->db_;
}

void WriterTurn::end() noexcept
{
    if (!writer_)
        return;
    Connection& db = writer_->db_;
    // Cleared first so that the destructor after finish() does nothing; a second pass would
    // release a lock the next holder may have.
    writer_ = nullptr;
    {
        Connection::ServerScope server(db);
        if (!sqlite3_get_autocommit(db.handle()))
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // The commit is the worker's to sync, through its own descriptor of the log: the writer's
    // belongs to the next holder as soon as the lock has gone.
    Connection::State& state = db.state();
    std::uint64_t& mine = own_.state().unsyncedCommit;
    // Keeps the later commit: 7 pending here and 9 from the writer give 9, while a turn without a
    // commit brings 0 and leaves 7. The exchange resets the writer's number, so the next turn does
    // not inherit it.
    mine = std::max(mine, std::exchange(state.unsyncedCommit, 0));
    state.lent = false;
    state.holdsWriteLock = false;
    db.sharedFile().writeLock.unlock();
}

void WriterTurn::finish()
{
    end();
    own_.awaitDurable();
}

} // namespace zd::store
