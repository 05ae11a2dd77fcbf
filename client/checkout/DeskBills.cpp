/*
 * Runs the desk's bill actions as guards first, then a form or server call, then an update of the
 * desk from the result; a guard that fails returns before anything is booked. Full bills hand the
 * form a BillCustomer snapshot and a package set of their own. Quick package use instead works on
 * the current row of the shared DM->CDS_Tcxx_Xf: usePackage ticks it and savePackageUse books it
 * through m_quickUse. That row and the commission rows in the desk's CDS_Ygtc describe the same
 * use, so they are filled and cleared together.
 */
#include "client/checkout/DeskBills.h"

#include "client/checkout/DeskHistory.h"
#include "client/checkout/StaffCommission.h"
#include "client/checkout/TF_Consumption.h"
#include "client/checkout/TF_Consumption_Hyxf.h"
#include "client/checkout/TF_Consumption_tccp.h"
#include "client/checkout/TF_Consumption_xftc.h"
#include "client/core/CommonRoutines.h"
#include "client/core/DM.h"
#include "client/core/U_Login.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/members/TF_M_Pass.h"
#include "client/peripherals/U_SMS.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using zd::Currency;

namespace {

const QString kDeskBillsCaption = u"系统提示"_s;

// The suspended bill's service and product lines with the items' current list prices and points
// rules, and its package uses.
QString suspendedBillLinesSql(const QString& memberId)
{
    const QString m = QuotedStr(memberId);
    // A union takes its column names from the first select, so product rows also answer to name,
    // price, jfzt and jf. The joins leave out a line whose item is no longer in Services or
    // Product. Ordering by id puts services and products back into one sequence.
    return u"select a.id,a.zt,a.T_ID,b.S_Name as name,b.S_Price as price,b.S_Jfzt as jfzt,b.S_Jf as "
           u"jf,a.dj,a.sl "
           "from TempSave_Consumption a,Services b where a.T_ID=b.S_ID and a.zt=1 and a.Member_ID="_s +
           m +
           u" union all select a.id,a.zt,a.T_ID,b.P_Name,b.P_S_Price,b.P_Jfzt,b.P_Jf,a.dj,a.sl from "
           "TempSave_Consumption a,Product b where a.T_ID=b.P_ID and a.zt=2 and a.Member_ID="_s +
           m + u" order by id"_s;
}

QString suspendedUsesSql(const QString& memberId)
{
    // The zt values 3 and 4 are the rows that suspendedBillLinesSql leaves out, so the two queries
    // share no row.
    return u"select T_ID,sl,zt from TempSave_Consumption where zt in (3,4) and Member_ID="_s +
           QuotedStr(memberId) + u" order by id"_s;
}

QString dropSuspendedSql(const QString& memberId)
{
    // No filter on zt: the item lines and the package uses go in one statement.
    return u"delete from TempSave_Consumption where Member_ID="_s + QuotedStr(memberId);
}

void message(const QString& text)
{
    zd::MessageBox::show(kDeskBillsCaption, text, zd::MessageBox::Icon::Information);
}

bool hasCurrentRow(const zd::ClientDataSet& list)
{
    // True means there is a current row whose fields may be read; callers test this before
    // fieldByName.
    return list.active() && !list.isEmpty();
}

// The bill's package rows from the member's items with uses left (step 5 of opening a bill).
void fillBillPackages(const QString& memberId, zd::ClientDataSet& packages)
{
    // When the query fails the packages stay empty and the bill still opens, just without package
    // items.
    zd::ClientDataSet found;
    if (!Select_SQL(memberPackagesSql(memberId, false), found))
        return;
    for (int r = 0; r < found.recordCount(); ++r) {
        packages.append();
        setPackageItem(packages, found.record(r));
        // Counts and staff start blank, so the bill holds no use until one is entered in it.
        packages.fieldByName(u"Package_XFCS").setAsInteger(0);
        packages.fieldByName(u"ygtc").setAsString(QString());
        packages.post();
    }
    packages.first();
}

} // namespace

DeskBills::DeskBills(TF_Consumption& desk) : m_desk(desk) {}

void DeskBills::openMemberBill()
{
    if (!CheckRight(Rights::M_Consume, 3) || !m_desk.memberUsable())
        return;
    const QString id = m_desk.memberId();
    if (!confirmMemberPassword(id, m_desk.Pass, &m_desk))
        return;
    // Declared ahead of the form, which receives its address, so that it is destroyed after the
    // form.
    zd::ClientDataSet packages;
    TF_Consumption_Hyxf::createPackageItems(packages);
    std::unique_ptr<TF_Consumption_Hyxf> form;
    Currency knje;
    {
        // The block ends before the form runs, which takes the hourglass away while the cashier
        // works.
        zd::HourglassGuard hourglass;
        BillCustomer customer;
        customer.memberId = id;
        // The label positions carry meaning: 1 is the name, 3 the card type, 5 the balance text, 7
        // the card's state and 8 the phone. Other actions here read the same positions, so
        // reordering the labels would put wrong text on bills and receipts.
        customer.memberName = m_desk.valueLabels.at(1)->text();
        customer.cardType = m_desk.valueLabels.at(3)->text();
        customer.balanceText = m_desk.valueLabels.at(5)->text();
        customer.lxdh = m_desk.valueLabels.at(8)->text();
        // Read anew rather than taken from the label; the same figure goes to billEnded afterwards
        // as the balance before the bill.
        knje = Get_knje(id);
        customer.knje = knje;
        customer.ljxf = m_desk.xfje;
        customer.hyjf = m_desk.hyjf;
        customer.birthday = m_desk.csrq;
        customer.srzt = m_desk.srzt;
        fillBillPackages(id, packages);
        // The form preselects stored value for a balance above 0.
        form = std::make_unique<TF_Consumption_Hyxf>(customer, &packages, &m_desk);
        // The suspended bill is read from the server itself, so that it comes back whichever
        // page is in front (a save would otherwise drop it unseen).
        zd::ClientDataSet lines;
        zd::ClientDataSet uses;
        // Both reads must succeed before anything is resumed, so a half-read bill is not shown as
        // if it were whole. One of the sets may be empty: a bill suspended with package uses alone
        // still comes back.
        if (Select_SQL(suspendedBillLinesSql(id), lines) && Select_SQL(suspendedUsesSql(id), uses) &&
            (!lines.isEmpty() || !uses.isEmpty()))
            form->resumeSuspended(lines, uses);
    }
    // An accepted form brings the desk up to date from its outcome. After a cancel the member is
    // reloaded only if a save is unsettled, because that bill may have been booked although the
    // form was left.
    if (zd::execModal(*form) == QDialog::Accepted)
        m_desk.billEnded(form->outcome(), knje);
    else if (form->outcome().unsettled)
        m_desk.reloadMember(id);
}

void DeskBills::openWalkInBill()
{
    if (!CheckRight(Rights::M_Consume, 3))
        return;
    zd::ClientDataSet packages;
    TF_Consumption_Hyxf::createPackageItems(packages);
    std::unique_ptr<TF_Consumption_Hyxf> form;
    {
        zd::HourglassGuard hourglass;
        // The member id keeps its default, which is what marks the customer as a walk-in.
        BillCustomer customer;
        customer.memberName = u"散客"_s;
        customer.cardType = u"无"_s;
        // The form takes away the modes a walk-in cannot pay with.
        form = std::make_unique<TF_Consumption_Hyxf>(customer, &packages, &m_desk);
    }
    // The outcome is not looked at: a walk-in bill changes none of the figures the desk shows for
    // a member.
    zd::execModal(*form);
}

void DeskBills::dropSuspended()
{
    // Only the suspended row has id 0, given to it by memberBillsSql; booked bills are refused
    // here and go through voidBill.
    if (!hasCurrentRow(*m_desk.CDS_Hyxf) || m_desk.CDS_Hyxf->fieldByName(u"id").asInteger() != 0)
        return;
    if (!zd::MessageBox::confirm(kDeskBillsCaption, u"确定要删除该单据吗?"_s))
        return;
    if (!Exec_SQL(dropSuspendedSql(m_desk.memberId())))
        return;
    // The row leaves the list only after the server has deleted the data, so a failed delete keeps
    // it on view.
    m_desk.CDS_Hyxf->del();
}

void DeskBills::voidBill(zd::ClientDataSet& list, bool walkIn)
{
    if (!CheckRight(Rights::M_Consume, 9))
        return;
    // The reverse of dropSuspended: id 0 is a suspended bill, which has no bill number to void.
    if (!hasCurrentRow(list) || list.fieldByName(u"id").asInteger() == 0)
        return;
    if (!zd::MessageBox::confirm(kDeskBillsCaption, u"确定要作废本单据吗?"_s))
        return;
    const QString billId = list.fieldByName(u"DJ_ID").asString();
    // A walk-in earned no points, so 0 is sent and the card is the fixed walk-in one.
    const int points = walkIn ? 0 : int(list.fieldByName(u"Consumption_Integral").asInteger());
    const QString member = walkIn ? kWalkInCard : m_desk.memberId();
    {
        // The block ends the request scope right after the call, ahead of the balance and list
        // reads below.
        CallRequestScope request(newRequestId());
        if (!callServer(&TServerMethods1Client::Delete_Consumption, member, billId, U_Name, Chain_ID, points))
            return;
    }
    {
        zd::HourglassGuard hourglass;
        if (!walkIn) {
            // The bill's net amount comes off the running total: with ys 100 and yh 10, xfje drops
            // by 90. This has to happen before list.del(), after which the current row is no
            // longer this bill.
            m_desk.xfje -= list.fieldByName(u"ys").asCurrency() - list.fieldByName(u"yh").asCurrency();
            m_desk.hyjf -= points;
            // The balance is fetched, while the consumption and points totals are adjusted in
            // place.
            m_desk.showBalance(Get_knje(member));
            m_desk.showTotals();
        }
        list.del();
        // The voided bill's own row is simply removed; the payments, points and packages lists are
        // loaded again from the server.
        if (!walkIn) {
            m_desk.Open_hyqk();
            m_desk.Open_hyjf();
            m_desk.Open_hytc();
        }
    }
    message(u"本单作废完成！"_s);
}

void DeskBills::reprintBill(const zd::ClientDataSet& list, bool walkIn)
{
    if (!hasCurrentRow(list))
        return;
    THyxx_Print r;
    // A walk-in's name and phone come from the bill itself. Points, balance, stored value and debt
    // are not set for him.
    if (walkIn) {
        r.hykh = kWalkInCard;
        r.hyklx = kWalkInCard;
        r.hyxm = list.fieldByName(u"Temp_M_Name").asString();
        r.lxdh = list.fieldByName(u"Temp_M_Tel").asString();
    } else {
        r.hykh = m_desk.memberId();
        r.hyxm = m_desk.valueLabels.at(1)->text();
        r.hyklx = m_desk.valueLabels.at(3)->text();
        r.lxdh = m_desk.valueLabels.at(8)->text();
        // Points and balance are those of now, not of the day of the bill; bcjf below is what the
        // bill itself earned.
        r.hyjf = m_desk.hyjf;
        r.knje = Get_knje(m_desk.memberId());
        r.bcjf = int(list.fieldByName(u"Consumption_Integral").asInteger());
        r.czk = list.fieldByName(u"czk").asCurrency();
        r.qk = list.fieldByName(u"qk").asCurrency();
    }
    // xfje is the amount after the discount, and qk comes ready from the query as ys-ss-yh. For ys
    // 100, ss 80 and yh 10 the receipt gets xfje 90 and qk 10.
    r.xfje = list.fieldByName(u"ys").asCurrency() - list.fieldByName(u"yh").asCurrency();
    r.xj = list.fieldByName(u"xj").asCurrency();
    r.djq = list.fieldByName(u"djq").asCurrency();
    r.xyk = list.fieldByName(u"xyk").asCurrency();
    r.wx = list.fieldByName(u"wx").asCurrency();
    r.zfb = list.fieldByName(u"zfb").asCurrency();
    r.U_Name = list.fieldByName(u"U_Name").asString();
    r.xfrq = list.fieldByName(u"Date_Time").asString();
    r.bz = list.fieldByName(u"NR").asString();
    r.ID = list.fieldByName(u"DJ_ID").asString();
    Print_Member_Consumption(r, true);
}

void DeskBills::reprintPayment()
{
    if (!m_desk.memberSelected() || !hasCurrentRow(*m_desk.CDS_Hyqk))
        return;
    const zd::ClientDataSet& row = *m_desk.CDS_Hyqk;
    THycz_Tcjf r;
    r.hykh = m_desk.memberId();
    r.hymx = m_desk.valueLabels.at(1)->text();
    r.hylx = m_desk.valueLabels.at(3)->text();
    r.lxdh = m_desk.valueLabels.at(8)->text();
    r.hyjf = m_desk.hyjf;
    r.czrq = row.fieldByName(u"Date_Time").asString();
    r.ys = row.fieldByName(u"ys").asCurrency();
    r.Ss = row.fieldByName(u"ss").asCurrency();
    r.yh = row.fieldByName(u"yh").asCurrency();
    // The names cross over here: the slip's Sm takes the row's bz, and its bz takes the row's nr.
    r.Sm = row.fieldByName(u"bz").asString();
    r.bz = row.fieldByName(u"nr").asString();
    r.u_name = row.fieldByName(u"U_Name").asString();
    Print_Member_Money_Pd_58(r);
}

void DeskBills::usePackage()
{
    if (!CheckRight(Rights::M_Consume, 3) || !m_desk.memberUsable())
        return;
    // The data set is shared with the packages page, which DeskHistory::openPackages fills, so the
    // item used is the row current there.
    zd::ClientDataSet& items = *DM->CDS_Tcxx_Xf;
    if (!hasCurrentRow(items)) {
        message(u"该会员没有可用的服务项目！"_s);
        m_desk.AdvEdit1->setFocus();
        return;
    }
    if (!confirmMemberPassword(m_desk.memberId(), m_desk.Pass, &m_desk))
        return;
    // The key and texts are copied out before the dialog runs; the key finds the row again
    // afterwards.
    const qint64 key = items.fieldByName(u"ID").asInteger();
    const QString code = items.fieldByName(u"S_ID").asString();
    const QString name = items.fieldByName(u"S_Name").asString();
    const QString price = items.fieldByName(u"Package_DJ").asCurrency().format2() + u'元';
    const int remaining = int(items.fieldByName(u"Package_SYCS").asInteger());
    const int current = int(items.fieldByName(u"Package_XFCS").asInteger());
    // A count already on the row is offered again: 3 stays 3, while 0 proposes 1.
    const int proposed = current != 0 ? current : 1;
    int count = 0;
    QString staffNames;
    // Package_LX 1 is a product item, as in memberPackagesSql. It takes a count but no staff, so
    // commission rows left from an earlier use are emptied.
    if (items.fieldByName(u"Package_LX").asInteger() == 1) {
        TF_Consumption_tccp dialog(&m_desk);
        dialog.setItem(code, name, price, remaining, proposed);
        if (zd::execModal(dialog) != QDialog::Accepted)
            return;
        count = dialog.count();
        m_desk.CDS_Ygtc->emptyDataSet();
    } else {
        TF_Consumption_xftc dialog(&m_desk);
        dialog.setItem(code, name, price, remaining, proposed);
        if (zd::execModal(dialog) != QDialog::Accepted)
            return;
        count = dialog.count();
        staffNames = dialog.Staff->staffNames();
        // Emptied before the append, or the staff of an earlier choice would be booked along with
        // this one.
        m_desk.CDS_Ygtc->emptyDataSet();
        appendCommissionRows(*dialog.Staff->CDS_Ygtc1, *m_desk.CDS_Ygtc, key, code, 3);
    }
    // The dialog ran its own event loop, so the cursor is put back on the item before the row is
    // edited.
    items.locate(u"ID", key);
    items.edit();
    items.fieldByName(u"xzzt").setAsBoolean(true);
    items.fieldByName(u"Package_XFCS").setAsInteger(count);
    items.fieldByName(u"ygtc").setAsString(staffNames);
    items.post();
    // The row now has its tick and a count, the two things savePackageUse checks before it asks to
    // save.
    savePackageUse();
}

// Undoes a choice that was not booked: tick, count, staff names and commission rows go together,
// so the next use does not inherit them. The uses left, Package_SYCS, stay as they are.
void DeskBills::resetPackageUse()
{
    zd::ClientDataSet& items = *DM->CDS_Tcxx_Xf;
    items.edit();
    items.fieldByName(u"xzzt").setAsBoolean(false);
    items.fieldByName(u"Package_XFCS").setAsInteger(0);
    items.fieldByName(u"ygtc").setAsString(QString());
    items.post();
    m_desk.CDS_Ygtc->emptyDataSet();
}

void DeskBills::savePackageUse()
{
    QString problem;
    zd::ClientDataSet& items = *DM->CDS_Tcxx_Xf;
    // Checked again because this also runs from its own button, without usePackage before it. The
    // order matters: a member must be selected before his state label means anything.
    if (!m_desk.memberSelected())
        problem = u"请先选择会员！"_s;
    else if (m_desk.valueLabels.at(7)->text() != u"可用"_s)
        problem = u"该会员已被禁用或到期，请重新选择！"_s;
    else if (!hasCurrentRow(items))
        problem = u"该会员没有可用的服务项目或产品！"_s;
    if (!problem.isEmpty()) {
        message(problem);
        m_desk.AdvEdit1->setFocus();
        return;
    }
    // A row not taken in the dialog holds nothing to save.
    if (!items.fieldByName(u"xzzt").asBoolean() || items.fieldByName(u"Package_XFCS").asInteger() <= 0)
        return;
    if (!zd::MessageBox::confirm(kDeskBillsCaption, u"确定要保存消费吗?"_s)) {
        resetPackageUse();
        return;
    }
    const QString id = m_desk.memberId();
    // Every amount 0: the uses were paid for with the package.
    BillCustomer customer;
    customer.memberId = id;
    customer.memberName = m_desk.valueLabels.at(1)->text();
    customer.cardType = m_desk.valueLabels.at(3)->text();
    customer.lxdh = m_desk.valueLabels.at(8)->text();
    customer.ljxf = m_desk.xfje;
    customer.hyjf = m_desk.hyjf;
    // The customer and the zero tender are set before fillHeader writes its row from the
    // checkout's state.
    m_quickUse.setCustomer(customer);
    m_quickUse.resetTender(Currency());
    m_quickUse.fillHeader(*m_desk.CDS_Dj);
    // Only the row used travels, so no other row's count can be booked with it.
    zd::ClientDataSet used;
    // The copy takes its field definitions from the source, which is why the values can be copied
    // by position below.
    used.setFieldDefs(items.fieldDefs());
    used.createDataSet();
    used.append();
    for (int f = 0; f < items.fieldCount(); ++f)
        used.field(f).setValue(items.field(f).value());
    used.post();
    // The same use pressed again after a lost answer keeps its request id and books once.
    const QString billId = m_quickUse.save(QByteArray(), *m_desk.CDS_Services_Xf, *m_desk.CDS_Product_Xf,
                                           used, *m_desk.CDS_Dj, *m_desk.CDS_Ygtc);
    // No bill number means the save did not answer success, so the uses left are not reduced and
    // the choice is cleared.
    if (billId.isEmpty()) {
        resetPackageUse();
        return;
    }
    zd::HourglassGuard hourglass;
    // The receipt and the notice show the balance read now.
    customer.knje = Get_knje(id);
    m_quickUse.setCustomer(customer);
    m_quickUse.printReceipt(billId);
    const int uses = int(items.fieldByName(u"Package_XFCS").asInteger());
    if (smsValues().hyxf_SMS)
        m_quickUse.sendNotice(used, *m_desk.CDS_Services_Xf);
    // The row is brought up to date without a reload. With 10 uses left, 3 used and a price of 20,
    // Package_SYCS becomes 7 and zje 140. The used count was read above, before it is set to 0
    // here.
    const qint64 left = items.fieldByName(u"Package_SYCS").asInteger() - uses;
    items.edit();
    items.fieldByName(u"xzzt").setAsBoolean(false);
    items.fieldByName(u"Package_SYCS").setAsInteger(left);
    items.fieldByName(u"Package_XFCS").setAsInteger(0);
    items.fieldByName(u"ygtc").setAsString(QString());
    items.fieldByName(u"zje").setAsCurrency(items.fieldByName(u"Package_DJ").asCurrency() * left);
    items.post();
    m_desk.CDS_Ygtc->emptyDataSet();
}
