#pragma once

namespace zd::store {

class Connection;

// BEGIN IMMEDIATE now; COMMIT on commit(); ROLLBACK when left any other way (an exception, an
// early return). Refuses to start inside another transaction: one call is one transaction.
class Transaction
{
public:
    explicit Transaction(Connection& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool active() const { return active_; }

private:
    Connection& db_;
    bool active_ = false;
};

// All or nothing for a piece of server work that may run on its own or inside a method's
// transaction: BEGIN IMMEDIATE when none is open, otherwise a savepoint in the caller's.
class AtomicScope
{
public:
    explicit AtomicScope(Connection& db);
    ~AtomicScope();
    AtomicScope(const AtomicScope&) = delete;
    AtomicScope& operator=(const AtomicScope&) = delete;

    void commit();

private:
    Connection& db_;
    bool ownsTransaction_ = false;
    bool active_ = false;
};

} // namespace zd::store
