/*
 * Shows the takings of a day range and branch as labels, adds combined totals, and can print them
 * or send them to the owner as a text message. m_values maps each figure's name to its label and
 * is the shared state: query() writes the labels, combine() reads them back to form the totals,
 * and printing and the message take their text from them too. The labels must therefore exist
 * before the first query, which the constructor runs as its last step.
 */
#include "client/stock_reports/TF_R_Zhtj.h"

#include "client/core/ClientHooks.h"
#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HourglassGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Text of row 0 in the branch box; its partner in m_chainIds is an empty id.
const char kZhtjAllBranches[] = "所有分店";
// Shown to the user as an explanation; no calculation reads it.
const char kGeneralFormula[] =
    "营业总额=新增会员实收+会员交费实收-会员退费实退+会员消费实收金额+会员还款合计";

// The combined figures of this window: the shift's five tenders, its revenue total less the
// stored-value parts, and the stored value spent.
struct GeneralFigure
{
    // Key in m_values and also the name given to the label; combine() finds the label by it.
    const char* name;
    const char* caption;
    // Name of the variable that Printxp() sets in the report template.
    const char* variable;
};
// The order is that of the form, left to right. zh_czk is the one combine() fills on its own,
// outside its loop.
const GeneralFigure kGeneralFigures[] = {
    {"zh_yyze", "营业总额：", "营业总额"},    {"zh_xj", "现金收入：", "现金收入"},
    {"zh_xyk", "信用卡收入：", "信用卡收入"}, {"zh_djq", "代金券收入：", "代金券收入"},
    {"zh_wx", "微信收入：", "微信收入"},      {"zh_zfb", "支付宝收入：", "支付宝收入"},
    {"zh_czk", "储值卡消费：", "储值卡消费"},
};

// The figures the owner's text names, each after a comma.
const std::pair<const char*, const char*> kSummaryFigures[] = {
    {"营业总额:", "zh_yyze"}, {"现-金收入:", "zh_xj"}, {"信-用-卡收入:", "zh_xyk"},
    {"代金券:", "zh_djq"},    {"微-信收入:", "zh_wx"}, {"支-付宝:", "zh_zfb"},
};

// Buttons in a QDialog are auto-default, so Enter in the phone box could press one of them besides
// saving the number. Switching that off leaves Enter to returnPressed.
QPushButton* zhtjButton(const char* name, const QString& caption)
{
    auto* b = makeControl<QPushButton>(name, caption);
    b->setAutoDefault(false);
    return b;
}

// Opens the settings anew for each use: once to read the number at the start, and again for each
// save.
zd::IniFile sysSetup()
{
    return zd::IniFile(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup)));
}

} // namespace

// The order matters: labels first, then the branch box and the stored number, and the query at the
// end.
TF_R_Zhtj::TF_R_Zhtj(QWidget* parent)
    : QDialog(parent), DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1", zd::Clock::now().date())),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2", zd::Clock::now().date())),
      SpeedButton1(zhtjButton("SpeedButton1", QStringLiteral("▼"))),
      ComboBox1(makeControl<QComboBox>("ComboBox1")),
      Button_Query(zhtjButton("Button_Query", QStringLiteral("查询"))),
      Button_Print(zhtjButton("Button_Print", QStringLiteral("打印"))),
      Button_Exit(zhtjButton("Button_Exit", QStringLiteral("退出"))),
      Button_Sms(zhtjButton("Button_Sms", QStringLiteral("给老板发短信"))),
      Button_Tel(zhtjButton("Button_Tel", QStringLiteral("设置电话"))),
      Panel_Tel(makeControl<QFrame>("Panel_Tel")), Edit_Tel(makeControl<QLineEdit>("Edit_Tel")),
      Button_SaveTel(zhtjButton("Button_SaveTel", QStringLiteral("保存"))),
      Button_CloseTel(zhtjButton("Button_CloseTel", QStringLiteral("关闭")))
{
    setObjectName(QStringLiteral("TF_R_Zhtj"));
    setWindowTitle(QStringLiteral("综合统计"));
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(QString::fromLatin1(kDateFormat));
        d->setCalendarPopup(true);
    }
    SpeedButton1->setMenu(dateRangeMenu(this, DateTimePicker1, DateTimePicker2, Button_Query));
    Button_Tel->setToolTip(QStringLiteral("设置手机号码"));
    Button_SaveTel->setToolTip(QStringLiteral("保存手机号码"));
    Button_CloseTel->setToolTip(QStringLiteral("取消关闭"));

    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("查询日期：")));
    filter->addWidget(DateTimePicker1);
    filter->addWidget(new QLabel(QStringLiteral("至")));
    filter->addWidget(DateTimePicker2);
    filter->addWidget(SpeedButton1);
    filter->addWidget(new QLabel(QStringLiteral("分店名称：")));
    filter->addWidget(ComboBox1);
    filter->addStretch();
    for (QPushButton* b : {Button_Query, Button_Print, Button_Exit})
        filter->addWidget(b);

    auto* body = new QVBoxLayout(this);
    body->addLayout(filter);
    // Must run before the first query: it enters the takings labels, among them xzhy, into
    // m_values, and query() uses that one without a null test.
    addTakingsGroups(body, m_values);

    auto* combined = new QGroupBox(QStringLiteral("综合数据"));
    auto* combinedGrid = new QGridLayout(combined);
    // Each figure takes two columns, caption then value. Seven figures leave column at 14, which
    // the formula and the message row below use as their span.
    int column = 0;
    for (const GeneralFigure& g : kGeneralFigures) {
        QLabel* value = takingsLabel(QLatin1String(g.name));
        m_values.insert(QLatin1String(g.name), value);
        combinedGrid->addWidget(new QLabel(QString::fromUtf8(g.caption)), 0, column++, Qt::AlignRight);
        combinedGrid->addWidget(value, 0, column++);
    }
    combinedGrid->addWidget(new QLabel(QString::fromUtf8(kGeneralFormula)), 1, 0, 1, column);
    auto* smsRow = new QHBoxLayout;
    smsRow->addWidget(Button_Sms);
    smsRow->addWidget(Button_Tel);
    auto* panelRow = new QHBoxLayout(Panel_Tel);
    panelRow->setContentsMargins(0, 0, 0, 0);
    panelRow->addWidget(new QLabel(QStringLiteral("手机号码：")));
    panelRow->addWidget(Edit_Tel);
    panelRow->addWidget(Button_SaveTel);
    panelRow->addWidget(Button_CloseTel);
    smsRow->addWidget(Panel_Tel);
    smsRow->addStretch();
    combinedGrid->addLayout(smsRow, 2, 0, 1, column);
    body->addWidget(combined);
    // Stays hidden until showPhonePanel() is called.
    Panel_Tel->hide();

    auto* paperMenu = new QMenu(this);
    const char* const papers[] = {"58毫米小票", "76毫米小票", "标准A4"};
    // The number is captured by value and must agree with templateOf(): entry 0 loads zhtj2.rmf, 1
    // loads zhtj0.rmf and 2 loads zhtj1.rmf.
    for (int paper = 0; paper < 3; ++paper)
        paperMenu->addAction(QString::fromUtf8(papers[paper]), this, [this, paper] { Printxp(paper); });
    Button_Print->setMenu(paperMenu);

    connect(Button_Query, &QPushButton::clicked, this, &TF_R_Zhtj::query);
    connect(Button_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button_Sms, &QPushButton::clicked, this, &TF_R_Zhtj::sendOwnerSms);
    connect(Button_Tel, &QPushButton::clicked, this, &TF_R_Zhtj::showPhonePanel);
    connect(Button_SaveTel, &QPushButton::clicked, this, &TF_R_Zhtj::savePhone);
    connect(Edit_Tel, &QLineEdit::returnPressed, this, &TF_R_Zhtj::savePhone);
    connect(Button_CloseTel, &QPushButton::clicked, Panel_Tel, &QWidget::hide);

    ComboBox1->addItem(QString::fromUtf8(kZhtjAllBranches));
    // The empty id keeps m_chainIds level with the box, so a row number serves directly as an
    // index.
    m_chainIds << QString();
    // Names go through a scratch box, and names and ids are added together only after a successful
    // load, which keeps the two lists the same length.
    QComboBox branches;
    QStringList ids;
    if (Load_Chain(&branches, ids)) {
        for (int i = 0; i < branches.count(); ++i)
            ComboBox1->addItem(branches.itemText(i));
        m_chainIds << ids;
    }
    if (U_Name == QLatin1String("admin")) {
        ComboBox1->setCurrentIndex(0);
    } else {
        // A branch the list lacks (or a list that failed to load) still holds him to his own.
        int own = m_chainIds.indexOf(Chain_ID);
        // -1 means not found and 0 is the row for all branches, so neither can be his own. Name
        // and id are appended together to keep the lists level.
        if (own <= 0) {
            ComboBox1->addItem(Chain_Name);
            m_chainIds << Chain_ID;
            own = ComboBox1->count() - 1;
        }
        ComboBox1->setCurrentIndex(own);
        ComboBox1->setEnabled(false);
    }
    // Only a choice by the user triggers this, not the setCurrentIndex() calls above.
    connect(ComboBox1, &QComboBox::activated, this, &TF_R_Zhtj::query);

    Edit_Tel->setText(sysSetup().readString(QStringLiteral("Tel"), QStringLiteral("Tel")));
    // Opens the window with figures for today, the date both pickers start with.
    query();
}

// Any number other than 0 and 1 gets the A4 template.
QString TF_R_Zhtj::templateOf(int paper)
{
    switch (paper) {
    case 0:
        return QStringLiteral("zhtj2.rmf");
    case 1:
        return QStringLiteral("zhtj0.rmf");
    default:
        return QStringLiteral("zhtj1.rmf");
    }
}

// Returns the text as displayed. An unknown name gives an empty string, because the map then
// yields a null pointer.
QString TF_R_Zhtj::figure(const QString& name) const
{
    const QLabel* label = m_values.value(name);
    return label ? label->text() : QString();
}

// A row outside the list also gives an empty id, the same as the row for all branches.
QString TF_R_Zhtj::chosenBranch() const
{
    return m_chainIds.value(ComboBox1->currentIndex());
}

// Resets the labels, reads the takings, shows them and then combines. A failed read ends early
// with blank labels, while an empty result is a valid answer and keeps its zeros.
void TF_R_Zhtj::query()
{
    zd::HourglassGuard hourglass;
    const QString from = DateTimePicker1->date().toString(QString::fromLatin1(kDateFormat));
    const QString to = DateTimePicker2->date().toString(QString::fromLatin1(kDateFormat));
    zd::ClientDataSet figures;
    for (QLabel* label : std::as_const(m_values))
        label->setText(QStringLiteral("0.00"));
    // This figure is a head count, so its zero is written differently from the amounts.
    m_values.value(QStringLiteral("xzhy"))->setText(QStringLiteral("0人"));
    if (!Select_Takings(from, to, QString(), chosenBranch(), figures)) {
        // Zeros would read as a day without takings: a failed read shows no figure at all.
        for (QLabel* label : std::as_const(m_values))
            label->clear();
        return;
    }
    if (!figures.isEmpty())
        showTakings(figures, m_values);
    // Has to follow showTakings(), because it computes from the label texts. With an empty result
    // it adds up zeros.
    combine();
}

// Works from the displayed texts, so the totals agree with what the user sees. If xf_czk shows
// 30.00 and hk_czk 20.00, the stored value is 50.00; a combined zh_yyze of 500.00 is then shown as
// 450.00, and zh_czk as 50.00.
void TF_R_Zhtj::combine()
{
    const auto shown = [this](const QString& name) { return figure(name); };
    const zd::Currency storedValue =
        figureAmount(figure(QStringLiteral("xf_czk"))) + figureAmount(figure(QStringLiteral("hk_czk")));
    for (const CombinedFigure& c : combinedFigures()) {
        zd::Currency amount = combinedAmount(c, shown);
        // Only the revenue total is reduced by the stored value; the other combined figures stay
        // as combinedAmount() returns them.
        if (QLatin1String(c.name) == QLatin1String("zh_yyze"))
            amount -= storedValue;
        // Every name in combinedFigures() needs a label in m_values, since the pointer is used
        // without a test.
        m_values.value(QLatin1String(c.name))->setText(figureText(amount));
    }
    m_values.value(QStringLiteral("zh_czk"))->setText(figureText(storedValue));
}

// Fills the template from the labels and does not query again, so the paper carries the figures on
// the screen. If no template is loaded, nothing is printed.
void TF_R_Zhtj::Printxp(int paper)
{
    std::optional<zd::Report> report = loadReportTemplate(templateOf(paper));
    if (!report)
        return;
    report->setVariable(QStringLiteral("rq1"),
                        DateTimePicker1->date().toString(QString::fromLatin1(kDateFormat)));
    report->setVariable(QStringLiteral("rq2"),
                        DateTimePicker2->date().toString(QString::fromLatin1(kDateFormat)));
    report->setVariable(QStringLiteral("分店"), ComboBox1->currentText());
    setTakingsVariables(*report, m_values);
    for (const GeneralFigure& g : kGeneralFigures)
        report->setVariable(QString::fromUtf8(g.variable), figure(QLatin1String(g.name)));
    ShowReport(QStringLiteral("Printxp"), *report);
}

// Builds one line: the date range, then each caption with its figure after a comma, such as
// ",营业总额:450.00,现-金收入:300.00". Stored value spent is left out. After a failed read the captions
// stand without numbers.
QString TF_R_Zhtj::summaryText() const
{
    QString text = QStringLiteral("查询日期:") +
                   DateTimePicker1->date().toString(QString::fromLatin1(kDateFormat)) + QStringLiteral("至") +
                   DateTimePicker2->date().toString(QString::fromLatin1(kDateFormat));
    for (const auto& [caption, name] : kSummaryFigures)
        text += u',' + QString::fromUtf8(caption) + figure(QLatin1String(name));
    return text;
}

void TF_R_Zhtj::sendOwnerSms()
{
    // Blanks alone count as no number. The panel is opened so the user can enter one, and he has
    // to press the button again to send.
    if (Edit_Tel->text().trimmed().isEmpty()) {
        informationBox(QStringLiteral("没有设置老板手机号，请先设置手机号码！"));
        showPhonePanel();
        return;
    }
    // The hook is optional and may be unset, so it is tested before the call. The number comes
    // from the box, so a typed one is used even before it is saved.
    if (clientHooks().sendOwnerSms)
        clientHooks().sendOwnerSms(this, summaryText(), Edit_Tel->text());
    else
        notProvided(QStringLiteral("发送短信"));
}

// Shown before it gets the focus, so that the cursor lands in a visible box.
void TF_R_Zhtj::showPhonePanel()
{
    Panel_Tel->show();
    Edit_Tel->setFocus();
}

// Reached from the save button and from Enter in the box. An empty number is stored as well, after
// which sendOwnerSms() asks for one again.
void TF_R_Zhtj::savePhone()
{
    zd::IniFile ini = sysSetup();
    const QString number = Edit_Tel->text().trimmed();
    // On failure the panel stays open with the text untouched, so the user can try again.
    if (!ini.writeString(QStringLiteral("Tel"), QStringLiteral("Tel"), number)) {
        informationBox(QStringLiteral("手机号码保存失败：") + ini.errorString());
        return;
    }
    // Puts the trimmed number back, so the box matches what was stored.
    Edit_Tel->setText(number);
    Panel_Tel->hide();
}
