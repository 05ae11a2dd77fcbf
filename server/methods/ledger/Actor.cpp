/*
 * Loads the operator of a call from his database row and decides what his rights strings let him
 * do. actorOf reads the row afresh, so a changed right counts from the next call. may answers for
 * one right; require and requireAny turn a no into a Refusal.
 */
#include "server/methods/ledger/Actor.h"

#include "server/methods/Dedicated.h"
#include "server/methods/operators.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

namespace zd::server {

namespace {

const QString kNoRight = QStringLiteral("您没有权限操作该功能！");

} // namespace

bool Actor::may(RightGroup group, int position) const
{
    // With "101", position 2 is refused and position 4 is allowed. Positions start at 1, since 0
    // would index before the string.
    const QString& flags = rights[size_t(group)];
    return isAdminName(name) || position > flags.size() || flags.at(position - 1) != u'0';
}

void Actor::require(RightGroup group, int position, const QString& refusal) const
{
    if (!may(group, position))
        throw Refusal(refusal.isEmpty() ? kNoRight : refusal);
}

void Actor::requireAny(std::initializer_list<std::pair<RightGroup, int>> anyOf) const
{
    // One match is enough; an empty list refuses everyone, the admin included.
    for (const auto& [group, position] : anyOf)
        if (may(group, position))
            return;
    throw Refusal(kNoRight);
}

Actor actorOf(DedicatedCall& call)
{
    store::Connection& db = call.db();
    store::Connection::ServerScope server(db);
    store::Statement s(db, QStringLiteral("SELECT U_Name, Chain_ID, Chain_Name, M_Consume, Member, Report, "
                                          "Stock, Basic_Settings, System FROM Users "
                                          "WHERE U_Name = ? ORDER BY rowid LIMIT 1"));
    s.bind(1, call.operatorName());
    if (!s.step())
        throw Refusal(QStringLiteral("当前操作员已不存在，请重新登录！"));
    Actor a{s.text(0), s.text(1), s.text(2), {}};
    // The SELECT lists the rights columns from column 3 in RightGroup order, because the enum
    // value indexes the array. Reordering just one of them would mix up the rights.
    for (int i = 0; i < int(a.rights.size()); ++i)
        a.rights[size_t(i)] = s.text(3 + i);
    const QVariant branch =
        store::queryValue(db, QStringLiteral("SELECT Chain_Name FROM Chain WHERE Chain_ID = ?"), {a.chainId});
    if (branch.isValid())
        a.chainName = branch.toString();
    return a;
}

} // namespace zd::server
