/*
 * Lists members who are due for a reminder and maintains the reminders stored for a single member.
 * On the first tab chooseKind sets the inputs and columns for one of five kinds, and query fills
 * CDS_Query with the SQL for that kind. On the second tab searchMembers fills CDS_Member, whose
 * current row decides what loadReminders puts into CDS_Remind. Adding and modifying go through the
 * shared reminder editor and reload that list, while deleting removes the row on the server and
 * then locally. The kind number is also an index into the captions, radio buttons and day fields,
 * so their order must agree.
 */
#include "client/members/TF_Member_Remind.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/MembersWindows.h"
#include "client/members/ReminderLists.h"
#include "client/members/TF_M_RemindSet.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/NumberEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const char* const kKindCaptions[] = {"生日提醒", "到期提醒", "回访提醒", "护理提醒", "自定义提醒"};
// Has four entries, one for each kind with a day count. Custom has none, so chooseKind must not
// index this array with it.
const char* const kDaysAfter[] = {"天过生日的会员", "天到期的会员", "天需要回访的会员", "天需要护理的会员"};

QString cardTypesSql()
{
    return u"select Card_Name from Card_Type where Card_zt=0 order by id"_s;
}

// An empty card type or search text leaves its condition out, so with both empty the list holds
// every member with Member_zt=0.
QString membersSql(const QString& cardType, const QString& text)
{
    QString sql = u"select Member_ID,Member_Name,Member_Card_Type,Member_Birthday,Member_Tel,Member_EndDate,"
                  u"Member_JoinDate,Member_bz from Member where Member_zt=0"_s;
    if (!cardType.isEmpty())
        sql += u" and Member_Card_Type="_s + QuotedStr(cardType);
    // The brackets matter: AND binds tighter than OR, so without them a match on name or name code
    // would bypass the Member_zt and card type conditions.
    if (!text.isEmpty())
        sql += u" and ("_s + containsSql(u"Member_ID"_s, text) + u" or "_s +
               containsSql(u"Member_Name"_s, text) + u" or "_s + containsSql(u"Member_Name_Code"_s, text) +
               u')';
    return sql + u" order by Member_ID"_s;
}

// Returns the type both as a number, which modifyReminder needs, and as the caption lx for the
// grid. A number outside 0 to 3 gives an empty caption.
QString remindersSql(const QString& memberId)
{
    return u"select id,Remind_DateTime,Remind_Type,case Remind_Type when 0 then '一次性提醒' when 1 then "
           u"'每天提醒' when 2 then '每月提醒' when 3 then '每年提醒' else '' end as "
           u"lx,Remind_bz,Remind_Content "
           u"from Member_Remind where Member_id="_s +
           QuotedStr(memberId) + u" order by id"_s;
}

QString deleteSql(qint64 id)
{
    return u"delete from Member_Remind where id="_s + QString::number(id);
}

QPushButton* button(const char* name, const QString& caption)
{
    auto* b = makeControl<QPushButton>(name, caption);
    // Push buttons in a QDialog are auto-default, so Enter in an input field could press one of
    // them. Turning that off leaves Enter to the onEnter handlers.
    b->setAutoDefault(false);
    return b;
}

// Used together with footed on neighbouring columns: the footer there reads "记录数：" and the number
// appears under this column.
zd::GridColumn counted(const QString& field, const QString& title, int width)
{
    zd::GridColumn c = titledColumn(field, title, width);
    c.footerKind = zd::FooterKind::Count;
    return c;
}

zd::GridColumn footed(const QString& field, const QString& title, int width)
{
    zd::GridColumn c = titledColumn(field, title, width);
    c.footerKind = zd::FooterKind::Text;
    c.footerText = u"记录数："_s;
    return c;
}

// The field names must match what the query for the same kind returns. Remind_bz changes its
// meaning with the kind: birthday, expiry date or reminder time. Return visits and nursing share
// their fields and differ in the titles.
QList<zd::GridColumn> kindColumns(int kind)
{
    QList<zd::GridColumn> c = {footed(u"Member_id"_s, u"会员卡号"_s, 90),
                               counted(u"Member_Name"_s, u"会员姓名"_s, 90),
                               titledColumn(u"Member_Tel"_s, u"联系电话"_s, 100)};
    switch (kind) {
    case TF_Member_Remind::Birthday:
        return c << titledColumn(u"Remind_bz"_s, u"会员生日"_s, 110)
                 << titledColumn(u"Remind_Content"_s, u"提醒内容"_s, 220);
    case TF_Member_Remind::Expiry:
        return c << titledColumn(u"Remind_bz"_s, u"到期日期"_s, 90)
                 << titledColumn(u"Remind_Content"_s, u"提醒内容"_s, 220);
    case TF_Member_Remind::ReturnVisit:
        return c << titledColumn(u"Date_Time"_s, u"消费日期"_s, 140)
                 << titledColumn(u"S_ID"_s, u"服务编号"_s, 80)
                 << titledColumn(u"S_Name"_s, u"服务名称"_s, 120)
                 << titledColumn(u"Remind_Content"_s, u"备注"_s, 240);
    case TF_Member_Remind::Nursing:
        return c << titledColumn(u"Date_Time"_s, u"消费日期"_s, 140)
                 << titledColumn(u"S_ID"_s, u"项目编号"_s, 80)
                 << titledColumn(u"S_Name"_s, u"项目名称"_s, 120)
                 << titledColumn(u"Remind_Content"_s, u"提醒内容"_s, 240);
    default:
        return c << titledColumn(u"lx"_s, u"提醒类型"_s, 90)
                 << titledColumn(u"Remind_bz"_s, u"提醒时间"_s, 120)
                 << titledColumn(u"Remind_Content"_s, u"提醒内容"_s, 240);
    }
}

} // namespace

TF_Member_Remind::TF_Member_Remind(QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1")),
      DaysBefore(new QLabel(u"还有 "_s)), DaysAfter(new QLabel),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), BitBtn_Query(button("BitBtn_Query", u"查询"_s)),
      BitBtn_Print(button("BitBtn_Print", u"打印"_s)), BitBtn_Export(button("BitBtn_Export", u"导出"_s)),
      BitBtn_Exit(button("BitBtn_Exit", u"退出"_s)), DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")),
      CDS_Query(new zd::ClientDataSet(this)), ComboBox2(makeControl<QComboBox>("ComboBox2")),
      Edit1(makeControl<QLineEdit>("Edit1")), BitBtn_Search(button("BitBtn_Search", u"查询"_s)),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_Member(new zd::ClientDataSet(this)),
      DBGridEh3(makeControl<zd::DataGrid>("DBGridEh3")), CDS_Remind(new zd::ClientDataSet(this)),
      Button1(button("Button1", u"添加提醒"_s)), Button2(button("Button2", u"修改提醒"_s)),
      Button3(button("Button3", u"删除提醒"_s))
{
    setObjectName(u"F_Member_Remind"_s);
    setWindowTitle(u"会员提醒"_s);

    const ReminderDays days = parameterDays();
    // In the order of the kinds, since the loop below gives windows[i] to the day field of kind i.
    const int windows[] = {days.birthday, days.expiry, days.returnVisit, days.nursing};
    auto* kinds = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        // Object names count from 1 and kinds from 0, so RadioButton1 selects kind 0.
        auto* r = makeControl<QRadioButton>(QByteArray("RadioButton" + QByteArray::number(i + 1)).constData(),
                                            QString::fromUtf8(kKindCaptions[i]));
        kindButtons << r;
        kinds->addWidget(r);
        connect(r, &QRadioButton::clicked, this, [this, i] { chooseKind(i); });
    }
    kinds->addStretch();
    auto* input = new QHBoxLayout;
    input->addWidget(DaysBefore);
    for (int i = 0; i < 4; ++i) {
        auto* e =
            makeControl<zd::NumberEdit>(QByteArray("AdvEdit" + QByteArray::number(i + 1)).constData(), 0);
        e->setValue(windows[i]);
        e->setMaximumWidth(60);
        // Enter moves the focus to the query button and doesn't start the query itself.
        onEnter({e}, [this] { BitBtn_Query->setFocus(); });
        dayEdits << e;
        input->addWidget(e);
    }
    input->addWidget(DaysAfter);
    // The order is tied to Remind_Type: query subtracts 1 from the index. "每月提醒" at index 3
    // becomes type 2, and "所有提醒" at index 0 becomes -1.
    ComboBox1->addItems({u"所有提醒"_s, u"一次性提醒"_s, u"每天提醒"_s, u"每月提醒"_s, u"每年提醒"_s});
    input->addWidget(ComboBox1);
    input->addWidget(BitBtn_Query);
    input->addWidget(BitBtn_Print);
    input->addWidget(BitBtn_Export);
    input->addWidget(BitBtn_Exit);
    input->addStretch();
    DBGridEh1->setDataSet(CDS_Query);
    auto* queryPage = new QWidget;
    auto* queryLayout = new QVBoxLayout(queryPage);
    queryLayout->addLayout(kinds);
    queryLayout->addLayout(input);
    queryLayout->addWidget(DBGridEh1, 1);

    ComboBox2->addItem(u"所有类型"_s);
    zd::ClientDataSet types;
    // If the card types can't be read, the box still offers "所有类型" and the member search stays
    // usable.
    if (Select_SQL(cardTypesSql(), types))
        for (int r = 0; r < types.recordCount(); ++r)
            ComboBox2->addItem(types.record(r).asString(u"Card_Name"));
    Edit1->setToolTip(u"可以输入会员卡号、姓名、名称简码查询"_s);
    onEnter({Edit1}, [this] { searchMembers(); });
    DBGridEh2->setDataSet(CDS_Member);
    DBGridEh2->setColumns({footed(u"Member_ID"_s, u"会员卡号"_s, 90),
                           counted(u"Member_Name"_s, u"会员姓名"_s, 90),
                           titledColumn(u"Member_Card_Type"_s, u"会员卡类型"_s, 90),
                           titledColumn(u"Member_Birthday"_s, u"会员生日"_s, 90),
                           titledColumn(u"Member_Tel"_s, u"联系电话"_s, 100),
                           titledColumn(u"Member_EndDate"_s, u"到期日期"_s, 90),
                           titledColumn(u"Member_JoinDate"_s, u"加入日期"_s, 140),
                           titledColumn(u"Member_bz"_s, u"备注"_s, 160)});
    DBGridEh3->setDataSet(CDS_Remind);
    DBGridEh3->setColumns({titledColumn(u"lx"_s, u"提醒类别"_s, 90),
                           titledColumn(u"Remind_bz"_s, u"提醒时间"_s, 130),
                           titledColumn(u"Remind_Content"_s, u"提醒内容"_s, 300)});
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(u"会员卡类型："_s));
    search->addWidget(ComboBox2);
    search->addWidget(new QLabel(u"会员卡号或姓名："_s));
    search->addWidget(Edit1, 1);
    search->addWidget(BitBtn_Search);
    auto* reminderButtons = new QHBoxLayout;
    for (QPushButton* b : {Button1, Button2, Button3})
        reminderButtons->addWidget(b);
    reminderButtons->addStretch();
    auto* setPage = new QWidget;
    auto* setLayout = new QVBoxLayout(setPage);
    setLayout->addLayout(search);
    setLayout->addWidget(DBGridEh2, 3);
    setLayout->addLayout(reminderButtons);
    setLayout->addWidget(DBGridEh3, 2);

    PageControl1->addTab(queryPage, u"提醒查询"_s);
    PageControl1->addTab(setPage, u"提醒设置"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    resize(900, 560);
    SetDBGrid(this);

    connect(ComboBox1, &QComboBox::activated, this, &TF_Member_Remind::query);
    connect(BitBtn_Query, &QPushButton::clicked, this, &TF_Member_Remind::query);
    connect(BitBtn_Print, &QPushButton::clicked, this, &TF_Member_Remind::print);
    connect(BitBtn_Export, &QPushButton::clicked, this, &TF_Member_Remind::exportList);
    connect(BitBtn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    // These shortcuts apply to the whole window, including the second tab, which is why print and
    // exportList check the current page.
    new QShortcut(QKeySequence(Qt::Key_F5), this, this, &TF_Member_Remind::print);
    new QShortcut(QKeySequence(Qt::Key_F6), this, this, &TF_Member_Remind::exportList);
    connect(ComboBox2, &QComboBox::activated, this, &TF_Member_Remind::searchMembers);
    connect(BitBtn_Search, &QPushButton::clicked, this, &TF_Member_Remind::searchMembers);
    // Moving to another member in the grid loads that member's reminders without a further click.
    connect(CDS_Member, &zd::ClientDataSet::currentChanged, this, &TF_Member_Remind::loadReminders);
    connect(Button1, &QPushButton::clicked, this, &TF_Member_Remind::addReminder);
    connect(Button2, &QPushButton::clicked, this, &TF_Member_Remind::modifyReminder);
    connect(DBGridEh3, &zd::DataGrid::cellDoubleClicked, this, &TF_Member_Remind::modifyReminder);
    connect(Button3, &QPushButton::clicked, this, &TF_Member_Remind::deleteReminder);
    kindButtons.first()->setChecked(true);
    // setChecked doesn't emit clicked, so the first kind has to be set up by a direct call.
    chooseKind(Birthday);
}

// Switches the inputs to one kind: the day field with the same index is shown and the others
// hidden, while Custom hides all day inputs and shows the type box. Each day field keeps its value
// while hidden.
void TF_Member_Remind::chooseKind(int kind)
{
    m_kind = kind;
    kindButtons[kind]->setChecked(true);
    for (int i = 0; i < dayEdits.size(); ++i)
        dayEdits[i]->setVisible(i == kind);
    DaysBefore->setVisible(kind != Custom);
    DaysAfter->setVisible(kind != Custom);
    if (kind != Custom)
        DaysAfter->setText(QString::fromUtf8(kDaysAfter[kind]));
    ComboBox1->setVisible(kind == Custom);
    // The old rows belong to another kind's query and don't fit the new columns, so the grid stays
    // empty until query runs.
    CDS_Query->close();
    DBGridEh1->setColumns(kindColumns(kind));
}

// Runs the query of the chosen kind with today's date from the application clock. The result is
// false when the select fails.
bool TF_Member_Remind::query()
{
    const QDate today = zd::Clock::now().date();
    // dayEdits has four entries, so Custom must not be used as an index here; its query takes no
    // day count.
    const int n = m_kind == Custom ? 0 : dayEdits[m_kind]->intValue();
    QString sql;
    switch (m_kind) {
    case Birthday:
        sql = birthdaysDueSql(today, n);
        break;
    case Expiry:
        sql = expiriesDueSql(today, n);
        break;
    case ReturnVisit:
        sql = visitsDueSql(today, n, Chain_ID, true);
        break;
    case Nursing:
        sql = nursingDueSql(today, n, Chain_ID, true);
        break;
    default:
        sql = ownRemindersDueSql(today, ComboBox1->currentIndex() - 1);
        break;
    }
    zd::HourglassGuard hourglass;
    return Select_SQL(sql, *CDS_Query);
}

void TF_Member_Remind::print()
{
    // The printed title comes from m_kind, which matches the rows because chooseKind closes the
    // result whenever the kind is set.
    if (PageControl1->currentIndex() == 0)
        PrintGrid(DBGridEh1, QString::fromUtf8(kKindCaptions[m_kind]));
}

void TF_Member_Remind::exportList()
{
    if (PageControl1->currentIndex() == 0)
        SaveExcel(DBGridEh1);
}

bool TF_Member_Remind::searchMembers()
{
    // Index 0 is "所有类型" and must not reach the SQL as a card type, so it becomes an empty string,
    // meaning no filter.
    const QString type = ComboBox2->currentIndex() > 0 ? ComboBox2->currentText() : QString();
    zd::HourglassGuard hourglass;
    const bool ok = Select_SQL(membersSql(type, Edit1->text().trimmed()), *CDS_Member);
    // Called directly so that the reminder list follows the search result even if the reload
    // signals no change of the current row, for example when nothing was found.
    loadReminders();
    return ok;
}

// Without a current member the list is closed, so no reminders of the previous member stay on
// screen. The edit and delete methods rely on this: an open reminder list means there is a member
// row to go with it.
bool TF_Member_Remind::loadReminders()
{
    if (!CDS_Member->active() || CDS_Member->isEmpty()) {
        CDS_Remind->close();
        return false;
    }
    return Select_SQL(remindersSql(CDS_Member->fieldByName(u"Member_ID").asString()), *CDS_Remind);
}

namespace {

// Collects what the reminder editor needs to know about the member in the current row. Points and
// balance aren't among the columns membersSql selects, so they are read from the server at this
// moment.
ReminderFacts memberFacts(const zd::ClientDataSet& member)
{
    ReminderFacts f;
    f.memberId = member.fieldByName(u"Member_ID").asString();
    f.name = member.fieldByName(u"Member_Name").asString();
    zd::ClientDataSet money;
    if (Select_SQL(u"select Member_Integral,Member_Money from Member where Member_ID="_s +
                       QuotedStr(f.memberId),
                   money) &&
        !money.isEmpty()) {
        // Units are part of the text: 120 points become "120分". If the select fails or finds no
        // row, both texts keep their initial values and the editor still opens.
        f.pointsText = QString::number(money.fieldByName(u"Member_Integral").asInteger()) + u"分"_s;
        f.balanceText = money.fieldByName(u"Member_Money").asCurrency().format2() + u"元"_s;
    }
    return f;
}

} // namespace

void TF_Member_Remind::addReminder()
{
    if (!CDS_Member->active() || CDS_Member->isEmpty())
        return;
    if (editMemberReminder(this, memberFacts(*CDS_Member)))
        loadReminders();
}

// Serves the button and a double-click in the reminder grid. It starts from the same member facts
// as addReminder and adds the stored id, type and content; reminderTime then works the stored time
// into the facts before the editor opens.
void TF_Member_Remind::modifyReminder()
{
    if (!CDS_Remind->active() || CDS_Remind->isEmpty())
        return;
    ReminderFacts f = memberFacts(*CDS_Member);
    f.id = CDS_Remind->fieldByName(u"id").asInteger();
    f.type = int(CDS_Remind->fieldByName(u"Remind_Type").asInteger());
    f.content = CDS_Remind->fieldByName(u"Remind_Content").asString();
    // Kept because loadReminders replaces the rows of CDS_Remind. Afterwards locate uses it to
    // return to the reminder just edited.
    const qint64 id = f.id;
    if (!editMemberReminder(this, reminderTime(f, CDS_Remind->fieldByName(u"Remind_DateTime").asString())))
        return;
    loadReminders();
    CDS_Remind->locate(u"id", id);
}

void TF_Member_Remind::deleteReminder()
{
    if (!CDS_Remind->active() || CDS_Remind->isEmpty())
        return;
    if (!zd::MessageBox::confirm(u"系统提示"_s, u"是否要删除当前记录?"_s))
        return;
    // The server row goes first, and the local one is removed only if that succeeded, so a failed
    // delete leaves the reminder visible. No reload is needed.
    if (Exec_SQL(deleteSql(CDS_Remind->fieldByName(u"id").asInteger())))
        CDS_Remind->del();
}
