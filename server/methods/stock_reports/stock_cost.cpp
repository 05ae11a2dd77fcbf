/*
 * Changes the cost price of one product in one branch and logs the old and the new price. The
 * handler checks the right, the price and the branch, then reads the old cost; a Refusal at any of
 * these points comes before the first write.
 */
#include "common/ResultCodes.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Money.h"
#include "server/methods/stock_reports/StockReportsMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

namespace zd::server {

namespace {

// A number within RightGroup::Stock, where the document rights 2 to 4 and the transfer right 5 are
// counted too.
constexpr int kRightCostEdit = 10;

// The cost of one stock row and its log line, both or neither: the log never tells of a change
// that did not land.
QCborValue updateStockCbj(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("修改成本价失败")}, [&](DedicatedCall& call) {
            store::Connection::ServerScope server(call.db());
            store::Connection& db = call.db();
            const Actor actor = actorOf(call);
            actor.require(RightGroup::Stock, kRightCostEdit);
            const QString productId = args.text(QStringLiteral("P_ID")).trimmed();
            const QString chainId = args.text(QStringLiteral("Chain_ID")).trimmed();
            const Currency price = Currency::fromRaw(args.currency(QStringLiteral("P_CBJ")));
            if (price < Currency())
                throw Refusal(QStringLiteral("成本价不能为负数！"));
            // Head office may edit the cost in any branch, others only in the branch of their
            // session. The ids are compared exactly, so a difference in case is refused as well.
            if (!actor.isHeadOffice() && chainId != actor.chainId)
                throw Refusal(QStringLiteral("只能修改本店的成本价！"));
            // Read before the UPDATE, because the log line needs the value that is about to be
            // overwritten. It also shows whether the row exists: without one the UPDATE would
            // change nothing and the log would still report an edit.
            const QVariant old = store::queryValue(
                db, QStringLiteral("SELECT P_CBJ FROM Stock WHERE P_ID = ? AND Chain_ID = ?"),
                {productId, chainId});
            if (!old.isValid())
                throw Refusal(QStringLiteral("产品“") + productId +
                              QStringLiteral("”在该分店没有库存记录！"));
            store::execute(db, QStringLiteral("UPDATE Stock SET P_CBJ = ? WHERE P_ID = ? AND Chain_ID = ?"),
                           {storedMoney(price), productId, chainId});
            const QString line = QStringLiteral("修改成本价：产品编号：") + productId +
                                 QStringLiteral(" 由成本价：") + moneyOf(old).toString() +
                                 QStringLiteral("修改成：") + price.format2();
            // Filed under the branch of the session, not the one whose cost changed.
            store::execute(
                db, QStringLiteral("INSERT INTO Sys_Log (U_Name, rq, nr, Chain_ID) VALUES (?, ?, ?, ?)"),
                {actor.name, serverTimestamp(), line, actor.chainId});
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerStockCostMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Stock_CBJ, updateStockCbj);
}

} // namespace zd::server
