#pragma once

#include "client/payments/TenderSplit.h"
#include "platform/data/Currency.h"
#include "platform/devices/PaymentGateway.h"

#include <QList>
#include <QString>

// One scan-to-pay attempt in the server's log: started before the service is asked, so that a
// charge whose answer is lost can always be reconciled; its outcome recorded as it comes.
class PayAttemptLog
{
public:
    // A new row for the order; false, with the call layer's message shown, when the server did
    // not take it: then the service must not be asked.
    bool start(zd::PayService service, const QString& orderNo, zd::Currency amount);
    // The attempt's latest outcome. Quiet: the cashier has the service's answer to act on, and a
    // row left at an earlier outcome is still found by its order number.
    void record(zd::PayOutcome outcome, const QString& message);

private:
    int m_id = 0;
    zd::PayService m_service = zd::PayService::WeChat;
    QString m_orderNo;
    zd::Currency m_amount;
};

// After a save that booked the collected scans: each paid order is linked to the journal row of
// the bill or payment, found by its number when the save answered one, else by the save's
// request id. Quiet, for the save has succeeded; an unlinked order stays in the log.
void linkCollectedScans(const QList<CollectedScan>& scans, const QString& requestId,
                        const QString& number = {});

// The outcome as the log keeps it: "paid", "declined", "unknown", "error".
QString outcomeName(zd::PayOutcome outcome);
