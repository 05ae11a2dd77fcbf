/*
 * Runs the SMS centre, a dialog with four tabs: account and templates, member list, free mass
 * sending and the log. The constructor builds the pages, then fills the first from local settings
 * and the SMS_SYS table. Member queries fill CDS_Hyxx; picking members from it only carries their
 * numbers to the custom page, where send() checks the content, passes it to the gateway, shows the
 * reply and records it. The log page queries SMS_Record into CDS_SMS_Record and can export or
 * empty it. Login results go into the process values that the rest of the client reads.
 */
#include "client/peripherals/TF_SMS.h"

#include "client/core/ClientHooks.h"
#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/peripherals/SmsTemplateGroup.h"
#include "client/peripherals/TF_SMS_Excel.h"
#include "client/peripherals/TF_SMS_Pass.h"
#include "client/peripherals/TF_SMS_Txt.h"
#include "client/peripherals/U_SMS.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/GbkText.h"
#include "platform/devices/SmsGateway.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shared by the plain and the advanced query, so the grid finds the same fields after either.
// Member_ID carries its table name because the advanced query joins a second table with that
// column. Two texts are computed for display: a member with Member_Birthday_zt 1 and birthday
// 1980-05-06 shows '农历1980-05-06'.
QString memberColumns()
{
    return QStringLiteral(
        "Member.Member_ID,Member_Name,Member_Name_Code,Member_Card_Type,Member_Money,Member_xfje,"
        "Member_Integral,Member_Birthday,Member_Birthday_zt,Member_Tel,Member_EndDate,Member_JoinDate,"
        "Member_zt,Member_Staff,Member_XB,Chain_ID,Chain_Name,Member_bz,case Member_Birthday_zt when 0 then "
        "'公历'+Member_Birthday when 1 then '农历'+Member_Birthday else '' end as Member_csrq,case Member_zt "
        "when 0 then '可用' when 1 then '禁用' when 2 then '到期' end as Member_zt_bz");
}

// The usable members, narrowed to those whose number, name or initials contain the text.
QString membersSql(const QString& text)
{
    QString sql =
        QStringLiteral("select ") + memberColumns() + QStringLiteral(" from Member where Member_zt=0");
    // An empty text adds no condition and lists all usable members.
    if (!text.isEmpty())
        sql += QStringLiteral(" and ") +
               containsCondition({u"Member.Member_ID"_s, u"Member_Name"_s, u"Member_Name_Code"_s}, text);
    return sql;
}

// The query builder's base: every member with his remaining package uses, no WHERE clause.
QString advancedBaseSql()
{
    // The uses are summed per member before the join, so a member with packages of 3 and 5 uses
    // gives one row with zcs 8, not two rows. The left join keeps members without a package, and
    // isnull turns their missing sum into 0.
    return QStringLiteral("select ") + memberColumns() +
           QStringLiteral(
               ",isnull(zcs,0) as zcs from Member left join (select Member_ID,sum(Package_SYCS) as "
               "zcs from Member_Package group by Member_ID) as t on Member.Member_ID=t.Member_ID");
}

// Compares the first ten characters of Date_Time as text, with both days included; this relies on
// kDateFormat writing dates the way the column does. The condition is searched in number and
// content, and the newest records come first.
QString logSql(const QDate& from, const QDate& to, const QString& condition)
{
    const QString format = QString::fromLatin1(kDateFormat);
    QString sql = QStringLiteral("select * from SMS_Record where left(Date_Time,10)>=") +
                  QuotedStr(from.toString(format)) + QStringLiteral(" and left(Date_Time,10)<=") +
                  QuotedStr(to.toString(format));
    if (!condition.isEmpty())
        sql += QStringLiteral(" and ") + containsCondition({u"Tel"_s, u"nr"_s}, condition);
    return sql + QStringLiteral(" order by id desc");
}

QString networkSql(int net)
{
    return QStringLiteral("update SMS_SYS set net=") + QString::number(net);
}

// Automatic default is switched off because in a dialog such a button would answer Enter pressed
// in an edit field.
QPushButton* button(const char* name, const QString& caption)
{
    auto* b = makeControl<QPushButton>(name, caption);
    b->setAutoDefault(false);
    return b;
}

// A number the mass send takes: 11 characters beginning with "1".
bool isMobileNumber(const QString& number)
{
    // Only the length and the first character count, so a number beginning with 0 is left out of
    // the mass send, although isAcceptedNumber() lets it pass.
    return number.size() == 11 && number.startsWith(u'1');
}

// What "检查手机号" accepts in a line: 11 or 12 characters beginning with "1" or "0".
bool isAcceptedNumber(const QString& number)
{
    return (number.size() == 11 || number.size() == 12) &&
           (number.startsWith(u'1') || number.startsWith(u'0'));
}

// Adding the action to the owner puts it in the context menu, because the grids' views use
// Qt::ActionsContextMenu. The owner is also its parent and deletes it.
QAction* menuAction(QWidget* owner, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    owner->addAction(action);
    return action;
}

} // namespace

TF_SMS::TF_SMS(QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1")),
      CDS_Hyxx(new zd::ClientDataSet(this)), CDS_SMS_Record(new zd::ClientDataSet(this))
{
    setObjectName(QStringLiteral("F_SMS"));
    setWindowTitle(QStringLiteral("短信群发"));
    CDS_Hyxx->setObjectName(QStringLiteral("CDS_Hyxx"));
    CDS_SMS_Record->setObjectName(QStringLiteral("CDS_SMS_Record"));

    // The order of the tabs must agree with PageSettings and PageCustom, which are used as tab
    // indexes.
    PageControl1->addTab(buildSettingsPage(), QStringLiteral("短信设置"));
    PageControl1->addTab(buildMembersPage(), QStringLiteral("会员短信群发"));
    PageControl1->addTab(buildCustomPage(), QStringLiteral("自定义短信群发"));
    PageControl1->addTab(buildLogPage(), QStringLiteral("短信发送查询"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(PageControl1);
    resize(860, 600);

    // Runs once the pages are in the window, since the grids are made by the page builders.
    SetDBGrid(this);
    PageControl1->setCurrentIndex(PageSettings);
    Stack_Custom->setCurrentIndex(0);
    // Needs the account fields and all four template groups, which buildSettingsPage() creates.
    loadSettings();
    Edit_Name->setFocus();
}

TF_SMS::~TF_SMS() = default;

QWidget* TF_SMS::buildSettingsPage()
{
    // The controls are made without a parent here; the layouts hand them to the page when it is
    // put together.
    Edit_Name = makeControl<QLineEdit>("Edit_Name");
    Edit_Pass = makeControl<QLineEdit>("Edit_Pass");
    Edit_Pass->setEchoMode(QLineEdit::Password);
    ComboBox_Net = makeControl<QComboBox>("ComboBox_Net");
    ComboBox_Net->addItems({QStringLiteral("网通用户"), QStringLiteral("电信用户")});
    Label_Balance = makeControl<QLabel>("Label_Balance", QStringLiteral("0条"));
    Button_Login = makeControl<QPushButton>("Button_Login", QStringLiteral("登录"));
    Button_Balance = button("Button_Balance", QStringLiteral("显示余额"));
    Button_Pass = button("Button_Pass", QStringLiteral("修改密码"));
    CheckBox_Auto = makeControl<QCheckBox>("CheckBox_Auto", QStringLiteral("软件启动时自动登录"));
    // Enter on the focused "登录" clicks it; no other button takes Enter.
    Button_Login->setAutoDefault(true);

    auto* account = new QGroupBox(QStringLiteral("短信用户信息"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名称："), Edit_Name);
    form->addRow(QStringLiteral("用户密码："), Edit_Pass);
    form->addRow(QStringLiteral("选择网络："), ComboBox_Net);
    form->addRow(QStringLiteral("剩余条数："), Label_Balance);
    auto* accountButtons = new QHBoxLayout;
    for (QPushButton* b : {Button_Login, Button_Balance, Button_Pass})
        accountButtons->addWidget(b);
    auto* accountLayout = new QVBoxLayout(account);
    accountLayout->addLayout(form);
    accountLayout->addLayout(accountButtons);
    accountLayout->addWidget(CheckBox_Auto);
    accountLayout->addStretch();

    using Notice = SmsTemplateGroup::Notice;
    // Each Notice ties two SMS_SYS columns to two SmsValues members. The pairs must belong
    // together, because a group writes its column and its process value one after the other.
    Group_Hysr = new SmsTemplateGroup(
        Notice{u"会员生日提醒发送短信"_s, u"hysr"_s, u"hysr_nr"_s, &SmsValues::hysr_SMS, &SmsValues::hysr_nr},
        "Group_Hysr");
    Group_Hyjf = new SmsTemplateGroup(
        Notice{u"会员交费时发送短信"_s, u"hyjf"_s, u"hyjf_nr"_s, &SmsValues::hyjf_SMS, &SmsValues::hyjf_nr},
        "Group_Hyjf");
    Group_Hyxf = new SmsTemplateGroup(
        Notice{u"会员消费时发送短信"_s, u"hyxf"_s, u"hyxf_nr"_s, &SmsValues::hyxf_SMS, &SmsValues::hyxf_nr},
        "Group_Hyxf");
    // The closing false turns the character check off for this notice. The group is loaded like
    // the others although it is not shown.
    Group_Dhjf = new SmsTemplateGroup(Notice{u"会员兑换积分时发送短信"_s, u"dhjf"_s, u"dhjf_nr"_s,
                                             &SmsValues::dhjf_SMS, &SmsValues::dhjf_nr, false},
                                      "Group_Dhjf");
    // Never laid out, so it needs the window as its parent to be freed with it.
    Group_Dhjf->setParent(this);
    Group_Dhjf->hide();

    auto* placeholders = new QGroupBox(QStringLiteral("参数说明"));
    auto* placeholderText = new QLabel(QStringLiteral(
        "<会员卡号>\n<会员姓名>\n<交费金额>\n<消费金额>\n<累计消费>\n<本次积分>\n<当前积分>\n<卡内余额>\n"
        "<消费次数>\n<当前日期>\n<当前时间>\n<生日日期>\n<兑换积分>\n<项目名称>\n<剩余次数>\n\n"
        "以上参数在发送短信时由系统自动替换成相应的内容。"));
    // Plain text keeps the angle brackets visible; a label that detects its format could take them
    // for markup.
    placeholderText->setTextFormat(Qt::PlainText);
    placeholderText->setWordWrap(true);
    auto* placeholderLayout = new QVBoxLayout(placeholders);
    placeholderLayout->addWidget(placeholderText);
    placeholderLayout->addStretch();

    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(account, 0, 0);
    grid->addWidget(Group_Hysr, 0, 1);
    // Spans both rows, so the list of parameters stands beside all the visible groups.
    grid->addWidget(placeholders, 0, 2, 2, 1);
    grid->addWidget(Group_Hyjf, 1, 0);
    grid->addWidget(Group_Hyxf, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Enter leads from name to password to the login button, where the next Enter logs in.
    onEnter({Edit_Name}, [this] { Edit_Pass->setFocus(); });
    onEnter({Edit_Pass}, [this] { Button_Login->setFocus(); });
    connect(Button_Login, &QPushButton::clicked, this, &TF_SMS::login);
    connect(Button_Balance, &QPushButton::clicked, this, &TF_SMS::showBalance);
    connect(Button_Pass, &QPushButton::clicked, this, &TF_SMS::changePassword);
    // Uses clicked, so ticking the box from loadSettings() does not write the setting back.
    connect(CheckBox_Auto, &QCheckBox::clicked, this, &TF_SMS::autoLoginClicked);
    return page;
}

QWidget* TF_SMS::buildMembersPage()
{
    Edit_Member = makeControl<QLineEdit>("Edit_Member");
    Button_Query = button("Button_Query", QStringLiteral("查询"));
    Button_AdvQuery = button("Button_AdvQuery", QStringLiteral("高级查询"));
    Button_MassSend = button("Button_MassSend", QStringLiteral("群发短信"));
    DBGrid_Hyxx = makeControl<zd::DataGrid>("DBGrid_Hyxx");
    // The grid shows whatever CDS_Hyxx holds; both queries and both send commands work on this one
    // data set.
    DBGrid_Hyxx->setDataSet(CDS_Hyxx);
    DBGrid_Hyxx->setColumns(
        {titledColumn(u"Member_ID"_s, u"会员卡号"_s, 80), titledColumn(u"Member_Name"_s, u"会员姓名"_s, 80),
         titledColumn(u"Member_Card_Type"_s, u"会员卡类型"_s, 80),
         titledColumn(u"Member_Money"_s, u"卡内余额"_s, 70),
         titledColumn(u"Member_xfje"_s, u"累计消费"_s, 70),
         titledColumn(u"Member_Integral"_s, u"会员积分"_s, 60),
         titledColumn(u"Member_csrq"_s, u"会员生日"_s, 90), titledColumn(u"Member_Tel"_s, u"联系电话"_s, 100),
         titledColumn(u"Member_EndDate"_s, u"到期日期"_s, 80),
         titledColumn(u"Member_JoinDate"_s, u"加入日期"_s, 80),
         titledColumn(u"Member_zt_bz"_s, u"会员状态"_s, 60),
         titledColumn(u"Member_Staff"_s, u"美容顾问"_s, 70), titledColumn(u"Chain_Name"_s, u"所属分店"_s, 90),
         titledColumn(u"Member_bz"_s, u"备注"_s, 150)});
    // Decided once, while the page is built, so the hook has to be installed before the window is
    // opened.
    Button_AdvQuery->setEnabled(bool(clientHooks().memberQuery));

    QTableView* view = DBGrid_Hyxx->view();
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    QAction* one = menuAction(view, "N_SendOne", QStringLiteral("给当前选中的会员发短信"));
    QAction* all = menuAction(view, "N_SendAll", QStringLiteral("给当前查到的所有会员发短信"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("请输入会员编号或姓名：")));
    top->addWidget(Edit_Member);
    for (QPushButton* b : {Button_Query, Button_AdvQuery, Button_MassSend})
        top->addWidget(b);
    top->addStretch();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(DBGrid_Hyxx, 1);

    // Enter in the field does the same as the query button.
    onEnter({Edit_Member}, [this] { queryMembers(); });
    connect(Button_Query, &QPushButton::clicked, this, &TF_SMS::queryMembers);
    connect(Button_AdvQuery, &QPushButton::clicked, this, &TF_SMS::advancedQuery);
    // Nothing is sent from this page: the button, the menu entries and a double click all just
    // take numbers to the custom page.
    connect(Button_MassSend, &QPushButton::clicked, this, &TF_SMS::sendToAllMembers);
    connect(all, &QAction::triggered, this, &TF_SMS::sendToAllMembers);
    connect(one, &QAction::triggered, this, &TF_SMS::sendToCurrentMember);
    connect(DBGrid_Hyxx, &zd::DataGrid::cellDoubleClicked, this, &TF_SMS::sendToCurrentMember);
    return page;
}

QWidget* TF_SMS::buildCustomPage()
{
    Memo_Tel = makeControl<QPlainTextEdit>("Memo_Tel");
    Memo_Tel->setTabChangesFocus(true);
    // textChanged is not emitted before the first edit, so the counter gets its text for an empty
    // list here.
    Label_TelCount = makeControl<QLabel>("Label_TelCount", smsNumberCountText(QString()));
    Button_ImportTxt = button("Button_ImportTxt", QStringLiteral("导入文本文件"));
    Button_ImportExcel = button("Button_ImportExcel", QStringLiteral("导入EXCEL文件"));
    Button_CheckTel = button("Button_CheckTel", QStringLiteral("检查手机号"));
    Memo_Text = makeControl<QPlainTextEdit>("Memo_Text");
    Memo_Text->setTabChangesFocus(true);
    Label_TextCount = makeControl<QLabel>("Label_TextCount", smsCounterText(QString()));
    Button_Send = button("Button_Send", QStringLiteral("发送"));
    Button_Exit = button("Button_Exit", QStringLiteral("退出"));
    Button_Check = button("Button_Check", QStringLiteral("内容检查"));
    Memo_Result = makeControl<QPlainTextEdit>("Memo_Result");
    // Shows the gateway's reply, which send() also stores in the log, so it cannot be edited.
    Memo_Result->setReadOnly(true);
    Button_Back = button("Button_Back", QStringLiteral("返回"));

    auto* numbers = new QGroupBox(QStringLiteral("要发送的手机号"));
    auto* numberButtons = new QHBoxLayout;
    numberButtons->addWidget(Label_TelCount);
    numberButtons->addStretch();
    for (QPushButton* b : {Button_ImportTxt, Button_ImportExcel, Button_CheckTel})
        numberButtons->addWidget(b);
    auto* numberNote = new QLabel(
        QStringLiteral("用户可以自己输入电话号码，一行一个号码；也可以用文本文件或EXCEL文件导入电话号码。"));
    numberNote->setWordWrap(true);
    auto* numbersLayout = new QVBoxLayout(numbers);
    numbersLayout->addWidget(Memo_Tel, 1);
    numbersLayout->addLayout(numberButtons);
    numbersLayout->addWidget(numberNote);

    auto* content = new QGroupBox(QStringLiteral("发送内容"));
    auto* contentNote = new QLabel(QStringLiteral("群发短信的内容请不要使用参数；不要存在# % & [ ]等字符。"));
    contentNote->setWordWrap(true);
    auto* contentButtons = new QHBoxLayout;
    contentButtons->addWidget(Label_TextCount);
    contentButtons->addStretch();
    for (QPushButton* b : {Button_Send, Button_Exit, Button_Check})
        contentButtons->addWidget(b);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(Memo_Text, 1);
    contentLayout->addLayout(contentButtons);
    contentLayout->addWidget(contentNote);

    auto* edit = new QWidget;
    auto* editLayout = new QHBoxLayout(edit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->addWidget(numbers, 2);
    editLayout->addWidget(content, 3);

    auto* result = new QGroupBox(QStringLiteral("返回信息"));
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->addWidget(Memo_Result, 1);
    resultLayout->addLayout(buttonRow({Button_Back}));

    // Index 0 is the editing page and index 1 the result page; send(), backToEdit() and
    // setNumbers() switch by these numbers, so the order of the two calls matters.
    Stack_Custom = makeControl<QStackedWidget>("Stack_Custom");
    Stack_Custom->addWidget(edit);
    Stack_Custom->addWidget(result);

    connect(Memo_Tel, &QPlainTextEdit::textChanged, this,
            [this] { Label_TelCount->setText(smsNumberCountText(Memo_Tel->toPlainText())); });
    connect(Memo_Text, &QPlainTextEdit::textChanged, this,
            [this] { Label_TextCount->setText(smsCounterText(Memo_Text->toPlainText())); });
    connect(Button_ImportTxt, &QPushButton::clicked, this, &TF_SMS::importText);
    connect(Button_ImportExcel, &QPushButton::clicked, this, &TF_SMS::importExcel);
    connect(Button_CheckTel, &QPushButton::clicked, this, &TF_SMS::checkNumbers);
    connect(Button_Send, &QPushButton::clicked, this, &TF_SMS::send);
    connect(Button_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button_Check, &QPushButton::clicked, this, &TF_SMS::checkContentClicked);
    connect(Button_Back, &QPushButton::clicked, this, &TF_SMS::backToEdit);
    // The stack itself is the tab's page; editing and result share one tab.
    return Stack_Custom;
}

QWidget* TF_SMS::buildLogPage()
{
    // Both dates start at today, so the first query covers the current day.
    const QDate today = zd::Clock::now().date();
    DateEdit1 = makeControl<QDateEdit>("DateEdit1", today);
    DateEdit2 = makeControl<QDateEdit>("DateEdit2", today);
    for (QDateEdit* d : {DateEdit1, DateEdit2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    Edit_Condition = makeControl<QLineEdit>("Edit_Condition");
    Button_LogQuery = button("Button_LogQuery", QStringLiteral("查询"));
    Button_Export = button("Button_Export", QStringLiteral("导出"));
    Button_Clear = button("Button_Clear", QStringLiteral("清除"));
    // Takes the two date fields and the query button, so it is made after them.
    Button_Range = dateRangeButton(this, "Button_Range", DateEdit1, DateEdit2, Button_LogQuery);

    DBGrid_Record = makeControl<zd::DataGrid>("DBGrid_Record");
    DBGrid_Record->setDataSet(CDS_SMS_Record);
    DBGrid_Record->setColumns(
        {titledColumn(u"Date_Time"_s, u"日期"_s, 130), titledColumn(u"Tel"_s, u"电话号码"_s, 110),
         titledColumn(u"nr"_s, u"发送内容"_s, 260), titledColumn(u"zt"_s, u"发送状态"_s, 120),
         titledColumn(u"U_Name"_s, u"操作员"_s, 70), titledColumn(u"bz"_s, u"短信类型"_s, 80)});
    QTableView* view = DBGrid_Record->view();
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The menu entries call the same slots as the buttons above the grid.
    connect(menuAction(view, "N_Export", QStringLiteral("导出")), &QAction::triggered, this,
            &TF_SMS::exportLog);
    connect(menuAction(view, "N_Clear", QStringLiteral("清除")), &QAction::triggered, this,
            &TF_SMS::clearLog);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查询时间：")));
    top->addWidget(DateEdit1);
    top->addWidget(new QLabel(QStringLiteral("至")));
    top->addWidget(DateEdit2);
    top->addWidget(Button_Range);
    top->addWidget(new QLabel(QStringLiteral("查询条件：")));
    top->addWidget(Edit_Condition);
    for (QPushButton* b : {Button_LogQuery, Button_Export, Button_Clear})
        top->addWidget(b);
    top->addStretch();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(DBGrid_Record, 1);

    onEnter({Edit_Condition}, [this] { queryLog(); });
    connect(Button_LogQuery, &QPushButton::clicked, this, &TF_SMS::queryLog);
    connect(Button_Export, &QPushButton::clicked, this, &TF_SMS::exportLog);
    connect(Button_Clear, &QPushButton::clicked, this, &TF_SMS::clearLog);
    return page;
}

// Includes the hidden points-exchange group. The pointers are set by buildSettingsPage(), so the
// list is valid once the constructor has run.
QList<SmsTemplateGroup*> TF_SMS::templateGroups() const
{
    return {Group_Hysr, Group_Hyjf, Group_Hyxf, Group_Dhjf};
}

// Reads two sources in turn: the account from the local settings, then network choice and notices
// from SMS_SYS.
void TF_SMS::loadSettings()
{
    const SmsAccountSettings account = readSmsAccountSettings();
    Edit_Name->setText(account.name);
    Edit_Pass->setText(account.password);
    // Any stored value other than 1 selects the first entry, so the box is never left without a
    // choice.
    ComboBox_Net->setCurrentIndex(account.netIndex == 1 ? 1 : 0);
    CheckBox_Auto->setChecked(account.autoLogin);

    zd::ClientDataSet table;
    // When the table cannot be read or has no row, the local network choice stands and the
    // template groups keep their initial state.
    if (!Select_SQL(QStringLiteral("select * from SMS_SYS"), table) || table.isEmpty())
        return;
    table.first();
    // The table's choice overrides the local one set above.
    ComboBox_Net->setCurrentIndex(table.fieldByName(u"net").asInteger() == 1 ? 1 : 0);
    // Loading fires no click, so none of these calls writes to the table.
    Group_Hysr->load(table.fieldByName(u"hysr").asBoolean(), table.fieldByName(u"hysr_nr").asString());
    Group_Hyjf->load(table.fieldByName(u"hyjf").asBoolean(), table.fieldByName(u"hyjf_nr").asString());
    Group_Hyxf->load(table.fieldByName(u"hyxf").asBoolean(), table.fieldByName(u"hyxf_nr").asString());
    Group_Dhjf->load(table.fieldByName(u"dhjf").asBoolean(), table.fieldByName(u"dhjf_nr").asString());
}

void TF_SMS::login()
{
    const QString name = Edit_Name->text().trimmed();
    const QString password = Edit_Pass->text().trimmed();
    if (name.isEmpty()) {
        zd::MessageBox::showMessage(QStringLiteral("用户名称不能为空,请重新输入！"));
        Edit_Name->setFocus();
        return;
    }
    if (password.isEmpty()) {
        zd::MessageBox::showMessage(QStringLiteral("用户密码不能为空,请重新输入！"));
        Edit_Pass->setFocus();
        return;
    }
    // Folded to 0 or 1, the two values the settings and the table use; a box without a selection
    // counts as 0.
    const int net = ComboBox_Net->currentIndex() == 1 ? 1 : 0;
    const QString endpoint = smsNetworkEndpoint(net);
    int code = 0;
    {
        // The block ends the hourglass before a message box opens.
        zd::HourglassGuard hourglass;
        code = SMS_dl(zd::toGbk(name), zd::toGbk(password), zd::toGbk(endpoint));
    }
    switch (code) {
    case zd::SmsCode::Ok:
        zd::MessageBox::showMessage(QStringLiteral("登录成功！"));
        // Saved only after the gateway accepted the account, so a mistyped password does not
        // replace a working one.
        saveSmsLogin(name, password, net, endpoint);
        // From here on code that reads smsValues() sees the new account, the birthday job included
        // from its next member.
        updateSmsValues([&](SmsValues& v) {
            v.SMS_Name = name;
            v.SMS_Pass = password;
            v.SMS_Net = net;
            v.Net_Str = endpoint;
        });
        // The table's choice is what the centre shows when it opens next.
        Exec_SQL(networkSql(net));
        // Comes last because the balance request takes no account of its own and should follow the
        // values just stored.
        showBalance();
        break;
    case zd::SmsCode::NoSuchAccount:
        zd::MessageBox::showMessage(QStringLiteral("用户名不存在或错误，请重新输入！"));
        Edit_Name->setFocus();
        break;
    case zd::SmsCode::WrongPassword:
        zd::MessageBox::showMessage(QStringLiteral("密码错误，请重新输入！"));
        Edit_Pass->setFocus();
        break;
    // Every code not handled above ends here and is reported as a network problem.
    default:
        zd::MessageBox::showMessage(QStringLiteral("登录出错,请检查网络！"));
        Edit_Name->setFocus();
        break;
    }
}

void TF_SMS::showBalance()
{
    int balance = 0;
    int code = 0;
    {
        zd::HourglassGuard hourglass;
        code = SMS_Cxye(balance);
    }
    // The gateway's figure is divided by ten in whole numbers, so 1234 shows as 123条. A code other
    // than the two handled here leaves the label unchanged and shows no message.
    if (code == zd::SmsCode::Ok)
        Label_Balance->setText(QString::number(balance / 10) + QStringLiteral("条"));
    else if (code == zd::SmsCode::NotLoggedIn)
        zd::MessageBox::showMessage(QStringLiteral("用户未登录，请先登录！"));
}

void TF_SMS::changePassword()
{
    TF_SMS_Pass window(this);
    // The new password is taken from the process values, so the window has to update them before
    // it accepts.
    if (zd::execModal(window) == QDialog::Accepted)
        Edit_Pass->setText(smsValues().SMS_Pass);
}

void TF_SMS::autoLoginClicked(bool on)
{
    // Saved at the click, without waiting for a login.
    saveSmsAutoLogin(on);
}

bool TF_SMS::queryMembers()
{
    // Replaces the list in CDS_Hyxx, and with it what a later send to all members will take.
    return Select_SQL(membersSql(Edit_Member->text().trimmed()), *CDS_Hyxx);
}

void TF_SMS::advancedQuery()
{
    // Tested again because the slot can be called even though the button is disabled. The hook
    // gets the base statement and fills the same data set as the plain query.
    if (clientHooks().memberQuery)
        clientHooks().memberQuery(this, advancedBaseSql(), *CDS_Hyxx);
}

// Replaces the numbers already typed, one per line. The editing page is brought to the front
// because the stack may still show the result of the last send.
void TF_SMS::setNumbers(const QStringList& numbers)
{
    Memo_Tel->setPlainText(numbers.join(u'\n'));
    PageControl1->setCurrentIndex(PageCustom);
    Stack_Custom->setCurrentIndex(0);
}

void TF_SMS::showCustomPage(const QStringList& numbers)
{
    setNumbers(numbers);
    // Numbers are already there, so the operator can go on with the text.
    Memo_Text->setFocus();
}

void TF_SMS::sendToAllMembers()
{
    // Before the first query there is nothing to take, and the call ends without a message.
    if (!CDS_Hyxx->active() || CDS_Hyxx->isEmpty())
        return;
    QStringList numbers;
    // Reads the records by index, so the grid's current row does not have to move. Unsuitable
    // numbers are dropped; members who share a phone put it in more than once. If none is left,
    // the custom page opens with an empty list.
    for (int i = 0; i < CDS_Hyxx->recordCount(); ++i) {
        const QString tel = CDS_Hyxx->record(i).asString("Member_Tel").trimmed();
        if (isMobileNumber(tel))
            numbers << tel;
    }
    setNumbers(numbers);
}

void TF_SMS::sendToCurrentMember()
{
    if (!CDS_Hyxx->active() || CDS_Hyxx->isEmpty())
        return;
    // Unlike the send to all, this takes any number that is not blank, since the operator picked
    // the member and sees it on the next page.
    const QString tel = CDS_Hyxx->fieldByName(u"Member_Tel").asString().trimmed();
    setNumbers(tel.isEmpty() ? QStringList() : QStringList{tel});
}

void TF_SMS::checkNumbers()
{
    const QString list = Memo_Tel->toPlainText();
    if (list.trimmed().isEmpty()) {
        zd::MessageBox::showMessage(QStringLiteral("请输入发送短信手机号码！"));
        Memo_Tel->setFocus();
        return;
    }
    // Start of the current line within the memo, so that a bad line can be selected where it
    // stands.
    qsizetype offset = 0;
    for (const QString& line : list.split(u'\n')) {
        const QString number = line.trimmed();
        // Blank lines are passed over; the check stops at the first bad number.
        if (!number.isEmpty() && !isAcceptedNumber(number)) {
            zd::MessageBox::showMessage(QStringLiteral("有非法的手机号[") + number +
                                        QStringLiteral("]，请修改后再发送短信！"));
            selectText(Memo_Tel, offset, line.size());
            return;
        }
        // Counts the untrimmed line plus its line break: after a first line of 11 characters the
        // second begins at 12. The trimmed length would shift the selection.
        offset += line.size() + 1;
    }
    zd::MessageBox::showMessage(QStringLiteral("检查完成，所有手机号全部合法！"));
}

bool TF_SMS::CheckContent()
{
    // Trimmed as in send(), so the text checked is the text sent.
    const QString text = Memo_Text->toPlainText().trimmed();
    if (text.isEmpty()) {
        zd::MessageBox::showMessage(QStringLiteral("请输入短信内容！"));
        Memo_Text->setFocus();
        return false;
    }
    QString reason;
    int code = 0;
    {
        zd::HourglassGuard hourglass;
        code = SMS_CheckContent(zd::toGbk(text), reason);
    }
    if (code == zd::SmsCode::Ok)
        return true;
    if (code == zd::SmsCode::NotLoggedIn) {
        zd::MessageBox::showMessage(QStringLiteral("用户未登录，请先登录！"));
        return false;
    }
    zd::MessageBox::showMessage(reason);
    // Looks for the offending word between parentheses in the reply. For "text(word)" open is 4
    // and close is 9, so four characters from position 5 are taken. Empty or missing parentheses
    // give no word, and the message alone has to do.
    const qsizetype open = reason.indexOf(u'(');
    const qsizetype close = reason.indexOf(u')');
    if (open >= 0 && close > open + 1) {
        const QString word = reason.mid(open + 1, close - open - 1);
        // Searched in the untrimmed memo, because the selection counts from its start; the first
        // occurrence is marked.
        const qsizetype at = Memo_Text->toPlainText().indexOf(word);
        if (at >= 0)
            selectText(Memo_Text, at, word.size());
    }
    return false;
}

void TF_SMS::checkContentClicked()
{
    // Failures have already been reported by CheckContent(), so only success needs a message.
    if (CheckContent())
        zd::MessageBox::showMessage(QStringLiteral("检查完成，输入内容全部合法！"));
}

// Goes from cheap to costly: empty fields first, then the question about length, then the content
// check at the gateway, and only then the sending.
void TF_SMS::send()
{
    const QString numbers = Memo_Tel->toPlainText().trimmed();
    const QString text = Memo_Text->toPlainText().trimmed();
    if (numbers.isEmpty()) {
        zd::MessageBox::showMessage(QStringLiteral("发送手机号不能为空,请重新输入！"));
        Memo_Tel->setFocus();
        return;
    }
    if (text.isEmpty()) {
        zd::MessageBox::showMessage(QStringLiteral("短信内容不能为空,请重新输入！"));
        Memo_Text->setFocus();
        return;
    }
    // 120 characters pass without a question, 121 ask for confirmation.
    if (text.size() > 120 &&
        !zd::MessageBox::confirm(QStringLiteral("系统提示"),
                                 QStringLiteral("短信内容过长，可能会导致内容接收不全，是否继续?")))
        return;
    // CheckContent() has shown its own message, so the send just ends.
    if (!CheckContent())
        return;

    QStringList failed;
    // A code the gateway does not document leaves the text as passed: empty, not a stale reply.
    Result_Str.clear();
    {
        zd::HourglassGuard hourglass;
        SMS_Send(numbers, text, failed, Result_Str);
    }
    // The previous send's text is removed first, since the lines below are appended.
    Memo_Result->clear();
    Memo_Result->appendPlainText(Result_Str);
    const QString failedNumbers = failed.join(u'\n');
    // The heading for failed numbers appears only when there is at least one.
    if (!failedNumbers.trimmed().isEmpty()) {
        Memo_Result->appendPlainText(QStringLiteral("发送失败的号码："));
        Memo_Result->appendPlainText(failedNumbers);
    }
    Stack_Custom->setCurrentIndex(1);

    // The whole batch becomes one record: all numbers in Tel, separated by line breaks, and the
    // count set to 1. The status is the text of the result memo, so the memo must be filled before
    // this point.
    TUpdate_SMS row;
    row.Tel = numbers;
    row.nr = text;
    row.zt = Memo_Result->toPlainText().trimmed();
    row.sl = 1;
    row.bz = QString::fromUtf8(kSmsKindCustom);
    Update_SMS(row);
}

void TF_SMS::importText()
{
    TF_SMS_Txt window(this);
    // An import replaces the numbers in the memo instead of adding to them; cancelling keeps them.
    if (zd::execModal(window) == QDialog::Accepted)
        Memo_Tel->setPlainText(window.numbers());
}

void TF_SMS::importExcel()
{
    TF_SMS_Excel window(this);
    if (zd::execModal(window) == QDialog::Accepted)
        Memo_Tel->setPlainText(window.numbers());
}

void TF_SMS::backToEdit()
{
    // Numbers and text are still in their memos, so the operator can correct them and send again.
    Stack_Custom->setCurrentIndex(0);
}

bool TF_SMS::queryLog()
{
    // Lasts until the function returns and so covers the whole query.
    zd::HourglassGuard hourglass;
    return Select_SQL(logSql(DateEdit1->date(), DateEdit2->date(), Edit_Condition->text().trimmed()),
                      *CDS_SMS_Record);
}

void TF_SMS::exportLog()
{
    // Works from the grid, so the rows come from the last log query, not from the whole table.
    SaveExcel(DBGrid_Record);
}

void TF_SMS::clearLog()
{
    // The statement below has no condition: the dates and the search text on the page do not limit
    // what is deleted, which is why it asks first.
    if (!zd::MessageBox::confirm(QStringLiteral("系统提示"), QStringLiteral("是否要清除所有的短信记录?")))
        return;
    // The list is closed only after the delete succeeded; otherwise the rows stay on screen, as
    // they still exist.
    if (Exec_SQL(QStringLiteral("delete from SMS_Record")))
        CDS_SMS_Record->close();
}
