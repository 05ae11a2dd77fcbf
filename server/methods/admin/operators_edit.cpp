#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/Rights.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/admin/AdminMethods.h"
#include "server/methods/operators.h"
#include "server/net/Log.h"
#include "server/store/Connection.h"
#include "server/store/Passwords.h"
#include "server/store/Statement.h"

#include <QStringList>
#include <array>
#include <utility>

namespace zd::server {

namespace {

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

// The editor's one-row packet.
OperatorEdit readEdit(const PacketReader& packet)
{
    packet.requireRows(1);
    packet.requireFields({"zt", "id", "U_Name", "U_Pass", "Chain_ID", "Chain_Name"});
    for (const char* column : kRightsColumns)
        packet.requireFields({column});
    const int state = packet.integer(0, "zt");
    if (state != 0 && state != 1)
        throw Refusal(QStringLiteral("操作员数据的状态zt应为0（增加）或1（修改）！"));
    OperatorEdit edit;
    edit.isNew = state == 0;
    edit.id = packet.text(0, "id");
    edit.name = packet.text(0, "U_Name").trimmed();
    edit.password = packet.text(0, "U_Pass");
    edit.chainId = packet.text(0, "Chain_ID");
    edit.chainName = packet.text(0, "Chain_Name");
    for (size_t i = 0; i < kRightsColumns.size(); ++i)
        edit.rights[i] = packet.text(0, kRightsColumns[i]);
    return edit;
}

// Refuses the edit when it may not be saved as the rows stand now. For a modified operator the
// name his row holds comes back.
QString checkEdit(DedicatedCall& call, const OperatorEdit& edit)
{
    requireRight(call, {rights::kOperatorSettings});
    store::Connection& db = call.db();
    store::Connection::ServerScope server(db);
    if (edit.name.isEmpty())
        throw Refusal(QStringLiteral("请输入操作员名称！"));
    QString oldName;
    if (edit.isNew) {
        if (isAdminName(edit.name))
            throw Refusal(QStringLiteral("“admin”为系统管理员，不能再增加同名操作员！"));
    } else {
        const QVariant name =
            store::queryValue(db, QStringLiteral("SELECT U_Name FROM Users WHERE id = ?"), {edit.id});
        if (!name.isValid())
            throw Refusal(QStringLiteral("要修改的操作员不存在，可能已被删除！"));
        oldName = name.toString();
        if (isAdminName(oldName))
            throw Refusal(QStringLiteral("“admin”为系统管理员，不能修改！"));
        if (isAdminName(edit.name))
            throw Refusal(QStringLiteral("不能将操作员改名为“admin”！"));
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
        throw Refusal(QStringLiteral("操作员名称“%1”已存在，请换一个名称！").arg(edit.name));
    if (!store::queryValue(db, QStringLiteral("SELECT 1 FROM Chain WHERE Chain_ID = ?"), {edit.chainId})
             .isValid())
        throw Refusal(QStringLiteral("所属分店（编号“%1”）不存在！").arg(edit.chainId));
    return oldName;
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
void writeEdit(store::Connection& db, const OperatorEdit& edit, const QString& oldName, const QString& stored)
{
    store::Connection::ServerScope server(db);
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

// Once the list has changed: the logins of the session file follow it. A failure there leaves
// the change in place; the runs concerned log in again.
void followInSessions(CallContext& context, const std::function<void(store::Connection&)>& change)
{
    try {
        change(sessionsOf(context));
    } catch (const store::StoreError& e) {
        logLine(
            QStringLiteral("the recorded logins could not follow an operator change: %1").arg(e.message()));
    }
    operatorListChanged();
}

// Needs right 8 of Basic_Settings, which the client checks too; the server makes the id.
QCborValue updateUsers(CallContext& context, CallArgs& args)
{
    OperatorEdit edit;
    QString stored;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存操作员失败")},
        [&](DedicatedCall& call) {
            edit = readEdit(call.packet("v0", QStringLiteral("操作员")));
            checkEdit(call, edit);
            // Hashed before the write lock is taken, which a hash would hold for a noticeable time.
            stored = store::hashPassword(edit.password);
        },
        [&](DedicatedCall& call) {
            // Again under the lock: another client may have changed the rows meanwhile.
            const QString oldName = checkEdit(call, edit);
            writeEdit(call.db(), edit, oldName, stored);
            // A renamed operator keeps the logins of his client runs.
            call.afterCommit(
                [&context, oldName, newName = edit.name, newPassword = !edit.password.isEmpty()] {
                    followInSessions(context, [&](store::Connection& sessions) {
                        if (!oldName.isEmpty())
                            renameSessionsOf(sessions, oldName, newName);
                        // A new password ends his logins, but not the editor's own.
                        if (!oldName.isEmpty() && newPassword)
                            forgetSessionsOf(sessions, newName, context.session.connectionId);
                    });
                });
            return ResultCode::Ok;
        });
}

// The rows of that id, which the delete takes; refuses when it may not take them.
QStringList checkDelete(DedicatedCall& call, const QString& id)
{
    requireRight(call, {rights::kOperatorSettings});
    store::Connection& db = call.db();
    const QString& acting = call.operatorName();
    store::Connection::ServerScope server(db);
    store::Statement s(db, QStringLiteral("SELECT U_Name FROM Users WHERE id = ?"));
    s.bind(1, id);
    QStringList names;
    while (s.step())
        names << s.text(0);
    if (names.isEmpty())
        throw Refusal(QStringLiteral("要删除的操作员不存在，可能已被删除！"));
    for (const QString& name : names) {
        if (isAdminName(name))
            throw Refusal(QStringLiteral("admin为系统管理员不能删除！"));
        if (name.compare(acting, Qt::CaseInsensitive) == 0)
            throw Refusal(QStringLiteral("不能删除当前登录的操作员！"));
    }
    return names;
}

// The operator list's delete, with the editor's right. "admin" stays, and so does the operator
// logged in on this connection, whose client would be left without one.
QCborValue deleteUsers(CallContext& context, CallArgs& args)
{
    const QString id = args.text(QStringLiteral("id"));
    return runDedicated(context, args, {.failureLead = QStringLiteral("删除操作员失败")},
                        [&](DedicatedCall& call) {
                            const QStringList names = checkDelete(call, id);
                            store::Connection::ServerScope server(call.db());
                            store::execute(call.db(), QStringLiteral("DELETE FROM Users WHERE id = ?"), {id});
                            call.afterCommit([&context, names] {
                                followInSessions(context, [&](store::Connection& sessions) {
                                    for (const QString& name : names)
                                        forgetSessionsOf(sessions, name);
                                });
                            });
                            return int(ResultCode::Ok);
                        });
}

} // namespace

void registerAdminMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Users, updateUsers);
    d.handle(MethodId::Delete_Users, deleteUsers);
    registerInitializationMethods(d);
}

} // namespace zd::server
