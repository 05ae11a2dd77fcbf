/*
 * Prints or previews the receipts for members, card recharges, packages, refunds and consumption.
 * An entry routine gives dispatch its receipt kind; dispatch reads the settings and either calls
 * the 58 mm routine or loads the template for that kind and paper and runs a filler on it. The
 * filler sets variables and data sets and passes the report on to the current output routine,
 * which setReportOutput can replace. Variable and data set names form the contract with the
 * template files, so a change here needs the same change there.
 */
#include "client/core/U_Print.h"

#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/Report.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

// ---- values ----

const QString kYuan = QStringLiteral("元");
const QString kFen = QStringLiteral("分");

QString plainYuan(zd::Currency amount)
{
    return amount.toString() + kYuan;
}

QString fixedYuan(zd::Currency amount)
{
    // Used for the amounts of the consumption receipt; the card and package receipts use
    // plainYuan.
    return amount.format2() + kYuan;
}

QString points(qint64 value)
{
    return QString::number(value) + kFen;
}

// A field of the first row of a read, empty when the read failed or found nothing.
QString firstRowText(const zd::ClientDataSet& ds, const char* field)
{
    if (!ds.active() || ds.isEmpty())
        return {};
    const zd::Field* f = ds.findField(field);
    // A column the query does not return also gives an empty text.
    return f ? f->asString() : QString();
}

struct PointsAndBalance
{
    QString points;  // "120分", or empty
    QString balance; // "1500元", or empty
};

PointsAndBalance readPointsAndBalance(const QString& memberId)
{
    zd::ClientDataSet ds;
    // On a failed read or an unknown member both texts stay empty, and the receipt goes out with
    // these two places blank.
    if (!Select_SQL(memberMoneySql(memberId), ds) || ds.isEmpty())
        return {};
    return {points(ds.fieldByName("Member_Integral").asInteger()),
            plainYuan(ds.fieldByName("Member_Money").asCurrency())};
}

// The name is UTF-8 and forms the first half of a template variable's name, so it cannot be
// reworded without touching the templates.
struct Tender
{
    const char* name; // "现金", "储值卡", ...
    zd::Currency amount;
};

// The six tenders of the records that have them all.
template <typename Record> QList<Tender> allTenders(const Record& r)
{
    // Works for any record with these six fields; here it serves the package record and the
    // consumption record.
    return {{"现金", r.xj},    {"储值卡", r.czk}, {"信用卡", r.xyk},
            {"代金券", r.djq}, {"微信", r.wx},    {"支付宝", r.zfb}};
}

// "现金交费", "储值卡退费" and the like.
void setTenders(zd::Report& report, const QString& kind, QString (*format)(zd::Currency),
                const QList<Tender>& tenders)
{
    // A tender of zero is set as well, so each listed variable gets a value.
    for (const Tender& t : tenders)
        report.setVariable(QString::fromUtf8(t.name) + kind, format(t.amount));
}

// What the recharge and the refund receipt share; points and balance as the server has them now.
void setCardVariables(zd::Report& report, const THycz& record)
{
    // Read while the receipt is filled, so the recharge or refund must already be booked for the
    // new balance to appear. One read serves both values.
    const PointsAndBalance now = readPointsAndBalance(record.hykh);
    report.setVariable(QStringLiteral("会员卡号"), record.hykh);
    report.setVariable(QStringLiteral("会员姓名"), record.hymx);
    report.setVariable(QStringLiteral("会员类型"), record.hylx);
    report.setVariable(QStringLiteral("联系电话"), record.lxdh);
    report.setVariable(QStringLiteral("交费日期"), record.czrq);
    report.setVariable(QStringLiteral("会员积分"), now.points);
    report.setVariable(QStringLiteral("卡内金额"), now.balance);
    report.setVariable(QStringLiteral("美容顾问"), record.yg);
    report.setVariable(QStringLiteral("备注"), record.bz);
    report.setVariable(QStringLiteral("操作员"), record.u_name);
}

// What the package purchase and refund receipts share; the points as the record has them.
void setPackageVariables(zd::Report& report, const THycz_Tcjf& record)
{
    report.setVariable(QStringLiteral("会员卡号"), record.hykh);
    report.setVariable(QStringLiteral("会员姓名"), record.hymx);
    report.setVariable(QStringLiteral("交费日期"), record.czrq);
    report.setVariable(QStringLiteral("会员积分"), points(record.hyjf));
    report.setVariable(QStringLiteral("美容顾问"), record.yg);
    report.setVariable(QStringLiteral("备注"), record.bz);
    report.setVariable(QStringLiteral("操作员"), record.u_name);
}

// ---- output ----

void realOutput(const QString&, const zd::Report& report, ReportShow show)
{
    // The filler's name is not needed here; it is passed along for a routine that replaces this
    // one.
    if (show == ReportShow::Preview) {
        report.preview(QApplication::activeWindow());
        return;
    }
    QString error;
    if (!report.print(&error))
        zd::MessageBox::showMessage(error);
}

ReportOutput& outputRoutine()
{
    // Starts as the real output. The reference lets setReportOutput swap the one routine that
    // showReport calls.
    static ReportOutput routine = realOutput;
    return routine;
}

void showReport(const QString& filler, const zd::Report& report, ReportShow show)
{
    outputRoutine()(filler, report, show);
}

// Steps of every entry: the switch, the rows of the package kinds, the paper; then the 58 mm
// routine, or the template of the paper with its filler.
void dispatch(int kind, const zd::ClientDataSet* packageRows, const std::function<void()>& raw,
              const std::function<void(zd::Report&)>& filler)
{
    // The switch comes first: a kind that is turned off loads no template and shows no message.
    if (!receiptSwitch(kind))
        return;
    // Only the package payment and refund pass rows here. For them an empty set means no receipt;
    // null skips the test.
    if (packageRows && packageRows->isEmpty())
        return;
    const int paper = receiptPaper(kind);
    if (paper == Receipt::Roll58) {
        raw();
        return;
    }
    // Counts on the paper values from Roll76 to A4 being consecutive. A setting outside them ends
    // here without a message.
    if (paper < Receipt::Roll76 || paper > Receipt::A4)
        return;
    // Only the file name is handed on, because loadReportTemplate puts the report folder in front
    // itself.
    std::optional<zd::Report> report =
        loadReportTemplate(QFileInfo(receiptTemplatePath(kind, paper)).fileName());
    // On a failed load the message has already been shown, and the filler does not run.
    if (report)
        filler(*report);
}

const QString kDS1 = QStringLiteral("DS1");

} // namespace

QString receiptTemplateName(int kind)
{
    switch (kind) {
    case Receipt::Member:
        return QStringLiteral("Member");
    case Receipt::Card:
        return QStringLiteral("Card");
    case Receipt::Package:
        return QStringLiteral("Package");
    case Receipt::Card_T:
        return QStringLiteral("Card_T");
    case Receipt::Package_T:
        return QStringLiteral("Package_T");
    case Receipt::Consumption:
        return QStringLiteral("Consumption");
    }
    return {};
}

QString reportFolder()
{
    return zd::SettingsDir::filePath(QStringLiteral("report"));
}

// Shows the load error itself, so callers need only test whether a report came back. The report is
// also given the path it was loaded from.
std::optional<zd::Report> loadReportTemplate(const QString& fileName)
{
    const QString path = QDir(reportFolder()).filePath(fileName);
    zd::TemplateLoad load = zd::loadTemplateFile(path);
    if (!load.ok()) {
        zd::MessageBox::showMessage(load.message);
        return std::nullopt;
    }
    return zd::Report(std::move(load.report), path);
}

QString receiptTemplatePath(int kind, int paper)
{
    // The paper number is part of the file name: kind Card with paper 2 gives "Card2.rmf" in the
    // report folder.
    return QDir(reportFolder())
        .filePath(receiptTemplateName(kind) + QString::number(paper) + QStringLiteral(".rmf"));
}

bool receiptSwitch(int kind)
{
    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
    // A kind without an entry counts as off. The key ends in the kind's number, "CheckBox1" for
    // kind 1, and the file is read anew for each receipt.
    return ini.readBool(QStringLiteral("Print"), QStringLiteral("CheckBox") + QString::number(kind), false);
}

int receiptPaper(int kind)
{
    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
    // The companion key to the switch, "AdvComboBox1" for kind 1; 0 when the entry is missing.
    return ini.readInteger(QStringLiteral("Print"), QStringLiteral("AdvComboBox") + QString::number(kind), 0);
}

// Differs from the internal showReport only in the capital letter: this one is for callers outside
// and asks for a preview each time.
void ShowReport(const QString& filler, const zd::Report& report)
{
    showReport(filler, report, ReportShow::Preview);
}

void setReportOutput(ReportOutput output)
{
    // An empty function brings the real output back, so a replacement can be undone without
    // keeping the old routine.
    outputRoutine() = output ? std::move(output) : ReportOutput(realOutput);
}

Receipt58Routines& receipt58Routines()
{
    // One shared set for the whole program; whoever supplies the 58 mm routines stores them
    // through the returned reference before such a receipt is printed.
    static Receipt58Routines routines;
    return routines;
}

// ---- entry routines ----

void Print_hyxx(const QString& memberId, const zd::ClientDataSet& packageRows)
{
    // The rows are not given to dispatch, so a member without packages still gets a receipt. The
    // lambdas may capture by reference because dispatch runs them before it returns.
    dispatch(
        Receipt::Member, nullptr, [&] { receipt58Routines().hyxx(memberId, packageRows); },
        [&](zd::Report& report) { Print_hyxx_dj(report, memberId, packageRows); });
}

void Print_hyjf_Czk(const THycz& record)
{
    dispatch(
        Receipt::Card, nullptr, [&] { receipt58Routines().czk(record); },
        [&](zd::Report& report) { Print_hyjf_Czk_Dj(report, record); });
}

void Print_hyjf_Tcjf(const THycz_Tcjf& record, const zd::ClientDataSet& packageRows)
{
    dispatch(
        Receipt::Package, &packageRows, [&] { receipt58Routines().tcjf(record, packageRows); },
        [&](zd::Report& report) {
            // Bound here because Print_hyjf_Tcjf_Dj receives only the record, not the rows.
            report.bindDataSet(kDS1, packageRows);
            Print_hyjf_Tcjf_Dj(report, record);
        });
}

void Print_hyjf_Czk_TF(const THycz& record)
{
    dispatch(
        Receipt::Card_T, nullptr, [&] { receipt58Routines().czkRefund(record); },
        [&](zd::Report& report) { Print_hyjf_Czk_Dj_TF(report, record); });
}

void Print_hyjf_Tcjf_TF(const THycz_Tcjf& record, const zd::ClientDataSet& packageRows)
{
    // The test for empty rows sees the unfiltered set. With returned uses of 2, 0 and 1 the report
    // gets two rows; if all are 0, the receipt still comes out, with no package rows.
    dispatch(
        Receipt::Package_T, &packageRows, [&] { receipt58Routines().tcjfRefund(record, packageRows); },
        [&](zd::Report& report) {
            // The report takes a copy without the rows of no returned uses; the caller's grid keeps
            // showing every row.
            report.bindDataSet(kDS1, packageRows,
                               [](const zd::RecordRef& row) { return row.asInteger("Package_TFCS") != 0; });
            Print_hyjf_Tcjf_Dj_TF(report, record);
        });
}

void Print_Member_Consumption(const THyxx_Print& record, bool ShowPrint)
{
    dispatch(
        Receipt::Consumption, nullptr, [&] { receipt58Routines().consumption(record); },
        [&](zd::Report& report) { Print_Member_Consumption_DJ(report, record, ShowPrint); });
}

// ---- template fillers ----

void Print_hyxx_dj(zd::Report& report, const QString& memberId, const zd::ClientDataSet& packageRows)
{
    zd::ClientDataSet member;
    // The result is not tested, since firstRowText turns a failed read into empty texts; the
    // receipt then has blank member fields.
    Select_SQL(newMemberSql(memberId), member);
    const auto set = [&](const char* variable, const char* field) {
        report.setVariable(QString::fromUtf8(variable), firstRowText(member, field));
    };
    set("会员卡号", "Member_ID");
    set("会员姓名", "Member_Name");
    set("会员类型", "Member_Card_Type");
    set("联系电话", "Member_Tel");
    set("加入日期", "Member_JoinDate");
    set("到期日期", "Member_EndDate");
    set("会员积分", "Member_Integral");
    set("卡内金额", "Member_Money");
    set("美容顾问", "Member_Staff");
    // There is no payment record for this receipt, so the name is that of the operator now logged
    // in.
    report.setVariable(QStringLiteral("操作员"), U_Name);
    report.bindDataSet(kDS1, packageRows);
    showReport(QStringLiteral("Print_hyxx_dj"), report, ReportShow::Print);
}

void Print_hyjf_Czk_Dj(zd::Report& report, const THycz& record)
{
    setCardVariables(report, record);
    report.setVariable(QStringLiteral("交费金额"), plainYuan(record.czje));
    report.setVariable(QStringLiteral("实际存入"), plainYuan(record.sjcr));
    // "储值卡" is not in this list, so the recharge receipt gets no variable for it.
    setTenders(report, QStringLiteral("交费"), plainYuan,
               {{"现金", record.xj},
                {"信用卡", record.xyk},
                {"代金券", record.djq},
                {"微信", record.wx},
                {"支付宝", record.zfb}});
    showReport(QStringLiteral("Print_hyjf_Czk_Dj"), report, ReportShow::Print);
}

void Print_hyjf_Tcjf_Dj(zd::Report& report, const THycz_Tcjf& record)
{
    setPackageVariables(report, record);
    report.setVariable(QStringLiteral("联系电话"), record.lxdh);
    report.setVariable(QStringLiteral("加入日期"), record.jrrq);
    report.setVariable(QStringLiteral("交费金额"), plainYuan(record.jfje));
    report.setVariable(QStringLiteral("套餐总值"), plainYuan(record.tcje));
    setTenders(report, QStringLiteral("交费"), plainYuan, allTenders(record));
    // The package receipts ask for a preview, while the card recharge and card refund receipts ask
    // to be printed at once.
    showReport(QStringLiteral("Print_hyjf_Tcjf_Dj"), report, ReportShow::Preview);
}

void Print_hyjf_Czk_Dj_TF(zd::Report& report, const THycz& record)
{
    setCardVariables(report, record);
    report.setVariable(QStringLiteral("实际存入"), plainYuan(record.sjcr));
    // czje holds the refunded amount here; in the recharge receipt the same field is the amount
    // paid.
    report.setVariable(QStringLiteral("退费金额"), plainYuan(record.czje));
    // Only three tenders are set for a card refund, so its template cannot count on the WeChat and
    // Alipay variables.
    setTenders(report, QStringLiteral("退费"), plainYuan,
               {{"现金", record.xj}, {"信用卡", record.xyk}, {"代金券", record.djq}});
    showReport(QStringLiteral("Print_hyjf_Czk_Dj_TF"), report, ReportShow::Print);
}

void Print_hyjf_Tcjf_Dj_TF(zd::Report& report, const THycz_Tcjf& record)
{
    setPackageVariables(report, record);
    // jfje and tcje, the payment and the package value of a purchase, carry the refund and its
    // value here.
    report.setVariable(QStringLiteral("退费金额"), plainYuan(record.jfje));
    report.setVariable(QStringLiteral("退费总值"), plainYuan(record.tcje));
    setTenders(report, QStringLiteral("退费"), plainYuan, allTenders(record));
    showReport(QStringLiteral("Print_hyjf_Tcjf_Dj_TF"), report, ReportShow::Preview);
}

void Print_Member_Consumption_DJ(zd::Report& report, const THyxx_Print& record, bool ShowPrint)
{
    // The walk-in card stands for customers without a membership, so points and balance are
    // printed as zero whatever the record holds.
    const bool walkIn = record.hykh == kWalkInCard;
    report.setVariable(QStringLiteral("会员卡号"), record.hykh);
    // The printed number is also the key by which the three queries below find the lines of this
    // consumption.
    report.setVariable(QStringLiteral("单号"), record.ID);
    report.setVariable(QStringLiteral("会员姓名"), record.hyxm);
    report.setVariable(QStringLiteral("会员类型"), record.hyklx);
    report.setVariable(QStringLiteral("联系电话"), record.lxdh);
    report.setVariable(QStringLiteral("会员积分"), walkIn ? points(0) : points(record.hyjf));
    report.setVariable(QStringLiteral("卡内余额"), fixedYuan(walkIn ? zd::Currency() : record.knje));
    report.setVariable(QStringLiteral("消费总额"), fixedYuan(record.xfje));
    report.setVariable(QStringLiteral("本次积分"), points(record.bcjf));
    setTenders(report, QStringLiteral("交费"), fixedYuan, allTenders(record));
    report.setVariable(QStringLiteral("找零金额"), fixedYuan(record.zl));
    report.setVariable(QStringLiteral("备注"), record.bz);
    report.setVariable(QStringLiteral("操作员"), record.U_Name);
    {
        zd::ClientDataSet services;
        zd::ClientDataSet products;
        zd::ClientDataSet packages;
        // The lines the 58 mm receipt prints; the report keeps its own copies of them.
        Select_SQL(consumptionServicesSql(record.ID), services);
        Select_SQL(consumptionProductsSql(record.ID), products);
        Select_SQL(consumptionPackagesSql(record.ID), packages);
        // DS1 holds the services, DS2 the products and DS3 the packages; the templates can tell
        // them apart only by these names.
        report.bindDataSet(QStringLiteral("DS1"), services);
        report.bindDataSet(QStringLiteral("DS2"), products);
        report.bindDataSet(QStringLiteral("DS3"), packages);
    }
    // Unlike the other fillers, this one leaves the choice between preview and printer to its
    // caller.
    showReport(QStringLiteral("Print_Member_Consumption_DJ"), report,
               ShowPrint ? ReportShow::Preview : ReportShow::Print);
}
