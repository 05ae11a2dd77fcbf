/*
 * Tests the in-memory category tree without a database or widgets: building it from flat rows,
 * listing a subtree as SQL literals, and copying, renaming and removing. The helpers write a tree
 * as a short string such as "1(2(3) 4)", so one comparison covers content, nesting and order
 * together. Much of the data is malformed on purpose, because load() has to finish and give a
 * defined result for cycles, orphans and repeated codes too.
 */
#include "client/core/CategoryTree.h"

#include <gtest/gtest.h>

namespace {

// "code:caption(children)" of every top-level category and below, in tree order.
QString shape(const CategoryNode* node)
{
    // Recurses depth first. A leaf is its bare code, so code 1 with the children 3 and 2, where 2
    // holds 5, becomes "1(3 2(5))".
    QString out = node->code();
    if (node->hasChildren()) {
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i)
            children << shape(node->child(i));
        out += u'(' + children.join(u' ') + u')';
    }
    return out;
}

QString shape(const CategoryTree& tree)
{
    QStringList top;
    for (int i = 0; i < tree.topLevelCount(); ++i)
        top << shape(tree.topLevel(i));
    return top.join(u' ');
}

// Parent comes before code here: row(5, "2", "5") is code 5 placed under 2. Parent "0" marks a
// top-level row in these tests.
CategoryRow row(qint64 id, const char* parent, const char* code, const char* caption = "")
{
    return {id, QString::fromLatin1(parent), QString::fromLatin1(code), QString::fromUtf8(caption)};
}

} // namespace

// Loading starts from parent 0 and follows the codes downwards, so a row that no such path reaches
// is left out, and a code already opened is not opened again.
TEST(CategoryTreeTest, LoadsEveryReachableRowOnceWhateverTheData)
{
    struct Case
    {
        const char* what;
        QList<CategoryRow> rows;
        const char* shape;
    };
    // In the cycle case, 1 opens 2, and 2 lists the row that is again coded 1; that one stays a
    // leaf, which gives "1(2(1))". With the repeated code, the second 1 also stays a leaf, and 4
    // appears once, under the first.
    const Case cases[] = {
        {"rows in any order, children in row order",
         {row(5, "2", "5"), row(1, "0", "1"), row(3, "1", "3"), row(2, "1", "2")},
         "1(3 2(5))"},
        {"codes and parents are trimmed", {row(1, " 0 ", " 1 "), row(2, "1  ", "2")}, "1(2)"},
        {"a self-parented row is not reached", {row(1, "0", "1"), row(2, "2", "2")}, "1"},
        {"a self-parented top-level code does not loop", {row(1, "0", "0"), row(2, "0", "2")}, "0 2"},
        {"a cycle below the root does not loop",
         {row(1, "0", "1"), row(2, "1", "2"), row(3, "2", "1")},
         "1(2(1))"},
        {"a cycle apart from the root is left out",
         {row(1, "0", "1"), row(2, "3", "2"), row(3, "2", "3")},
         "1"},
        {"a repeated code opens once", {row(1, "0", "1"), row(2, "1", "1"), row(3, "1", "4")}, "1(1 4)"},
        {"orphans are left out", {row(1, "0", "1"), row(2, "9", "2")}, "1"},
        {"no rows", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CategoryTree tree;
        tree.load(c.rows);
        EXPECT_EQ(shape(tree), QString::fromLatin1(c.shape));
    }
}

// GetString() lists the descendants without the node itself, each with a leading comma, so that it
// can be appended to a list. categoryInList() drops that comma and puts the node's own code at the
// end.
TEST(CategoryTreeTest, GetStringListsTheSubtreeParentsFirst)
{
    // 00000001 ( 00000002 ( 00000005 ( 00000007 ) ) 00000003 00000004 ( 00000006 ) )
    CategoryTree tree;
    CategoryNode* root = tree.addChild(nullptr, 1, "00000001", "所有项目");
    CategoryNode* two = tree.addChild(root, 2, "00000002", "面部");
    CategoryNode* three = tree.addChild(root, 3, "00000003", "身体");
    CategoryNode* four = tree.addChild(root, 4, "00000004", "美甲");
    CategoryNode* five = tree.addChild(two, 5, "00000005", "补水");
    tree.addChild(five, 7, "00000007", "深层");
    tree.addChild(four, 6, "00000006", "彩绘");

    // Depth first: 2, 5 and 7 are finished before 3, although 3 and 4 were added before 5.
    EXPECT_EQ(GetString(root), ",'00000002','00000005','00000007','00000003','00000004','00000006'");
    EXPECT_EQ(GetString(two), ",'00000005','00000007'");
    EXPECT_EQ(GetString(three), "") << "a leaf";
    EXPECT_EQ(GetString(nullptr), "");
    EXPECT_EQ(categoryInList(two), "'00000005','00000007','00000002'");
    EXPECT_EQ(categoryInList(three), "'00000003'") << "a leaf is its own code alone";
    EXPECT_EQ(categoryInList(nullptr), "");
    EXPECT_EQ(tree.findCaption("彩绘")->code(), "00000006");
    EXPECT_EQ(tree.findCode("00000007")->parent(), five);
    EXPECT_EQ(tree.first(), root);
    EXPECT_EQ(root->parent(), nullptr);
}

TEST(CategoryTreeTest, ACopyStandsApartAndRemovalTakesTheSubtree)
{
    CategoryTree tree;
    tree.load(
        {row(1, "0", "1", "所有项目"), row(2, "1", "2", "面部"), row(3, "2", "3", "补水"), row(4, "1", "4")});
    // The copy must own its nodes. Removing 2 with its child 3 and renaming 4 in the original may
    // not show through it.
    CategoryTree copy = tree;
    ASSERT_EQ(shape(copy), "1(2(3) 4)");
    EXPECT_EQ(copy.findCode("3")->caption(), "补水");
    EXPECT_EQ(copy.findCode("3")->id(), 3);

    tree.remove(tree.findCode("2"));
    tree.rename(tree.findCode("4"), "身体");
    EXPECT_EQ(shape(tree), "1(4)");
    // A node's row follows its siblings: 4 was second under the root and moves to 0 once 2 is
    // gone.
    EXPECT_EQ(tree.findCode("4")->row(), 0);
    EXPECT_EQ(shape(copy), "1(2(3) 4)");
    EXPECT_EQ(copy.findCode("4")->caption(), "");
    // A quote in a stored code cannot end the in-list's literal.
    CategoryTree odd;
    odd.load({row(1, "0", "1"), row(2, "1", "2' or '1'='1")});
    // Each quote inside the code is doubled, so the whole code remains one literal.
    EXPECT_EQ(GetString(odd.first()), ",'2'' or ''1''=''1'");
}
