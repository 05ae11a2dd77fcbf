#include "common/PYIndexUnit.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/KeyedSave.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/operators.h"
#include "server/net/Log.h"
#include "server/store/Connection.h"
#include "server/store/Passwords.h"
#include "server/store/Statement.h"

#include <QStringList>
#include <array>
#include <optional>
#include <utility>

namespace zd::server {

namespace {

// The client's rule for right 8 of Basic_Settings: a '0' there refuses, a shorter string allows,
// and "admin" holds every right whatever his row says.
bool mayEditOperators(const OperatorRecord& op)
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

// Refuses unless the operator logged in on the connection still exists and may edit operators.
void requireOperatorEditor(store::Connection& db, const QString& acting)
{
    const std::optional<OperatorRecord> actor = findOperator(db, acting);
    if (!actor)
        throw Refusal(QStringLiteral("当前操作员已不存在，请重新登录！"));
    if (!mayEditOperators(*actor))
        throw Refusal(QStringLiteral("您没有权限操作该功能！"));
}

// Refuses the edit when it may not be saved as the rows stand now. For a modified operator the
// name his row holds comes back.
QString checkEdit(store::Connection& db, const QString& acting, const OperatorEdit& edit)
{
    store::Connection::ServerScope server(db);
    requireOperatorEditor(db, acting);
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
            checkEdit(call.db(), call.operatorName(), edit);
            // Hashed before the write lock is taken, which a hash would hold for a noticeable time.
            stored = store::hashPassword(edit.password);
        },
        [&](DedicatedCall& call) {
            // Again under the lock: another client may have changed the rows meanwhile.
            const QString oldName = checkEdit(call.db(), call.operatorName(), edit);
            writeEdit(call.db(), edit, oldName, stored);
            // A renamed operator keeps the logins of his client runs.
            call.afterCommit([&context, oldName, newName = edit.name] {
                followInSessions(context, [&](store::Connection& sessions) {
                    if (!oldName.isEmpty())
                        renameSessionsOf(sessions, oldName, newName);
                });
            });
            return ResultCode::Ok;
        });
}

// The rows of that id, which the delete takes; refuses when it may not take them.
QStringList checkDelete(store::Connection& db, const QString& acting, const QString& id)
{
    store::Connection::ServerScope server(db);
    requireOperatorEditor(db, acting);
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

// Money as the store keeps it: REAL, rounded to four places by Currency.
QVariant money(const PacketReader& packet, const char* field)
{
    return packet.currency(0, field).toDouble();
}

const KeyedTable kServices{QStringLiteral("Services"), QStringLiteral("S_ID"), QStringLiteral("服务项目"),
                           QStringLiteral("S_Name"), QStringLiteral("S_Name_Code")};

KeyedRow readService(const PacketReader& packet)
{
    KeyedRow row = readKeyedRow(packet, kServices);
    packet.requireFields({"S_Name", "Services_Lb", "S_ZT", "S_Price", "S_Time", "S_Bz", "S_HF", "S_Hlzq"});
    const QString name = packet.text(0, "S_Name").trimmed();
    if (name.isEmpty())
        throw Refusal(QStringLiteral("项目名称不能为空！"));
    row.values = {{QStringLiteral("S_Name"), name},
                  {QStringLiteral("Services_Lb"), packet.text(0, "Services_Lb")},
                  {QStringLiteral("S_ZT"), packet.boolean(0, "S_ZT") ? 1 : 0},
                  {QStringLiteral("S_Price"), money(packet, "S_Price")},
                  {QStringLiteral("S_Time"), packet.integer(0, "S_Time")},
                  {QStringLiteral("S_Bz"), packet.text(0, "S_Bz")},
                  {QStringLiteral("S_HF"), packet.integer(0, "S_HF")},
                  {QStringLiteral("S_Hlzq"), packet.integer(0, "S_Hlzq")}};
    // The editor sends the per-item points empty: they are set elsewhere and kept here.
    for (const char* field : {"S_Jfzt", "S_Jf"}) {
        if (!packet.hasField(field) || packet.isNull(0, field))
            continue;
        const QString column = QString::fromLatin1(field);
        if (column == QLatin1String("S_Jfzt"))
            row.values.append({column, packet.boolean(0, field) ? 1 : 0});
        else
            row.values.append({column, packet.integer(0, field)});
    }
    return row;
}

QCborValue updateServices(CallContext& context, CallArgs& args)
{
    KeyedRow row;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存服务项目失败")},
        [&](DedicatedCall& call) { row = readService(call.packet("v0", QStringLiteral("服务项目"))); },
        [&](DedicatedCall& call) {
            saveKeyed(call, kServices, row);
            return ResultCode::Ok;
        });
}

const KeyedTable kCardTypes{QStringLiteral("Card_Type"), QStringLiteral("id"), QStringLiteral("会员卡类型"),
                            QStringLiteral("Card_Name"), QStringLiteral("Card_Name_Code")};

// A discount factor: 0 (free) to 1 (no discount).
double factor(const PacketReader& packet, const char* field, const QString& what)
{
    const double f = packet.number(0, field);
    if (!(f >= 0))
        throw Refusal(what + QStringLiteral("不能小于0，请重新输入！"));
    if (f > 1)
        throw Refusal(what + QStringLiteral("不能大于1，请重新输入！"));
    return f;
}

KeyedRow readCardType(const PacketReader& packet)
{
    KeyedRow row = readKeyedRow(packet, kCardTypes);
    packet.requireFields(
        {"Card_Name", "Card_Money", "Card_Price", "Services_DZL", "Product_DZL", "Card_BZ", "Card_zt"});
    const QString name = packet.text(0, "Card_Name").trimmed();
    if (name.isEmpty())
        throw Refusal(QStringLiteral("会员卡名称不能为空！"));
    row.values = {
        {QStringLiteral("Card_Name"), name},
        {QStringLiteral("Card_Money"), money(packet, "Card_Money")},
        {QStringLiteral("Card_Price"), money(packet, "Card_Price")},
        {QStringLiteral("Services_DZL"), factor(packet, "Services_DZL", QStringLiteral("服务折扣"))},
        {QStringLiteral("Product_DZL"), factor(packet, "Product_DZL", QStringLiteral("产品折扣"))},
        {QStringLiteral("Card_BZ"), packet.text(0, "Card_BZ")},
        {QStringLiteral("Card_zt"), packet.boolean(0, "Card_zt") ? 1 : 0}};
    return row;
}

// Members and promotion schemes store a card type by its name: a rename follows into both. The
// old name is the stored one, whatever the packet's Card_Name_Old says.
void saveCardType(DedicatedCall& call, const KeyedRow& row)
{
    store::Connection& db = call.db();
    store::Connection::ServerScope server(db);
    const QString name = row.value(QStringLiteral("Card_Name")).toString();
    if (store::queryValue(db, QStringLiteral("SELECT 1 FROM Card_Type WHERE Card_Name = ? AND id <> ?"),
                          {name, row.key})
            .isValid())
        throw Refusal(QStringLiteral("会员卡名称“") + name + QStringLiteral("”已被其他会员卡类型使用！"));
    const QVariant oldName =
        row.isNew ? QVariant()
                  : store::queryValue(db, QStringLiteral("SELECT Card_Name FROM Card_Type WHERE id = ?"),
                                      {row.key});
    saveKeyed(call, kCardTypes, row);
    if (!oldName.isValid() || oldName.toString() == name)
        return;
    store::execute(db, QStringLiteral("UPDATE Member SET Member_Card_Type = ? WHERE Member_Card_Type = ?"),
                   {name, oldName});
    store::execute(db, QStringLiteral("UPDATE Promotions SET C_Name = ? WHERE C_ID = ?"), {name, row.key});
}

QCborValue updateCardType(CallContext& context, CallArgs& args)
{
    KeyedRow row;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存会员卡类型失败")},
        [&](DedicatedCall& call) { row = readCardType(call.packet("v0", QStringLiteral("会员卡类型"))); },
        [&](DedicatedCall& call) {
            saveCardType(call, row);
            return ResultCode::Ok;
        });
}

// The operator list's delete, with the editor's right. "admin" stays, and so does the operator
// logged in on this connection, whose client would be left without one.
QCborValue deleteUsers(CallContext& context, CallArgs& args)
{
    const QString id = args.text(QStringLiteral("id"));
    return runDedicated(context, args, {.failureLead = QStringLiteral("删除操作员失败")},
                        [&](DedicatedCall& call) {
                            const QStringList names = checkDelete(call.db(), call.operatorName(), id);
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

void registerMasterdataMethods(Dispatcher& d)
{
    d.handle(QStringLiteral("Update_Users"), updateUsers);
    d.handle(QStringLiteral("Update_Services"), updateServices);
    d.handle(QStringLiteral("Update_Card_type"), updateCardType);
    d.handle(QStringLiteral("Delete_Users"), deleteUsers);
}

} // namespace zd::server
