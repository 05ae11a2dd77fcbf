/*
 * Takes the payment for a bill, saves or suspends the bill on the server, and prints the receipt
 * or sends the message for it. takeTender() comes first and leaves the split in m_tender and the
 * scan payments in m_heldScans; fillHeader() writes that split into the header packet, which
 * save() sends with the rows. printReceipt() and sendNotice() read the same split along with
 * m_customer, guest and points, so these must still describe the bill just saved.
 */
#include "client/checkout/BillCheckout.h"

#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/payments/CardMoneyDialog.h"
#include "client/payments/PayAttemptLog.h"
#include "client/payments/ScanToPay.h"
#include "client/payments/TF_gz.h"
#include "client/payments/TF_xfsf.h"
#include "client/payments/TF_xjsf.h"
#include "client/peripherals/U_SMS.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ModalRun.h"

#include <optional>

using zd::Currency;

namespace {

// Rows being edited reach the packets too.
void postPending(zd::ClientDataSet& ds)
{
    // A closed dataset is skipped, and one in Browse state has nothing to post.
    if (ds.active() && ds.state() != zd::ClientDataSet::State::Browse)
        ds.post();
}

} // namespace

// Starts from a bill paid in full without discount, dropping the amounts of an earlier try. For a
// total of 300 both ys and ss are 300, so the debt ys - ss - yh is 0.
void BillCheckout::resetTender(Currency total)
{
    m_tender = TenderSplit{};
    m_tender.ys = m_tender.ss = total;
    m_total = total;
}

bool BillCheckout::takeTender(PayMode mode, Currency total, QWidget* parent)
{
    resetTender(total);
    // The dialog's split replaces m_tender only after OK. After a cancel m_tender still holds the
    // reset values, so callers must go by the returned false and not by the amounts.
    const auto run = [this](TenderDialog& tender) {
        if (zd::execModal(tender) != QDialog::Accepted)
            return false;
        m_tender = tender.split();
        return true;
    };
    switch (mode) {
    case PayCash: {
        TF_xjsf tender(parent);
        tender.setReceivableInCash(total);
        return run(tender);
    }
    case PayStoredValue:
        m_tender.czk = total;
        return true;
    case PayBankCard:
        m_tender.xyk = total;
        return true;
    case PayVoucher:
        m_tender.djq = total;
        return true;
    case PayWeChat:
    case PayAlipay: {
        const PayChannel channel = mode == PayWeChat ? PayChannel::WeChat : PayChannel::Alipay;
        (mode == PayWeChat ? m_tender.wx : m_tender.zfb) = total;
        // With nothing to collect, or scanning switched off for the channel, the amount is only
        // recorded in the split.
        if (total <= Currency() || !scanSwitchedOn(channel))
            return true;
        // A payment already collected for this channel and amount is used again, so repeating the
        // checkout after a failed save does not charge the customer twice.
        if (heldScanIndex(m_heldScans, channel, total) >= 0)
            return true;
        const std::optional<CollectedScan> scan = scanToPay().collect(channel, total, parent);
        if (!scan)
            return false;
        m_heldScans = {*scan};
        return true;
    }
    case PayCombined: {
        if (total.isZero())
            return true;
        TF_xfsf tender(parent);
        tender.setReceivable(total);
        tender.czkje = m_customer.knje;
        // Proposes the stored balance first, limited to the total, and the rest in cash. With a
        // total of 200, a balance of 80 gives 80 and 120, a balance of 500 gives 200 and 0, and a
        // zero or negative balance leaves all 200 to cash.
        const Currency stored =
            m_customer.knje > Currency() ? (m_customer.knje > total ? total : m_customer.knje) : Currency();
        tender.setAmount(TenderField::StoredValue, stored);
        tender.setAmount(TenderField::Cash, total - stored);
        tender.holdScans(m_heldScans);
        const bool paid = run(tender);
        // After OK the tender holds every code of this payment; cancelled with codes, the cashier
        // has agreed to drop them.
        if (paid)
            m_heldScans = tender.scans();
        else if (!tender.scans().isEmpty())
            m_heldScans.clear();
        return paid;
    }
    case PayOnAccount: {
        if (total.isZero())
            return true;
        TF_gz tender(parent);
        tender.setReceivable(total);
        tender.czkje = m_customer.knje;
        return run(tender);
    }
    // Suspending takes no money, so it ends in false; suspend() stores such a bill.
    case PaySuspend:
        break;
    }
    return false;
}

void BillCheckout::fillHeader(zd::ClientDataSet& header) const
{
    // Guest details are stored only for a walk-in customer whose details are to be kept; in every
    // other case the four Temp_M_ fields are sent empty.
    const bool keepGuest = m_customer.walkIn() && guest.keep;
    const auto guestText = [keepGuest](const QString& text, int width) {
        return keepGuest ? fitText(text.trimmed(), width) : QString();
    };
    const TenderSplit& t = m_tender;
    // Leaves exactly one row, however often the header is filled. Its fields must already be
    // defined.
    header.emptyDataSet();
    header.append();
    header.fieldByName(u"Member_ID").setAsString(m_customer.memberId);
    header.fieldByName(u"ys").setAsCurrency(t.ys);
    header.fieldByName(u"ss").setAsCurrency(t.ss);
    header.fieldByName(u"yh").setAsCurrency(t.yh);
    header.fieldByName(u"U_Name").setAsString(U_Name);
    header.fieldByName(u"Chain_ID").setAsString(Chain_ID);
    header.fieldByName(u"Chain_Name").setAsString(Chain_Name);
    header.fieldByName(u"ssxj").setAsCurrency(t.ssxj);
    header.fieldByName(u"CZK").setAsCurrency(t.czk);
    header.fieldByName(u"Xyk").setAsCurrency(t.xyk);
    header.fieldByName(u"DJQ").setAsCurrency(t.djq);
    header.fieldByName(u"Wx").setAsCurrency(t.wx);
    header.fieldByName(u"Zfb").setAsCurrency(t.zfb);
    header.fieldByName(u"NR").setAsString(fitText(remark, 100));
    header.fieldByName(u"Consumption_Integral").setAsInteger(points);
    header.fieldByName(u"Temp_M_Name").setAsString(guestText(guest.name, 20));
    header.fieldByName(u"Temp_M_Tel").setAsString(guestText(guest.phone, 50));
    header.fieldByName(u"Temp_M_Add").setAsString(guestText(guest.address, 100));
    header.fieldByName(u"Temp_M_Bz").setAsString(guestText(guest.note, 100));
    header.post();
}

QString BillCheckout::save(const QByteArray& attempt, zd::ClientDataSet& services,
                           zd::ClientDataSet& products, zd::ClientDataSet& packages,
                           const zd::ClientDataSet& header, zd::ClientDataSet& staff)
{
    for (zd::ClientDataSet* ds : {&services, &products, &packages, &staff})
        postPending(*ds);
    // Packed once, after the pending edits are posted, so the request id below is computed from
    // the same data that is sent.
    const Variant fw = datasetVariant(services);
    const Variant cp = datasetVariant(products);
    const Variant tc = datasetVariant(packages);
    const Variant dj = datasetVariant(header);
    const Variant ygtc = datasetVariant(staff);
    const QByteArray content =
        attempt + fw.toCbor() + cp.toCbor() + tc.toCbor() + dj.toCbor() + ygtc.toCbor();
    QString billId;
    {
        // The scope covers just this call and ends before the request is marked as succeeded.
        CallRequestScope request(m_saveRequest.idFor(content));
        if (!callServer([&](TServerMethods1Client& server) {
                return server.Update_Save_Consumption(Result_Str, billId, fw, cp, tc, dj, ygtc);
            })) {
            // The caller learns of the failure from the empty bill id. m_heldScans is left alone,
            // so the next takeTender() can find what was already collected.
            m_unsettled = true;
            return QString();
        }
    }
    m_saveRequest.succeeded();
    // Needs both earlier steps: succeeded() for the request id that lastSucceeded() returns, and
    // the server's answer for billId.
    linkCollectedScans(m_heldScans, m_saveRequest.lastSucceeded(), billId);
    return billId;
}

bool BillCheckout::suspend(zd::ClientDataSet& services, zd::ClientDataSet& products,
                           zd::ClientDataSet& packages)
{
    for (zd::ClientDataSet* ds : {&services, &products, &packages})
        postPending(*ds);
    const Variant fw = datasetVariant(services);
    const Variant cp = datasetVariant(products);
    const Variant tc = datasetVariant(packages);
    {
        // Uses a request of its own, apart from the one for save(), and its content is just the
        // three row packets; no header or staff rows are sent.
        CallRequestScope request(m_suspendRequest.idFor(fw.toCbor() + cp.toCbor() + tc.toCbor()));
        if (!callServer([&](TServerMethods1Client& server) {
                return server.Update_TempSave_Consumption(Result_Str, m_customer.memberId, U_Name, fw, cp,
                                                          tc);
            }))
            return false;
    }
    m_suspendRequest.succeeded();
    return true;
}

void BillCheckout::printReceipt(const QString& billId) const
{
    const bool walkIn = m_customer.walkIn();
    const TenderSplit& t = m_tender;
    THyxx_Print r;
    r.hykh = m_customer.memberId;
    r.hyxm = walkIn ? guest.name.trimmed() : m_customer.memberName;
    r.hyklx = walkIn ? kWalkInCard : m_customer.cardType;
    r.hyjf = walkIn ? 0 : points + m_customer.hyjf;
    // m_customer holds the balance from before the bill, so the amount taken from it is subtracted
    // here: 500 with 200 paid prints 300. With a balance already reloaded it would be subtracted
    // twice.
    r.knje = m_customer.knje - t.czk;
    r.lxdh = m_customer.lxdh;
    r.xfje = m_total;
    r.bcjf = points;
    r.xj = t.xj;
    r.czk = t.czk;
    r.djq = t.djq;
    r.xyk = t.xyk;
    r.zl = t.zl;
    r.wx = t.wx;
    r.zfb = t.zfb;
    // What stays owed: 300 due, 250 paid and 20 discount leave 30.
    r.qk = t.ys - t.ss - t.yh;
    r.U_Name = U_Name;
    r.xfrq = zd::Clock::now().toString(QLatin1String(kDateTimeFormat));
    r.bz = remark;
    r.ID = billId;
    Print_Member_Consumption(r, false);
}

void BillCheckout::sendNotice(const zd::ClientDataSet& packages, const zd::ClientDataSet& services) const
{
    QString names;
    int uses = 0;
    int remaining = 0;
    // Fills the names, the uses and the remaining count from the package and service rows, so both
    // datasets must still hold this bill.
    Getxfcm(packages, services, m_customer.memberId, names, uses, remaining);
    const TenderSplit& t = m_tender;
    Thyxx_SMS sms;
    sms.hykh = m_customer.memberId;
    sms.hymc = m_customer.walkIn() ? guest.name.trimmed() : m_customer.memberName;
    sms.lxdh = m_customer.lxdh;
    sms.xfje = m_total;
    sms.knje = m_customer.knje - t.czk;
    // What the member has spent after this bill, as the desk and the server count it.
    sms.ljxf = m_customer.ljxf + t.ys - t.yh;
    sms.bcjf = points;
    sms.dqjf = points + m_customer.hyjf;
    sms.xfcs = uses;
    sms.ysje = t.ys;
    sms.ssje = t.ss;
    sms.yhje = t.yh;
    sms.qkje = t.ys - t.ss - t.yh;
    sms.SMS_nr = smsValues().hyxf_nr;
    sms.Sms_lx = QString::fromUtf8(kSmsKindConsumption);
    sms.xfmc = names;
    sms.sycs = remaining;
    sms.Send_zt = true;
    SMS_Send_ts(sms);
}
