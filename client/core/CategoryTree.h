#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

// One row of a category table (Services_Lb, Product_Lb) as the tree is built from it.
struct CategoryRow
{
    qint64 id = 0;
    QString parentCode; // Father_Num, "0" for a top-level category
    QString code;       // Child_Num
    QString caption;    // NoteName
};

// A category of the tree: the row's id, its code and caption (both trimmed) and its children in
// the order of the rows. Owned by its parent.
class CategoryNode
{
public:
    qint64 id() const { return m_id; }
    const QString& code() const { return m_code; }
    const QString& caption() const { return m_caption; }
    // Null for the top-level categories.
    CategoryNode* parent() const { return m_parent && m_parent->m_parent ? m_parent : nullptr; }
    int childCount() const { return int(m_children.size()); }
    CategoryNode* child(int row) const { return m_children.at(size_t(row)).get(); }
    bool hasChildren() const { return !m_children.empty(); }
    // Its place among its parent's children (or among the top-level categories).
    int row() const;

private:
    friend class CategoryTree;
    qint64 m_id = 0;
    QString m_code;
    QString m_caption;
    CategoryNode* m_parent = nullptr;
    std::vector<std::unique_ptr<CategoryNode>> m_children;
};

// A category tree without widgets: what the list windows, the pickers and the stock and sales
// filters share. Built from the rows of a category table, changed by the tree's operations, and
// copied for the read-only views of the editors.
class CategoryTree
{
public:
    // The root category's code; the client never creates it and never renames it.
    static const QString kRootCode;

    CategoryTree();
    CategoryTree(const CategoryTree& other);
    CategoryTree& operator=(const CategoryTree& other);
    ~CategoryTree();

    // Replaces the tree: under each code the rows whose parent code equals it, in the order of
    // the rows, starting from the parent code "0". Every row is placed at most once and every code
    // opened once, so a cycle, a self-parented row or a repeated code cannot loop; rows that
    // cannot be reached from "0" are left out.
    void load(const QList<CategoryRow>& rows);
    void clear();

    bool isEmpty() const { return m_top.m_children.empty(); }
    int topLevelCount() const { return m_top.childCount(); }
    CategoryNode* topLevel(int row) const { return m_top.child(row); }
    // The first top-level category: the root of the shop's tree.
    CategoryNode* first() const { return isEmpty() ? nullptr : m_top.child(0); }

    // Every category in tree order: parents before their children, children in order.
    QList<CategoryNode*> preorder() const;
    // The first category in tree order with that code or caption; null when there is none.
    CategoryNode* findCode(const QString& code) const;
    CategoryNode* findCaption(const QString& caption) const;

    // A new last child of parent (a new top-level category for a null parent).
    CategoryNode* addChild(CategoryNode* parent, qint64 id, const QString& code, const QString& caption);
    void rename(CategoryNode* node, const QString& caption);
    // Removes the category with everything below it.
    void remove(CategoryNode* node);

private:
    // Holds the top-level categories; it is no category itself.
    CategoryNode m_top;
};

// The codes of every category below the node, depth first and parents before their children,
// each as ",'<code>'": the text that goes into an SQL in-list. Empty for a null node and for a
// node without children.
QString GetString(const CategoryNode* node);

// The in-list of the node and every category below it: GetString followed by the node's own
// quoted code, without the leading comma ("'00000002','00000005','00000001'").
QString categoryInList(const CategoryNode* node);

// The server side of the trees: the table is "Services_Lb" or "Product_Lb".
inline const QString kServicesLb = QStringLiteral("Services_Lb");
inline const QString kProductLb = QStringLiteral("Product_Lb");

// Every row of the table into the tree; a failed query has shown the call layer's message and
// leaves the tree as it was.
bool loadCategoryTree(const QString& table, CategoryTree& tree);
inline bool LoadTree_FWlx(CategoryTree& tree)
{
    return loadCategoryTree(kServicesLb, tree);
}
inline bool LoadTree_Splx(CategoryTree& tree)
{
    return loadCategoryTree(kProductLb, tree);
}

namespace CategorySql {
// The query loadCategoryTree runs.
QString load(const QString& table);
} // namespace CategorySql
