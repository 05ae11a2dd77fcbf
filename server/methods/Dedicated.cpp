/*
 * Runs the methods that book, so that a call sent twice under one request id books once. The id is
 * looked up first on the worker's connection and again on the shared writer inside the
 * transaction, where the work's answer is stored too. Steps queued by the work run only after the
 * turn is finished. Refusals and database errors become result codes on the parameters as the
 * client sent them; other exceptions pass through to Dispatcher::run.
 */
#include "server/methods/Dedicated.h"

#include "server/methods/ServerTime.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/operators.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"

#include <QCborArray>
#include <QDateTime>
#include <optional>

namespace zd::server {

namespace {

// One row of srv_request. varValues holds the var parameters alone, without names, so it can be
// read only beside the method's parameter table.
struct StoredAnswer
{
    QString appId;
    QString method;
    int result = 0;
    QCborArray varValues;
};

std::optional<StoredAnswer> storedAnswer(store::Connection& db, const QString& request)
{
    store::Connection::ServerScope server(db);
    store::Statement s(db, QStringLiteral("SELECT AppID, Method, Result, Answer FROM srv_request "
                                          "WHERE Request_ID = ?"));
    s.bind(1, request);
    if (!s.step())
        return std::nullopt;
    // Bytes that do not decode to an array give an empty one here; answerAgain then refuses as
    // soon as a var parameter finds no value.
    return StoredAnswer{s.text(0), s.text(1), int(s.integer(2)), QCborValue::fromCbor(s.blob(3)).toArray()};
}

// Keeps table order, on which answerAgain relies. With var parameters at positions 1 and 3, the
// result is [value 1, value 3], and the replay puts element 0 back at 1 and element 1 at 3.
QCborArray varValuesOf(const CallArgs& args)
{
    QCborArray out;
    for (int i = 0; i < args.spec().params.size(); ++i)
        if (args.spec().params[i].isVar)
            out.append(args.values().at(i));
    return out;
}

// Stores the answer and lets go of the answers that have been kept long enough.
void storeAnswer(store::Connection& db, const CallContext& context, const CallArgs& args, int result)
{
    store::Connection::ServerScope server(db);
    const QString now = serverTimestamp();
    const QString expired = QDateTime::currentDateTime()
                                .addDays(-kRequestKeepDays.count())
                                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    store::execute(db, QStringLiteral("DELETE FROM srv_request WHERE Stored_At < ?"), {expired});
    // The connection is the writer with its transaction open, so the answer and the booking are
    // committed or undone together.
    store::execute(db,
                   QStringLiteral("INSERT INTO srv_request (Request_ID, AppID, Method, Result, Answer, "
                                  "Stored_At) VALUES (?, ?, ?, ?, ?, ?)"),
                   {args.request(), context.session.connectionId, args.spec().name, result,
                    QCborValue(varValuesOf(args)).toCbor(), now});
}

// The stored answer put back into the call's parameters; a Refusal when the id belongs to
// another call.
int answerAgain(const StoredAnswer& stored, const CallContext& context, CallArgs& args)
{
    // An id names one call only: the same id from another connection id or for another method must
    // not receive this answer.
    if (stored.appId != context.session.connectionId || stored.method != args.spec().name)
        throw Refusal(QStringLiteral("请求编号已用于其他操作，请重新提交！"));
    // Works on a copy that is put back only when complete. Parameters that are not var keep what
    // the client sent this time.
    QCborArray values = args.values();
    qsizetype next = 0;
    for (int i = 0; i < args.spec().params.size(); ++i) {
        if (!args.spec().params[i].isVar)
            continue;
        if (next >= stored.varValues.size())
            throw Refusal(QStringLiteral("保存的应答无法读取，请重新提交！"));
        values[i] = stored.varValues.at(next++);
    }
    args.setValues(std::move(values));
    return stored.result;
}

} // namespace

PacketReader DedicatedCall::packet(const char* param, const QString& what) const
{
    return PacketReader(m_args.variant(QString::fromLatin1(param)), what);
}

// Steps run in the order they were queued. A step must not call afterCommit itself, since that
// would grow the vector while this loop walks it.
void DedicatedCall::runAfterCommit()
{
    for (const auto& step : m_afterCommit)
        step();
    m_afterCommit.clear();
}

QString notLoggedInText()
{
    return QStringLiteral("当前连接尚未登录操作员，请先登录！");
}

QCborValue runDedicated(CallContext& context, CallArgs& args, const DedicatedRules& rules,
                        const DedicatedWork& work)
{
    // The empty function tests false, so the preparation is skipped.
    return runDedicated(context, args, rules, DedicatedPrepare(), work);
}

QCborValue runDedicated(CallContext& context, CallArgs& args, const DedicatedRules& rules,
                        const DedicatedPrepare& prepare, const DedicatedWork& work)
{
    // Kept for the failure paths, because the preparation or the work may already have changed
    // some parameters when it raises.
    const QCborArray sent = args.values();
    // A call without a request id is never looked up or stored; otherwise all such calls would
    // share the empty id.
    const bool replay = rules.replay && rules.writes && !args.request().isEmpty();
    int result = ResultCode::Ok;
    try {
        if (rules.needsOperator && admittedOperator(context).isEmpty())
            throw Refusal(notLoggedInText());
        store::Connection& db = storeOf(context);
        // A repeat found here costs neither the preparation nor a wait for the writer.
        if (replay)
            if (const std::optional<StoredAnswer> stored = storedAnswer(db, args.request()))
                return answerAgain(*stored, context, args);
        DedicatedCall call(context, args, db);
        args.setResultStr(QString());
        if (prepare)
            prepare(call);
        if (rules.writes) {
            WriteTurn turn(context);
            store::Connection& writer = turn.db();
            // From here call.db() is the writer. A reference to the connection taken during the
            // preparation still points to the worker's own.
            call.writeThrough(writer);
            {
                store::Transaction transaction(writer);
                // Two sends of one id can both miss the first lookup; the one that gets the writer
                // second finds the other's answer here. It returns without work, commit or queued
                // steps.
                if (replay)
                    if (const std::optional<StoredAnswer> stored = storedAnswer(writer, args.request()))
                        return answerAgain(*stored, context, args);
                result = work(call);
                if (replay)
                    storeAnswer(writer, context, args, result);
                transaction.commit();
            }
            // The inner block has closed the transaction by now, so the turn is finished only with
            // the commit behind it.
            turn.finish();
        } else {
            result = work(call);
        }
        call.runAfterCommit();
    } catch (const Refusal& refusal) {
        // The order matters: setValues replaces every parameter, Result_Str included, so the
        // message must follow it. It also drops encoded bytes, which makes Dispatcher::run send an
        // ordinary answer even if a stream had begun.
        args.setValues(sent);
        args.setResultStr(refusal.text());
        return refusal.code();
    } catch (const store::StoreError& e) {
        args.setValues(sent);
        args.setResultStr(rules.failureLead + QStringLiteral("：") + e.message());
        return ResultCode::NotStored;
    }
    return result;
}

} // namespace zd::server
