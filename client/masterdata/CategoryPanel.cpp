/*
 * Shows one category table as a tree and carries each edit through to the database. The buttons
 * only trigger the menu's actions, and the actions run the add, rename and delete commands on the
 * tree's current node. Adding and deleting change the table first and the model only after that
 * succeeded, so the tree does not get ahead of the table. A caption typed in the tree comes back
 * through the model's rename handler to storeCaption.
 */
#include "client/masterdata/CategoryPanel.h"

#include "client/core/WindowKit.h"
#include "client/masterdata/CategoryRoutines.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using zd::MessageBox;

namespace {

const QString kInfoCaption = QStringLiteral("信息提示");

} // namespace

CategoryPanel::CategoryPanel(const QString& table, QWidget* parent)
    : QWidget(parent), TreeView1(makeControl<CategoryTreeView>("TreeView1", this)),
      ToolButton1(makeControl<QToolButton>("ToolButton1", this)),
      ToolButton2(makeControl<QToolButton>("ToolButton2", this)),
      ToolButton3(makeControl<QToolButton>("ToolButton3", this)),
      PopupMenu1(makeControl<QMenu>("PopupMenu1", this)),
      N1(PopupMenu1->addAction(QStringLiteral("增加子类型"))),
      N2(PopupMenu1->addAction(QStringLiteral("修改类型"))),
      N3(PopupMenu1->addAction(QStringLiteral("删除类型"))), m_table(table)
{
    setObjectName(QStringLiteral("CategoryPanel"));
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N3->setObjectName(QStringLiteral("N3"));
    ToolButton1->setText(QStringLiteral("增加"));
    ToolButton2->setText(QStringLiteral("修改"));
    ToolButton3->setText(QStringLiteral("删除"));
    for (QToolButton* b : {ToolButton1, ToolButton2, ToolButton3})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // The rename handler is the way a typed caption reaches the table, for a new category as well
    // as an old one. Its result tells the model whether the caption was stored.
    TreeView1->categoryModel()->setRenameHandler(
        [this](const CategoryNode& node, const QString& caption) { return storeCaption(node, caption); });
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    for (QToolButton* b : {ToolButton1, ToolButton2, ToolButton3})
        tools->addWidget(b);
    tools->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(tools);
    layout->addWidget(TreeView1, 1);

    for (auto [button, action] :
         {std::pair{ToolButton1, N1}, std::pair{ToolButton2, N2}, std::pair{ToolButton3, N3}})
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
    connect(N1, &QAction::triggered, this, &CategoryPanel::addCategory);
    connect(N2, &QAction::triggered, this, &CategoryPanel::renameCategory);
    connect(N3, &QAction::triggered, this, &CategoryPanel::deleteCategory);
    // The requested position is in the coordinates of the tree's viewport, not of the tree widget,
    // so the viewport must do the mapping.
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at)); });
    connect(TreeView1, &CategoryTreeView::nodeSelected, this, &CategoryPanel::categorySelected);
}

bool CategoryPanel::load()
{
    // The query fills a local tree, and the model receives it only when the load succeeded.
    CategoryTree tree;
    if (!loadCategoryTree(m_table, tree))
        return false;
    TreeView1->categoryModel()->setTree(tree);
    TreeView1->expandRoot();
    return true;
}

void CategoryPanel::addCategory()
{
    // A new category needs an existing node as its parent, so an empty tree cannot take one.
    if (tree().isEmpty()) {
        MessageBox::show(kInfoCaption, QStringLiteral("请先添加根类型!"), MessageBox::Icon::Error);
        return;
    }
    const CategoryNode* parent = TreeView1->currentNode();
    if (!parent)
        return;
    // The row is stored before the model sees it, because the node needs the id given by the
    // server: storeCaption later updates by that id.
    const std::optional<CategoryRow> row = Add_Tree_Child_Node(m_table, parent->code());
    if (!row) {
        MessageBox::show(kInfoCaption, QStringLiteral("添加类型失败!"), MessageBox::Icon::Error);
        return;
    }
    CategoryItemModel* model = TreeView1->categoryModel();
    const QModelIndex added = model->addChild(model->indexOf(parent), *row);
    TreeView1->selectNode(model->nodeOf(added));
    // The category is already in the table here. Leaving the editor without a new caption keeps it
    // under its default one.
    TreeView1->edit(added);
}

void CategoryPanel::renameCategory()
{
    const CategoryNode* node = TreeView1->currentNode();
    if (!node || node->code() == CategoryTree::kRootCode)
        return;
    // This only opens the editor; the table is written when the model calls the rename handler.
    TreeView1->edit(TreeView1->categoryModel()->indexOf(node));
}

bool CategoryPanel::storeCaption(const CategoryNode& node, const QString& caption)
{
    if (Update_NodeName(m_table, node.id(), caption))
        return true;
    MessageBox::show(kInfoCaption, QStringLiteral("修改类型失败!"), MessageBox::Icon::Error);
    return false;
}

void CategoryPanel::deleteCategory()
{
    const CategoryNode* node = TreeView1->currentNode();
    if (!node || !MessageBox::confirm(QStringLiteral("系统提示"), QStringLiteral("是否要删除该类型?")))
        return;
    // Subcategories are looked up in the loaded tree, without a query. Deleting their parent would
    // leave rows whose Father_Num leads nowhere.
    if (node->hasChildren()) {
        MessageBox::show(kInfoCaption, QStringLiteral("该类型下有子类型不能删除!"),
                         MessageBox::Icon::Information);
        return;
    }
    const std::optional<qint64> items = categoryItemCount(m_table, node->code());
    // No count means the query failed, which is not the same as zero: the category stays.
    if (!items)
        return;
    if (*items > 0) {
        informationBox(QStringLiteral("该类型下有项目，不能删除！"));
        return;
    }
    // The row goes first and the node after it; a failed statement leaves the node in the tree.
    // The node pointer must not be used after removeNode.
    if (Del_Tree_Record(m_table, node->id()))
        TreeView1->categoryModel()->removeNode(TreeView1->categoryModel()->indexOf(node));
}
