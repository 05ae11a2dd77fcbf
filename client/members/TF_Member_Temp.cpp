/*
 * Lists the Member_Temp rows of one branch in a grid and acts on them. The methods meet in CDS:
 * query() fills it, hasRow() guards the actions that need a current row, and the id of a row ties
 * the grid to the table. add() and modify() hand over to TF_Member_Temp_Add and then run query()
 * again, while remove() and convert() delete on the server first and then take the row out of CDS
 * without a new query. The toolbar, the context menu, Enter in the search box and a double click
 * lead to the same methods.
 */
#include "client/members/TF_Member_Temp.h"

#include "client/core/ClientHooks.h"
#include "client/core/GridRoutines.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/MembersWindows.h"
#include "client/members/TF_Member_Basic_Add.h"
#include "client/members/TF_Member_Temp_Add.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds the list statement. Member_JoinDate is compared as text on its first ten characters, so
// both end days count in full even if a time follows the date. A start later than the end finds
// nothing.
QString listSql(const QDate& from, const QDate& to, const QString& branch, const QString& text)
{
    const QString format = QString::fromLatin1(kDateFormat);
    QString sql = QStringLiteral("select * from Member_Temp where left(Member_JoinDate,10)>=") +
                  QuotedStr(from.toString(format)) + QStringLiteral(" and left(Member_JoinDate,10)<=") +
                  QuotedStr(to.toString(format)) + QStringLiteral(" and Chain_ID=") + QuotedStr(branch);
    // The brackets hold the or terms together: "and" binds tighter than "or", so without them a
    // match on Member_Name_Code or Member_Tel would bring in rows of other branches and dates.
    if (!text.isEmpty())
        sql += QStringLiteral(" and (") + containsSql(u"Member_Name"_s, text) + QStringLiteral(" or ") +
               containsSql(u"Member_Name_Code"_s, text) + QStringLiteral(" or ") +
               containsSql(u"Member_Tel"_s, text) + u')';
    // Ascending order puts the highest id last, which add() relies on when it moves to the last
    // row.
    return sql + QStringLiteral(" order by id");
}

QString prospectDeleteSql(qint64 id)
{
    return QStringLiteral("delete from Member_Temp where id=") + QString::number(id);
}

// A push button inside a QDialog is autoDefault and would react to Enter. With that switched off,
// Enter in Edit1 is left to the handler bound by onEnter.
QPushButton* prospectToolButton(const char* name, const QString& caption)
{
    auto* b = makeControl<QPushButton>(name, caption);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TF_Member_Temp::TF_Member_Temp(QWidget* parent)
    : QDialog(parent), DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1", zd::Clock::now().date())),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2", zd::Clock::now().date())),
      SpeedButton1(nullptr), Edit1(makeControl<QLineEdit>("Edit1")),
      BitBtn_Query(prospectToolButton("BitBtn_Query", QStringLiteral("查询"))),
      ToolButton1(prospectToolButton("ToolButton1", QStringLiteral("增加"))),
      ToolButton2(prospectToolButton("ToolButton2", QStringLiteral("修改"))),
      ToolButton3(prospectToolButton("ToolButton3", QStringLiteral("删除"))),
      ToolButton4(prospectToolButton("ToolButton4", QStringLiteral("打印"))),
      ToolButton5(prospectToolButton("ToolButton5", QStringLiteral("导出"))),
      ToolButton6(prospectToolButton("ToolButton6", QStringLiteral("退出"))),
      ToolButton7(prospectToolButton("ToolButton7", QStringLiteral("转正"))),
      ToolButton8(prospectToolButton("ToolButton8", QStringLiteral("发短信"))),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS(new zd::ClientDataSet(this))
{
    setObjectName(QStringLiteral("F_Member_Temp"));
    setWindowTitle(QStringLiteral("意向会员管理"));
    CDS->setObjectName(QStringLiteral("CDS"));
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    // The call needs BitBtn_Query, which is declared after SpeedButton1 and so is initialised
    // later. That is why the pointer starts as null and gets its value in the body.
    SpeedButton1 = dateRangeButton(this, "SpeedButton1", DateTimePicker1, DateTimePicker2, BitBtn_Query);
    Edit1->setToolTip(QStringLiteral("可以输入会员卡号、姓名、名称简码查询"));

    // The footer label stands under the name and the count under the phone column beside it, so
    // the two read as one entry. Keep these columns next to each other.
    zd::GridColumn name = titledColumn(u"Member_Name"_s, u"会员姓名"_s, 90);
    name.footerKind = zd::FooterKind::Text;
    name.footerText = QStringLiteral("记录数：");
    zd::GridColumn phone = titledColumn(u"Member_Tel"_s, u"联系电话"_s, 110);
    phone.footerKind = zd::FooterKind::Count;
    DBGridEh1->setDataSet(CDS);
    DBGridEh1->setColumns({name, phone, titledColumn(u"Member_Add"_s, u"联系地址"_s, 200),
                           titledColumn(u"Member_JoinDate"_s, u"添加日期"_s, 85),
                           titledColumn(u"Staff_Name"_s, u"跟踪顾问"_s, 80),
                           titledColumn(u"bz"_s, u"备注"_s, 200)});

    QTableView* view = DBGridEh1->view();
    // With this policy Qt builds the context menu from the actions added to the view, so no menu
    // object is needed.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    const std::pair<const char*, QString> menu[] = {
        {"N1", QStringLiteral("增加会员")}, {"N2", QStringLiteral("修改会员")},
        {"N3", QStringLiteral("删除会员")}, {"N4", QStringLiteral("打    印")},
        {"N5", QStringLiteral("导    出")},
    };
    // Goes with menu by position: entry i here runs for caption i there. A new entry needs a line
    // in both arrays and a higher bound in the loop below.
    const std::function<void()> actions[] = {[this] { add(); }, [this] { modify(); }, [this] { remove(); },
                                             [this] { print(); }, [this] { exportList(); }};
    for (int i = 0; i < 5; ++i) {
        auto* action = new QAction(menu[i].second, view);
        action->setObjectName(QString::fromLatin1(menu[i].first));
        view->addAction(action);
        connect(action, &QAction::triggered, this, actions[i]);
    }

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {ToolButton1, ToolButton2, ToolButton3, ToolButton4, ToolButton5, ToolButton6,
                           ToolButton7, ToolButton8})
        tools->addWidget(b);
    tools->addStretch();
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("添加时间：")));
    search->addWidget(DateTimePicker1);
    search->addWidget(new QLabel(QStringLiteral("至")));
    search->addWidget(DateTimePicker2);
    search->addWidget(SpeedButton1);
    search->addWidget(new QLabel(QStringLiteral("会员卡号或姓名：")));
    search->addWidget(Edit1);
    search->addWidget(BitBtn_Query);
    search->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addLayout(search);
    layout->addWidget(DBGridEh1, 1);
    resize(820, 480);
    SetDBGrid(this);

    onEnter({Edit1}, [this] { query(); });
    connect(BitBtn_Query, &QPushButton::clicked, this, &TF_Member_Temp::query);
    connect(ToolButton1, &QPushButton::clicked, this, &TF_Member_Temp::add);
    connect(ToolButton2, &QPushButton::clicked, this, &TF_Member_Temp::modify);
    connect(ToolButton3, &QPushButton::clicked, this, &TF_Member_Temp::remove);
    connect(ToolButton4, &QPushButton::clicked, this, &TF_Member_Temp::print);
    connect(ToolButton5, &QPushButton::clicked, this, &TF_Member_Temp::exportList);
    connect(ToolButton6, &QPushButton::clicked, this, &QDialog::reject);
    connect(ToolButton7, &QPushButton::clicked, this, &TF_Member_Temp::convert);
    connect(ToolButton8, &QPushButton::clicked, this, &TF_Member_Temp::sendSms);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &TF_Member_Temp::modify);
    // The hook is looked at once, so it has to be set before the window is built for the button to
    // be enabled. sendSms() tests it again before the call.
    ToolButton8->setEnabled(bool(clientHooks().smsToNumbers));
    Edit1->setFocus();
}

// A data set that is not open and one that is open without rows both count as having no row, so
// callers can read fields after a true result.
bool TF_Member_Temp::hasRow() const
{
    return CDS->active() && !CDS->isEmpty();
}

// The result tells whether the statement ran; add() and modify() test it before they move the
// cursor. Dates and search text are read from the fields on each call.
bool TF_Member_Temp::query()
{
    const bool ok = Select_SQL(
        listSql(DateTimePicker1->date(), DateTimePicker2->date(), Chain_ID, Edit1->text().trimmed()), *CDS);
    Edit1->setFocus();
    return ok;
}

void TF_Member_Temp::add()
{
    TF_Member_Temp_Add dialog(this);
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // The added row is listed only if it fits the dates and the search text still in the fields.
    // Otherwise the cursor lands on the last row that does fit.
    if (query())
        CDS->last();
}

void TF_Member_Temp::modify()
{
    if (!hasRow())
        return;
    // Taken before the dialog because query() replaces the rows later, and the id is what finds
    // the same record again.
    const qint64 id = CDS->fieldByName(u"id").asInteger();
    TF_Member_Temp_Add dialog(this);
    dialog.setUpModification(id, CDS->fieldByName(u"Member_Name").asString(),
                             CDS->fieldByName(u"Member_Tel").asString(),
                             CDS->fieldByName(u"Member_Add").asString(),
                             CDS->fieldByName(u"Staff_Name").asString(), CDS->fieldByName(u"bz").asString());
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // A changed name or phone may no longer match the search text; the row is then absent from the
    // new list and there is nothing to locate.
    if (query())
        CDS->locate(u"id", id);
}

void TF_Member_Temp::remove()
{
    if (!hasRow())
        return;
    if (!zd::MessageBox::confirm(QStringLiteral("系统提示"), QStringLiteral("是否要删除该会员信息吗?")))
        return;
    // The row leaves the list only after the server has deleted it, so a failed statement leaves
    // it in view.
    if (Exec_SQL(prospectDeleteSql(CDS->fieldByName(u"id").asInteger())))
        CDS->del();
}

void TF_Member_Temp::print()
{
    PrintGrid(DBGridEh1, QStringLiteral("意向会员记录"));
}

void TF_Member_Temp::exportList()
{
    SaveExcel(DBGridEh1);
}

// Needs both a current row and the member right. Cancelling the editor returns before the delete,
// so the prospect stays as it was.
void TF_Member_Temp::convert()
{
    if (!hasRow() || !CheckRight(Rights::Member, 1))
        return;
    // Kept across the editor's run, since both the delete and the search for the listed row
    // afterwards go by this id.
    const qint64 id = CDS->fieldByName(u"id").asInteger();
    TF_Member_Basic_Add editor(this);
    editor.CheckBox4->setChecked(false);
    editor.CheckBox4->setVisible(false);
    editor.CheckBox5->setVisible(memberReceiptsOffered());
    editor.Edit2->setText(CDS->fieldByName(u"Member_Name").asString());
    editor.Edit4->setText(CDS->fieldByName(u"Member_Tel").asString());
    // findText gives -1 for a consultant who is not in the editor's list, and the box is then left
    // without a selected entry instead of with a wrong one.
    editor.ComboBox4->setCurrentIndex(editor.ComboBox4->findText(CDS->fieldByName(u"Staff_Name").asString()));
    if (zd::execModal(editor) != QDialog::Accepted)
        return;
    // The member stands; a prospect that could not be deleted stays listed, as the table holds it.
    if (Exec_SQL(prospectDeleteSql(id)) && CDS->locate(u"id", id))
        CDS->del();
}

// Works on the whole list, not on the current row, so the dates and search text of the last query
// decide who is included.
void TF_Member_Temp::sendSms()
{
    if (!hasRow() || !clientHooks().smsToNumbers)
        return;
    QStringList numbers;
    for (int i = 0; i < CDS->recordCount(); ++i) {
        const QString tel = CDS->record(i).asString("Member_Tel").trimmed();
        // Blank numbers are dropped but repeated ones stay: rows with the numbers A, blank and A
        // give a list of two entries.
        if (!tel.isEmpty())
            numbers << tel;
    }
    clientHooks().smsToNumbers(this, numbers);
}
