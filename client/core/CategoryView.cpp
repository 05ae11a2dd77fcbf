/*
 * Presents a category tree through Qt's model/view classes and turns edits and selection into
 * calls on it. Each valid index carries a pointer to its CategoryNode, so nodeOf and indexOf
 * convert between the two and the other model methods build on them. Structural changes run
 * between begin and end notifications, and a rename is followed by dataChanged, which keeps
 * attached views in step. The view creates its own model and reports the current node through
 * nodeSelected.
 */
#include "client/core/CategoryView.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>

namespace {

// A closed folder, open while selected.
QIcon folderIcon()
{
    // Built on the first call, because the style's pixmaps need a running QApplication; later
    // calls share the same icon.
    static const QIcon icon = [] {
        QIcon i;
        i.addPixmap(QApplication::style()->standardPixmap(QStyle::SP_DirClosedIcon), QIcon::Normal);
        i.addPixmap(QApplication::style()->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Selected);
        return i;
    }();
    return icon;
}

} // namespace

CategoryItemModel::CategoryItemModel(QObject* parent) : QAbstractItemModel(parent) {}

void CategoryItemModel::setTree(const CategoryTree& tree)
{
    // The reset makes views drop their indexes, whose pointers were taken from the tree being
    // replaced.
    beginResetModel();
    m_tree = tree;
    endResetModel();
}

CategoryNode* CategoryItemModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<CategoryNode*>(index.internalPointer()) : nullptr;
}

QModelIndex CategoryItemModel::indexOf(const CategoryNode* node) const
{
    // A null node gives the invalid index, which Qt reads as the level above the top rows.
    return node ? createIndex(node->row(), 0, const_cast<CategoryNode*>(node)) : QModelIndex();
}

QModelIndex CategoryItemModel::addChild(const QModelIndex& parent, const CategoryRow& row)
{
    CategoryNode* owner = nodeOf(parent);
    // The position is taken before the insertion because beginInsertRows has to announce it while
    // the counts are still the old ones: with three children the new row is 3.
    const int at = owner ? owner->childCount() : m_tree.topLevelCount();
    beginInsertRows(parent, at, at);
    CategoryNode* node = m_tree.addChild(owner, row.id, row.code, row.caption);
    endInsertRows();
    return indexOf(node);
}

void CategoryItemModel::removeNode(const QModelIndex& index)
{
    CategoryNode* node = nodeOf(index);
    if (!node)
        return;
    // index.parent() reads the node, so this must run before the tree removes it.
    beginRemoveRows(index.parent(), index.row(), index.row());
    m_tree.remove(node);
    endRemoveRows();
}

QModelIndex CategoryItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return QModelIndex();
    const CategoryNode* owner = nodeOf(parent);
    return createIndex(row, 0, owner ? owner->child(row) : m_tree.topLevel(row));
}

QModelIndex CategoryItemModel::parent(const QModelIndex& child) const
{
    const CategoryNode* node = nodeOf(child);
    return node ? indexOf(node->parent()) : QModelIndex();
}

int CategoryItemModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 can have children. An invalid parent has column -1, passes this test and gets
    // the top-level count.
    if (parent.column() > 0)
        return 0;
    const CategoryNode* owner = nodeOf(parent);
    return owner ? owner->childCount() : m_tree.topLevelCount();
}

int CategoryItemModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CategoryItemModel::data(const QModelIndex& index, int role) const
{
    const CategoryNode* node = nodeOf(index);
    if (!node)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return node->caption();
    if (role == Qt::DecorationRole)
        return folderIcon();
    return QVariant();
}

bool CategoryItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    CategoryNode* node = nodeOf(index);
    if (!node || role != Qt::EditRole || !m_rename)
        return false;
    const QString caption = value.toString().trimmed();
    // The comparison uses the trimmed text: " Hair " typed over "Hair" ends here without a call to
    // the handler.
    if (caption == node->caption())
        return false;
    // The handler is asked before the tree is touched, so a refusal needs nothing undone.
    if (!m_rename(*node, caption))
        return false;
    m_tree.rename(node, caption);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CategoryItemModel::flags(const QModelIndex& index) const
{
    const CategoryNode* node = nodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_rename && node->code() != CategoryTree::kRootCode)
        f |= Qt::ItemIsEditable;
    return f;
}

CategoryTreeView::CategoryTreeView(QWidget* parent) : QTreeView(parent), m_model(new CategoryItemModel(this))
{
    setModel(m_model);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Must follow setModel, which creates the selection model; a later setModel would leave this
    // connection on the old one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { emit nodeSelected(m_model->nodeOf(current)); });
}

CategoryNode* CategoryTreeView::currentNode() const
{
    const QModelIndex current = currentIndex();
    // Qt keeps current and selected apart: clearing the selection can leave a current index
    // behind, and that counts as no node here.
    return current.isValid() && selectionModel()->isSelected(current) ? m_model->nodeOf(current) : nullptr;
}

void CategoryTreeView::selectNode(const CategoryNode* node)
{
    const QModelIndex at = m_model->indexOf(node);
    if (!at.isValid())
        return;
    // Opens each ancestor up to the top level; the node itself is not expanded.
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
        expand(up);
    // Changing the current index also emits nodeSelected, by way of currentChanged.
    setCurrentIndex(at);
    scrollTo(at);
}

void CategoryTreeView::expandRoot()
{
    if (const CategoryNode* root = m_model->tree().first())
        expand(m_model->indexOf(root));
}
