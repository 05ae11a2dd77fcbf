/*
 * Shows the member list with its search row, tool buttons and menus, and runs the operations on
 * the current row. Searches, status choices and the re-reads after a change go through runQuery(),
 * which builds one SELECT from the controls and loads it into CDS; the advanced query hands CDS to
 * the query builder instead. The grid, the row operations and the package panel work on the
 * current record of CDS, and moving in it reloads CDS_Package while the panel shows. m_lastStatus
 * carries the last status choice over to the re-read after adding or modifying.
 */
#include "client/members/TF_Member_Basic.h"

#include "client/core/ClientHooks.h"
#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/TF_SeTtitle.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/WindowTable.h"
#include "client/core/pCCU.h"
#include "client/members/MembersWindows.h"
#include "client/members/TF_M_Change.h"
#include "client/members/TF_M_Query.h"
#include "client/members/TF_Member_Type.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Entry 0 of the card type box. runQuery() tells it by its index and not by this text, so it has
// to stay in front of the loaded names.
const QString kAllTypes = QStringLiteral("所有类型");

// Member_Pass is selected as the query always was; the server hands it back empty.
const QString kBaseSql = QStringLiteral(
    " select Member.Member_ID,Member_Name,Member_Name_Code,Member_XB,Member_Birthday,isnull(zcs,0) as zcs, "
    "Member_Birthday_zt,Member_Integral,Member_zt,Member_Tel,Member_EndDate,jsr_id,jsr_name, "
    "Member_Money,Member_Card_Type,Member_Staff,Member_Skin,Member_Nursing,OpenID,NickName, "
    "Member_bz,Member_xfje,Chain_ID,Chain_Name,Member_U_ID,Member_Pass,Member_JoinDate, "
    "case Member_Birthday_zt when 0 then '公历'+Member_Birthday when 1 then '农历'+Member_Birthday else '' "
    "end as Member_csrq, case Member_zt when 0 then '可用' when 1 then '禁用' when 2 then '到期' end as "
    "Member_zt_bz from Member left join  (select member_id,sum(Package_SYCS) as zcs from Member_Package "
    "group by member_id) as t  on Member.Member_id=t.Member_id");

// status -1: every member; the branch condition unless all branches are asked for.
QString listSql(int status, bool allBranches, const QString& branch, const QString& cardType,
                const QString& text)
{
    // Both branches open a WHERE, so the later conditions can start with "and". The test on an
    // empty number serves that purpose when every status is wanted, and also leaves out members
    // without a number. Status 0 with a branch but no type or text gives: where Member_zt=0 and
    // Member.Chain_ID= that branch.
    QString sql = kBaseSql + (status < 0 ? QStringLiteral(" where Member.Member_ID<>''")
                                         : QStringLiteral(" where Member_zt=") + QString::number(status));
    if (!allBranches)
        sql += QStringLiteral(" and Member.Chain_ID=") + QuotedStr(branch);
    if (!cardType.isEmpty())
        sql += QStringLiteral(" and Member_Card_Type=") + QuotedStr(cardType);
    // The brackets keep the three ORs together: AND binds tighter, so without them a match on the
    // name code would bring in members of other branches, statuses and card types.
    if (!text.isEmpty())
        sql += QStringLiteral(" and (") + containsSql(u"Member.Member_ID"_s, text) + QStringLiteral(" or ") +
               containsSql(u"Member_Name"_s, text) + QStringLiteral(" or ") +
               containsSql(u"Member_Name_Code"_s, text) + u')';
    return sql;
}

// The remark grows in the statement itself, so that a remark saved meanwhile on another desk
// stays; the line break is a line feed then a carriage return, as stored remarks have it.
QString lossSql(const QString& memberId, bool lost, const QString& stamp)
{
    const QString note = QStringLiteral("\n\r") + stamp +
                         (lost ? QStringLiteral(" 对该会员挂失") : QStringLiteral(" 对该会员解挂"));
    // isnull turns a missing remark into an empty text first: in SQL Server NULL plus a text is
    // NULL by default, and the note would be lost. Status 1 marks the loss, 0 makes the member
    // usable again.
    return QStringLiteral("update Member set Member_zt=") + (lost ? u"1"_s : u"0"_s) +
           QStringLiteral(",Member_bz=isnull(Member_bz,'')+") + QuotedStr(note) +
           QStringLiteral(" where Member_ID=") + QuotedStr(memberId);
}

// Services and products stand in two tables, so the items are read as two selects with matching
// columns: Package_LX 0 joins Services, 1 joins Product. The column names come from the first
// select, and the product columns follow its order. The worth counts what is left, not what was
// bought: 3 uses left of 10 at 80 each give a zje of 240.
QString packageSql(const QString& memberId)
{
    const QString member = QuotedStr(memberId);
    return QStringLiteral("select a.id,a.s_id,b.s_name,b.s_price,b.Services_lb,a.Package_cs,a.Package_dj,"
                          "a.Package_SYCS*a.Package_dj as zje,a.Package_SYCS,a.Package_zq,a.bz "
                          "from Member_Package a inner join Services b on a.s_id=b.s_id "
                          "where a.Package_LX=0 and a.Member_ID=") +
           member +
           QStringLiteral(
               " union all select a.id,a.s_id,b.p_name as s_name,b.p_s_price as s_price,b.Product_lb,"
               "a.Package_cs,a.Package_dj,a.Package_SYCS*a.Package_dj as zje,a.Package_SYCS,"
               "a.Package_zq,a.bz from Member_Package a inner join Product b on a.s_id=b.p_id "
               "where a.Package_LX=1 and a.Member_ID=") +
           member;
}

// Qt makes push buttons in a dialog auto-default, and Enter in the search field could then press
// one of them besides running the query. Buttons made here are left out of that.
QPushButton* toolButton(const char* name, const QString& caption)
{
    auto* b = makeControl<QPushButton>(name, caption);
    b->setAutoDefault(false);
    return b;
}

zd::GridColumn footed(const QString& field, const QString& title, int width, zd::FooterKind kind,
                      const QString& format = {})
{
    zd::GridColumn c = titledColumn(field, title, width);
    c.footerKind = kind;
    c.footerFormat = format;
    return c;
}

// The caption under the number column and the count under the name column read as one footer. The
// balance, the spending and the remaining uses are summed over the rows of the list, so these
// footers follow the current query.
QList<zd::GridColumn> memberColumns()
{
    zd::GridColumn id = footed(u"Member_ID"_s, u"会员卡号"_s, 80, zd::FooterKind::Text);
    id.footerText = QStringLiteral("记录数：");
    return {id,
            footed(u"Member_Name"_s, u"会员姓名"_s, 80, zd::FooterKind::Count),
            titledColumn(u"Member_Card_Type"_s, u"会员卡类型"_s, 80),
            footed(u"Member_Money"_s, u"卡内余额"_s, 80, zd::FooterKind::Sum, u"0.00"_s),
            footed(u"Member_xfje"_s, u"累计消费"_s, 80, zd::FooterKind::Sum, u"0.00"_s),
            titledColumn(u"Member_Integral"_s, u"会员积分"_s, 60),
            footed(u"zcs"_s, u"剩余次数"_s, 60, zd::FooterKind::Sum, u"0"_s),
            titledColumn(u"Member_CSRQ"_s, u"会员生日"_s, 100),
            titledColumn(u"Member_Tel"_s, u"联系电话"_s, 100),
            titledColumn(u"Member_XB"_s, u"性别"_s, 40),
            titledColumn(u"Member_EndDate"_s, u"到期日期"_s, 80),
            titledColumn(u"Member_JoinDate"_s, u"加入日期"_s, 130),
            titledColumn(u"Member_zt_bz"_s, u"会员状态"_s, 60),
            titledColumn(u"Member_Staff"_s, u"美容顾问"_s, 70),
            titledColumn(u"jsr_name"_s, u"介绍人"_s, 70),
            titledColumn(u"Chain_Name"_s, u"所属分店"_s, 80),
            titledColumn(u"Member_bz"_s, u"备注"_s, 200)};
}

QList<zd::GridColumn> packageColumns()
{
    return {titledColumn(u"S_ID"_s, u"项目编号"_s, 70),
            titledColumn(u"S_Name"_s, u"项目名称"_s, 120),
            titledColumn(u"S_Price"_s, u"原价"_s, 60),
            footed(u"Package_SYCS"_s, u"可用次数或数量"_s, 90, zd::FooterKind::Sum, u"0"_s),
            titledColumn(u"Package_DJ"_s, u"优惠价"_s, 60),
            footed(u"ZJE"_s, u"合计"_s, 70, zd::FooterKind::Sum, u"0.00"_s),
            titledColumn(u"Package_ZQ"_s, u"护理周期"_s, 60),
            titledColumn(u"BZ"_s, u"备注"_s, 150)};
}

// The action belongs to the owner, which is also the context of its connection: run is not called
// once the owner is gone, so it may capture the window's this.
QAction* menuAction(QWidget* owner, const char* name, const QString& caption, std::function<void()> run)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, owner, std::move(run));
    return action;
}

} // namespace

// The text ends after the left join, so a caller starts with its own WHERE. The join keeps members
// without package rows, for whom zcs is 0. Both sides of it have a member number, so a condition
// on that column has to name the table: Member.Member_ID.
QString TF_Member_Basic::baseSql()
{
    return kBaseSql;
}

TF_Member_Basic::TF_Member_Basic(QWidget* parent)
    : QDialog(parent), ComboBox1(makeControl<QComboBox>("ComboBox1")), Edit1(makeControl<QLineEdit>("Edit1")),
      BitBtn1(toolButton("BitBtn1", QStringLiteral("查询"))),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", QStringLiteral("显示所有店会员"))),
      Label_Query(toolButton("Label_Query", QStringLiteral("高级查询"))),
      SpeedButton1(toolButton("SpeedButton1", QStringLiteral("▼"))), PopupMenu_Status(new QMenu(this)),
      ToolButton1(toolButton("ToolButton1", QStringLiteral("增加"))),
      ToolButton2(toolButton("ToolButton2", QStringLiteral("修改"))),
      ToolButton3(toolButton("ToolButton3", QStringLiteral("删除"))),
      ToolButton4(toolButton("ToolButton4", QStringLiteral("打印"))),
      ToolButton5(toolButton("ToolButton5", QStringLiteral("导出"))),
      ToolButton6(toolButton("ToolButton6", QStringLiteral("导入"))),
      ToolButton7(toolButton("ToolButton7", QStringLiteral("其它"))),
      ToolButton8(toolButton("ToolButton8", QStringLiteral("退出"))), N_ShowPackages(nullptr),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS(new zd::ClientDataSet(this)),
      Panel_Package(makeControl<QFrame>("Panel_Package")),
      Label_Package(makeControl<QLabel>("Label_Package")),
      SpeedButton_Close(toolButton("SpeedButton_Close", QStringLiteral("×"))),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_Package(new zd::ClientDataSet(this))
{
    setObjectName(QStringLiteral("F_Member_Basic"));
    setWindowTitle(QStringLiteral("会员信息"));
    CDS->setObjectName(QStringLiteral("CDS"));
    CDS_Package->setObjectName(QStringLiteral("CDS_Package"));
    Edit1->setToolTip(QStringLiteral("可以输入会员卡号、姓名、名称简码查询"));
    Edit1->setPlaceholderText(Edit1->toolTip());
    Label_Query->setProperty("link", true);

    QStringList cardIds;
    Load_Card_Name(ComboBox1, cardIds);
    ComboBox1->insertItem(0, kAllTypes);
    ComboBox1->setCurrentIndex(0);
    if (!HasRight(Rights::System, 9)) {
        CheckBox1->setChecked(false);
        CheckBox1->setEnabled(false);
    }

    const std::pair<const char*, int> statuses[] = {
        {"N_All", -1}, {"N_Usable", 0}, {"N_Disabled", 1}, {"N_Expired", 2}};
    const QString statusCaptions[] = {QStringLiteral("显示所有会员"), QStringLiteral("显示可用会员"),
                                      QStringLiteral("显示禁用会员"), QStringLiteral("显示到期会员")};
    for (int i = 0; i < 4; ++i) {
        const int status = statuses[i].second;
        PopupMenu_Status->addAction(
            menuAction(this, statuses[i].first, statusCaptions[i], [this, status] { queryStatus(status); }));
    }

    DBGridEh1->setDataSet(CDS);
    DBGridEh1->setColumns(memberColumns());
    DBGridEh2->setDataSet(CDS_Package);
    DBGridEh2->setColumns(packageColumns());

    auto* importMenu = new QMenu(this);
    importMenu->addAction(
        menuAction(this, "N_Import1", QStringLiteral("导入会员信息"), [this] { importMembers(); }));
    importMenu->addAction(
        menuAction(this, "N_Import2", QStringLiteral("导入剩余次数"), [this] { importUses(); }));
    ToolButton6->setMenu(importMenu);

    // One action shared by both menus, so the tick is the same in either. Qt flips the tick before
    // it sends triggered; togglePackages() then sets it from the panel.
    N_ShowPackages =
        menuAction(this, "N_ShowPackages", QStringLiteral("显示套餐"), [this] { togglePackages(); });
    N_ShowPackages->setCheckable(true);
    const auto changeAction = [this] {
        return menuAction(this, "N_Change", QStringLiteral("会员换卡"), [this] { changeCard(); });
    };
    const auto lossAction = [this] {
        return menuAction(this, "N_Loss", QStringLiteral("会员挂失"), [this] { reportLoss(); });
    };
    const auto reversalAction = [this] {
        return menuAction(this, "N_Reversal", QStringLiteral("会员解挂"), [this] { reverseLoss(); });
    };
    const auto typeAction = [this] {
        return menuAction(this, "N_CardType", QStringLiteral("修改会员卡类型"), [this] { changeCardType(); });
    };
    const auto photoAction = [this] {
        return menuAction(this, "N_Photos", QStringLiteral("查看照片"), [this] { showPhotos(); });
    };
    auto* otherMenu = new QMenu(this);
    otherMenu->addActions({changeAction(), lossAction(), reversalAction(), typeAction(), photoAction()});
    otherMenu->addAction(N_ShowPackages);
    ToolButton7->setMenu(otherMenu);

    QTableView* view = DBGridEh1->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* rowMenu = new QMenu(this);
    rowMenu->addAction(
        menuAction(this, "N_Columns", QStringLiteral("设置显示列"), [this] { SeTtitle(DBGridEh1); }));
    rowMenu->addSeparator();
    rowMenu->addAction(menuAction(this, "N_Add", QStringLiteral("增加会员"), [this] { add(); }));
    rowMenu->addAction(menuAction(this, "N_Modify", QStringLiteral("修改会员"), [this] { modify(); }));
    rowMenu->addAction(menuAction(this, "N_Delete", QStringLiteral("删除会员"), [this] { remove(); }));
    rowMenu->addAction(menuAction(this, "N_Print", QStringLiteral("打    印"), [this] { print(); }));
    rowMenu->addAction(menuAction(this, "N_Export", QStringLiteral("导    出"), [this] { exportList(); }));
    QMenu* rowImport = rowMenu->addMenu(QStringLiteral("导    入"));
    rowImport->addActions(importMenu->actions());
    rowMenu->addSeparator();
    rowMenu->addAction(N_ShowPackages);
    rowMenu->addActions({photoAction(), changeAction(), lossAction(), reversalAction(), typeAction()});
    // A scroll area reports the point in viewport coordinates, hence the mapping through the
    // viewport; mapped from the view itself, the menu would be off by the size of the headers.
    connect(view, &QWidget::customContextMenuRequested, this,
            [rowMenu, view](const QPoint& at) { rowMenu->popup(view->viewport()->mapToGlobal(at)); });

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {ToolButton1, ToolButton2, ToolButton3, ToolButton4, ToolButton5, ToolButton6,
                           ToolButton7, ToolButton8})
        tools->addWidget(b);
    tools->addStretch();
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("会员卡类型：")));
    search->addWidget(ComboBox1);
    search->addWidget(new QLabel(QStringLiteral("会员卡号或姓名：")));
    search->addWidget(Edit1, 1);
    search->addWidget(BitBtn1);
    search->addWidget(SpeedButton1);
    search->addWidget(CheckBox1);
    search->addWidget(Label_Query);
    search->addStretch();

    auto* packageTitle = new QHBoxLayout;
    packageTitle->addWidget(Label_Package, 1);
    packageTitle->addWidget(SpeedButton_Close);
    auto* packageLayout = new QVBoxLayout(Panel_Package);
    packageLayout->setContentsMargins(0, 4, 0, 0);
    packageLayout->addLayout(packageTitle);
    packageLayout->addWidget(DBGridEh2);
    Panel_Package->setVisible(false);
    SpeedButton_Close->setFixedWidth(28);
    SpeedButton1->setFixedWidth(28);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addLayout(search);
    layout->addWidget(DBGridEh1, 3);
    layout->addWidget(Panel_Package, 1);
    resize(960, 560);
    SetDBGrid(this);
    zd::GridLayout::restoreWindow(*this);

    // Connected last: filling the card type box and setting the branch tick above could otherwise
    // already run queries on a window still being built. The list therefore stays empty until the
    // first query.
    onEnter({Edit1}, [this] { query(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Basic::query);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        PopupMenu_Status->popup(SpeedButton1->mapToGlobal(QPoint(0, SpeedButton1->height())));
    });
    connect(Label_Query, &QPushButton::clicked, this, &TF_Member_Basic::advancedQuery);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { query(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { query(); });
    connect(ToolButton1, &QPushButton::clicked, this, &TF_Member_Basic::add);
    connect(ToolButton2, &QPushButton::clicked, this, &TF_Member_Basic::modify);
    connect(ToolButton3, &QPushButton::clicked, this, &TF_Member_Basic::remove);
    connect(ToolButton4, &QPushButton::clicked, this, &TF_Member_Basic::print);
    connect(ToolButton5, &QPushButton::clicked, this, &TF_Member_Basic::exportList);
    connect(ToolButton8, &QPushButton::clicked, this, &QDialog::reject);
    // Closing goes through the same toggle as the menu entry, so that the panel and its tick
    // change together; the test makes the button hide the panel and not bring it back.
    connect(SpeedButton_Close, &QPushButton::clicked, this, [this] {
        if (N_ShowPackages->isChecked())
            togglePackages();
    });
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &TF_Member_Basic::modify);
    // A hidden panel loads nothing, which spares a query for each move in the list;
    // togglePackages() catches up when the panel is shown. isVisibleTo() asks about the panel
    // itself, even while the window is not on screen.
    connect(CDS, &zd::ClientDataSet::currentChanged, this, [this] {
        if (Panel_Package->isVisibleTo(this))
            loadPackages();
    });
    Edit1->setFocus();
}

void TF_Member_Basic::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        add();
        return;
    case Qt::Key_F3:
        modify();
        return;
    case Qt::Key_F4:
        remove();
        return;
    case Qt::Key_F5:
        print();
        return;
    case Qt::Key_F6:
        exportList();
        return;
    case Qt::Key_F7:
        ToolButton6->showMenu();
        return;
    case Qt::Key_F12:
        readCard();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TF_Member_Basic::done(int result)
{
    // Closing by button, Esc or the window frame comes through done(), so the window is saved in
    // one place, and before the dialog goes.
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}

// Guards the operations on a row: before the first query the data set is not open, and after a
// query without a match it is open but empty.
bool TF_Member_Basic::hasRow() const
{
    return CDS->active() && !CDS->isEmpty();
}

QString TF_Member_Basic::rowId() const
{
    return CDS->fieldByName(u"Member_ID").asString();
}

QString TF_Member_Basic::rowName() const
{
    return CDS->fieldByName(u"Member_Name").asString();
}

bool TF_Member_Basic::runQuery(int status)
{
    // Noted before the query runs, so a query that fails still counts as the last one. The
    // advanced query does not pass here: adding or modifying after it replaces its result by the
    // list for the last status.
    m_lastStatus = status;
    // The box cannot be ticked without the right; a tick set otherwise is not trusted.
    const bool allBranches = CheckBox1->isChecked() && CheckBox1->isEnabled();
    // Entry 0 stands for all types and -1 for no choice; both give an empty text, for which
    // listSql() sets no condition.
    const QString cardType = ComboBox1->currentIndex() > 0 ? ComboBox1->currentText() : QString();
    return Select_SQL(listSql(status, allBranches, Chain_ID, cardType, Edit1->text().trimmed()), *CDS);
}

bool TF_Member_Basic::query()
{
    return runQuery(0);
}

bool TF_Member_Basic::queryStatus(int status)
{
    return runQuery(status);
}

void TF_Member_Basic::advancedQuery()
{
    TF_M_Query builder(this);
    builder.T_SQL_Str = kBaseSql;
    builder.CDS = CDS;
    // The builder gets the list's own data set and the same branch rule as runQuery(): other
    // branches are open to it when the box is both ticked and enabled.
    builder.OwnBranchOnly = !(CheckBox1->isChecked() && CheckBox1->isEnabled());
    zd::execModal(builder);
}

void TF_Member_Basic::add()
{
    if (!CheckRight(Rights::Member, 1))
        return;
    if (addMemberRecord(this, memberReceiptsOffered(), true).isEmpty())
        return;
    if (runQuery(m_lastStatus))
        CDS->last();
}

void TF_Member_Basic::modify()
{
    if (!hasRow() || !CheckRight(Rights::Member, 2))
        return;
    // Read before the re-query, which replaces the rows and the current position. If the changed
    // member no longer fits the conditions, as after a change from usable to disabled, it is
    // missing from the new list.
    const QString id = rowId();
    if (!modifyMemberRecord(this, *CDS, memberReceiptsOffered()))
        return;
    if (runQuery(m_lastStatus))
        CDS->locate(u"Member_ID", id);
}

void TF_Member_Basic::remove()
{
    if (!hasRow() || !CheckRight(Rights::Member, 3))
        return;
    if (!zd::MessageBox::confirm(QStringLiteral("系统提示"), QStringLiteral("是否要删除该会员信息吗?")))
        return;
    // The server deletes first; the row leaves the list once that call has succeeded, without a
    // re-query, so the conditions of the list stay as they are.
    if (callServer(&TServerMethods1Client::Delete_Member, rowId(), U_Name, Chain_ID))
        CDS->del();
}

void TF_Member_Basic::print()
{
    if (CheckRight(Rights::Member, 4))
        PrintGrid(DBGridEh1, QStringLiteral("会员信息"));
}

void TF_Member_Basic::exportList()
{
    if (CheckRight(Rights::Member, 5))
        SaveExcel(DBGridEh1);
}

void TF_Member_Basic::importMembers()
{
    runWindowEntry(QStringLiteral("TF_M_InputMerber_New"), this);
}

void TF_Member_Basic::importUses()
{
    runWindowEntry(QStringLiteral("TF_M_InputMember_Sycs"), this);
}

void TF_Member_Basic::changeCard()
{
    if (!hasRow() || !CheckRight(Rights::Member, 7))
        return;
    TF_M_Change dialog(this);
    dialog.setMember(rowId(), rowName(), CDS->fieldByName(u"Member_Money").asCurrency().format2(),
                     CDS->fieldByName(u"Member_Integral").asString());
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // The row is brought up to date by hand after the dialog was accepted; nothing is sent to the
    // server from here. It stays in view even where the new number no longer matches the search
    // text.
    CDS->edit();
    CDS->fieldByName(u"Member_ID").setAsString(dialog.newNumber());
    CDS->post();
    CDS->mergeChangeLog();
}

// Shared by loss and restoring. The order matters: the update first, then the log entry, which
// still reads the name from the current row, and the re-query last, because it replaces that row.
// A failed update returns before anything is logged.
bool TF_Member_Basic::markLoss(bool lost)
{
    const QString id = rowId();
    const QString stamp = zd::Clock::now().toString(QString::fromLatin1(kDateTimeFormat));
    if (!Exec_SQL(lossSql(id, lost, stamp)))
        return false;
    InsertRz((lost ? QStringLiteral("挂失会员：") : QStringLiteral("解挂会员：")) + id + u';' + rowName());
    // "查询" again: a lost card leaves the usable members, a restored one comes back current.
    if (query() && !lost)
        CDS->locate(u"Member_ID", id);
    return true;
}

void TF_Member_Basic::reportLoss()
{
    if (!hasRow() || !CheckRight(Rights::Member, 11))
        return;
    // Status 1 stands both for a disabled member and for a lost card, so a loss cannot be reported
    // on top of it.
    if (CDS->fieldByName(u"Member_zt").asInteger() == 1) {
        zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("该会员已被禁用，不能挂失！"),
                             zd::MessageBox::Icon::Information);
        return;
    }
    if (zd::MessageBox::confirm(QStringLiteral("系统提示"), QStringLiteral("确定要对该会员挂失吗?")))
        markLoss(true);
}

void TF_Member_Basic::reverseLoss()
{
    if (!hasRow() || !CheckRight(Rights::Member, 11))
        return;
    if (CDS->fieldByName(u"Member_zt").asInteger() != 1) {
        zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("该会员未被挂失，不能解挂！"),
                             zd::MessageBox::Icon::Information);
        return;
    }
    if (zd::MessageBox::confirm(QStringLiteral("系统提示"), QStringLiteral("确定要对该会员解挂吗?")))
        markLoss(false);
}

void TF_Member_Basic::changeCardType()
{
    if (!hasRow())
        return;
    TF_Member_Type dialog(this);
    dialog.setMember(rowId(), rowName(), CDS->fieldByName(u"Member_Integral").asString(),
                     CDS->fieldByName(u"Member_Money").asCurrency().format2(),
                     CDS->fieldByName(u"Member_Card_Type").asString());
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // As in changeCard(), the row alone is updated, so it stays in the list although the card type
    // box may select another type.
    CDS->edit();
    CDS->fieldByName(u"Member_Card_Type").setAsString(dialog.chosenType());
    CDS->post();
    CDS->mergeChangeLog();
}

void TF_Member_Basic::togglePackages()
{
    // The panel decides and the tick follows; setChecked() does not send triggered, so this does
    // not call itself again. Showing loads at once, because moves in the list were not followed
    // while the panel was hidden.
    const bool show = !Panel_Package->isVisibleTo(this);
    Panel_Package->setVisible(show);
    N_ShowPackages->setChecked(show);
    if (show)
        loadPackages();
}

void TF_Member_Basic::loadPackages()
{
    // Without a row the old items are dropped; otherwise the panel would go on showing those of a
    // member no longer in the list.
    if (!hasRow()) {
        CDS_Package->close();
        return;
    }
    Label_Package->setText(QStringLiteral("会员[") + rowName() + QStringLiteral("]可用的服务项目或产品"));
    Select_SQL(packageSql(rowId()), *CDS_Package);
}

void TF_Member_Basic::showPhotos()
{
    if (hasRow())
        showMemberPhotos(this, rowId());
}

void TF_Member_Basic::readCard()
{
    if (!clientHooks().readMemberCard)
        return;
    const QString number = clientHooks().readMemberCard();
    if (number.isEmpty())
        return;
    Edit1->setText(number);
    // query() asks for usable members and keeps the other conditions, so the card of a disabled
    // member does not bring that member up.
    query();
}
