#include "common/ResultCodes.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/stock_reports/ShiftFigures.h"
#include "server/methods/stock_reports/StockReportsMethods.h"
#include "server/store/Statement.h"

#include <QRegularExpression>

namespace zd::server {

namespace {

bool isTimestamp(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}(:\\d{2})?)?$"));
    return form.match(text).hasMatch();
}

// The takings figures of a range, for the shift window and the general statistics alike.
QCborValue selectJbtj(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("读取统计数据失败"), .replay = false, .writes = false},
        [&](DedicatedCall& call) {
            FigureRange range{args.text(QStringLiteral("rq1")).trimmed(),
                              args.text(QStringLiteral("rq2")).trimmed(),
                              args.text(QStringLiteral("U_Name")).trimmed(),
                              args.text(QStringLiteral("Chain_ID")).trimmed()};
            if (!isTimestamp(range.from) || !isTimestamp(range.to))
                throw Refusal(QStringLiteral("统计时间格式不正确！"));
            call.args().setVariant(QStringLiteral("v0"), takingsFigures(call.db(), range).toCbor());
            return int(ResultCode::Ok);
        });
}

// The handover row of the outgoing operator: his journal rows from his login second to this
// second, the server's, which is answered in Rq_End so that the window shows the same shift.
// Sums stay NULL for an empty shift. Replayed by request id, so a retry never writes twice.
QCborValue updateJbtj(CallContext& context, CallArgs& args)
{
    const QString begin = args.text(QStringLiteral("Rq_Begin")).trimmed();
    const QString name = args.text(QStringLiteral("U_Name")).trimmed();
    const QString branch = args.text(QStringLiteral("Chain_ID")).trimmed();
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存交班记录失败")}, [&](DedicatedCall& call) {
            if (!isTimestamp(begin) || name.isEmpty())
                throw Refusal(QStringLiteral("交班记录不完整：缺少交班操作员或登录时间！"));
            const QString end = serverTimestamp();
            store::execute(
                call.db(),
                QStringLiteral(
                    "INSERT INTO U_Jbtj (Rq_Begin, Rq_End, XJ, CZK, XYK, DJQ, wx, zfb, U_Name, Chain_ID) "
                    "SELECT ?1, ?2, round(sum(xj), 4), round(sum(czk), 4), round(sum(xyk), 4), "
                    "round(sum(djq), 4), round(sum(wx), 4), round(sum(zfb), 4), ?3, ?4 "
                    "FROM Member_Account_FKJL WHERE U_Name = ?3 AND Date_Time >= ?1 AND Date_Time <= ?5"),
                {begin, end.left(16), name, branch, end});
            call.args().setText(QStringLiteral("Rq_End"), end);
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerShiftMethods(Dispatcher& d)
{
    d.handle(MethodId::Select_Jbtj, selectJbtj);
    d.handle(MethodId::Update_Jbtj, updateJbtj);
}

} // namespace zd::server
