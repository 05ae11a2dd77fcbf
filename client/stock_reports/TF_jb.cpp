/*
 * Shows one operator's takings for a period, prints them as a receipt and closes the shift when
 * the next operator logs in. query() sends the two picker times and m_operator to Select_Takings,
 * puts the result into the labels of m_values and then lets combine() derive further figures from
 * the texts of those labels. The labels therefore carry the amounts from one step to the next, and
 * Printxp() prints what they show. handover() keeps the outgoing shift's data, calls U_Login and
 * hands that data to writeHandover(), which repeats the server call until it succeeds and then
 * shows the ended shift.
 */
#include "client/stock_reports/TF_jb.h"

#include "client/core/CommonRoutines.h"
#include "client/core/U_Login.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "client/payments/RetryRequest.h"
#include "client/stock_reports/Takings.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ExitProcess.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The pickers show and send the second: a shift ends at the handover's second, not its minute.
const char kPickerFormat[] = "yyyy-MM-dd HH:mm:ss";
// Display text only: the amounts are calculated from combinedFigures(), so a change of the
// calculation there needs a matching change here.
const char kFormula[] = "营业总额=新增会员实收+会员交费实收-会员退费实退+会员消费实收金额+会员还款合计";

QDateTimeEdit* picker(const char* name)
{
    auto* edit = new QDateTimeEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QString::fromLatin1(kPickerFormat));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

// m_operator takes U_Name once, when the window is built. A later login therefore does not change
// whose takings query() reads.
TF_jb::TF_jb(QWidget* parent)
    : QDialog(parent), DateTimePicker1(picker("DateTimePicker1")), DateTimePicker2(picker("DateTimePicker2")),
      Button_Query(new QPushButton(QStringLiteral("查询"))),
      Button_Print(new QPushButton(QStringLiteral("打印"))),
      Button_Jb(new QPushButton(QStringLiteral("交班"))),
      Button_Exit(new QPushButton(QStringLiteral("退出"))), m_operator(U_Name)
{
    setObjectName(QStringLiteral("TF_jb"));
    setWindowTitle(QStringLiteral("交班统计"));
    Button_Query->setObjectName(QStringLiteral("Button_Query"));
    Button_Print->setObjectName(QStringLiteral("Button_Print"));
    Button_Jb->setObjectName(QStringLiteral("Button_Jb"));
    Button_Exit->setObjectName(QStringLiteral("Button_Exit"));

    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("交班时间：")));
    period->addWidget(DateTimePicker1);
    period->addWidget(new QLabel(QStringLiteral("至")));
    period->addWidget(DateTimePicker2);
    period->addStretch();
    for (QPushButton* b : {Button_Query, Button_Print, Button_Jb, Button_Exit}) {
        // An auto-default button in a dialog would react to Enter pressed in a picker.
        b->setAutoDefault(false);
        period->addWidget(b);
    }

    auto* body = new QVBoxLayout(this);
    body->addLayout(period);
    addTakingsGroups(body, m_values);
    auto* combined = new QGroupBox(QStringLiteral("综合数据"));
    auto* combinedGrid = new QGridLayout(combined);
    // Each figure takes two cells, caption and value, so three figures would end with column at 6.
    // The formula row below uses that final number as its span.
    int column = 0;
    for (const CombinedFigure& c : combinedFigures()) {
        QLabel* value = takingsLabel(QLatin1String(c.name));
        m_values.insert(QLatin1String(c.name), value);
        combinedGrid->addWidget(new QLabel(QString::fromUtf8(c.caption)), 0, column++, Qt::AlignRight);
        combinedGrid->addWidget(value, 0, column++);
    }
    combinedGrid->addWidget(new QLabel(QString::fromUtf8(kFormula)), 1, 0, 1, column);
    body->addWidget(combined);
    // "xzhy" is shown as a number of persons, not as an amount, here and in clearFigures().
    m_values.value(QStringLiteral("xzhy"))->setText(QStringLiteral("0人"));

    auto* paperMenu = new QMenu(this);
    const char* const papers[] = {"58毫米小票", "76毫米小票", "标准A4"};
    for (int paper = 0; paper < 3; ++paper)
        paperMenu->addAction(QString::fromUtf8(papers[paper]), this, [this, paper] { Printxp(paper); });
    connect(Button_Print, &QPushButton::clicked, this, [this, paperMenu] {
        paperMenu->popup(Button_Print->mapToGlobal(QPoint(0, Button_Print->height())));
    });
    connect(Button_Query, &QPushButton::clicked, this, &TF_jb::query);
    connect(Button_Jb, &QPushButton::clicked, this, &TF_jb::handover);
    connect(Button_Exit, &QPushButton::clicked, this, &QDialog::reject);

    // If the text in Dl_Date can't be read as a time, the period starts at the present moment
    // instead, and the window still opens.
    try {
        DateTimePicker1->setDateTime(ChangeDateTime(Dl_Date));
    } catch (const DateTimeError&) {
        DateTimePicker1->setDateTime(zd::Clock::now());
    }
    DateTimePicker2->setDateTime(zd::Clock::now());
    query();
}

// The digit in the file name is not the paper index: 0 gives U_Change2, 1 gives U_Change0, and 2,
// like every other value, gives U_Change1.
QString TF_jb::templateOf(int paper)
{
    switch (paper) {
    case 0:
        return QStringLiteral("U_Change2.rmf");
    case 1:
        return QStringLiteral("U_Change0.rmf");
    default:
        return QStringLiteral("U_Change1.rmf");
    }
}

// A name without a label gives an empty text instead of a null access.
QString TF_jb::figure(const QString& name) const
{
    const QLabel* label = m_values.value(name);
    return label ? label->text() : QString();
}

void TF_jb::clearFigures()
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        it.value()->setText(QStringLiteral("0.00"));
    // Must follow the loop, which has just written "0.00" into this label too.
    m_values.value(QStringLiteral("xzhy"))->setText(QStringLiteral("0人"));
}

// The labels are zeroed before the server is asked, so a failed or empty result leaves zeros and
// not the amounts of the period shown before. combine() comes last because it calculates from the
// label texts, and it also runs on the zeros.
void TF_jb::query()
{
    zd::HourglassGuard hourglass;
    const QString from = DateTimePicker1->dateTime().toString(QString::fromLatin1(kPickerFormat));
    const QString to = DateTimePicker2->dateTime().toString(QString::fromLatin1(kPickerFormat));
    zd::ClientDataSet figures;
    clearFigures();
    if (Select_Takings(from, to, m_operator, QString(), figures) && !figures.isEmpty())
        showTakings(figures, m_values);
    combine();
}

// Each operand is fetched by name through figure(), as the text on the screen. The target labels
// are used without a null check; this holds because the constructor adds one for each entry of the
// same combinedFigures() list.
void TF_jb::combine()
{
    for (const CombinedFigure& c : combinedFigures())
        m_values.value(QLatin1String(c.name))
            ->setText(figureText(combinedAmount(c, [this](const QString& name) { return figure(name); })));
}

// Without a template nothing is printed. The amounts are taken from the labels and not queried
// again, so the receipt agrees with the window.
void TF_jb::Printxp(int paper)
{
    std::optional<zd::Report> report = loadReportTemplate(templateOf(paper));
    if (!report)
        return;
    report->setVariable(QStringLiteral("rq1"),
                        DateTimePicker1->dateTime().toString(QString::fromLatin1(kDateTimeFormat)));
    report->setVariable(QStringLiteral("rq2"),
                        DateTimePicker2->dateTime().toString(QString::fromLatin1(kDateTimeFormat)));
    report->setVariable(QStringLiteral("操作员"), m_operator);
    setTakingsVariables(*report, m_values);
    for (const CombinedFigure& c : combinedFigures())
        report->setVariable(QString::fromUtf8(c.variable), figure(QLatin1String(c.name)));
    ShowReport(QStringLiteral("Printxp"), *report);
}

void TF_jb::handover()
{
    // Copied before U_Login, since the login of the next operator may replace these globals while
    // the row to be written belongs to the outgoing one.
    const QString name = U_Name;
    const QString begin = Dl_Date;
    const QString branch = Chain_ID;
    bool jbzt = false;
    U_Login(1, jbzt);
    if (!jbzt) {
        // The login window has ended the process already; nothing is written either way.
        zd::exitProcess(0);
        // Keeps writeHandover() from being reached should exitProcess() come back.
        return;
    }
    writeHandover(begin, name, branch);
}

void TF_jb::writeHandover(const QString& begin, const QString& name, const QString& branch)
{
    RetryRequest request;
    // The line breaks keep the three parts apart: without them "ab" with "c" and "a" with "bc"
    // would give the same bytes. The content is built once, before the loop, so each round passes
    // the same bytes to idFor().
    const QByteArray content = (begin + u'\n' + name + u'\n' + branch).toUtf8();
    for (;;) {
        QString end;
        bool written = false;
        {
            // The scope ends with its block, so the message and the query() below run outside this
            // request.
            CallRequestScope scope(request.idFor(content));
            written = callServer(&TServerMethods1Client::Update_Jbtj, begin, name, branch, end);
        }
        if (written) {
            request.succeeded();
            // The pickers move to the ended shift, from its begin to the end the server call
            // filled in. A time that can't be read leaves its picker as it was, and the query
            // still runs, for m_operator, the outgoing operator.
            try {
                DateTimePicker1->setDateTime(ChangeDateTime(begin));
                DateTimePicker2->setDateTime(ChangeDateTime(end));
            } catch (const DateTimeError&) {
            }
            query();
            return;
        }
        // The next operator may not start before the ended shift is on record.
        informationBox(QStringLiteral("交班记录未能保存，请检查与服务器的连接后按“确定”重试。"));
    }
}
