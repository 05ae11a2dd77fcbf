/*
 * Records scan payments on the server and later links them to the save that booked them. start()
 * uses the ordinary server call and keeps the row id that record() needs for later outcomes. Those
 * updates and the links go through quietCall(), which turns a failure into a false result that is
 * not passed on, so they cannot interrupt a payment.
 */
#include "client/payments/PayAttemptLog.h"

#include "client/core/U_Public.h"

using zd::PayOutcome;

namespace {

// A call that shows nothing whatever happens; true for result 0.
bool quietCall(const ServerCall& call)
{
    try {
        // The local shared_ptr keeps the client alive for the whole call; without a client the
        // result is false.
        const std::shared_ptr<TServerMethods1Client> server = _Server.get();
        return server && call(*server) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

QString channelName(PayChannel service)
{
    return zd::serviceName(service);
}

} // namespace

QString outcomeName(PayOutcome outcome)
{
    switch (outcome) {
    case PayOutcome::Paid:
        return QStringLiteral("paid");
    case PayOutcome::Declined:
        return QStringLiteral("declined");
    case PayOutcome::Unknown:
        return QStringLiteral("unknown");
    case PayOutcome::Error:
        break;
    }
    // Error arrives here by its break, as would a value outside the enumeration.
    return QStringLiteral("error");
}

bool PayAttemptLog::start(zd::PayService service, const QString& orderNo, zd::Currency amount)
{
    m_service = service;
    m_orderNo = orderNo;
    m_amount = amount;
    int id = 0;
    if (!callServer([&](TServerMethods1Client& server) {
            return server.Log_Pay_Attempt(Result_Str, id, orderNo, channelName(service), amount,
                                          QStringLiteral("sent"), QString());
        }))
        return false;
    // Kept only after the server has accepted the row.
    m_id = id;
    return true;
}

void PayAttemptLog::record(PayOutcome outcome, const QString& message)
{
    // An id of 0 means no row was ever started, so there is nothing to update.
    if (m_id == 0)
        return;
    quietCall([&](TServerMethods1Client& server) {
        // Local copies take what the call writes back, which leaves Result_Str and m_id untouched.
        QString result;
        int id = m_id;
        return server.Log_Pay_Attempt(result, id, m_orderNo, channelName(m_service), m_amount,
                                      outcomeName(outcome), message);
    });
}

void linkCollectedScans(const QList<CollectedScan>& scans, const QString& requestId, const QString& number)
{
    for (const CollectedScan& scan : scans) {
        // A scan without an order number has nothing to be found by. One failed link does not stop
        // the ones after it.
        if (scan.orderNo.isEmpty())
            continue;
        quietCall([&](TServerMethods1Client& server) {
            QString result;
            return server.Link_Pay_Attempt(result, scan.orderNo, requestId, number);
        });
    }
}
