/*
 * Lets the user pick one product and a quantity for a set. Selecting a category or typing in the
 * search box builds a query through offeredSql and loads the result into CDS, so both ways fill
 * the same grid and the later one replaces the earlier. Enter, a double click and the button meet
 * in add(), which checks the row and the quantity and then closes the dialog with OK. The choice
 * itself is not copied: it stays as the current row of CDS and the number in Edit2.
 */
#include "client/masterdata/TF_Product_TZ.h"

#include "client/core/CategoryView.h"
#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/masterdata/MasterList.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

// The base text already ends in a where clause, so further conditions are joined with "and". With
// the excluded code T01 the query goes on with P_ID<>'T01' and then the condition. The condition
// is added without parentheses, so one containing "or" must bring its own.
QString TF_Product_TZ::offeredSql(const QString& condition) const
{
    // The left join keeps a product whose category code is not found in Product_Lb; its NoteName
    // is then empty. The column Product_Lb shares its name with the table, hence the qualified
    // names.
    QString sql = QStringLiteral(
        "select P_ID,P_Name as p_name,P_Name_Code,NoteName,P_Tm,P_Unit,P_Specification,P_P_Price,P_S_Price,"
        "P_BZ from Product left join Product_Lb on Product.Product_Lb=Product_Lb.Child_Num "
        "where p_zt=0 and P_Set=0");
    if (!m_excludedCode.isEmpty())
        sql += QStringLiteral(" and P_ID<>") + QuotedStr(m_excludedCode);
    if (!condition.isEmpty())
        sql += QStringLiteral(" and ") + condition;
    return sql;
}

// The tree and the signals are set up without running a query directly; CDS is filled once a node
// is selected or the search text changes.
TF_Product_TZ::TF_Product_TZ(const CategoryTree& tree, const QString& excludedCode, QWidget* parent)
    : QDialog(parent), TreeView1(makeControl<CategoryTreeView>("TreeView1", this)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1", this)),
      CDS(makeControl<zd::ClientDataSet>("CDS", this)), Edit1(makeControl<QLineEdit>("Edit1", this)),
      Edit2(makeControl<zd::NumberEdit>("Edit2", 0, this)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("添加"), this)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出"), this)), m_excludedCode(excludedCode)
{
    setObjectName(QStringLiteral("F_Product_TZ"));
    setWindowTitle(QStringLiteral("选择套装产品"));
    TreeView1->categoryModel()->setTree(tree);
    TreeView1->expandRoot();
    DBGridEh1->setDataSet(CDS);
    DBGridEh1->setColumns(
        countedColumns({listColumn("P_ID", "产品编号", 80), listColumn("p_name", "产品名称", 150),
                        listColumn("NoteName", "产品类别", 90), listColumn("P_Tm", "产品条码", 100),
                        listColumn("P_Unit", "单位", 50), listColumn("P_Specification", "规格", 60),
                        listColumn("P_P_Price", "进价", 70, "0.0000"),
                        listColumn("P_S_Price", "售价", 70, "0.00"), listColumn("P_BZ", "备注", 120)}));
    SetDBGrid(this);
    Edit1->setToolTip(QStringLiteral("可以输入产品编号、名称、名称简码查询"));
    // Starts at 1, so a picked row can be added without touching the quantity.
    Edit2->setValue(1);
    Edit2->setMaximumWidth(80);

    auto* split = makeControl<QSplitter>("Splitter1", Qt::Horizontal, this);
    split->addWidget(TreeView1);
    split->addWidget(DBGridEh1);
    // Extra width goes to the grid when the dialog grows.
    split->setStretchFactor(1, 1);
    split->setSizes({180, 620});
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("产品编号或名称："), this));
    bottom->addWidget(Edit1, 1);
    bottom->addWidget(new QLabel(QStringLiteral("所需数量："), this));
    bottom->addWidget(Edit2);
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        // Push buttons in a QDialog are auto-default, and Enter would press one of them instead of
        // walking through the fields.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    resize(820, 480);

    // The search box has the focus first: a tree taking it would select the root and list all.
    Edit1->setFocus();
    // Enter walks search box -> quantity; Enter in the quantity adds.
    setWindowKeys(this, {Edit1, Edit2}, [this] { add(); });
    Edit1->installEventFilter(this);
    // Key presses of the grid arrive at its inner view, so the filter sits there and not on
    // DBGridEh1.
    DBGridEh1->view()->installEventFilter(this);
    connect(TreeView1, &CategoryTreeView::nodeSelected, this, [this](const CategoryNode* node) {
        if (node)
            queryCategory(node);
    });
    // Queries again at each change of the text, so emptying the box lists the offered products
    // without a search condition.
    connect(Edit1, &QLineEdit::textChanged, this, &TF_Product_TZ::querySearch);
    // An emptied quantity goes back to 1 when the field is left.
    connect(Edit2, &QLineEdit::editingFinished, this, [this] {
        if (Edit2->text().trimmed().isEmpty())
            Edit2->setValue(1);
    });
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &TF_Product_TZ::add);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Product_TZ::add);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// A null node returns false and leaves the current list alone.
bool TF_Product_TZ::queryCategory(const CategoryNode* node)
{
    if (!node)
        return false;
    // The root adds no category condition, so products without a known category appear here too.
    if (node->code() == CategoryTree::kRootCode)
        return Select_SQL(offeredSql(QString()), *CDS);
    return Select_SQL(offeredSql(QStringLiteral("Product.Product_Lb in (") + categoryInList(node) + u')'),
                      *CDS);
}

// The text is trimmed first, so a box with only blanks counts as empty. The result tells whether
// the query succeeded, not whether it found something.
bool TF_Product_TZ::querySearch()
{
    const QString text = Edit1->text().trimmed();
    return Select_SQL(offeredSql(text.isEmpty()
                                     ? QString()
                                     : containsCondition({QStringLiteral("P_ID"), QStringLiteral("P_Name"),
                                                          QStringLiteral("P_Name_Code")},
                                                         text)),
                      *CDS);
}

int TF_Product_TZ::quantity() const
{
    return Edit2->intValue();
}

// Returns true only after the dialog was accepted. In the two refused cases it stays open, with
// the focus in the field that needs attention.
bool TF_Product_TZ::add()
{
    if (!CDS->active() || CDS->isEmpty()) {
        Edit1->setFocus();
        return false;
    }
    // Repeated here because add() can run while the quantity still has the focus. An empty field
    // becomes 1 and passes the next check, whereas a typed 0 is refused.
    if (Edit2->text().trimmed().isEmpty())
        Edit2->setValue(1);
    if (quantity() == 0) {
        informationBox(QStringLiteral("所需数量不能为0，请重新输入！"));
        Edit2->setFocus();
        return false;
    }
    accept();
    return true;
}

// Handles keys of the search box and the grid view; everything else goes to QDialog.
bool TF_Product_TZ::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Up and Down move the current row while the focus stays in the box, so the user can search,
    // choose and press Enter without the mouse. The keys are consumed even when nothing is listed
    // yet.
    if (watched == Edit1 && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (CDS->active())
            key == Qt::Key_Up ? CDS->prior() : CDS->next();
        return true;
    }
    if (watched == DBGridEh1->view() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        add();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
