/*
 * Keeps a record of scan-payment attempts for orders and ties a paid one to the journal row that
 * booked its money. An attempt is first logged with ID 0, which inserts a row and hands its id
 * back; later calls with that id store the outcome. After the bill or payment has been saved, the
 * link call finds that save, the operator's newest paid attempt for the order and the matching
 * journal row, then writes the result into the attempt. Both handlers run inside runDedicated and
 * turn down bad input by throwing Refusal. What they share lives in the srv_pay_attempt table, not
 * in memory.
 */
#include "common/ResultCodes.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/checkout/CheckoutMethods.h"
#include "server/methods/ledger/Actor.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QRegularExpression>

namespace zd::server {

namespace {

// These codes are also column names of the journal table. A new code needs its own branch in
// journalRowOf, which takes everything other than wx as zfb.
const QStringList kChannels = {QStringLiteral("wx"), QStringLiteral("zfb")};
const QStringList kOutcomes = {QStringLiteral("sent"), QStringLiteral("paid"), QStringLiteral("declined"),
                               QStringLiteral("unknown"), QStringLiteral("error")};
const QString kPaid = QStringLiteral("paid");

// The pattern admits 1 to 32 ASCII letters or digits: A1024 passes, while A-1024 and an empty text
// throw Refusal.
QString checkedOrderNo(const CallArgs& args)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{1,32}$"));
    const QString orderNo = args.text(QStringLiteral("Order_No"));
    if (!shape.match(orderNo).hasMatch())
        throw Refusal(QStringLiteral("订单号不正确！"));
    return orderNo;
}

// ID 0 starts a row for a new attempt and answers its id; another ID gives that attempt its
// latest outcome. A paid attempt stays paid: a later, lesser answer cannot undo the charge.
QCborValue logPayAttempt(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("记录扫码收款失败")}, [&](DedicatedCall& call) {
            store::Connection& db = call.db();
            store::Connection::ServerScope server(db);
            const QString orderNo = checkedOrderNo(args);
            const QString channel = args.text(QStringLiteral("Channel"));
            const QString outcome = args.text(QStringLiteral("Outcome"));
            // The amount is a whole number of ten-thousandths, so 12.5 arrives as 125000; the
            // insert divides by 10000 to store it.
            const qint64 amount = args.currency(QStringLiteral("Amount"));
            const QString message = args.text(QStringLiteral("Message")).left(200);
            if (!kChannels.contains(channel))
                throw Refusal(QStringLiteral("支付渠道不正确！"));
            if (!kOutcomes.contains(outcome))
                throw Refusal(QStringLiteral("支付结果不正确！"));
            // Zero passes; only amounts below it are refused.
            if (amount < 0)
                throw Refusal(QStringLiteral("收款金额不能为负数！"));
            const Actor actor = actorOf(call);
            const QString now = serverTimestamp();
            const qint32 id = args.integer(QStringLiteral("ID"));
            if (id == 0) {
                // The link fields start as two empty texts and 0. Journal_ID 0 means not linked
                // yet, and linkPayAttempt fills in all three.
                store::execute(
                    db,
                    QStringLiteral(
                        "INSERT INTO srv_pay_attempt (Order_No, Channel, Amount, Outcome, Message, "
                        "U_Name, Chain_ID, AppID, Created, Updated, Request_ID, DJ_ID, "
                        "Journal_ID) VALUES (?, ?, round(?, 4), ?, ?, ?, ?, ?, ?, ?, '', '', 0)"),
                    {orderNo, channel, double(amount) / 10000, outcome, message, actor.name, actor.chainId,
                     call.session().connectionId, now, now});
                // last_insert_rowid() belongs to the connection, so it has to be read on the same
                // db before anything else inserts there.
                args.setInteger(QStringLiteral("ID"),
                                store::queryValue(db, QStringLiteral("SELECT last_insert_rowid()")).toInt());
                return int(ResultCode::Ok);
            }
            // Order, channel and operator must match as well as the id, so a call cannot change an
            // attempt that another operator logged or that belongs to another order.
            const QVariant was = store::queryValue(
                db,
                QStringLiteral(
                    "SELECT Outcome FROM srv_pay_attempt WHERE id = ? AND Order_No = ? AND Channel = ? "
                    "AND U_Name = ?"),
                {id, orderNo, channel, actor.name});
            if (was.isNull())
                throw Refusal(QStringLiteral("没有这次扫码收款的记录！"));
            // For a paid attempt the call still answers Ok but leaves Message and Updated alone
            // too. The amount stays as first inserted in either case.
            if (was.toString() != kPaid)
                store::execute(
                    db,
                    QStringLiteral("UPDATE srv_pay_attempt SET Outcome = ?, Message = ?, Updated = ? "
                                   "WHERE id = ?"),
                    {outcome, message, now, id});
            return int(ResultCode::Ok);
        });
}

// The journal row a saved bill or payment wrote for the order's paid attempt: by the bill or
// payment number when the save answered one, else the row of the operator's save under that
// request id that holds the attempt's amount on its channel.
qint64 journalRowOf(store::Connection& db, const QString& channel, double amount, const QString& created,
                    const QString& operatorName, const QString& number, const QString& storedAt)
{
    // A column name cannot be bound as a parameter, so it is joined into the SQL text; it comes
    // from these two literals, not from the channel text itself.
    const QString column = channel == u"wx" ? QStringLiteral("wx") : QStringLiteral("zfb");
    // A given number decides alone, without comparing amount or time. When no row matches, max(id)
    // is NULL and the result becomes 0, which the caller reads as not found.
    if (!number.isEmpty())
        return store::queryValue(
                   db,
                   QStringLiteral("SELECT max(id) FROM Member_Account_FKJL WHERE DJ_ID = ? AND ") + column +
                       QStringLiteral(" > 0"),
                   {number}, 0)
            .toLongLong();
    // Without a number, the row must be the operator's, dated between the attempt's creation and
    // the save, with the same amount to four decimals. Rows already named by an attempt are left
    // out, so two payments of 20.00 in one window do not both claim the same row.
    return store::queryValue(
               db,
               QStringLiteral(
                   "SELECT max(f.id) FROM Member_Account_FKJL f WHERE f.U_Name = ? AND f.Date_Time >= ? "
                   "AND f.Date_Time <= ? AND round(f.") +
                   column +
                   QStringLiteral(", 4) = round(?, 4) AND NOT EXISTS (SELECT 1 FROM srv_pay_attempt a WHERE "
                                  "a.Journal_ID = f.id)"),
               {operatorName, created, storedAt, amount}, 0)
        .toLongLong();
}

// Goes from the save to the attempt to the journal row, refusing at the first one missing. The
// update comes last, so a refusal leaves the attempt as it was.
QCborValue linkPayAttempt(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("记录扫码收款失败")}, [&](DedicatedCall& call) {
            store::Connection& db = call.db();
            store::Connection::ServerScope server(db);
            const QString orderNo = checkedOrderNo(args);
            const QString request = args.text(QStringLiteral("Request_ID"));
            const QString number = args.text(QStringLiteral("DJ_ID")).left(20);
            const Actor actor = actorOf(call);
            // Only a save this client run made, and that booked, can claim the payment.
            store::Statement saved(
                db, QStringLiteral("SELECT Stored_At FROM srv_request WHERE Request_ID = ? AND "
                                   "AppID = ? AND Result = 0"));
            saved.bind(1, request);
            saved.bind(2, call.session().connectionId);
            // An empty request id is refused before the statement is stepped.
            if (request.isEmpty() || !saved.step())
                throw Refusal(QStringLiteral("没有找到已保存的单据，无法关联扫码收款！"));
            const QString storedAt = saved.text(0);
            // The newest paid attempt wins: with 7 paid, 8 paid and 9 declined, row 8 is taken.
            store::Statement attempt(
                db, QStringLiteral("SELECT id, Channel, Amount, Created FROM srv_pay_attempt "
                                   "WHERE Order_No = ? AND U_Name = ? AND Outcome = 'paid' "
                                   "ORDER BY id DESC LIMIT 1"));
            attempt.bind(1, orderNo);
            attempt.bind(2, actor.name);
            if (!attempt.step())
                throw Refusal(QStringLiteral("订单“") + orderNo + QStringLiteral("”没有成功的扫码收款！"));
            const qint64 journal = journalRowOf(db, attempt.text(1), attempt.real(2), attempt.text(3),
                                                actor.name, number, storedAt);
            if (journal == 0)
                throw Refusal(QStringLiteral("没有找到这笔扫码收款的单据！"));
            // The number is read back from the journal row because the caller may have sent none.
            const QString journalNumber =
                store::queryValue(db, QStringLiteral("SELECT DJ_ID FROM Member_Account_FKJL WHERE id = ?"),
                                  {journal})
                    .toString();
            // Only the attempt that took the money: a declined one of the same order paid nothing.
            store::execute(
                db,
                QStringLiteral("UPDATE srv_pay_attempt SET Request_ID = ?, DJ_ID = ?, Journal_ID = ?, "
                               "Updated = ? WHERE id = ?"),
                {request, journalNumber, journal, serverTimestamp(), attempt.integer(0)});
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerPayAttemptMethods(Dispatcher& d)
{
    d.handle(MethodId::Log_Pay_Attempt, logPayAttempt);
    d.handle(MethodId::Link_Pay_Attempt, linkPayAttempt);
}

} // namespace zd::server
