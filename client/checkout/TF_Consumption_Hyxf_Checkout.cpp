// The checkout of the bill form: tender, save, suspend, receipt and notice.
#include "client/checkout/TF_Consumption_Hyxf.h"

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
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/MoneyEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

using zd::Currency;

namespace {

const QString kCaption = QStringLiteral("系统提示");

// Rows being edited reach the packets too.
void postPending(zd::ClientDataSet& ds)
{
    // A closed dataset, or one in Browse with nothing pending, is left alone; post is called only
    // on an open dataset in another state.
    if (ds.active() && ds.state() != zd::ClientDataSet::State::Browse)
        ds.post();
}

} // namespace

TF_Consumption_Hyxf::PayMode TF_Consumption_Hyxf::payMode() const
{
    // The index of the checked button is cast straight to PayMode, so PayModes must hold its
    // buttons in the order of the enum values. With none checked the mode falls back to cash.
    for (int i = 0; i < PayModes.size(); ++i)
        if (PayModes[i]->isChecked())
            return PayMode(i);
    return PayCash;
}

// The order of the steps matters: takeTender sets the amounts that fillHeader writes into the
// header row, and saveBill sends that row. Each early return leaves the form open, so the cashier
// can change something and try again. Receipt and notice run only once there is a bill number, and
// neither can change the outcome.
void TF_Consumption_Hyxf::checkout()
{
    AdvEdit3->fillEmpty();
    AdvEdit10->fillEmpty();
    const Currency total = AdvEdit10->value();
    const PayMode mode = payMode();
    // Only a shortfall refuses: a balance of 50 pays a total of 50, but not one of 50.01.
    if (mode == PayStoredValue && m_customer.knje < total) {
        zd::MessageBox::information(kCaption, QStringLiteral("卡内金额不足，请选择其它付款方式！"));
        AdvEdit10->setFocus();
        return;
    }
    if (total.isZero() && !zd::MessageBox::confirm(kCaption, QStringLiteral("本单消费为0元，确定要保存吗?")))
        return;
    // Suspending branches off before takeTender, so no payment is collected and no header row is
    // built.
    if (mode == PaySuspend) {
        if (!zd::MessageBox::confirm(kCaption, QStringLiteral("是否确定要临时保存本单据吗?")))
            return;
        if (!suspendBill())
            return;
        // A fresh outcome also drops the unsettled mark that an earlier failed save may have set.
        m_outcome = BillOutcome{};
        m_outcome.suspended = true;
        accept();
        return;
    }
    if (!takeTender(mode, total))
        return;
    fillHeader();
    const QString billId = saveBill(mode);
    // m_heldScans is kept when the save fails, so a second try with the same channel and total
    // finds the collected code instead of charging again.
    if (billId.isEmpty())
        return;
    // This must follow saveBill, which has just marked m_saveRequest as succeeded; the scans are
    // tied to that request and to the new bill number.
    linkCollectedScans(m_heldScans, m_saveRequest.lastSucceeded(), billId);
    m_outcome = BillOutcome{false, billId, ys, yh, czk, billPoints()};
    // A box that is hidden but still checked must not print.
    if (!CheckBox1->isHidden() && CheckBox1->isChecked())
        printReceipt(billId, total);
    if (smsValues().hyxf_SMS)
        sendNotice(total);
    accept();
}

// Splits the total over the amount fields and answers whether checkout may go on to save. False
// means that a dialog or a scan was given up.
bool TF_Consumption_Hyxf::takeTender(PayMode mode, Currency total)
{
    // Amounts of an earlier try must not survive. If a cash payment of 80 failed to save and the
    // cashier switches to bank card, xj must return to zero before xyk becomes 80.
    xj = czk = xyk = djq = wx = zfb = zl = ssxj = yh = Currency();
    ys = ss = total;
    const auto take = [this](const TenderSplit& s) {
        ys = s.ys;
        ss = s.ss;
        yh = s.yh;
        xj = s.xj;
        czk = s.czk;
        xyk = s.xyk;
        djq = s.djq;
        wx = s.wx;
        zfb = s.zfb;
        zl = s.zl;
        ssxj = s.ssxj;
    };
    const auto run = [&take](TenderDialog& tender) {
        // The split is taken over only on OK; after a cancel the fields keep the values set at the
        // top of takeTender.
        if (zd::execModal(tender) != QDialog::Accepted)
            return false;
        take(tender.split());
        return true;
    };
    switch (mode) {
    case PayCash: {
        TF_xjsf tender(this);
        tender.setReceivableInCash(total);
        return run(tender);
    }
    case PayStoredValue:
        // One means covers the whole bill here, so no dialog runs: ys and ss stay at the total, yh
        // stays zero, and the debt ys - ss - yh comes to zero.
        czk = total;
        return true;
    case PayBankCard:
        xyk = total;
        return true;
    case PayVoucher:
        djq = total;
        return true;
    case PayWeChat:
    case PayAlipay: {
        const PayChannel channel = mode == PayWeChat ? PayChannel::WeChat : PayChannel::Alipay;
        (mode == PayWeChat ? wx : zfb) = total;
        // The amount is already booked under its channel, so a zero bill, or a shop with scanning
        // switched off for this channel, goes on without a code.
        if (total <= Currency() || !scanSwitchedOn(channel))
            return true;
        // A code held from an earlier try for this channel and total is used again; otherwise the
        // customer would pay twice.
        if (heldScanIndex(m_heldScans, channel, total) >= 0)
            return true;
        const std::optional<CollectedScan> scan = scanToPay().collect(channel, total, this);
        if (!scan)
            return false;
        m_heldScans = {*scan};
        return true;
    }
    case PayCombined: {
        if (total.isZero())
            return true;
        TF_xfsf tender(this);
        tender.setReceivable(total);
        tender.czkje = m_customer.knje;
        // The proposal takes as much as possible from the card, kept between zero and the total,
        // and the rest in cash. For a total of 100, a balance of 30 gives 30 and 70, a balance of
        // 150 gives 100 and 0, and a negative balance gives 0 and 100.
        const Currency stored =
            m_customer.knje > Currency() ? (m_customer.knje > total ? total : m_customer.knje) : Currency();
        tender.setAmount(TenderField::StoredValue, stored);
        tender.setAmount(TenderField::Cash, total - stored);
        // Codes from an earlier try go into the new dialog, so that payments already collected are
        // counted there.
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
        TF_gz tender(this);
        tender.setReceivable(total);
        tender.czkje = m_customer.knje;
        return run(tender);
    }
    case PaySuspend:
        break;
    }
    return false;
}

void TF_Consumption_Hyxf::fillHeader()
{
    // The typed contact details go into the header only for a walk-in customer with CheckBox_Yxhy
    // checked; otherwise the four Temp_M fields are sent empty.
    const bool guest = m_customer.walkIn() && CheckBox_Yxhy->isChecked();
    const auto guestText = [guest](const QLineEdit* edit, int width) {
        return guest ? fitText(edit->text().trimmed(), width) : QString();
    };
    // Emptying first keeps the packet at one header row when a failed save is tried again.
    CDS_Dj->emptyDataSet();
    CDS_Dj->append();
    CDS_Dj->fieldByName(u"Member_ID").setAsString(m_customer.memberId);
    CDS_Dj->fieldByName(u"ys").setAsCurrency(ys);
    CDS_Dj->fieldByName(u"ss").setAsCurrency(ss);
    CDS_Dj->fieldByName(u"yh").setAsCurrency(yh);
    CDS_Dj->fieldByName(u"U_Name").setAsString(U_Name);
    CDS_Dj->fieldByName(u"Chain_ID").setAsString(Chain_ID);
    CDS_Dj->fieldByName(u"Chain_Name").setAsString(Chain_Name);
    CDS_Dj->fieldByName(u"ssxj").setAsCurrency(ssxj);
    CDS_Dj->fieldByName(u"CZK").setAsCurrency(czk);
    CDS_Dj->fieldByName(u"Xyk").setAsCurrency(xyk);
    CDS_Dj->fieldByName(u"DJQ").setAsCurrency(djq);
    CDS_Dj->fieldByName(u"Wx").setAsCurrency(wx);
    CDS_Dj->fieldByName(u"Zfb").setAsCurrency(zfb);
    CDS_Dj->fieldByName(u"NR").setAsString(fitText(AdvEdit4->text(), 100));
    CDS_Dj->fieldByName(u"Consumption_Integral").setAsInteger(billPoints());
    CDS_Dj->fieldByName(u"Temp_M_Name").setAsString(guestText(Edit_Gkxm, 20));
    CDS_Dj->fieldByName(u"Temp_M_Tel").setAsString(guestText(Edit_Lxdh, 50));
    CDS_Dj->fieldByName(u"Temp_M_Add").setAsString(guestText(Edit_Lxdz, 100));
    CDS_Dj->fieldByName(u"Temp_M_Bz").setAsString(guestText(Edit_Bzxx, 100));
    CDS_Dj->post();
}

// Sends the whole bill in one server call and returns the bill number, or an empty string when the
// call fails.
QString TF_Consumption_Hyxf::saveBill(PayMode mode)
{
    // CDS_Dj is not in this list because fillHeader has already posted its row.
    for (zd::ClientDataSet* ds : {CDS_Services_Xf, CDS_Product_Xf, CDS_Tcxx_Xf, CDS_Ygtc})
        postPending(*ds);
    const Variant fw = datasetVariant(*CDS_Services_Xf);
    const Variant cp = datasetVariant(*CDS_Product_Xf);
    const Variant tc = datasetVariant(*CDS_Tcxx_Xf);
    const Variant dj = datasetVariant(*CDS_Dj);
    const Variant ygtc = datasetVariant(*CDS_Ygtc);
    // The mode counts as content: another mode is another attempt even with the same packets.
    const QByteArray content =
        QByteArray::number(int(mode)) + fw.toCbor() + cp.toCbor() + tc.toCbor() + dj.toCbor() + ygtc.toCbor();
    QString billId;
    {
        // The id is derived from the content, so an unchanged retry counts as the same attempt,
        // while an edited line makes a new one. The scope ends with the block, so the id covers
        // this call alone.
        CallRequestScope request(m_saveRequest.idFor(content));
        if (!callServer([&](TServerMethods1Client& server) {
                return server.Update_Save_Consumption(Result_Str, billId, fw, cp, tc, dj, ygtc);
            })) {
            // The form stays open after this; the mark lasts until a later save or suspend
            // replaces m_outcome.
            m_outcome.unsettled = true;
            return QString();
        }
    }
    m_saveRequest.succeeded();
    return billId;
}

bool TF_Consumption_Hyxf::suspendBill()
{
    // Only the three line lists are suspended, so CDS_Ygtc needs no posting and is not sent.
    for (zd::ClientDataSet* ds : {CDS_Services_Xf, CDS_Product_Xf, CDS_Tcxx_Xf})
        postPending(*ds);
    const Variant fw = datasetVariant(*CDS_Services_Xf);
    const Variant cp = datasetVariant(*CDS_Product_Xf);
    const Variant tc = datasetVariant(*CDS_Tcxx_Xf);
    {
        CallRequestScope request(m_suspendRequest.idFor(fw.toCbor() + cp.toCbor() + tc.toCbor()));
        if (!callServer([&](TServerMethods1Client& server) {
                return server.Update_TempSave_Consumption(Result_Str, m_customer.memberId, U_Name, fw, cp,
                                                          tc);
            }))
            return false;
    }
    // Reached only after the call went through; a failed call returns earlier and leaves the
    // request open for the retry.
    m_suspendRequest.succeeded();
    return true;
}

void TF_Consumption_Hyxf::printReceipt(const QString& billId, Currency total) const
{
    const bool walkIn = m_customer.walkIn();
    THyxx_Print r;
    r.hykh = m_customer.memberId;
    r.hyxm = walkIn ? Edit_Gkxm->text().trimmed() : m_customer.memberName;
    r.hyklx = walkIn ? kWalkInCard : m_customer.cardType;
    // Walk-in customers show no points balance; members see the old balance plus the points of
    // this bill.
    r.hyjf = walkIn ? 0 : billPoints() + m_customer.hyjf;
    // m_customer still holds the balance from before this bill, so the stored-value part is taken
    // off here.
    r.knje = m_customer.knje - czk;
    r.lxdh = m_customer.lxdh;
    r.xfje = total;
    r.bcjf = billPoints();
    r.xj = xj;
    r.czk = czk;
    r.djq = djq;
    r.xyk = xyk;
    r.zl = zl;
    r.wx = wx;
    r.zfb = zfb;
    // What is still owed: with 100 due, a discount of 10 and 60 received, 30 remains.
    r.qk = ys - ss - yh;
    r.U_Name = U_Name;
    r.xfrq = zd::Clock::now().toString(QLatin1String(kDateTimeFormat));
    r.bz = AdvEdit4->text();
    r.ID = billId;
    Print_Member_Consumption(r, false);
}

void TF_Consumption_Hyxf::sendNotice(Currency total) const
{
    QString names;
    int uses = 0;
    int remaining = 0;
    // Getxfcm fills the names and both counts from the package and service lines of this bill.
    Getxfcm(*CDS_Tcxx_Xf, *CDS_Services_Xf, m_customer.memberId, names, uses, remaining);
    Thyxx_SMS sms;
    sms.hykh = m_customer.memberId;
    sms.hymc = m_customer.walkIn() ? Edit_Gkxm->text().trimmed() : m_customer.memberName;
    sms.lxdh = m_customer.lxdh;
    sms.xfje = total;
    sms.knje = m_customer.knje - czk;
    // What the member has spent after this bill, as the desk and the server count it.
    sms.ljxf = m_customer.ljxf + ys - yh;
    sms.bcjf = billPoints();
    sms.dqjf = billPoints() + m_customer.hyjf;
    sms.xfcs = uses;
    sms.ysje = ys;
    sms.ssje = ss;
    sms.yhje = yh;
    sms.qkje = ys - ss - yh;
    sms.SMS_nr = smsValues().hyxf_nr;
    sms.Sms_lx = QString::fromUtf8(kSmsKindConsumption);
    sms.xfmc = names;
    sms.sycs = remaining;
    sms.Send_zt = true;
    SMS_Send_ts(sms);
}
