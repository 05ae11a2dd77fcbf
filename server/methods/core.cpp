/*
 * Answers the generic SQL calls, database preparation and upgrade, the operator login and the push
 * log viewer. Handlers read their inputs from CallArgs, work on the store of the calling context,
 * and return a number, with the reason for a failure in Result_Str; the two string calls return
 * text instead. Store errors are caught in each handler that touches the store, so they reach the
 * client as a code and a message. The login is the one handler here that changes the session: it
 * sets the operator name once the login has been recorded.
 */
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/SqlRunner.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/operators.h"
#include "server/store/Connection.h"
#include "server/store/Passwords.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"

#include <QStringList>

#include <algorithm>

namespace zd::server {

namespace {

// Result codes of the generic calls: the text could not be translated, or the database
// refused or failed it. Both carry the reason in Result_Str.
constexpr int kNotTranslated = 1;
// These two numbers overlap with the login codes below, so a result has meaning only together with
// the method that gave it.
constexpr int kNotRun = 2;

// czydl: the operator is unknown, the login names another client run than this connection, the
// login could not be recorded, the password is wrong, the operator has no password yet (admitted
// with a notice), or too many wrong passwords lock him out for a while.
constexpr int kUnknownOperator = 1;
constexpr int kForeignRun = 2;
// Covers every StoreError during the login, a failed operator lookup included, not just a failed
// registration.
constexpr int kNotRecorded = 3;
constexpr int kWrongPassword = 4;
// Unlike the other codes here, this one comes with a completed login: the session is already
// recorded and the operator name set.
constexpr int kAdmittedWithoutPassword = 5;
constexpr int kLockedOut = 6;

QCborValue echoString(CallContext&, CallArgs& args)
{
    return args.text(QStringLiteral("Value"));
}

// Reversed by code points, so characters outside the Basic Multilingual Plane stay whole.
QCborValue reverseString(CallContext&, CallArgs& args)
{
    QList<uint> chars = args.text(QStringLiteral("Value")).toUcs4();
    std::reverse(chars.begin(), chars.end());
    // toUcs4 yields uint while fromUcs4 takes char32_t; both hold one 32-bit code point, hence the
    // cast.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
}

// Translating and running have separate try blocks, so the caller can tell a text that was not
// understood (1) from one the database failed (2).
QCborValue getSearchData(CallContext& context, CallArgs& args)
{
    const QString sql = args.text(QStringLiteral("SqlStr"));
    tsql::TranslatedStatement query;
    try {
        query = shopTranslator().translateQuery(sql);
    } catch (const tsql::TsqlError& e) {
        args.setResultStr(QStringLiteral("查询语句无法执行：") + e.message());
        return kNotTranslated;
    }
    try {
        args.setVariant(QStringLiteral("V1"), runQuery(storeOf(context), query));
    } catch (const store::StoreError& e) {
        args.setResultStr(QStringLiteral("查询失败：") + e.message());
        return kNotRun;
    }
    args.setResultStr(QString());
    return 0;
}

QCborValue exeSql(CallContext& context, CallArgs& args)
{
    const QString sql = args.text(QStringLiteral("SqlStr"));
    QList<tsql::TranslatedStatement> batch;
    try {
        // The whole batch is translated before any of it runs: if the third statement cannot be
        // translated, the first two are not executed either.
        batch = shopTranslator().translateBatch(sql);
    } catch (const tsql::TsqlError& e) {
        args.setResultStr(QStringLiteral("SQL语句无法执行：") + e.message());
        return kNotTranslated;
    }
    try {
        runBatch(storeOf(context), batch);
    } catch (const store::StoreError& e) {
        // This text tells the user that nothing was changed, which relies on runBatch undoing the
        // entire batch when it throws.
        args.setResultStr(QStringLiteral("执行失败，未做任何修改：") + e.message());
        return kNotRun;
    }
    args.setResultStr(QString());
    return 0;
}

QCborValue updateXtqsh(CallContext& context, CallArgs& args)
{
    try {
        store::prepareDatabase(storeOf(context), serverDay());
    } catch (const store::StoreError& e) {
        args.setResultStr(QStringLiteral("系统初始化失败：") + e.message());
        return 1;
    }
    args.setResultStr(QString());
    return 0;
}

QCborValue updateDateClient(CallContext& context, CallArgs& args)
{
    try {
        store::upgradeDatabase(storeOf(context));
    } catch (const store::StoreError& e) {
        args.setResultStr(QStringLiteral("升级数据库失败：") + e.message());
        return 1;
    }
    args.setResultStr(QString());
    return 0;
}

// The checks run in a fixed order: connection, operator, lockout, password. Recording the login
// and setting the session's operator follow only when all have passed.
QCborValue czydl(CallContext& context, CallArgs& args)
{
    const QString name = args.text(QStringLiteral("U_Name")).trimmed();
    const QString appId = args.text(QStringLiteral("AppID"));
    const QString password = args.text(QStringLiteral("U_Pass"));
    // A run may register only its own logins: the id is the one this connection opened with.
    if (appId != context.session.connectionId) {
        args.setResultStr(QStringLiteral("登录标识与本连接不符，请重新启动程序后登录！"));
        return kForeignRun;
    }
    try {
        store::Connection& db = storeOf(context);
        // An empty name skips the lookup and is answered as an unknown operator.
        const std::optional<store::OperatorRecord> op =
            name.isEmpty() ? std::nullopt : store::findOperator(db, name);
        if (!op) {
            args.setResultStr(QStringLiteral("操作员“%1”不存在！").arg(name));
            return kUnknownOperator;
        }
        LoginLimiter& limiter = loginLimiter();
        // Asked before the password is checked, so even the right password is turned down while
        // the lock lasts. The key is the name from the operator list, so failures typed as Admin
        // and admin count together when both find the same record.
        const auto wait = limiter.waitLeft(op->name, LoginLimiter::Clock::now());
        if (wait > std::chrono::milliseconds::zero()) {
            args.setResultStr(lockedOutText(wait));
            return kLockedOut;
        }
        if (!store::verifyPassword(op->storedPassword, password)) {
            limiter.recordFailure(op->name, LoginLimiter::Clock::now());
            args.setResultStr(QStringLiteral("密码错误，请重新输入！"));
            return kWrongPassword;
        }
        limiter.recordSuccess(op->name);
        // The name as the operator list holds it, whatever case the login typed.
        store::recordSession(db, appId, op->name, serverTimestamp());
        // Set after recordSession, which may throw: a login that could not be recorded leaves the
        // session's operator unchanged.
        context.session.operatorName = op->name;
        if (op->storedPassword.isEmpty()) {
            args.setResultStr(QStringLiteral("当前操作员尚未设置密码，请尽快修改密码！"));
            return kAdmittedWithoutPassword;
        }
    } catch (const store::StoreError& e) {
        args.setResultStr(QStringLiteral("登录登记失败：") + e.message());
        return kNotRecorded;
    }
    args.setResultStr(QString());
    return 0;
}

// The day must equal the first ten characters of Date_Time, so an entry stamped 2024-05-01
// 08:30:00 is found with 2024-05-01. A day without entries gives an empty LogStr and still returns
// 0.
QCborValue findWeChatLog(CallContext& context, CallArgs& args)
{
    const QString day = args.text(QStringLiteral("rq")).trimmed();
    QStringList lines;
    try {
        store::Statement s(storeOf(context),
                           QStringLiteral("SELECT Date_Time, Log_Text FROM srv_wechat_log "
                                          "WHERE substr(Date_Time, 1, 10) = ? ORDER BY id"));
        s.bind(1, day);
        while (s.step())
            lines << s.text(0) + u' ' + s.text(1);
    } catch (const store::StoreError& e) {
        args.setResultStr(QStringLiteral("读取微信日志失败：") + e.message());
        return kNotRun;
    }
    args.setText(QStringLiteral("LogStr"), lines.join(QStringLiteral("\r\n")));
    args.setResultStr(QString());
    return 0;
}

} // namespace

// The strings are the names under which the methods are called, so they must match the client's
// spelling exactly. The operator methods are added to the same dispatcher at the end.
void registerCoreMethods(Dispatcher& d)
{
    d.handle(QStringLiteral("EchoString"), echoString);
    d.handle(QStringLiteral("ReverseString"), reverseString);
    d.handle(QStringLiteral("GetSearchData"), getSearchData);
    d.handle(QStringLiteral("Exe_SQL"), exeSql);
    d.handle(QStringLiteral("Update_Xtqsh"), updateXtqsh);
    d.handle(QStringLiteral("Update_Date_Client"), updateDateClient);
    d.handle(QStringLiteral("czydl"), czydl);
    d.handle(QStringLiteral("FindWeChatLog"), findWeChatLog);
    registerOperatorMethods(d);
}

} // namespace zd::server
