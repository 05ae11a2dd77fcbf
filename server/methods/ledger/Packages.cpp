/*
 * Keeps the count of remaining uses on a member's package row: takePackageUses lowers it and
 * givePackageUsesBack raises it again. Taking makes its checks before its one UPDATE, so a refusal
 * changes nothing. Giving back learns from the UPDATE itself whether the row still exists.
 */
#include "server/methods/ledger/Packages.h"

#include "server/methods/Refusal.h"
#include "server/methods/ledger/Money.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

namespace zd::server {

PackageRowState takePackageUses(store::Connection& db, const PackageUse& use)
{
    store::Connection::ServerScope server(db);
    const QString item = QStringLiteral("套餐项目“") + use.name;
    // A negative count would pass the check against the uses left and then add uses.
    if (use.uses <= 0)
        throw Refusal(item + QStringLiteral("”的消费次数必须大于0！"));
    // Matching member, item and kind besides the id keeps a bill from using up another member's
    // row or another item's.
    store::Statement s(
        db,
        QStringLiteral("SELECT Package_SYCS, Package_DJ FROM Member_Package WHERE id = ? AND Member_ID = ? "
                       "AND S_id = ? AND Package_lx = ?"));
    s.bind(1, use.packageRow);
    s.bind(2, use.memberId);
    s.bind(3, use.itemId);
    s.bind(4, qint64(use.product ? 1 : 0));
    if (!s.step())
        throw Refusal(item + QStringLiteral("”不属于该会员或已不存在！"));
    const qint64 left = s.integer(0);
    const Currency unitPrice = moneyOf(s.value(1));
    if (use.uses > left)
        throw Refusal(item + QStringLiteral("”只剩") + QString::number(left) +
                      QStringLiteral("次，不能消费") + QString::number(use.uses) + QStringLiteral("次！"));
    // With 5 left and 2 used, the row gets 3. The value comes from the read above, so both belong
    // in one transaction.
    store::execute(db, QStringLiteral("UPDATE Member_Package SET Package_SYCS = ? WHERE id = ?"),
                   {left - use.uses, use.packageRow});
    return {left - use.uses, unitPrice};
}

void givePackageUsesBack(store::Connection& db, qint64 packageRow, qint64 uses, const QString& name)
{
    store::Connection::ServerScope server(db);
    // No ceiling is checked here, so the caller must pass exactly the uses that were taken.
    if (store::execute(
            db, QStringLiteral("UPDATE Member_Package SET Package_SYCS = Package_SYCS + ? WHERE id = ?"),
            {uses, packageRow}) == 0)
        throw Refusal(QStringLiteral("套餐项目“") + name + QStringLiteral("”已退费或删除，本单不能作废！"));
}

} // namespace zd::server
