/*
 * Builds a category tree from flat table rows and turns its branches into SQL in-lists.
 * loadCategoryTree reads the rows and load() links them by parent code below the hidden node
 * m_top. Parents own their children, so node pointers die when their branch is removed or the tree
 * is cleared, reloaded or assigned to. The walks use explicit lists instead of recursion.
 */
#include "client/core/CategoryTree.h"

#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <utility>

const QString CategoryTree::kRootCode = QStringLiteral("00000001");

// Found by searching the siblings, so the cost grows with their number.
int CategoryNode::row() const
{
    if (!m_parent)
        return 0;
    const auto& siblings = m_parent->m_children;
    const auto at =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& n) { return n.get() == this; });
    return int(at - siblings.begin());
}

CategoryTree::CategoryTree() = default;

CategoryTree::CategoryTree(const CategoryTree& other)
{
    *this = other;
}

// Nodes point back to their parents, up to m_top of their own tree, so a copy has to build new
// nodes rather than take over pointers.
CategoryTree& CategoryTree::operator=(const CategoryTree& other)
{
    // Without this check, clear() would empty the source before it is copied.
    if (this == &other)
        return *this;
    clear();
    // Breadth first with an explicit list: a deep tree must not exhaust the stack.
    QList<std::pair<const CategoryNode*, CategoryNode*>> pending{{&other.m_top, &m_top}};
    while (!pending.isEmpty()) {
        const auto [from, to] = pending.takeFirst();
        for (const auto& child : from->m_children) {
            CategoryNode* copy =
                addChild(to == &m_top ? nullptr : to, child->m_id, child->m_code, child->m_caption);
            pending.append(std::pair<const CategoryNode*, CategoryNode*>(child.get(), copy));
        }
    }
    return *this;
}

CategoryTree::~CategoryTree() = default;

void CategoryTree::clear()
{
    m_top.m_children.clear();
}

void CategoryTree::load(const QList<CategoryRow>& rows)
{
    clear();
    // Row indexes are grouped by trimmed parent code, which keeps the row order among siblings.
    QHash<QString, QList<int>> byParent;
    for (int i = 0; i < rows.size(); ++i)
        byParent[rows.at(i).parentCode.trimmed()].append(i);

    QList<bool> placed(rows.size(), false);
    // "0" counts as opened from the start, so a row whose own code is "0" cannot start the walk
    // again.
    QSet<QString> opened{QStringLiteral("0")};
    QList<std::pair<QString, CategoryNode*>> pending{{QStringLiteral("0"), nullptr}};
    while (!pending.isEmpty()) {
        const auto [parentCode, parent] = pending.takeFirst();
        for (int i : byParent.value(parentCode)) {
            if (placed.at(i))
                continue;
            placed[i] = true;
            const CategoryRow& r = rows.at(i);
            const QString code = r.code.trimmed();
            CategoryNode* node = addChild(parent, r.id, code, r.caption.trimmed());
            // When two rows share a code, both become nodes, but only the first one placed
            // receives the children.
            if (!opened.contains(code)) {
                opened.insert(code);
                pending.append(std::pair<QString, CategoryNode*>(code, node));
            }
        }
    }
}

QList<CategoryNode*> CategoryTree::preorder() const
{
    QList<CategoryNode*> out;
    // Children pushed in reverse so that the first child comes off the stack first.
    QList<CategoryNode*> stack;
    for (int i = topLevelCount() - 1; i >= 0; --i)
        stack.append(topLevel(i));
    while (!stack.isEmpty()) {
        CategoryNode* node = stack.takeLast();
        out.append(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack.append(node->child(i));
    }
    return out;
}

CategoryNode* CategoryTree::findCode(const QString& code) const
{
    for (CategoryNode* node : preorder()) {
        if (node->code() == code)
            return node;
    }
    return nullptr;
}

CategoryNode* CategoryTree::findCaption(const QString& caption) const
{
    for (CategoryNode* node : preorder()) {
        if (node->caption() == caption)
            return node;
    }
    return nullptr;
}

CategoryNode* CategoryTree::addChild(CategoryNode* parent, qint64 id, const QString& code,
                                     const QString& caption)
{
    // Top-level nodes get m_top as their owner, so row() and remove() work on them as on any other
    // node; parent() hides it and answers null.
    CategoryNode* owner = parent ? parent : &m_top;
    auto node = std::make_unique<CategoryNode>();
    node->m_id = id;
    node->m_code = code;
    node->m_caption = caption;
    node->m_parent = owner;
    owner->m_children.push_back(std::move(node));
    return owner->m_children.back().get();
}

void CategoryTree::rename(CategoryNode* node, const QString& caption)
{
    node->m_caption = caption;
}

void CategoryTree::remove(CategoryNode* node)
{
    // Uses m_parent directly, since parent() is null for top-level nodes. The erase destroys the
    // node and its subtree, so the caller's pointer is invalid afterwards.
    auto& siblings = node->m_parent->m_children;
    siblings.erase(siblings.begin() + node->row());
}

// For a node with children 2 and 3, where 2 has a child 5, the result is ",'2','5','3'".
QString GetString(const CategoryNode* node)
{
    if (!node)
        return QString();
    QString out;
    QList<const CategoryNode*> stack;
    for (int i = node->childCount() - 1; i >= 0; --i)
        stack.append(node->child(i));
    while (!stack.isEmpty()) {
        const CategoryNode* next = stack.takeLast();
        out += QLatin1Char(',') + QuotedStr(next->code());
        for (int i = next->childCount() - 1; i >= 0; --i)
            stack.append(next->child(i));
    }
    return out;
}

QString categoryInList(const CategoryNode* node)
{
    if (!node)
        return QString();
    // The node's own code always adds a comma in front, so cutting one character is right even
    // without children: ",'7'" becomes "'7'".
    return (GetString(node) + QLatin1Char(',') + QuotedStr(node->code())).mid(1);
}

namespace CategorySql {

QString load(const QString& table)
{
    return QStringLiteral("select id,Father_Num,Child_Num,NoteName from ") + table;
}

} // namespace CategorySql

bool loadCategoryTree(const QString& table, CategoryTree& tree)
{
    zd::ClientDataSet ds;
    // Returning before load() is what keeps the old tree after a failed query; a query that
    // succeeds with no rows empties it.
    if (!Select_SQL(CategorySql::load(table), ds))
        return false;
    QList<CategoryRow> rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        rows.append({ds.fieldByName(u"id").asInteger(), ds.fieldByName(u"Father_Num").asString(),
                     ds.fieldByName(u"Child_Num").asString(), ds.fieldByName(u"NoteName").asString()});
    }
    tree.load(rows);
    return true;
}
