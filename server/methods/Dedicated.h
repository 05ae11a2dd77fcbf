#pragma once

#include "server/methods/CallArgs.h"
#include "server/methods/PacketReader.h"
#include "server/methods/Refusal.h"
#include "server/net/CallContext.h"

#include <QCborValue>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

namespace zd::store {
class Connection;
}

namespace zd::server {

// How a dedicated method runs; the defaults are those of the methods that book.
struct DedicatedRules
{
    // The start of Result_Str when the database fails: "保存操作员失败" answers
    // "保存操作员失败：<the database's reason>".
    QString failureLead;
    // Refused unless czydl admitted an operator on this connection.
    bool needsOperator = true;
    // A call whose request id is known gets the stored answer again. Only the var parameters
    // and the result are stored, so that no input (a password, say) is kept.
    bool replay = true;
    // False for work that writes nothing to the shop database (a login, recorded in the session
    // file): it runs without the write lock, so a long client statement cannot hold it up. Such
    // work is not replayed.
    bool writes = true;
};

// What the work of a dedicated method has at hand.
class DedicatedCall
{
public:
    DedicatedCall(CallContext& context, CallArgs& args, store::Connection& db)
        : m_context(context), m_args(args), m_db(&db)
    {
    }

    CallArgs& args() const { return m_args; }
    // The worker's own connection for the preparation, the file's shared writer for the work.
    store::Connection& db() const { return *m_db; }
    void writeThrough(store::Connection& writer) { m_db = &writer; }
    SessionState& session() const { return m_context.session; }
    // The operator czydl admitted on this connection; empty only where the rules need none.
    const QString& operatorName() const { return m_context.session.operatorName; }
    // A Variant parameter read as a data packet; `what` names it in messages ("操作员").
    PacketReader packet(const char* param, const QString& what) const;

    // Runs `step` once the work has been committed, never when it is undone: changes of the
    // session or of memory that must follow the database.
    void afterCommit(std::function<void()> step) { m_afterCommit.push_back(std::move(step)); }
    void runAfterCommit();

private:
    CallContext& m_context;
    CallArgs& m_args;
    store::Connection* m_db;
    std::vector<std::function<void()>> m_afterCommit;
};

// The work returns ResultCode::Ok, or a code of success that carries a notice in Result_Str;
// it refuses by raising Refusal.
using DedicatedWork = std::function<int(DedicatedCall&)>;
// Work that needs no write lock: reading packets, hashing, checking a password.
using DedicatedPrepare = std::function<void(DedicatedCall&)>;

// How long answers stay stored under their request ids, at least.
inline constexpr std::chrono::days kRequestKeepDays{7};

// One dedicated call, in this order:
//  1. without an admitted operator (where the rules need one): Refused;
//  2. a request id answered before on this client run by this method: that answer again and
//     nothing booked; one used by another method or client run: Refused;
//  3. `prepare`, outside the transaction;
//  4. its turn at the file's shared writer (WriteTurn), BEGIN IMMEDIATE there, the request id
//     looked up again (a twin of this call may have landed meanwhile), `work`, its answer stored
//     under the request id, COMMIT, the commit on disk; without the turn and the transaction
//     where the rules say the work writes nothing;
//  5. the code `work` returned, only once the commit has succeeded.
// Result_Str is emptied before the work. A Refusal answers its code and text, a
// store::StoreError answers ResultCode::NotStored with the failure lead; either way nothing of
// the work is left. Any other exception is a fault of the method and becomes an error answer.
QCborValue runDedicated(CallContext& context, CallArgs& args, const DedicatedRules& rules,
                        const DedicatedWork& work);
QCborValue runDedicated(CallContext& context, CallArgs& args, const DedicatedRules& rules,
                        const DedicatedPrepare& prepare, const DedicatedWork& work);

// Result_Str of a call that needs an operator on a connection without one.
QString notLoggedInText();

} // namespace zd::server
