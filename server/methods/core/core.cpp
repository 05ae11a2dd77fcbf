#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/SqlRunner.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/operators.h"
#include "server/store/Connection.h"
#include "server/store/Passwords.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"
#include "server/store/Upgrade.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace zd::server {

namespace {

QCborValue echoString(CallContext&, CallArgs& args)
{
    return args.text(QStringLiteral("Value"));
}

// Reversed by code points, so characters outside the Basic Multilingual Plane stay whole.
QCborValue reverseString(CallContext&, CallArgs& args)
{
    QList<uint> chars = args.text(QStringLiteral("Value")).toUcs4();
    std::reverse(chars.begin(), chars.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
}

// The call's other workers, each with its own connection, for the parts of a long query.
class WorkerParts : public QueryHelpers
{
public:
    explicit WorkerParts(Helpers& helpers) : helpers_(helpers) {}
    int spare() const override { return helpers_.spare(); }
    void run(std::function<void(store::Connection&, store::StatementCache*)> part) override
    {
        helpers_.run([part = std::move(part)](WorkerContext& worker) {
            if (auto* store = dynamic_cast<WorkerStore*>(worker.store.get()))
                part(store->db(), &store->statements());
        });
    }

private:
    Helpers& helpers_;
};

QCborValue getSearchData(CallContext& context, CallArgs& args)
{
    const QString sql = args.text(QStringLiteral("SqlStr"));
    tsql::BoundStatement query;
    try {
        query = translateQuery(context, sql);
    } catch (const tsql::TsqlError& e) {
        args.setResultStr(QStringLiteral("查询语句无法执行：") + e.message());
        return ResultCode::Refused;
    }
    // Before the login only what the start-up and the login window read.
    const store::GenericAccess access = admittedOperator(context).isEmpty()
                                            ? store::GenericAccess::BeforeLogin
                                            : store::GenericAccess::Operator;
    try {
        // Room in front for the answer's start: the frame header, the keys and the texts before it.
        const qsizetype headroom = 64 + sql.size() * 3;
        std::optional<WorkerParts> parts;
        if (context.helpers)
            parts.emplace(*context.helpers);
        // The answer of a long query may go while its later rows are read: it starts as a success.
        args.setResultStr(QString());
        PacketSink* sink = parts ? args.streamEncoded(QStringLiteral("V1")) : nullptr;
        args.setEncodedVariant(QStringLiteral("V1"),
                               encodeQuery(storeOf(context), query.statement, access, context.answerLimit,
                                           headroom, kGenericSqlTimeLimit, statementsOf(context),
                                           query.values, parts ? &*parts : nullptr, sink));
    } catch (const store::StoreError& e) {
        args.setResultStr(QStringLiteral("查询失败：") + e.message());
        return ResultCode::NotRun;
    }
    args.setResultStr(QString());
    return ResultCode::Ok;
}

QCborValue exeSql(CallContext& context, CallArgs& args)
{
    if (admittedOperator(context).isEmpty()) {
        args.setResultStr(notLoggedInText());
        return ResultCode::Refused;
    }
    const QString sql = args.text(QStringLiteral("SqlStr"));
    QList<tsql::BoundStatement> batch;
    try {
        batch = translateBatch(context, sql);
    } catch (const tsql::TsqlError& e) {
        args.setResultStr(QStringLiteral("SQL语句无法执行：") + e.message());
        return ResultCode::Refused;
    }
    int changed = 0;
    try {
        QList<tsql::TranslatedStatement> statements;
        QList<QList<tsql::BoundValue>> values;
        for (tsql::BoundStatement& b : batch) {
            statements.append(std::move(b.statement));
            values.append(std::move(b.values));
        }
        WriteTurn turn(context);
        changed = runBatch(turn.db(), statements, kGenericWriteTimeLimit, &turn.statements(), values);
        turn.finish();
    } catch (const store::StoreError& e) {
        args.setResultStr(QStringLiteral("执行失败，未做任何修改：") + e.message());
        return ResultCode::NotRun;
    }
    // The rows the text changed, so that a conditional update can tell whether it took effect.
    args.setResultStr(QString::number(changed));
    return ResultCode::Ok;
}

// Runs at every start, before the login: the schema, the seeds and the members' expiry.
QCborValue updateXtqsh(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args,
        {.failureLead = QStringLiteral("系统初始化失败"), .needsOperator = false, .replay = false},
        [](DedicatedCall& call) {
            store::prepareDatabase(call.db(), serverDay());
            return int(ResultCode::Ok);
        });
}

// The upgrade window of a logged-in operator; a connection before its login changes nothing.
QCborValue updateDateClient(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("升级数据库失败"), .replay = false},
        [](DedicatedCall& call) {
            store::Connection& db = call.db();
            const int before = store::schemaVersion(db);
            const int after = store::upgradeDatabase(db);
            // A damaged file is named to the operator; the upgrade itself has already been undone
            // or was not needed.
            QStringList problems;
            {
                store::Connection::ServerScope server(db);
                store::Statement check(db, QStringLiteral("PRAGMA integrity_check(20)"));
                while (check.step())
                    problems << check.text(0);
            }
            if (problems != QStringList{QStringLiteral("ok")})
                throw Refusal(QStringLiteral("数据库完整性检查发现问题，请用备份恢复数据库：") +
                              problems.join(QStringLiteral("；")));
            call.args().setResultStr(
                before == after
                    ? QStringLiteral("数据库结构已核对，当前为第%1版；完整性检查通过。").arg(after)
                    : QStringLiteral("数据库结构已由第%1版升级到第%2版；完整性检查通过。")
                          .arg(before)
                          .arg(after));
            return int(ResultCode::Ok);
        });
}

// Admits the operator on this connection when the password is his. Results besides Ok: Refused
// (unknown operator), ForeignRun, NotStored, WrongPassword, AdmittedWithNotice (he has no
// password yet), LockedOut.
QCborValue czydl(CallContext& context, CallArgs& args)
{
    const QString name = args.text(QStringLiteral("U_Name")).trimmed();
    const QString appId = args.text(QStringLiteral("AppID"));
    std::optional<OperatorRecord> op;
    quint64 seen = 0;
    return runDedicated(
        context, args,
        {.failureLead = QStringLiteral("登录登记失败"),
         .needsOperator = false,
         .replay = false,
         .writes = false},
        [&](DedicatedCall& call) {
            // A run may register only its own logins: the id is the one this connection opened with.
            if (appId != call.session().connectionId)
                throw Refusal(QStringLiteral("登录标识与本连接不符，请重新启动程序后登录！"),
                              ResultCode::ForeignRun);
            // Read before the operator: a change of the list after this makes the session look again.
            seen = operatorListVersion();
            op = name.isEmpty() ? std::nullopt : findOperator(call.db(), name);
            if (!op)
                throw Refusal(QStringLiteral("操作员“%1”不存在！").arg(name));
            checkOperatorPassword(*op, args.text(QStringLiteral("U_Pass")),
                                  QStringLiteral("密码错误，请重新输入！"));
        },
        [&](DedicatedCall& call) {
            // The name as the operator list holds it, whatever case the login typed.
            recordSession(sessionsOf(context), appId, op->name, serverTimestamp());
            call.afterCommit([&session = call.session(), &args, admitted = op->name, seen] {
                // A new secret for every login: the run's earlier login ends with it.
                QByteArray hash;
                args.setSessionSecret(
                    sessionBook().admit(session.connectionId, admitted, &hash, SessionBook::Clock::now()));
                session.secretHash = hash;
                session.operatorName = admitted;
                session.operatorsSeen = seen;
                session.loginLost = false;
            });
            if (!op->storedPassword.isEmpty())
                return int(ResultCode::Ok);
            args.setResultStr(QStringLiteral("当前操作员尚未设置密码，请尽快修改密码！"));
            return int(ResultCode::AdmittedWithNotice);
        });
}

// Only the operator logged in on this connection changes his own password.
QCborValue changePassword(CallContext& context, CallArgs& args)
{
    std::optional<OperatorRecord> op;
    QString stored;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("修改密码失败")},
        [&](DedicatedCall& call) {
            op = findOperator(call.db(), args.text(QStringLiteral("U_Name")).trimmed());
            if (!op || op->name != call.operatorName())
                throw Refusal(QStringLiteral("只能修改当前登录操作员自己的密码！"));
            checkOperatorPassword(*op, args.text(QStringLiteral("Old_Pass")),
                                  QStringLiteral("初始密码错误！"));
            stored = store::hashPassword(args.text(QStringLiteral("New_Pass")));
        },
        [&](DedicatedCall& call) {
            // Against the form the old password was verified with: a change made meanwhile wins.
            if (!replaceStoredPassword(call.db(), op->rowid, op->storedPassword, stored))
                throw Refusal(QStringLiteral("初始密码错误！"), ResultCode::WrongPassword);
            // His logins on other runs end: whoever held one must know the new password.
            call.afterCommit([&context, name = op->name] { forgetOtherLogins(context, name); });
            return int(ResultCode::Ok);
        });
}

// Ends the login of this connection's run: its secret admits no reconnect after this. Nobody's
// right is asked, as a logout acts only on the caller's own login; without one it changes nothing.
QCborValue logout(CallContext& context, CallArgs& args)
{
    return runDedicated(context, args,
                        {.failureLead = QStringLiteral("注销登录失败"),
                         .needsOperator = false,
                         .replay = false,
                         .writes = false},
                        [&](DedicatedCall&) {
                            endLogin(context);
                            return int(ResultCode::Ok);
                        });
}

// Only "admin" gets the hint; for anyone else the answer says nothing about his password. Asked
// by the login window, before any login.
QCborValue getPassEmpty(CallContext& context, CallArgs& args)
{
    const QString name = args.text(QStringLiteral("U_Name")).trimmed();
    return runDedicated(context, args,
                        {.failureLead = QStringLiteral("读取操作员信息失败"),
                         .needsOperator = false,
                         .replay = false,
                         .writes = false},
                        [&](DedicatedCall& call) {
                            int empty = 0;
                            if (isAdminName(name)) {
                                const std::optional<OperatorRecord> admin =
                                    findOperator(call.db(), QStringLiteral("admin"));
                                empty = admin && admin->storedPassword.isEmpty() ? 1 : 0;
                            }
                            call.args().setInteger(QStringLiteral("Pass_Empty"), empty);
                            return int(ResultCode::Ok);
                        });
}

// One day's push log, for the log viewer.
QCborValue findWeChatLog(CallContext& context, CallArgs& args)
{
    const QString day = args.text(QStringLiteral("rq")).trimmed();
    return runDedicated(context, args,
                        {.failureLead = QStringLiteral("读取微信日志失败"),
                         .needsOperator = false,
                         .replay = false,
                         .writes = false},
                        [&](DedicatedCall& call) {
                            store::Connection& db = call.db();
                            store::Connection::ServerScope server(db);
                            store::Statement s(
                                db, QStringLiteral("SELECT Date_Time, Log_Text FROM srv_wechat_log "
                                                   "WHERE substr(Date_Time, 1, 10) = ? ORDER BY id"));
                            s.bind(1, day);
                            QStringList lines;
                            while (s.step())
                                lines << s.text(0) + u' ' + s.text(1);
                            call.args().setText(QStringLiteral("LogStr"), lines.join(QStringLiteral("\r\n")));
                            return int(ResultCode::Ok);
                        });
}

} // namespace

void registerCoreMethods(Dispatcher& d)
{
    d.handle(MethodId::EchoString, echoString);
    d.handle(MethodId::ReverseString, reverseString);
    d.handle(MethodId::GetSearchData, getSearchData);
    d.handle(MethodId::Exe_SQL, exeSql);
    d.handle(MethodId::Update_Xtqsh, updateXtqsh);
    d.handle(MethodId::Update_Date_Client, updateDateClient);
    d.handle(MethodId::czydl, czydl);
    d.handle(MethodId::FindWeChatLog, findWeChatLog);
    d.handle(MethodId::Change_Password, changePassword);
    d.handle(MethodId::Get_PassEmpty, getPassEmpty);
    d.handle(MethodId::Logout, logout);
}

} // namespace zd::server
