#include "platform/data/DataPacket.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/KeyedSave.h"
#include "server/methods/Rights.h"
#include "server/methods/masterdata/MasterdataMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QCborValue>
#include <QHash>
#include <QVariant>

namespace zd::server {

namespace {

// The member editor opens the staff editor, and with it the category dialog, to add the consultant.
constexpr std::initializer_list<Right> kStaffEditors{rights::kStaffSettings, rights::kAddMember,
                                                     rights::kDeskAddMember};

const KeyedTable kStaff{QStringLiteral("Staff"), QStringLiteral("Staff_ID"), QStringLiteral("员工"),
                        QStringLiteral("Staff_Name"), QStringLiteral("Staff_Name_Code")};

// The editor's Chain_ID, Chain_Name and Old_Name are not read: the branch is the session's and
// the old name the stored one.
KeyedRow readStaff(const PacketReader& packet)
{
    KeyedRow row = readKeyedRow(packet, kStaff);
    packet.requireFields({"Staff_Name", "Staff_zt", "Staff_LB", "Staff_bz"});
    const QString name = packet.text(0, "Staff_Name").trimmed();
    if (name.isEmpty())
        throw Refusal(QStringLiteral("员工名称不能为空！"));
    const QString category = packet.text(0, "Staff_LB");
    if (category.trimmed().isEmpty())
        throw Refusal(QStringLiteral("员工类别不能为空！"));
    row.values = {{QStringLiteral("Staff_Name"), name},
                  {QStringLiteral("Staff_LB"), category},
                  {QStringLiteral("Staff_zt"), packet.boolean(0, "Staff_zt") ? 1 : 0},
                  {QStringLiteral("Staff_bz"), packet.text(0, "Staff_bz")}};
    return row;
}

// Bills, commission rows and members name an employee, so the name is his key across branches.
// An employee of another branch is not the operator's to change. A rename follows into the
// commission rows and the members' consultant, so that both stay with the person; bill lines keep
// the name they were printed with.
void saveStaff(DedicatedCall& call, KeyedRow row)
{
    store::Connection& db = call.db();
    const Actor actor = actorOf(call);
    actor.requireAny(kStaffEditors);
    store::Connection::ServerScope server(db);
    const QString name = row.value(QStringLiteral("Staff_Name")).toString();
    if (store::queryValue(db, QStringLiteral("SELECT 1 FROM Staff WHERE Staff_Name = ? AND Staff_ID <> ?"),
                          {name, row.key})
            .isValid())
        throw Refusal(QStringLiteral("员工姓名“") + name + QStringLiteral("”已被其他员工使用！"));
    QVariant oldName;
    if (!row.isNew) {
        oldName = store::queryValue(
            db, QStringLiteral("SELECT Staff_Name FROM Staff WHERE Staff_ID = ? AND Chain_ID = ?"),
            {row.key, actor.chainId});
        if (!oldName.isValid())
            throw Refusal(QStringLiteral("要修改的员工“") + row.key +
                          QStringLiteral("”不存在，可能已被删除！"));
    }
    row.values.append({QStringLiteral("Chain_ID"), actor.chainId});
    row.values.append({QStringLiteral("Chain_Name"), actor.chainName});
    saveKeyed(call, kStaff, row);
    if (!oldName.isValid() || oldName.toString() == name)
        return;
    store::execute(db, QStringLiteral("UPDATE StaffTC SET Staff_name = ? WHERE Staff_name = ?"),
                   {name, oldName});
    store::execute(db, QStringLiteral("UPDATE Member SET Member_Staff = ? WHERE Member_Staff = ?"),
                   {name, oldName});
}

QCborValue updateStaff(CallContext& context, CallArgs& args)
{
    KeyedRow row;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存员工信息失败")},
        [&](DedicatedCall& call) { row = readStaff(call.packet("v0", QStringLiteral("员工"))); },
        [&](DedicatedCall& call) {
            saveStaff(call, row);
            return ResultCode::Ok;
        });
}

const QString kCategoryWhat = QStringLiteral("员工类别");

DataPacket readCategories(const QCborValue& value)
{
    DataPacket packet;
    try {
        packet = DataPacket::fromCbor(value);
    } catch (const PacketError& e) {
        throw Refusal(kCategoryWhat + QStringLiteral("数据无法读取：") + QString::fromUtf8(e.what()));
    }
    for (const char* field : {"id", "Staff_LB"}) {
        if (packet.fieldIndex(QLatin1String(field)) < 0)
            throw Refusal(kCategoryWhat + QStringLiteral("数据缺少字段") + QString::fromLatin1(field) +
                          QStringLiteral("！"));
    }
    return packet;
}

// A category name as it is stored: trimmed, not empty, and no other row's.
QString categoryName(store::Connection& db, const QVariant& value, const QVariant& id)
{
    const QString name = value.toString().trimmed();
    if (name.isEmpty())
        throw Refusal(QStringLiteral("类别名称不能为空！"));
    const QVariant other =
        id.isValid()
            ? store::queryValue(db, QStringLiteral("SELECT 1 FROM Staff_LB WHERE Staff_LB = ? AND id <> ?"),
                                {name, id})
            : store::queryValue(db, QStringLiteral("SELECT 1 FROM Staff_LB WHERE Staff_LB = ?"), {name});
    if (other.isValid())
        throw Refusal(QStringLiteral("员工类别“") + name + QStringLiteral("”已存在！"));
    return name;
}

// The dialog's change log: deletes and updates by the id the row had when it was loaded, then
// inserts. Employees name their category, so a rename follows into them; commission programs stay
// under the former name and no longer match; a category an employee still has is not deleted.
void applyCategoryChanges(DedicatedCall& call, const DataPacket& packet)
{
    if (!packet.changes)
        return;
    store::Connection& db = call.db();
    store::Connection::ServerScope server(db);
    const int idAt = packet.fieldIndex(u"id");
    const int nameAt = packet.fieldIndex(u"Staff_LB");
    for (const PacketRow& row : packet.changes->deleted) {
        const QVariant id = row.at(idAt);
        const QVariant name =
            store::queryValue(db, QStringLiteral("SELECT Staff_LB FROM Staff_LB WHERE id = ?"), {id});
        if (!name.isValid())
            continue;
        if (store::queryValue(db, QStringLiteral("SELECT 1 FROM Staff WHERE Staff_LB = ? LIMIT 1"), {name})
                .isValid())
            throw Refusal(QStringLiteral("该类别有员工在使用，不能删除！"));
        store::execute(db, QStringLiteral("DELETE FROM Staff_LB WHERE id = ?"), {id});
    }
    for (const ModifiedRow& m : packet.changes->modified) {
        const QVariant id = m.original.at(idAt);
        const QVariant oldName =
            store::queryValue(db, QStringLiteral("SELECT Staff_LB FROM Staff_LB WHERE id = ?"), {id});
        if (!oldName.isValid())
            throw Refusal(QStringLiteral("要修改的员工类别“") + m.original.at(nameAt).toString() +
                          QStringLiteral("”不存在，可能已被删除！"));
        const QString name = categoryName(db, packet.rows.at(m.row).at(nameAt), id);
        store::execute(db, QStringLiteral("UPDATE Staff_LB SET Staff_LB = ? WHERE id = ?"), {name, id});
        if (oldName.toString() == name)
            continue;
        store::execute(db, QStringLiteral("UPDATE Staff SET Staff_LB = ? WHERE Staff_LB = ?"),
                       {name, oldName});
    }
    for (int at : packet.changes->inserted) {
        const QString name = categoryName(db, packet.rows.at(at).at(nameAt), QVariant());
        store::execute(db, QStringLiteral("INSERT INTO Staff_LB (Staff_LB) VALUES (?)"), {name});
    }
}

QCborValue updateStaffLb(CallContext& context, CallArgs& args)
{
    DataPacket packet;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存员工类别失败")},
        [&](DedicatedCall& call) { packet = readCategories(call.args().variant(QStringLiteral("v0"))); },
        [&](DedicatedCall& call) {
            requireRight(call, kStaffEditors);
            applyCategoryChanges(call, packet);
            return ResultCode::Ok;
        });
}

const KeyedTable kChain{QStringLiteral("Chain"), QStringLiteral("Chain_ID"), QStringLiteral("分店"), {}, {}};

KeyedRow readChain(const PacketReader& packet)
{
    KeyedRow row = readKeyedRow(packet, kChain);
    packet.requireFields({"Chain_Name", "Chain_Tel", "Chain_Address", "Chain_BZ"});
    const QString name = packet.text(0, "Chain_Name").trimmed();
    if (name.isEmpty())
        throw Refusal(QStringLiteral("分店名称不能为空！"));
    row.values = {{QStringLiteral("Chain_Name"), name},
                  {QStringLiteral("Chain_Tel"), packet.text(0, "Chain_Tel")},
                  {QStringLiteral("Chain_Address"), packet.text(0, "Chain_Address")},
                  {QStringLiteral("Chain_BZ"), packet.text(0, "Chain_BZ")}};
    return row;
}

// Reports match branches by name: a rename follows into the operators and the staff of the branch.
void saveChain(DedicatedCall& call, const KeyedRow& row)
{
    store::Connection& db = call.db();
    store::Connection::ServerScope server(db);
    saveKeyed(call, kChain, row);
    if (row.isNew)
        return;
    const QVariant name = row.value(QStringLiteral("Chain_Name"));
    for (const char* table : {"Users", "Staff"})
        store::execute(db,
                       QStringLiteral("UPDATE ") + QString::fromLatin1(table) +
                           QStringLiteral(" SET Chain_Name = ? WHERE Chain_ID = ?"),
                       {name, row.key});
}

QCborValue updateChain(CallContext& context, CallArgs& args)
{
    KeyedRow row;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存分店信息失败")},
        [&](DedicatedCall& call) { row = readChain(call.packet("v0", QStringLiteral("分店"))); },
        [&](DedicatedCall& call) {
            // The operator editor adds a branch on the spot as well.
            requireRight(call, {rights::kBranchSettings, rights::kOperatorSettings});
            saveChain(call, row);
            return ResultCode::Ok;
        });
}

} // namespace

void registerStaffMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Staff, updateStaff);
    d.handle(MethodId::Update_Staff_Lb, updateStaffLb);
    d.handle(MethodId::Update_Chain, updateChain);
}

} // namespace zd::server
