#pragma once

#include "client/core/CategoryView.h"

#include <QWidget>

class QAction;
class QMenu;
class QToolButton;

// The category tree on the left of a list window: a small tool bar ("增加", "修改", "删除")
// over the tree, the same commands in the tree's pop-up menu, each acting on the selected
// category and stored at once. The tree is that of one category table.
class CategoryPanel : public QWidget
{
    Q_OBJECT
public:
    // table: "Services_Lb" or "Product_Lb".
    explicit CategoryPanel(const QString& table, QWidget* parent = nullptr);

    const QString& table() const { return m_table; }
    const CategoryTree& tree() const { return TreeView1->categoryModel()->tree(); }

    CategoryTreeView* TreeView1;
    QToolButton* ToolButton1; // 增加
    QToolButton* ToolButton2; // 修改
    QToolButton* ToolButton3; // 删除
    QMenu* PopupMenu1;
    QAction* N1; // 增加子类型
    QAction* N2; // 修改类型
    QAction* N3; // 删除类型

    // Every category of the table, the root shown open; a failed query leaves the tree as it was.
    bool load();
    // A category "新类型" under the selected one, selected and its caption in the editor.
    void addCategory();
    // The selected category's caption in the editor; never the root's.
    void renameCategory();
    // The selected category, after the question, when it has neither subcategories nor items.
    void deleteCategory();

signals:
    // The operator selected that category (null when the selection went away).
    void categorySelected(const CategoryNode* node);

private:
    bool storeCaption(const CategoryNode& node, const QString& caption);

    QString m_table;
};
