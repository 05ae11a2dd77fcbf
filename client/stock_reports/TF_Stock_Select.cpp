/*
 * Lists stock rows with their value at cost and at selling price, and opens the product's
 * movements or the cost edit from the current row. The filter controls are gathered into a
 * StockFilter, stockSelectSql() turns that into one statement, and the result fills CDS_Stock,
 * which the grid shows. The buttons, menu entries and keys act on that grid or on the data set's
 * current row. A changed cost goes to the server and is then read back by running the query again.
 */
#include "client/stock_reports/TF_Stock_Select.h"

#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/TF_SeTtitle.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "client/stock_reports/CategoryChooser.h"
#include "client/stock_reports/TF_ChangeCB.h"
#include "client/stock_reports/TFspChange.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Numbers within the Stock rights: the first decides whether the cost columns show, the second
// whether a cost may be changed.
constexpr int kRightCosts = 8;
constexpr int kRightCostEdit = 10;
// Both the first entry of the branch list and the text query() compares with to leave out the
// branch condition, so the two must stay the same string.
const QString kAllBranches = u"所有分店"_s;
} // namespace

// The conditions add up. With no category or search, both flags off and chain "02", the rows are
// those of chain 02 whose product has p_zt 0 and whose quantity is not 0.
QString stockSelectSql(const StockFilter& filter, const QString& chainId)
{
    // The test on b.id drops products without a stock row, despite the left join, and gives the
    // statement a where clause that each later part can extend with "and". A product whose
    // category has no row stays, with an empty NoteName. A null quantity or cost counts as 0; 5
    // pieces at cost 2.50 and price 4.00 give zcb 12.50 and zxs 20.00.
    QString sql =
        u"select a.P_ID,a.P_Name,a.P_Tm,a.Product_Lb,a.P_Unit,a.P_BZ,a.P_ZT,c.NoteName,a.P_Specification,"
        "a.P_P_Price,a.P_S_Price,isnull(b.P_SL,0) as P_SL,isnull(b.P_CBJ,0) as P_CBJ,b.Chain_ID,b.Chain_Name,"
        "isnull(b.P_SL,0)*isnull(b.P_CBJ,0) as zcb,isnull(b.P_SL,0)*a.P_S_Price as zxs from Product a "
        "left join Stock b on a.P_ID=b.P_ID left join Product_Lb c on a.Product_Lb=c.Child_Num "
        "where isnull(b.id,0)<>0"_s;
    if (!filter.categories.isEmpty())
        sql += u" and a.Product_Lb in ("_s + filter.categories + u')';
    // Text of spaces alone counts as no search. The brackets keep the alternatives together, since
    // "and" binds tighter than "or" and the other conditions would otherwise apply to one
    // alternative only.
    if (!filter.search.trimmed().isEmpty())
        sql += u" and ("_s + containsSql(u"a.p_id"_s, filter.search) + u" or "_s +
               containsSql(u"a.p_name"_s, filter.search) + u" or "_s +
               containsSql(u"a.p_Name_Code"_s, filter.search) + u" or "_s +
               containsSql(u"a.p_tm"_s, filter.search) + u')';
    if (!filter.showDisabled)
        sql += u" and a.p_zt=0"_s;
    // Tests for not 0 rather than above 0, so negative quantities stay listed.
    if (!filter.showEmpty)
        sql += u" and isnull(b.P_SL,0)<>0"_s;
    // For a chain other than "01" its own id decides and branchName is ignored. Chain "01" sees
    // all branches unless a name is given.
    if (chainId != u"01"_s)
        sql += u" and b.Chain_id="_s + QuotedStr(chainId);
    else if (!filter.branchName.isEmpty())
        sql += u" and b.Chain_Name="_s + QuotedStr(filter.branchName);
    return sql;
}

TF_Stock_Select::TF_Stock_Select(QWidget* parent)
    : QDialog(parent), Category(makeControl<CategoryChooser>("Category")),
      Edit1(makeControl<QLineEdit>("Edit1")),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", u"显示禁用产品"_s)),
      CheckBox2(makeControl<QCheckBox>("CheckBox2", u"显示0库存产品"_s)),
      Label3(makeControl<QLabel>("Label3", u"所属分店："_s)), ComboBox1(makeControl<QComboBox>("ComboBox1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"查询"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"明细"_s)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"打印"_s)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", u"导出"_s)),
      BitBtn5(makeControl<QPushButton>("BitBtn5", u"退出"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Stock(new zd::ClientDataSet(this)),
      PopupMenu1(new QMenu(this)), StatusBar1(makeControl<QStatusBar>("StatusBar1"))
{
    setObjectName(u"F_Stock_Select"_s);
    setWindowTitle(u"库存查询"_s);
    CDS_Stock->setObjectName(u"CDS_Stock"_s);
    Edit1->setToolTip(u"可以输入产品编号、名称、名称简码查询"_s);
    // The row is wider than the window's first size: without a floor the layout squeezes the
    // search field to a sliver.
    Edit1->setMinimumWidth(120);

    auto* filter = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{
             new QLabel(u"产品类型："_s), Category, new QLabel(u"产品编号或名称："_s), Edit1, CheckBox1,
             CheckBox2, Label3, ComboBox1, BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5})
        filter->addWidget(w);
    filter->addStretch();

    DBGridEh1->setDataSet(CDS_Stock);
    // The first two footers read together: the label under the number column, the row count under
    // the name column.
    auto first = titledColumn(u"P_ID"_s, u"产品编号"_s, 90);
    first.footerKind = zd::FooterKind::Text;
    first.footerText = u"记录数："_s;
    auto second = titledColumn(u"P_Name"_s, u"产品名称"_s, 130);
    second.footerKind = zd::FooterKind::Count;
    auto quantity = titledColumn(u"P_SL"_s, u"库存数量"_s, 70);
    quantity.footerKind = zd::FooterKind::Sum;
    auto cost = titledColumn(u"P_CBJ"_s, u"成本价"_s, 70);
    cost.displayFormat = u"0.00"_s;
    auto atCost = titledColumn(u"zcb"_s, u"库存总值"_s, 80);
    atCost.displayFormat = u"0.00"_s;
    atCost.footerKind = zd::FooterKind::Sum;
    auto price = titledColumn(u"P_S_Price"_s, u"售价"_s, 70);
    price.displayFormat = u"0.00"_s;
    auto atPrice = titledColumn(u"zxs"_s, u"销售总值"_s, 80);
    atPrice.displayFormat = u"0.00"_s;
    atPrice.footerKind = zd::FooterKind::Sum;
    auto disabled = titledColumn(u"P_ZT"_s, u"是否禁用"_s, 60);
    disabled.checkBox = true;
    // P_ZT is shown as a tick only; the grid is not the place to change it.
    disabled.readOnly = true;
    DBGridEh1->setColumns({first, second, titledColumn(u"NoteName"_s, u"产品类别"_s, 90),
                           titledColumn(u"P_Tm"_s, u"产品条码"_s, 100),
                           titledColumn(u"P_Unit"_s, u"单位"_s, 50),
                           titledColumn(u"P_Specification"_s, u"规格"_s, 60), quantity, cost, atCost, price,
                           atPrice, titledColumn(u"Chain_Name"_s, u"所属分店"_s, 90), disabled,
                           titledColumn(u"P_BZ"_s, u"备注"_s, 120)});
    StatusBar1->showMessage(u"F4-明细 F5-打印 F6-导出 Esc-退出"_s);
    StatusBar1->setSizeGripEnabled(false);

    PopupMenu1->addAction(u"设置显示列"_s, this, [this] { SeTtitle(DBGridEh1); });
    PopupMenu1->addAction(u"明细"_s, this, &TF_Stock_Select::detail);
    PopupMenu1->addAction(u"打印"_s, this, [this] { PrintGrid(DBGridEh1, u"库存查询"_s); });
    PopupMenu1->addAction(u"导出"_s, this, [this] { SaveExcel(DBGridEh1); });
    PopupMenu1->addAction(u"修改成本价"_s, this, &TF_Stock_Select::changeCost);
    // Qt emits customContextMenuRequested only under this policy. The point arrives in the grid's
    // coordinates, while popup() needs screen coordinates.
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGridEh1->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(StatusBar1);
    resize(1000, 560);
    SetDBGrid(this);
    zd::GridLayout::restoreWindow(*this);

    if (Chain_ID == u"01"_s) {
        ComboBox1->addItem(kAllBranches);
        // The names pass through a temporary list and are added behind the entry for all branches.
        // If loading fails, that entry stands alone and the query covers every branch.
        QComboBox branches;
        if (Load_Chain(&branches, m_chainIds))
            for (int i = 0; i < branches.count(); ++i)
                ComboBox1->addItem(branches.itemText(i));
        ComboBox1->setCurrentIndex(0);
    } else {
        Label3->hide();
        ComboBox1->hide();
    }
    // The costs only with Stock 8, whatever the saved layout says.
    if (!HasRight(Rights::Stock, kRightCosts)) {
        DBGridEh1->setColumnVisible(DBGridEh1->findColumn(u"P_CBJ"_s), false);
        DBGridEh1->setColumnVisible(DBGridEh1->findColumn(u"zcb"_s), false);
    }
    // The first load runs with the filters as built: no category or search text chosen here, and
    // no branch limit for chain "01". It comes after the branch list is filled because query()
    // reads that list.
    query();

    connect(BitBtn1, &QPushButton::clicked, this, &TF_Stock_Select::query);
    connect(Edit1, &QLineEdit::returnPressed, this, &TF_Stock_Select::query);
    connect(Category, &CategoryChooser::chosen, this, [this] {
        query();
        Edit1->setFocus();
    });
    // clicked and activated answer to the user alone, so setting these controls from code does not
    // start a query.
    connect(CheckBox1, &QCheckBox::clicked, this, &TF_Stock_Select::query);
    connect(CheckBox2, &QCheckBox::clicked, this, &TF_Stock_Select::query);
    connect(ComboBox1, &QComboBox::activated, this, &TF_Stock_Select::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_Stock_Select::detail);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { PrintGrid(DBGridEh1, u"库存查询"_s); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { SaveExcel(DBGridEh1); });
    connect(BitBtn5, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, [this] { detail(); });
    Edit1->setFocus();
}

void TF_Stock_Select::query()
{
    zd::HourglassGuard hourglass;
    StockFilter filter;
    filter.categories = Category->inList();
    filter.search = Edit1->text();
    filter.showDisabled = CheckBox1->isChecked();
    filter.showEmpty = CheckBox2->isChecked();
    // isHidden() reports the explicit hide() done for branches. isVisible() would not do, as
    // query() already runs in the constructor, when the dialog and its controls are not yet on
    // screen.
    if (!ComboBox1->isHidden() && ComboBox1->currentText() != kAllBranches)
        filter.branchName = ComboBox1->currentText();
    Select_SQL(stockSelectSql(filter, Chain_ID), *CDS_Stock);
}

// Opens the movement window already filled: the product number goes into its search field and its
// query runs before it is shown.
void TF_Stock_Select::detail()
{
    if (CDS_Stock->isEmpty())
        return;
    TFspChange window(this);
    {
        // The inner braces end the hourglass before the window opens, so that the user does not
        // work in it under a wait cursor.
        zd::HourglassGuard hourglass;
        window.Edit1->setText(CDS_Stock->fieldByName(u"P_ID").asString());
        window.query();
    }
    zd::execModal(window);
}

// Needs a current row and the cost-edit right, checked in that order before the dialog appears.
// Cancelling leaves everything as it was.
void TF_Stock_Select::changeCost()
{
    if (CDS_Stock->isEmpty())
        return;
    if (!CheckRight(Rights::Stock, kRightCostEdit))
        return;
    const zd::Currency old = CDS_Stock->fieldByName(u"P_CBJ").asCurrency();
    TF_ChangeCB dialog(this);
    dialog.Label5->setText(CDS_Stock->fieldByName(u"P_ID").asString());
    dialog.Label6->setText(CDS_Stock->fieldByName(u"P_Name").asString());
    dialog.Label7->setText(CDS_Stock->fieldByName(u"NoteName").asString());
    dialog.Label8->setText(old.toString() + u"元"_s);
    dialog.Edit1->setValue(old);
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // Taken before query() replaces the rows. The cost is no part of the filter, so this edit does
    // not remove the row from the list, and the same position leads back to it.
    const int position = CDS_Stock->recNo();
    // The cost and its log line land together on the server, or neither.
    if (!callServer(&TServerMethods1Client::Update_Stock_CBJ, CDS_Stock->fieldByName(u"P_ID").asString(),
                    CDS_Stock->fieldByName(u"Chain_ID").asString(), dialog.Edit1->value()))
        return;
    // Read again instead of patched in place, so that the cost and the total computed from it both
    // come from the server. A failed call returns earlier and leaves the list untouched.
    query();
    CDS_Stock->setRecNo(position);
}

// F5 prints here and does not refresh. Keys not handled go on to QDialog, which closes the window
// on Esc; without that call Esc would do nothing.
void TF_Stock_Select::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F4:
        detail();
        return;
    case Qt::Key_F5:
        PrintGrid(DBGridEh1, u"库存查询"_s);
        return;
    case Qt::Key_F6:
        SaveExcel(DBGridEh1);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// accept(), reject() and Esc all end in done(), so saving here covers each of these ways out. It
// must come before the base call, which hides the window.
void TF_Stock_Select::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
