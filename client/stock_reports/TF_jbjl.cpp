/*
 * Lists the recorded shifts of the own branch and prints a money summary of one of them. query()
 * turns the dates and the operator box into historySql() and loads the rows into CDS, which feeds
 * the grid. detail() takes begin, end, operator and branch from the current row of CDS, builds one
 * condition from them and runs four sums with it, which become the variables of a report template.
 * The list must have been loaded before detail() has anything to work on; the constructor does not
 * load it.
 */
#include "client/stock_reports/TF_jbjl.h"

#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/Takings.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const char kAllOperators[] = "所有操作员";

// A summary reads the rows of the shift's operator and branch; its end is stored to the minute and
// covers that whole minute, as the handover did.
QString summaryCondition(const QString& begin, const QString& end, const QString& branch, const QString& name)
{
    // An end of 16 characters has the form "yyyy-MM-dd HH:mm", so "2024-03-05 18:30" becomes
    // "2024-03-05 18:30:59". Without this the takings of the last minute would be left out. An end
    // of another length is used as it stands.
    const QString last = end.size() == 16 ? end + QStringLiteral(":59") : end;
    return QStringLiteral(" where Date_Time>=") + QuotedStr(begin) + QStringLiteral(" and Date_Time<=") +
           QuotedStr(last) + QStringLiteral(" and Chain_ID=") + QuotedStr(branch) +
           QStringLiteral(" and U_Name=") + QuotedStr(name);
}

// The rows a data clearing writes to carry balances and debts over are no takings of the shift.
QString summarySql(const char* sums, const char* table, int kind, const QString& condition)
{
    // The condition already opens with "where", so the further tests can only be joined with
    // "and". In detail() kind 1 feeds the 交费 variables and kind 2 the 消费 variables.
    return QStringLiteral("select ") + QLatin1String(sums) + QStringLiteral(" from ") + QLatin1String(table) +
           condition + QStringLiteral(" and Consumption_ZT=") + QString::number(kind) +
           QStringLiteral(" and BZ<>'期初结转;'");
}

// With auto-default off, Enter in the operator box runs the query through onEnter() and does not
// press a button as well.
QPushButton* toolButton(const char* name, const QString& caption)
{
    auto* b = makeControl<QPushButton>(name, caption);
    b->setAutoDefault(false);
    return b;
}

zd::GridColumn moneyColumn(const QString& field, const QString& title)
{
    zd::GridColumn c = titledColumn(field, title, 80);
    c.displayFormat = QStringLiteral("0.00");
    c.footerKind = zd::FooterKind::Sum;
    return c;
}

QString yuan(zd::Currency amount)
{
    return amount.format2() + QStringLiteral("元");
}

} // namespace

// A shift counts by the day it ended: left(Rq_End,10) cuts "2024-03-05 06:10" to "2024-03-05", so
// a night shift begun on the 4th is found under the 5th. Both limits belong to the range and have
// to come as "yyyy-MM-dd", because the cut value is compared with them.
QString TF_jbjl::historySql(const QString& from, const QString& to, const QString& operatorName,
                            const QString& branch)
{
    // Chain_ID has no column in the grid but must stay in the select, as detail() reads it from
    // the current row.
    QString sql = QStringLiteral("select Rq_Begin,Rq_End,XJ,CZK,XYK,DJQ,wx,zfb,U_Name,Chain_ID from U_Jbtj "
                                 "where left(Rq_End,10)>=") +
                  QuotedStr(from) + QStringLiteral(" and left(Rq_End,10)<=") + QuotedStr(to);
    // An empty name leaves the operator test out, which gives the rows of all operators.
    if (!operatorName.isEmpty())
        sql += QStringLiteral(" and U_Name=") + QuotedStr(operatorName);
    return sql + QStringLiteral(" and Chain_ID=") + QuotedStr(branch) +
           QStringLiteral(" order by Rq_Begin desc");
}

TF_jbjl::TF_jbjl(QWidget* parent)
    : QDialog(parent), DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1", zd::Clock::now().date())),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2", zd::Clock::now().date())),
      SpeedButton1(toolButton("SpeedButton1", QStringLiteral("▼"))),
      BitBtn_Query(toolButton("BitBtn_Query", QStringLiteral("查询"))),
      ComboBox1(makeControl<QComboBox>("ComboBox1")),
      ToolButton1(toolButton("ToolButton1", QStringLiteral("明细"))),
      ToolButton2(toolButton("ToolButton2", QStringLiteral("打印"))),
      ToolButton3(toolButton("ToolButton3", QStringLiteral("导出"))),
      ToolButton4(toolButton("ToolButton4", QStringLiteral("退出"))),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS(new zd::ClientDataSet(this))
{
    setObjectName(QStringLiteral("TF_jbjl"));
    setWindowTitle(QStringLiteral("历史交班记录"));
    CDS->setObjectName(QStringLiteral("CDS"));
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    SpeedButton1->setMenu(dateRangeMenu(this, DateTimePicker1, DateTimePicker2, BitBtn_Query));
    // Added before the operators are loaded so that it has index 0, which query() takes to mean no
    // restriction.
    ComboBox1->addItem(QString::fromUtf8(kAllOperators));
    Load_U_Name(ComboBox1);
    ComboBox1->setCurrentIndex(0);

    zd::GridColumn begin = titledColumn(u"Rq_Begin"_s, u"开始时间"_s, 140);
    begin.footerKind = zd::FooterKind::Text;
    begin.footerText = QStringLiteral("记录数：");
    DBGridEh1->setDataSet(CDS);
    DBGridEh1->setColumns({begin, titledColumn(u"Rq_End"_s, u"结束时间"_s, 120),
                           moneyColumn(u"XJ"_s, u"现金收入"_s), moneyColumn(u"CZK"_s, u"储值卡消费"_s),
                           moneyColumn(u"XYK"_s, u"信用卡收入"_s), moneyColumn(u"DJQ"_s, u"代金券收入"_s),
                           moneyColumn(u"wx"_s, u"微信"_s), moneyColumn(u"zfb"_s, u"支付宝"_s),
                           titledColumn(u"U_Name"_s, u"操作员"_s, 80)});

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {ToolButton1, ToolButton2, ToolButton3, ToolButton4})
        tools->addWidget(b);
    tools->addStretch();
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("查询日期：")));
    filter->addWidget(DateTimePicker1);
    filter->addWidget(new QLabel(QStringLiteral("至")));
    filter->addWidget(DateTimePicker2);
    filter->addWidget(SpeedButton1);
    filter->addWidget(BitBtn_Query);
    filter->addWidget(new QLabel(QStringLiteral("操作员：")));
    filter->addWidget(ComboBox1);
    filter->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addLayout(filter);
    layout->addWidget(DBGridEh1, 1);
    resize(900, 500);
    SetDBGrid(this);

    onEnter({ComboBox1}, [this] { query(); });
    connect(BitBtn_Query, &QPushButton::clicked, this, &TF_jbjl::query);
    connect(ToolButton1, &QPushButton::clicked, this, &TF_jbjl::detail);
    connect(ToolButton2, &QPushButton::clicked, this, [this] { PrintGrid(DBGridEh1, windowTitle()); });
    connect(ToolButton3, &QPushButton::clicked, this, [this] { SaveExcel(DBGridEh1); });
    connect(ToolButton4, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, [this] { detail(); });
}

// The choice is judged by index and not by text: 0 is the entry for all operators and -1 means
// nothing is selected, and both give an empty name. Chain_ID limits the list to the own branch.
void TF_jbjl::query()
{
    const QString name = ComboBox1->currentIndex() <= 0 ? QString() : ComboBox1->currentText();
    Select_SQL(historySql(DateTimePicker1->date().toString(u"yyyy-MM-dd"_s),
                          DateTimePicker2->date().toString(u"yyyy-MM-dd"_s), name, Chain_ID),
               *CDS);
}

void TF_jbjl::detail()
{
    // CDS stays inactive until the first query(), so a press on 明细 before that ends here.
    if (!CDS->active() || CDS->isEmpty())
        return;
    zd::HourglassGuard hourglass;
    // Loaded before the sums, so that a failed load costs no queries. TF_jb::templateOf() returns
    // the same file for A4, so a change to the template affects both windows.
    std::optional<zd::Report> report = loadReportTemplate(QStringLiteral("U_Change1.rmf"));
    if (!report)
        return;
    const QString begin = CDS->fieldByName(u"Rq_Begin").asString();
    const QString end = CDS->fieldByName(u"Rq_End").asString();
    const QString name = CDS->fieldByName(u"U_Name").asString();
    // Operator and branch come from the row and not from the logged-in user, whose own takings
    // would otherwise be summed.
    const QString condition = summaryCondition(begin, end, CDS->fieldByName(u"Chain_ID").asString(), name);
    report->setVariable(QStringLiteral("rq1"), begin);
    report->setVariable(QStringLiteral("rq2"), end);
    report->setVariable(QStringLiteral("操作员"), name);

    zd::ClientDataSet ds;
    // Returns a list of exactly count amounts, zeros when the select fails or brings no row, so
    // the fixed indexes below stay in range. The four calls share ds, which works because the
    // values are copied out before the next select. count must not exceed the number of sums in
    // the statement.
    auto amounts = [&](const QString& sql, int count) {
        QList<zd::Currency> out(count);
        if (Select_SQL(sql, ds) && !ds.isEmpty())
            for (int i = 0; i < count; ++i)
                out[i] = ds.field(i).asCurrency();
        return out;
    };
    const QList<zd::Currency> paid =
        amounts(summarySql("sum(xj),sum(xyk),sum(djq)", "Member_Account_FKJL", 1, condition), 3);
    const QList<zd::Currency> spent =
        amounts(summarySql("sum(xj),sum(xyk),sum(djq),sum(czk)", "Member_Account_FKJL", 2, condition), 4);
    // The debt is what remains of ys after ss and yh: 100 less 80 less 5 leaves 15.
    const zd::Currency paymentDebt =
        amounts(summarySql("sum(ys-ss-yh)", "Member_Account", 1, condition), 1)[0];
    const zd::Currency billDebt = amounts(summarySql("sum(ys-ss-yh)", "Member_Account", 2, condition), 1)[0];

    // The names are matched to the sums by position, so their order must follow the selects above:
    // xj, xyk, djq and, for the consumption, czk.
    const char* const paidNames[] = {"现金交费", "信用卡交费", "代金券交费"};
    const char* const spentNames[] = {"现金消费", "信用卡消费", "代金券消费", "储值卡消费"};
    const char* const incomeNames[] = {"现金收入", "信用卡收入", "代金券收入"};
    zd::Currency paidSum, spentSum;
    // Income adds both kinds for one means of payment: 100 paid in by cash and 30 spent in cash
    // give 现金收入 130元.
    for (int i = 0; i < 3; ++i) {
        report->setVariable(QString::fromUtf8(paidNames[i]), yuan(paid[i]));
        report->setVariable(QString::fromUtf8(incomeNames[i]), yuan(paid[i] + spent[i]));
        paidSum += paid[i];
    }
    // Runs one step further than the loop above: 储值卡消费 counts towards 消费合计 but has no income
    // variable.
    for (int i = 0; i < 4; ++i) {
        report->setVariable(QString::fromUtf8(spentNames[i]), yuan(spent[i]));
        spentSum += spent[i];
    }
    report->setVariable(QStringLiteral("交费合计"), yuan(paidSum));
    report->setVariable(QStringLiteral("消费合计"), yuan(spentSum));
    report->setVariable(QStringLiteral("充值或购买套餐欠款"), yuan(paymentDebt));
    report->setVariable(QStringLiteral("消费欠款"), yuan(billDebt));
    report->setVariable(QStringLiteral("欠款合计"), yuan(paymentDebt + billDebt));
    ShowReport(QStringLiteral("TF_jbjl"), *report);
}
