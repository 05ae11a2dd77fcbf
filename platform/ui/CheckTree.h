#pragma once

#include <QList>
#include <QStringList>
#include <QTreeWidget>

namespace zd {

// A tree of check boxes: group nodes, each with its child items, one level deep. A group's
// children load from and save to a flag string ('1' checked, anything else unchecked), one
// character per child in order. A loaded group node shows the state its string gives it (which
// need not match its children when the string is short); after that it follows the clicks: a
// click on a group node sets all its children, a click on a child brings the group node in step.
class CheckTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CheckTree(QWidget* parent = nullptr);

    // A new group node with its children, all unchecked and shown expanded; its index.
    int addGroup(const QString& caption, const QStringList& labels);
    int groupCount() const { return topLevelItemCount(); }
    // -1 for a group that does not exist.
    int childCount(int group) const;
    QTreeWidgetItem* groupItem(int group) const { return topLevelItem(group); }
    QTreeWidgetItem* childItem(int group, int child) const;

    Qt::CheckState groupState(int group) const;
    bool isChecked(int group, int child) const;
    // Sets one child as a click would: the group node follows and the group counts as changed.
    void setChecked(int group, int child, bool checked);
    // Sets the group node and every child, as a click on the group node would.
    void setGroupChecked(int group, bool checked);

    // Loads a group: child p is checked when character p of flags is '1'; characters past the
    // children are ignored, children past the string are unchecked. The group node shows
    // stateOfFlags(flags). The group counts as unchanged afterwards.
    void setFlags(int group, const QString& flags);
    // '1' for every checked child and '0' for the others, in child order.
    QString flags(int group) const;
    // A child's state changed since the group was added or last loaded.
    bool isChanged(int group) const;

    // Unchecked when the string holds no '1' (so also for ""); otherwise partly checked when it
    // holds a '0'; otherwise checked.
    static Qt::CheckState stateOfFlags(const QString& flags);

signals:
    // A group's children changed through a click or setChecked/setGroupChecked.
    void groupChanged(int group);

private:
    void onItemChanged(QTreeWidgetItem* item, int column);
    void setState(QTreeWidgetItem* item, Qt::CheckState state);
    void markChanged(int group);

    QList<bool> m_changed;
    bool m_updating = false;
};

} // namespace zd
