/*
 * Saves service items and member card types sent as one packet each. The first callback of an
 * update reads and checks the packet into a KeyedRow, and the second checks the operator's right
 * and writes that row, so malformed input is refused before the write begins. A service goes
 * straight to saveKeyed, while a card type passes through saveCardType, which refuses a name
 * already in use and carries a rename into the tables that refer to it. Failed checks leave by
 * throwing Refusal.
 */
#include "common/PYIndexUnit.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/KeyedSave.h"
#include "server/methods/Rights.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/masterdata/MasterdataMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QStringList>

namespace zd::server {

namespace {

const KeyedTable kServices{QStringLiteral("Services"), QStringLiteral("S_ID"), QStringLiteral("服务项目"),
                           QStringLiteral("S_Name"), QStringLiteral("S_Name_Code")};

KeyedRow readService(const PacketReader& packet)
{
    KeyedRow row = readKeyedRow(packet, kServices);
    packet.requireFields({"S_Name", "Services_Lb", "S_ZT", "S_Price", "S_Time", "S_Bz", "S_HF", "S_Hlzq"});
    // Trimmed before the test, so a name of blanks only is refused and the stored name has no
    // outer spaces.
    const QString name = packet.text(0, "S_Name").trimmed();
    if (name.isEmpty())
        throw Refusal(QStringLiteral("项目名称不能为空！"));
    // This assignment replaces the whole list, so the optional columns below have to be appended
    // after it.
    row.values = {{QStringLiteral("S_Name"), name},
                  {QStringLiteral("Services_Lb"), packet.text(0, "Services_Lb")},
                  {QStringLiteral("S_ZT"), packet.boolean(0, "S_ZT") ? 1 : 0},
                  {QStringLiteral("S_Price"), storedMoney(packet, "S_Price")},
                  {QStringLiteral("S_Time"), packet.integer(0, "S_Time")},
                  {QStringLiteral("S_Bz"), packet.text(0, "S_Bz")},
                  {QStringLiteral("S_HF"), packet.integer(0, "S_HF")},
                  {QStringLiteral("S_Hlzq"), packet.integer(0, "S_Hlzq")}};
    // The editor sends the per-item points empty: they are set elsewhere and kept here.
    for (const char* field : {"S_Jfzt", "S_Jf"}) {
        // An absent or null field adds no column to the row, which is different from writing 0.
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
    // Declared outside the callbacks because the first fills it and the second saves it, both by
    // reference.
    KeyedRow row;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存服务项目失败")},
        [&](DedicatedCall& call) { row = readService(call.packet("v0", QStringLiteral("服务项目"))); },
        [&](DedicatedCall& call) {
            requireRight(call, {rights::kServiceSettings});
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
    // Negated so that NaN is refused as well: every ordered comparison with NaN is false, and a
    // plain f < 0 would let it pass.
    if (!(f >= 0))
        throw Refusal(what + QStringLiteral("不能小于0，请重新输入！"));
    // Both ends are allowed: 0, 0.85 and 1 pass, 1.2 is refused.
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
        {QStringLiteral("Card_Money"), storedMoney(packet, "Card_Money")},
        {QStringLiteral("Card_Price"), storedMoney(packet, "Card_Price")},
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
    // The row's own id is left out, so saving a card type under its unchanged name is not taken
    // for a duplicate.
    if (store::queryValue(db, QStringLiteral("SELECT 1 FROM Card_Type WHERE Card_Name = ? AND id <> ?"),
                          {name, row.key})
            .isValid())
        throw Refusal(QStringLiteral("会员卡名称“") + name + QStringLiteral("”已被其他会员卡类型使用！"));
    // Has to be read before saveKeyed overwrites the row, since members can only be found by the
    // old name afterwards.
    const QVariant oldName =
        row.isNew ? QVariant()
                  : store::queryValue(db, QStringLiteral("SELECT Card_Name FROM Card_Type WHERE id = ?"),
                                      {row.key});
    saveKeyed(call, kCardTypes, row);
    // A new card type has no old name and an unchanged one needs no follow-up, so both end here.
    if (!oldName.isValid() || oldName.toString() == name)
        return;
    // Members are matched by the old name, promotions below by the card type's id. Renaming A to B
    // turns each member's A into B.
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
            // Adding a member is among the rights named here, besides the card type settings.
            requireRight(call, {rights::kCardTypeSettings, rights::kAddMember, rights::kDeskAddMember});
            saveCardType(call, row);
            return ResultCode::Ok;
        });
}

} // namespace

void registerServiceCardTypeMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Services, updateServices);
    d.handle(MethodId::Update_Card_type, updateCardType);
}

} // namespace zd::server
