#include "client/checkout/DeskHistory.h"
#include "client/checkout/StaffCommission.h"
#include "client/checkout/TF_Consumption.h"
#include "client/checkout/TF_Consumption_Hyxf.h"
#include "client/checkout/TF_Consumption_tccp.h"
#include "client/checkout/TF_Consumption_xftc.h"
#include "client/core/CommonRoutines.h"
#include "client/core/DM.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Login.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/members/TF_M_Pass.h"
#include "client/peripherals/U_SMS.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using zd::Currency;
using zd::FieldType;

namespace {

const QString kCaption = u"系统提示"_s;

// The suspended bill's service and product lines with the items' current list prices and points
// rules, and its package uses.
QString suspendedBillLinesSql(const QString& memberId)
{
    const QString m = QuotedStr(memberId);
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
    return u"select T_ID,sl,zt from TempSave_Consumption where zt in (3,4) and Member_ID="_s +
           QuotedStr(memberId) + u" order by id"_s;
}

QString dropSuspendedSql(const QString& memberId)
{
    return u"delete from TempSave_Consumption where Member_ID="_s + QuotedStr(memberId);
}

void message(const QString& text)
{
    zd::MessageBox::show(kCaption, text, zd::MessageBox::Icon::Information);
}

bool hasCurrentRow(const zd::ClientDataSet& list)
{
    return list.active() && !list.isEmpty();
}

// The bill's package rows from the member's items with uses left (step 5 of opening a bill).
void fillBillPackages(const QString& memberId, zd::ClientDataSet& packages)
{
    zd::ClientDataSet found;
    if (!Select_SQL(memberPackagesSql(memberId, false), found))
        return;
    for (int r = 0; r < found.recordCount(); ++r) {
        packages.append();
        setPackageItem(packages, found.record(r));
        packages.fieldByName(u"Package_XFCS").setAsInteger(0);
        packages.fieldByName(u"ygtc").setAsString(QString());
        packages.post();
    }
    packages.first();
}

} // namespace

bool TF_Consumption::memberUsable()
{
    QString problem;
    if (!memberSelected())
        problem = u"请先选择会员！"_s;
    else if (valueLabels.at(7)->text() != u"可用"_s)
        problem = u"该会员已被禁用或到期，请重新选择！"_s;
    if (problem.isEmpty())
        return true;
    message(problem);
    AdvEdit1->setFocus();
    return false;
}

void TF_Consumption::showBalance(const Currency& balance)
{
    valueLabels.at(5)->setText(balance.format2() + u'元');
}

void TF_Consumption::showTotals()
{
    valueLabels.at(4)->setText(QString::number(hyjf) + u'分');
    valueLabels.at(6)->setText(xfje.format2() + u'元');
}

void TF_Consumption::createQuickUseBill()
{
    TF_Consumption_Hyxf::createBillDataSets(*CDS_Services_Xf, *CDS_Product_Xf, *CDS_Ygtc, *CDS_Dj);
}

void TF_Consumption::Button5Click()
{
    if (!CheckRight(Rights::M_Consume, 3) || !memberUsable())
        return;
    const QString id = memberId();
    if (!confirmMemberPassword(id, Pass, this))
        return;
    zd::ClientDataSet packages;
    TF_Consumption_Hyxf::createPackageItems(packages);
    std::unique_ptr<TF_Consumption_Hyxf> form;
    Currency knje;
    {
        zd::HourglassGuard hourglass;
        BillCustomer customer;
        customer.memberId = id;
        customer.memberName = valueLabels.at(1)->text();
        customer.cardType = valueLabels.at(3)->text();
        customer.balanceText = valueLabels.at(5)->text();
        customer.lxdh = valueLabels.at(8)->text();
        knje = Get_knje(id);
        customer.knje = knje;
        customer.ljxf = xfje;
        customer.hyjf = hyjf;
        customer.birthday = csrq;
        customer.srzt = srzt;
        fillBillPackages(id, packages);
        // The form preselects stored value for a balance above 0.
        form = std::make_unique<TF_Consumption_Hyxf>(customer, &packages, this);
        // The suspended bill is read from the server itself, so that it comes back whichever
        // page is in front (a save would otherwise drop it unseen).
        zd::ClientDataSet lines;
        zd::ClientDataSet uses;
        if (Select_SQL(suspendedBillLinesSql(id), lines) && Select_SQL(suspendedUsesSql(id), uses) &&
            (!lines.isEmpty() || !uses.isEmpty()))
            form->resumeSuspended(lines, uses);
    }
    if (zd::execModal(*form) == QDialog::Accepted)
        billEnded(form->outcome(), knje);
    else if (form->outcome().unsettled)
        reloadMember(id);
}

void TF_Consumption::reloadMember(const QString& memberId)
{
    zd::ClientDataSet& members = *DM->CDS_Select_Hyxx;
    if (Select_SQL(Str_Member + u" where Member_ID="_s + QuotedStr(memberId), members) && !members.isEmpty())
        OpenMember();
}

void TF_Consumption::billEnded(const BillOutcome& outcome, const Currency& knje)
{
    if (MemberClear) {
        SpeedButton8Click();
        return;
    }
    Open_hyxf();
    if (outcome.suspended)
        return;
    xfje += outcome.ys - outcome.yh;
    hyjf += outcome.points;
    showBalance(knje - outcome.czk);
    showTotals();
    // The bill may have used package items: the list shown must not offer them again.
    if (DM->CDS_Tcxx_Xf->active())
        Open_hytc();
}

void TF_Consumption::Button16Click()
{
    if (!CheckRight(Rights::M_Consume, 3))
        return;
    zd::ClientDataSet packages;
    TF_Consumption_Hyxf::createPackageItems(packages);
    std::unique_ptr<TF_Consumption_Hyxf> form;
    {
        zd::HourglassGuard hourglass;
        BillCustomer customer;
        customer.memberName = u"散客"_s;
        customer.cardType = u"无"_s;
        // The form takes away the modes a walk-in cannot pay with.
        form = std::make_unique<TF_Consumption_Hyxf>(customer, &packages, this);
    }
    zd::execModal(*form);
}

void TF_Consumption::PopupMenu2Popup()
{
    const bool row = hasCurrentRow(*CDS_Hyxf);
    const bool marker = row && CDS_Hyxf->fieldByName(u"id").asInteger() == 0;
    N1->setEnabled(marker);
    N2->setEnabled(row && !marker);
    N26->setEnabled(!marker);
    m_addBill->setEnabled(!marker);
}

void TF_Consumption::N1Click()
{
    if (!hasCurrentRow(*CDS_Hyxf) || CDS_Hyxf->fieldByName(u"id").asInteger() != 0)
        return;
    if (!zd::MessageBox::confirm(kCaption, u"确定要删除该单据吗?"_s))
        return;
    if (!Exec_SQL(dropSuspendedSql(memberId())))
        return;
    CDS_Hyxf->del();
}

void TF_Consumption::voidBill(zd::ClientDataSet& list, bool walkIn)
{
    if (!CheckRight(Rights::M_Consume, 9))
        return;
    if (!hasCurrentRow(list) || list.fieldByName(u"id").asInteger() == 0)
        return;
    if (!zd::MessageBox::confirm(kCaption, u"确定要作废本单据吗?"_s))
        return;
    const QString billId = list.fieldByName(u"DJ_ID").asString();
    const int points = walkIn ? 0 : int(list.fieldByName(u"Consumption_Integral").asInteger());
    const QString member = walkIn ? kWalkInCard : memberId();
    {
        CallRequestScope request(newRequestId());
        if (!callServer(&TServerMethods1Client::Delete_Consumption, member, billId, U_Name, Chain_ID, points))
            return;
    }
    {
        zd::HourglassGuard hourglass;
        if (!walkIn) {
            xfje -= list.fieldByName(u"ys").asCurrency() - list.fieldByName(u"yh").asCurrency();
            hyjf -= points;
            showBalance(Get_knje(member));
            showTotals();
        }
        list.del();
        if (!walkIn) {
            Open_hyqk();
            Open_hyjf();
            Open_hytc();
        }
    }
    message(u"本单作废完成！"_s);
}

void TF_Consumption::N2Click()
{
    voidBill(*CDS_Hyxf, false);
}

void TF_Consumption::N29Click()
{
    voidBill(*CDS_TempXf, true);
}

void TF_Consumption::reprintBill(const zd::ClientDataSet& list, bool walkIn)
{
    if (!hasCurrentRow(list))
        return;
    THyxx_Print r;
    if (walkIn) {
        r.hykh = kWalkInCard;
        r.hyklx = kWalkInCard;
        r.hyxm = list.fieldByName(u"Temp_M_Name").asString();
        r.lxdh = list.fieldByName(u"Temp_M_Tel").asString();
    } else {
        r.hykh = memberId();
        r.hyxm = valueLabels.at(1)->text();
        r.hyklx = valueLabels.at(3)->text();
        r.lxdh = valueLabels.at(8)->text();
        r.hyjf = hyjf;
        r.knje = Get_knje(memberId());
        r.bcjf = int(list.fieldByName(u"Consumption_Integral").asInteger());
        r.czk = list.fieldByName(u"czk").asCurrency();
        r.qk = list.fieldByName(u"qk").asCurrency();
    }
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

void TF_Consumption::N26Click()
{
    reprintBill(*CDS_Hyxf, false);
}

void TF_Consumption::N31Click()
{
    reprintBill(*CDS_TempXf, true);
}

void TF_Consumption::N33Click()
{
    if (!memberSelected() || !hasCurrentRow(*CDS_Hyqk))
        return;
    const zd::ClientDataSet& row = *CDS_Hyqk;
    THycz_Tcjf r;
    r.hykh = memberId();
    r.hymx = valueLabels.at(1)->text();
    r.hylx = valueLabels.at(3)->text();
    r.lxdh = valueLabels.at(8)->text();
    r.hyjf = hyjf;
    r.czrq = row.fieldByName(u"Date_Time").asString();
    r.ys = row.fieldByName(u"ys").asCurrency();
    r.Ss = row.fieldByName(u"ss").asCurrency();
    r.yh = row.fieldByName(u"yh").asCurrency();
    r.Sm = row.fieldByName(u"bz").asString();
    r.bz = row.fieldByName(u"nr").asString();
    r.u_name = row.fieldByName(u"U_Name").asString();
    Print_Member_Money_Pd_58(r);
}

void TF_Consumption::Button6Click()
{
    if (!CheckRight(Rights::M_Consume, 3) || !memberUsable())
        return;
    zd::ClientDataSet& items = *DM->CDS_Tcxx_Xf;
    if (!hasCurrentRow(items)) {
        message(u"该会员没有可用的服务项目！"_s);
        AdvEdit1->setFocus();
        return;
    }
    if (!confirmMemberPassword(memberId(), Pass, this))
        return;
    const qint64 key = items.fieldByName(u"ID").asInteger();
    const QString code = items.fieldByName(u"S_ID").asString();
    const QString name = items.fieldByName(u"S_Name").asString();
    const QString price = items.fieldByName(u"Package_DJ").asCurrency().format2() + u'元';
    const int remaining = int(items.fieldByName(u"Package_SYCS").asInteger());
    const int current = int(items.fieldByName(u"Package_XFCS").asInteger());
    const int proposed = current != 0 ? current : 1;
    int count = 0;
    QString staffNames;
    if (items.fieldByName(u"Package_LX").asInteger() == 1) {
        TF_Consumption_tccp dialog(this);
        dialog.setItem(code, name, price, remaining, proposed);
        if (zd::execModal(dialog) != QDialog::Accepted)
            return;
        count = dialog.count();
        CDS_Ygtc->emptyDataSet();
    } else {
        TF_Consumption_xftc dialog(this);
        dialog.setItem(code, name, price, remaining, proposed);
        if (zd::execModal(dialog) != QDialog::Accepted)
            return;
        count = dialog.count();
        staffNames = dialog.Staff->staffNames();
        CDS_Ygtc->emptyDataSet();
        appendCommissionRows(*dialog.Staff->CDS_Ygtc1, *CDS_Ygtc, key, code, 3);
    }
    items.locate(u"ID", key);
    items.edit();
    items.fieldByName(u"xzzt").setAsBoolean(true);
    items.fieldByName(u"Package_XFCS").setAsInteger(count);
    items.fieldByName(u"ygtc").setAsString(staffNames);
    items.post();
    Button7Click();
}

void TF_Consumption::resetPackageUse()
{
    zd::ClientDataSet& items = *DM->CDS_Tcxx_Xf;
    items.edit();
    items.fieldByName(u"xzzt").setAsBoolean(false);
    items.fieldByName(u"Package_XFCS").setAsInteger(0);
    items.fieldByName(u"ygtc").setAsString(QString());
    items.post();
    CDS_Ygtc->emptyDataSet();
}

void TF_Consumption::Button7Click()
{
    QString problem;
    zd::ClientDataSet& items = *DM->CDS_Tcxx_Xf;
    if (!memberSelected())
        problem = u"请先选择会员！"_s;
    else if (valueLabels.at(7)->text() != u"可用"_s)
        problem = u"该会员已被禁用或到期，请重新选择！"_s;
    else if (!hasCurrentRow(items))
        problem = u"该会员没有可用的服务项目或产品！"_s;
    if (!problem.isEmpty()) {
        message(problem);
        AdvEdit1->setFocus();
        return;
    }
    // A row not taken in the dialog holds nothing to save.
    if (!items.fieldByName(u"xzzt").asBoolean() || items.fieldByName(u"Package_XFCS").asInteger() <= 0)
        return;
    if (!zd::MessageBox::confirm(kCaption, u"确定要保存消费吗?"_s)) {
        resetPackageUse();
        return;
    }
    const QString id = memberId();
    CDS_Dj->emptyDataSet();
    CDS_Dj->append();
    CDS_Dj->fieldByName(u"Member_ID").setAsString(id);
    for (const char* zero : {"ys", "ss", "yh", "ssxj", "CZK", "DJQ", "Xyk", "Wx", "Zfb"})
        CDS_Dj->fieldByName(QLatin1String(zero)).setAsCurrency(Currency());
    CDS_Dj->fieldByName(u"U_Name").setAsString(U_Name);
    CDS_Dj->fieldByName(u"Chain_ID").setAsString(Chain_ID);
    CDS_Dj->fieldByName(u"Chain_Name").setAsString(Chain_Name);
    for (const char* empty : {"NR", "Temp_M_Name", "Temp_M_Tel", "Temp_M_Add", "Temp_M_Bz"})
        CDS_Dj->fieldByName(QLatin1String(empty)).setAsString(QString());
    CDS_Dj->fieldByName(u"Consumption_Integral").setAsInteger(0);
    CDS_Dj->post();
    // Only the row used travels, so no other row's count can be booked with it.
    zd::ClientDataSet used;
    used.setFieldDefs(items.fieldDefs());
    used.createDataSet();
    used.append();
    for (int f = 0; f < items.fieldCount(); ++f)
        used.field(f).setValue(items.field(f).value());
    used.post();
    QString billId;
    bool saved = false;
    {
        CallRequestScope request(newRequestId());
        saved = callServer(ServerCall([&](TServerMethods1Client& server) {
            return server.Update_Save_Consumption(Result_Str, billId, datasetVariant(*CDS_Services_Xf),
                                                  datasetVariant(*CDS_Product_Xf), datasetVariant(used),
                                                  datasetVariant(*CDS_Dj), datasetVariant(*CDS_Ygtc));
        }));
    }
    if (!saved) {
        resetPackageUse();
        return;
    }
    zd::HourglassGuard hourglass;
    const Currency knje = Get_knje(id);
    THyxx_Print receipt;
    receipt.hyxm = valueLabels.at(1)->text();
    receipt.hykh = id;
    receipt.hyklx = valueLabels.at(3)->text();
    receipt.lxdh = valueLabels.at(8)->text();
    receipt.hyjf = hyjf;
    receipt.knje = knje;
    receipt.U_Name = U_Name;
    receipt.xfrq = zd::Clock::now().toString(QString::fromLatin1(kDateTimeFormat));
    receipt.ID = billId;
    Print_Member_Consumption(receipt, false);
    const int uses = int(items.fieldByName(u"Package_XFCS").asInteger());
    const SmsValues sms = smsValues();
    if (sms.hyxf_SMS) {
        Thyxx_SMS notice;
        notice.hykh = id;
        notice.hymc = valueLabels.at(1)->text();
        notice.lxdh = valueLabels.at(8)->text();
        notice.knje = knje;
        notice.ljxf = xfje;
        notice.dqjf = hyjf;
        notice.xfcs = uses;
        notice.SMS_nr = sms.hyxf_nr;
        notice.Sms_lx = QString::fromUtf8(kSmsKindConsumption);
        notice.xfmc = items.fieldByName(u"S_Name").asString();
        notice.sycs = GetTcSycs(id, items.fieldByName(u"S_ID").asString());
        notice.Send_zt = true;
        SMS_Send_ts(notice);
    }
    const qint64 left = items.fieldByName(u"Package_SYCS").asInteger() - uses;
    items.edit();
    items.fieldByName(u"xzzt").setAsBoolean(false);
    items.fieldByName(u"Package_SYCS").setAsInteger(left);
    items.fieldByName(u"Package_XFCS").setAsInteger(0);
    items.fieldByName(u"ygtc").setAsString(QString());
    items.fieldByName(u"zje").setAsCurrency(items.fieldByName(u"Package_DJ").asCurrency() * left);
    items.post();
    CDS_Ygtc->emptyDataSet();
}
