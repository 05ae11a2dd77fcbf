#pragma once

#include "client/payments/RetryRequest.h"
#include "client/payments/TenderSplit.h"
#include "platform/data/Currency.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QWidget;
namespace zd {
class ClientDataSet;
}

// What the member desk hands the bill form for one bill.
struct BillCustomer
{
    QString memberId = QStringLiteral("无"); // "无": a walk-in
    QString memberName;
    QString cardType;
    QString balanceText; // the desk's balance text
    zd::Currency knje;   // balance when the bill opened
    zd::Currency ljxf;   // cumulative consumption when the bill opened
    int hyjf = 0;        // points when the bill opened
    QString lxdh;        // phone
    QString birthday;    // Member_Birthday text
    int srzt = 0;        // 0 solar, 1 lunar, 3 none

    bool walkIn() const { return memberId == QStringLiteral("无"); }
};

// A walk-in's details on the bill; stored with it only when `keep` (as a prospective member).
struct BillGuest
{
    QString name;
    QString phone;
    QString address;
    QString note;
    bool keep = false;
};

// The paying of one bill, for the bill form and the desk's quick package use alike: the tender
// of the attempt, the header packet, the save and suspend under request ids that stay the same
// while the bill sent does (so a call repeated after a lost answer books once), the receipt and
// the consumption notice.
class BillCheckout
{
public:
    // The payment modes, in the order the bill form shows them.
    enum PayMode
    {
        PayCash,
        PayStoredValue,
        PayBankCard,
        PayVoucher,
        PayCombined,
        PayOnAccount,
        PaySuspend,
        PayWeChat,
        PayAlipay
    };

    explicit BillCheckout(const BillCustomer& customer = {}) : m_customer(customer) {}

    const BillCustomer& customer() const { return m_customer; }
    void setCustomer(const BillCustomer& customer) { m_customer = customer; }

    // The attempt's tender: every amount 0 and the receivable `total`, as a bill paid in full by
    // nothing; takeTender fills it from the mode's dialog.
    void resetTender(zd::Currency total);
    // The tender of one attempt from the mode's dialog (over `parent`); false when the cashier
    // cancelled.
    bool takeTender(PayMode mode, zd::Currency total, QWidget* parent);
    const TenderSplit& tender() const { return m_tender; }
    zd::Currency total() const { return m_total; }

    // The bill's points, remark and walk-in details, as the header and receipt carry them.
    int points = 0;
    QString remark;
    BillGuest guest;

    // One row into the bill's header packet (made by TF_Consumption_Hyxf::createBillDataSets).
    void fillHeader(zd::ClientDataSet& header) const;
    // Update_Save_Consumption with the five packets; `attempt` tells apart bills whose packets
    // are equal (the pay mode). The bill number, or empty when the save did not succeed.
    QString save(const QByteArray& attempt, zd::ClientDataSet& services, zd::ClientDataSet& products,
                 zd::ClientDataSet& packages, const zd::ClientDataSet& header, zd::ClientDataSet& staff);
    // A save went out and did not answer success: when the answer was lost it may be booked.
    bool unsettled() const { return m_unsettled; }
    // Update_TempSave_Consumption with the bill's lines and package uses.
    bool suspend(zd::ClientDataSet& services, zd::ClientDataSet& products, zd::ClientDataSet& packages);

    // The consumption receipt of the saved bill, straight to the printer.
    void printReceipt(const QString& billId) const;
    // The consumption notice: items and uses from the ticked package rows and the service lines.
    void sendNotice(const zd::ClientDataSet& packages, const zd::ClientDataSet& services) const;

private:
    BillCustomer m_customer;
    TenderSplit m_tender;
    zd::Currency m_total;
    bool m_unsettled = false;
    RetryRequest m_saveRequest;
    RetryRequest m_suspendRequest;
    // Pay codes scanned for a save that did not go through: the customer has paid, so the same
    // amount by the same channel is not scanned again, alone or in a combined payment.
    QList<CollectedScan> m_heldScans;
};
