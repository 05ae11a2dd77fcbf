#include "server/methods/operators.h"

#include "platform/data/DataPacket.h"
#include "server/methods/WorkerStore.h"
#include "server/store/Connection.h"
#include "server/store/Passwords.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace zd::server {

using namespace std::chrono_literals;

std::chrono::milliseconds LoginLimiter::lockAfter(int failures)
{
    if (failures < kFreeFailures)
        return 0ms;
    const int doublings = failures - kFreeFailures;
    // Past this the window is at its ceiling anyway; the shift must not overflow.
    if (doublings >= 16)
        return kLongestLock;
    return std::min(kFirstLock * (1 << doublings), kLongestLock);
}

std::chrono::milliseconds LoginLimiter::waitLeft(const QString& name, Clock::time_point now) const
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(keyOf(name));
    if (it == entries_.constEnd() || now >= it->lockedUntil)
        return 0ms;
    return std::chrono::ceil<std::chrono::milliseconds>(it->lockedUntil - now);
}

void LoginLimiter::recordFailure(const QString& name, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[keyOf(name)];
    entry.failures = std::min(entry.failures + 1, 1000000);
    entry.lockedUntil = now + lockAfter(entry.failures);
}

void LoginLimiter::recordSuccess(const QString& name)
{
    std::lock_guard lock(mutex_);
    entries_.remove(keyOf(name));
}

LoginLimiter& loginLimiter()
{
    static LoginLimiter limiter;
    return limiter;
}

QString lockedOutText(std::chrono::milliseconds wait)
{
    const auto seconds = std::max<qint64>(1, (wait.count() + 999) / 1000);
    return QStringLiteral("密码错误次数过多，请%1秒后再试！").arg(seconds);
}

namespace {

// Results: refused (with the reason), the old password is wrong, the operator is locked out for
// a while, the change could not be stored.
constexpr int kRefused = 1;
constexpr int kNotStored = 3;
constexpr int kWrongPassword = 4;
constexpr int kLockedOut = 6;

const QString kAdmin = QStringLiteral("admin");

bool isAdminName(const QString& name)
{
    return name.compare(kAdmin, Qt::CaseInsensitive) == 0;
}

QCborValue refuse(CallArgs& args, const QString& reason)
{
    args.setResultStr(reason);
    return kRefused;
}

// The client's rule for right 8 of Basic_Settings: a '0' there refuses, a shorter string allows,
// and "admin" holds every right whatever his row says.
bool mayEditOperators(const store::OperatorRecord& op)
{
    constexpr int kOperatorSettings = 8;
    if (isAdminName(op.name))
        return true;
    return op.basicSettings.size() < kOperatorSettings || op.basicSettings.at(kOperatorSettings - 1) != u'0';
}

constexpr std::array<const char*, 6> kRightsColumns = {"M_Consume", "Member",         "Report",
                                                       "Stock",     "Basic_Settings", "System"};

struct OperatorEdit
{
    bool isNew = true;
    QString id;
    QString name; // trimmed
    QString password;
    QString chainId;
    QString chainName;
    std::array<QString, kRightsColumns.size()> rights;
};

std::optional<OperatorEdit> readEdit(const QCborValue& v0, QString& problem)
{
    DataPacket packet;
    try {
        packet = DataPacket::fromCbor(v0);
    } catch (const PacketError& e) {
        problem = QStringLiteral("操作员数据无法读取：") + QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (packet.rows.size() != 1) {
        problem = QStringLiteral("操作员数据应为一行，收到%1行！").arg(packet.rows.size());
        return std::nullopt;
    }
    const PacketRow& row = packet.rows.first();
    bool complete = true;
    const auto value = [&](const char* field) -> QVariant {
        const int at = packet.fieldIndex(QLatin1String(field));
        if (at < 0) {
            if (complete)
                problem = QStringLiteral("操作员数据缺少字段%1！").arg(QLatin1String(field));
            complete = false;
            return {};
        }
        return row.at(at);
    };

    OperatorEdit edit;
    const QVariant zt = value("zt");
    edit.id = value("id").toString();
    edit.name = value("U_Name").toString().trimmed();
    edit.password = value("U_Pass").toString();
    edit.chainId = value("Chain_ID").toString();
    edit.chainName = value("Chain_Name").toString();
    for (size_t i = 0; i < kRightsColumns.size(); ++i)
        edit.rights[i] = value(kRightsColumns[i]).toString();
    if (!complete)
        return std::nullopt;
    bool ok = false;
    const int state = zt.toInt(&ok);
    if (!ok || (state != 0 && state != 1)) {
        problem = QStringLiteral("操作员数据的状态zt应为0（增加）或1（修改）！");
        return std::nullopt;
    }
    edit.isNew = state == 0;
    return edit;
}

// Why the edit may not be saved as the rows stand now, or empty when it may. For a modified
// operator `oldName` receives the name his row holds.
QString refusal(store::Connection& db, const QString& acting, const OperatorEdit& edit, QString& oldName)
{
    const std::optional<store::OperatorRecord> actor = store::findOperator(db, acting);
    if (!actor)
        return QStringLiteral("当前操作员已不存在，请重新登录！");
    if (!mayEditOperators(*actor))
        return QStringLiteral("您没有权限操作该功能！");
    if (edit.name.isEmpty())
        return QStringLiteral("请输入操作员名称！");
    if (edit.isNew) {
        if (isAdminName(edit.name))
            return QStringLiteral("“admin”为系统管理员，不能再增加同名操作员！");
    } else {
        const QVariant name =
            store::queryValue(db, QStringLiteral("SELECT U_Name FROM Users WHERE id = ?"), {edit.id});
        if (!name.isValid())
            return QStringLiteral("要修改的操作员不存在，可能已被删除！");
        oldName = name.toString();
        if (isAdminName(oldName))
            return QStringLiteral("“admin”为系统管理员，不能修改！");
        if (isAdminName(edit.name))
            return QStringLiteral("不能将操作员改名为“admin”！");
    }
    const bool taken =
        edit.isNew
            ? store::queryValue(db, QStringLiteral("SELECT 1 FROM Users WHERE U_Name = ? LIMIT 1"),
                                {edit.name})
                  .isValid()
            : store::queryValue(db,
                                QStringLiteral("SELECT 1 FROM Users WHERE U_Name = ? AND id <> ? LIMIT 1"),
                                {edit.name, edit.id})
                  .isValid();
    if (taken)
        return QStringLiteral("操作员名称“%1”已存在，请换一个名称！").arg(edit.name);
    if (!store::queryValue(db, QStringLiteral("SELECT 1 FROM Chain WHERE Chain_ID = ?"), {edit.chainId})
             .isValid())
        return QStringLiteral("所属分店（编号“%1”）不存在！").arg(edit.chainId);
    return {};
}

// The next five-digit id after the largest id that is a plain number.
QString nextOperatorId(store::Connection& db)
{
    const qint64 largest = store::queryValue(db, QStringLiteral("SELECT max(CAST(id AS INTEGER)) FROM Users "
                                                                "WHERE id <> '' AND id NOT GLOB '*[^0-9]*'"))
                               .toLongLong();
    return QStringLiteral("%1").arg(largest + 1, 5, 10, QLatin1Char('0'));
}

// `stored` is the password's stored form; for a modified operator an empty entry keeps his own.
void writeEdit(store::Connection& db, const OperatorEdit& edit, const QString& stored)
{
    QVariantList values{edit.name, edit.chainId, edit.chainName};
    for (const QString& r : edit.rights)
        values << r;
    if (edit.isNew) {
        values.prepend(nextOperatorId(db));
        values << stored;
        store::execute(
            db,
            QStringLiteral("INSERT INTO Users (id, U_Name, Chain_ID, Chain_Name, M_Consume, Member, "
                           "Report, Stock, Basic_Settings, System, U_Pass) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values);
        return;
    }
    QString sql = QStringLiteral("UPDATE Users SET U_Name = ?, Chain_ID = ?, Chain_Name = ?, M_Consume = ?, "
                                 "Member = ?, Report = ?, Stock = ?, Basic_Settings = ?, System = ?");
    if (!edit.password.isEmpty()) {
        sql += QStringLiteral(", U_Pass = ?");
        values << stored;
    }
    values << edit.id;
    store::execute(db, sql + QStringLiteral(" WHERE id = ?"), values);
}

QCborValue updateUsers(CallContext& context, CallArgs& args)
{
    if (context.session.operatorName.isEmpty())
        return refuse(args, QStringLiteral("请先登录后再设置操作员！"));
    QString problem;
    const std::optional<OperatorEdit> edit = readEdit(args.variant(QStringLiteral("v0")), problem);
    if (!edit)
        return refuse(args, problem);
    try {
        store::Connection& db = storeOf(context);
        store::Connection::ServerScope server(db);
        QString oldName;
        problem = refusal(db, context.session.operatorName, *edit, oldName);
        if (!problem.isEmpty())
            return refuse(args, problem);
        // Hashed before the write lock is taken, which a hash would hold for a noticeable time.
        const QString stored = store::hashPassword(edit->password);
        store::Transaction transaction(db);
        // Again under the lock: another client may have changed the rows meanwhile.
        problem = refusal(db, context.session.operatorName, *edit, oldName);
        if (!problem.isEmpty())
            return refuse(args, problem);
        writeEdit(db, *edit, stored);
        transaction.commit();
        if (!edit->isNew && oldName == context.session.operatorName)
            context.session.operatorName = edit->name;
    } catch (const store::StoreError& e) {
        args.setResultStr(QStringLiteral("保存操作员失败：") + e.message());
        return kNotStored;
    }
    args.setResultStr(QString());
    return 0;
}

QCborValue changePassword(CallContext& context, CallArgs& args)
{
    const QString name = args.text(QStringLiteral("U_Name")).trimmed();
    const QString oldPass = args.text(QStringLiteral("Old_Pass"));
    const QString newPass = args.text(QStringLiteral("New_Pass"));
    if (context.session.operatorName.isEmpty())
        return refuse(args, QStringLiteral("请先登录后再修改密码！"));
    try {
        store::Connection& db = storeOf(context);
        const std::optional<store::OperatorRecord> op = store::findOperator(db, name);
        if (!op || op->name != context.session.operatorName)
            return refuse(args, QStringLiteral("只能修改当前登录操作员自己的密码！"));
        LoginLimiter& limiter = loginLimiter();
        const auto wait = limiter.waitLeft(op->name, LoginLimiter::Clock::now());
        if (wait > 0ms) {
            args.setResultStr(lockedOutText(wait));
            return kLockedOut;
        }
        if (!store::verifyPassword(op->storedPassword, oldPass)) {
            limiter.recordFailure(op->name, LoginLimiter::Clock::now());
            args.setResultStr(QStringLiteral("初始密码错误！"));
            return kWrongPassword;
        }
        limiter.recordSuccess(op->name);
        const QString stored = store::hashPassword(newPass);
        store::Transaction transaction(db);
        // Checked against the form the old password was verified with: a change made meanwhile wins.
        if (!store::replaceStoredPassword(db, op->rowid, op->storedPassword, stored)) {
            args.setResultStr(QStringLiteral("初始密码错误！"));
            return kWrongPassword;
        }
        transaction.commit();
    } catch (const store::StoreError& e) {
        args.setResultStr(QStringLiteral("修改密码失败：") + e.message());
        return kNotStored;
    }
    args.setResultStr(QString());
    return 0;
}

// Only "admin" gets the hint; for anyone else the answer says nothing about his password.
QCborValue getPassEmpty(CallContext& context, CallArgs& args)
{
    int empty = 0;
    if (isAdminName(args.text(QStringLiteral("U_Name")).trimmed())) {
        try {
            const std::optional<store::OperatorRecord> admin = store::findOperator(storeOf(context), kAdmin);
            empty = admin && admin->storedPassword.isEmpty() ? 1 : 0;
        } catch (const store::StoreError& e) {
            args.setInteger(QStringLiteral("Pass_Empty"), 0);
            return refuse(args, QStringLiteral("读取操作员信息失败：") + e.message());
        }
    }
    args.setInteger(QStringLiteral("Pass_Empty"), empty);
    args.setResultStr(QString());
    return 0;
}

} // namespace

void registerOperatorMethods(Dispatcher& d)
{
    d.handle(QStringLiteral("Update_Users"), updateUsers);
    d.handle(QStringLiteral("Change_Password"), changePassword);
    d.handle(QStringLiteral("Get_PassEmpty"), getPassEmpty);
}

} // namespace zd::server
