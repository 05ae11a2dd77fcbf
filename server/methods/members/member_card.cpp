/*
 * Changes a member's card number and deletes members. Both handlers check the right first, open a
 * server scope on the connection, and finish their checks before the first write. memberName
 * serves both as the lookup of the name for the log and as the test that the member exists. The
 * card change is driven by the column table kCardColumns, while the delete names its tables
 * itself, so a new member table has to be considered in both places. Each handler ends with a line
 * in Sys_Log.
 */
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/Rights.h"
#include "server/methods/ServerTime.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Money.h"
#include "server/methods/members/MembersMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

namespace zd::server {

namespace {

constexpr Right kDeleteMember{RightGroup::Member, 3};
constexpr Right kCardChange{RightGroup::Member, 7};
// Compared with QString::size(), so it counts UTF-16 units. The refusal in updateMemberChange
// spells out the 20 itself and has to change with it.
constexpr int kCardNumberWidth = 20;

// Every column that holds a member's card number, the member's own row first. A new table that
// keeps the number belongs here, or a card change leaves its rows behind under the old number.
struct CardColumn
{
    // Both names are joined into the SQL text, because a table or column name cannot be a bound
    // parameter; keep them literals.
    const char* table;
    const char* column;
};
// Member is listed twice because jsr_id holds a card number too: a row naming the old number there
// is updated whichever member the row belongs to.
constexpr CardColumn kCardColumns[] = {
    {"Member", "Member_ID"},
    {"Member", "jsr_id"},
    {"Member_Package", "Member_ID"},
    {"Member_Account", "Member_ID"},
    {"Member_Account_FKJL", "Member_ID"},
    {"Member_Consumption", "Member_ID"},
    {"TempSave_Consumption", "Member_ID"},
    {"Member_Remind", "Member_id"},
    {"Member_Photo", "Member_ID"},
    {"Member_Integral", "Member_ID"},
    {"Reservation", "Member_ID"},
    {"StaffTC", "Member_ID"},
    {"Tel_Record", "M_id"},
};

// Operator and branch come from the session's Actor, and the time is taken when the line is
// written.
void insertLog(store::Connection& db, const Actor& actor, const QString& line)
{
    store::execute(db, QStringLiteral("INSERT INTO Sys_Log (U_Name, rq, nr, Chain_ID) VALUES (?, ?, ?, ?)"),
                   {actor.name, serverTimestamp(), line, actor.chainId});
}

// Both handlers call this before they write. The delete has to, since its log line needs the name
// after the row is gone.
QString memberName(store::Connection& db, const QString& memberId)
{
    const QVariant name = store::queryValue(
        db, QStringLiteral("SELECT Member_Name FROM Member WHERE Member_ID = ?"), {memberId});
    if (!name.isValid())
        throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”不存在，可能已被删除！"));
    return name.toString();
}

// The member moves to the new number in every table at once, so that his bills, journal,
// packages and points follow him; the operator is the session's, whatever the call names.
QCborValue updateMemberChange(CallContext& context, CallArgs& args)
{
    // Trimmed before use, so that surrounding blanks are neither compared nor stored as part of a
    // number.
    const QString oldId = args.variant(QStringLiteral("OldMember_ID")).toString().trimmed();
    const QString newId = args.variant(QStringLiteral("NewMember_ID")).toString().trimmed();
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("会员换卡失败")}, [&](DedicatedCall& call) {
            requireRight(call, {kCardChange});
            const Actor actor = actorOf(call);
            if (newId.isEmpty())
                throw Refusal(QStringLiteral("更换的新卡号不能为空！"));
            if (newId.size() > kCardNumberWidth)
                throw Refusal(QStringLiteral("新卡号不能超过20个字符！"));
            store::Connection& db = call.db();
            store::Connection::ServerScope server(db);
            const QString name = memberName(db, oldId);
            // A number in use would mix two members' rows beyond separation. A change to the same
            // number is refused here as well, because the member's own row matches.
            if (store::queryValue(db, QStringLiteral("SELECT 1 FROM Member WHERE Member_ID = ?"), {newId})
                    .isValid())
                throw Refusal(QStringLiteral("新卡号“") + newId +
                              QStringLiteral("”已经存在，请更换其它卡号！"));
            // One UPDATE per entry, for example UPDATE StaffTC SET Member_ID = ? WHERE Member_ID =
            // ?. The new number is bound first and the old one second.
            for (const CardColumn& c : kCardColumns)
                store::execute(db,
                               QStringLiteral("UPDATE ") + QLatin1String(c.table) + QStringLiteral(" SET ") +
                                   QLatin1String(c.column) + QStringLiteral(" = ? WHERE ") +
                                   QLatin1String(c.column) + QStringLiteral(" = ?"),
                               {newId, oldId});
            insertLog(db, actor,
                      QStringLiteral("会员换卡：") + name + QStringLiteral("由[") + oldId +
                          QStringLiteral("]换成[") + newId + u']');
            return int(ResultCode::Ok);
        });
}

// A member who still holds money, owes money or has uses left is kept: deleting him would lose
// what the shop owes him or is owed. His bills and journal rows stay for the reports.
QCborValue deleteMember(CallContext& context, CallArgs& args)
{
    const QString memberId = args.text(QStringLiteral("M_ID")).trimmed();
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("删除会员失败")}, [&](DedicatedCall& call) {
            requireRight(call, {kDeleteMember});
            const Actor actor = actorOf(call);
            store::Connection& db = call.db();
            store::Connection::ServerScope server(db);
            const QString name = memberName(db, memberId);
            // ?1 stands in two places, so one bind fills both. The sum over no package rows is
            // NULL, which ifnull turns into 0. With Member_YS 500, Member_SS 300 and Member_YH 50
            // the debt is 150; rounding to four places keeps floating-point residue from passing
            // for money.
            store::Statement s(db, QStringLiteral("SELECT round(Member_Money, 4), "
                                                  "round(Member_YS - Member_SS - Member_YH, 4), "
                                                  "(SELECT ifnull(sum(Package_SYCS), 0) FROM Member_Package "
                                                  "WHERE Member_ID = ?1) FROM Member WHERE Member_ID = ?1"));
            s.bind(1, memberId);
            s.step();
            // Compared for inequality, so a negative balance blocks the delete too; the same holds
            // for the debt below. Uses block only when their sum is above 0.
            if (const Currency balance = moneyOf(s.value(0)); balance != Currency())
                throw Refusal(QStringLiteral("该会员卡内还有余额") + balance.format2() +
                              QStringLiteral("元，不能删除！"));
            if (const Currency debt = moneyOf(s.value(1)); debt != Currency())
                throw Refusal(QStringLiteral("该会员还有欠款") + debt.format2() +
                              QStringLiteral("元，不能删除！"));
            if (const qint64 uses = s.value(2).toLongLong(); uses > 0)
                throw Refusal(QStringLiteral("该会员的套餐还有") + QString::number(uses) +
                              QStringLiteral("次（件）未使用，不能删除！"));
            for (const char* table : {"Member_Package", "Member_Photo", "Member"})
                store::execute(db,
                               QStringLiteral("DELETE FROM ") + QLatin1String(table) +
                                   QStringLiteral(" WHERE Member_ID = ?"),
                               {memberId});
            store::execute(db, QStringLiteral("DELETE FROM Member_Remind WHERE Member_id = ?"), {memberId});
            insertLog(db, actor, QStringLiteral("删除会员：") + memberId + u';' + name);
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerMemberCardMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_MemberChange, updateMemberChange);
    d.handle(MethodId::Delete_Member, deleteMember);
}

} // namespace zd::server
