/*
 * Keeps two levels of check boxes in step and remembers which groups were altered. Changes by
 * click and by setChecked both arrive at onItemChanged through Qt's itemChanged signal, which
 * updates the other level and ends in markChanged. Code that sets several boxes itself raises
 * m_updating first, so that its own changes do not come back through that signal. m_changed holds
 * one entry per top-level item, in the same order.
 */
#include "platform/ui/CheckTree.h"

namespace zd {

namespace {

// Qt's automatic tristate is left out: the state of a group node is worked out here, from the flag
// string.
constexpr Qt::ItemFlags kItemFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;

} // namespace

CheckTree::CheckTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemChanged, this, &CheckTree::onItemChanged);
}

int CheckTree::addGroup(const QString& caption, const QStringList& labels)
{
    // The old value is put back at the end instead of false, so a call made while an update is
    // running does not end that update early. Without the guard, the first setCheckState would
    // reach m_changed before the group has its entry.
    const bool wasUpdating = m_updating;
    m_updating = true;
    auto* node = new QTreeWidgetItem(this, QStringList(caption));
    node->setFlags(kItemFlags);
    node->setCheckState(0, Qt::Unchecked);
    for (const QString& label : labels) {
        auto* child = new QTreeWidgetItem(node, QStringList(label));
        child->setFlags(kItemFlags | Qt::ItemNeverHasChildren);
        child->setCheckState(0, Qt::Unchecked);
    }
    node->setExpanded(true);
    m_changed.append(false);
    m_updating = wasUpdating;
    return topLevelItemCount() - 1;
}

int CheckTree::childCount(int group) const
{
    const QTreeWidgetItem* node = groupItem(group);
    return node ? node->childCount() : -1;
}

QTreeWidgetItem* CheckTree::childItem(int group, int child) const
{
    const QTreeWidgetItem* node = groupItem(group);
    return node ? node->child(child) : nullptr;
}

Qt::CheckState CheckTree::groupState(int group) const
{
    const QTreeWidgetItem* node = groupItem(group);
    return node ? node->checkState(0) : Qt::Unchecked;
}

bool CheckTree::isChecked(int group, int child) const
{
    const QTreeWidgetItem* item = childItem(group, child);
    return item && item->checkState(0) == Qt::Checked;
}

// Relies on itemChanged to update the node and mark the group. Setting the state a child already
// has sends no signal, so the group stays unmarked.
void CheckTree::setChecked(int group, int child, bool checked)
{
    if (QTreeWidgetItem* item = childItem(group, child))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CheckTree::setGroupChecked(int group, bool checked)
{
    QTreeWidgetItem* node = groupItem(group);
    if (!node)
        return;
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    // Compared with the flags afterwards, so the group is marked only if a child really changed:
    // "10" to "11" counts, "11" to "11" does not, even if the node itself was partly checked.
    const QString before = flags(group);
    const bool wasUpdating = m_updating;
    m_updating = true;
    setState(node, state);
    for (int p = 0; p < node->childCount(); ++p)
        setState(node->child(p), state);
    m_updating = wasUpdating;
    if (flags(group) != before)
        markChanged(group);
}

void CheckTree::setFlags(int group, const QString& flags)
{
    QTreeWidgetItem* node = groupItem(group);
    if (!node)
        return;
    const bool wasUpdating = m_updating;
    m_updating = true;
    for (int p = 0; p < node->childCount(); ++p)
        setState(node->child(p), p < flags.size() && flags.at(p) == u'1' ? Qt::Checked : Qt::Unchecked);
    // Taken from the string and not from the children: "11" loaded into three children checks two
    // of them, yet the node shows checked, as the string holds no '0'. No groupChanged is sent for
    // a load.
    setState(node, stateOfFlags(flags));
    m_changed[group] = false;
    m_updating = wasUpdating;
}

QString CheckTree::flags(int group) const
{
    QString out;
    if (const QTreeWidgetItem* node = groupItem(group)) {
        out.reserve(node->childCount());
        for (int p = 0; p < node->childCount(); ++p)
            out += node->child(p)->checkState(0) == Qt::Checked ? u'1' : u'0';
    }
    return out;
}

bool CheckTree::isChanged(int group) const
{
    return group >= 0 && group < m_changed.size() && m_changed.at(group);
}

Qt::CheckState CheckTree::stateOfFlags(const QString& flags)
{
    // Tested first, so that "" and "00" both end here; "01" goes on to partly checked and "11" to
    // checked.
    if (!flags.contains(u'1'))
        return Qt::Unchecked;
    if (flags.contains(u'0'))
        return Qt::PartiallyChecked;
    return Qt::Checked;
}

void CheckTree::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_updating || column != 0)
        return;
    // An item with a parent is a child, so its node is recomputed from all the children. Otherwise
    // it is a group node whose new state is already set, and setGroupChecked carries it down.
    if (QTreeWidgetItem* node = item->parent()) {
        const int group = indexOfTopLevelItem(node);
        m_updating = true;
        setState(node, stateOfFlags(flags(group)));
        m_updating = false;
        markChanged(group);
        return;
    }
    // A click takes a partly checked node to checked; the children follow the node.
    setGroupChecked(indexOfTopLevelItem(item), item->checkState(0) != Qt::Unchecked);
}

void CheckTree::setState(QTreeWidgetItem* item, Qt::CheckState state)
{
    if (item->checkState(0) != state)
        item->setCheckState(0, state);
}

void CheckTree::markChanged(int group)
{
    // Set before the signal, so a slot that asks isChanged() gets true, and one that reloads the
    // group with setFlags can clear the mark again.
    m_changed[group] = true;
    emit groupChanged(group);
}

} // namespace zd
