#include "UiTestSupport.h"

#include "platform/ui/CheckTree.h"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <gtest/gtest.h>

using zd::CheckTree;

namespace {

const QStringList kThree = {"甲", "乙", "丙"};

// A tree with a group of three children and one of two, shown so that clicks reach it.
class CheckTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zd::test::resetUiState();
        tree.addGroup("一、第一组", kThree);
        tree.addGroup("二、第二组", {"子一", "子二"});
        tree.resize(300, 300);
        tree.show();
    }

    // A mouse click on the item's check box, where the item view's delegate looks for it.
    void clickCheckBox(QTreeWidgetItem* item)
    {
        tree.scrollToItem(item);
        QStyleOptionViewItem option;
        option.initFrom(tree.viewport());
        option.rect = tree.visualItemRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.text = item->text(0);
        const QRect box = tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, box.center());
    }

    CheckTree tree;
};

struct LoadCase
{
    const char* flags;
    Qt::CheckState node;
    const char* children; // flags() read back from the children
};

TEST_F(CheckTreeTest, LoadingSetsChildrenByCharacterAndTheNodeByTheString)
{
    const LoadCase cases[] = {
        {"", Qt::Unchecked, "000"},
        {"000", Qt::Unchecked, "000"},
        {"111", Qt::Checked, "111"},
        {"101", Qt::PartiallyChecked, "101"},
        {"010", Qt::PartiallyChecked, "010"},
        // Shorter than the group: the node follows the string, the missing children stay off.
        {"11", Qt::Checked, "110"},
        {"1", Qt::Checked, "100"},
        {"10", Qt::PartiallyChecked, "100"},
        {"0", Qt::Unchecked, "000"},
        // Longer than the group: the extra characters still count for the node.
        {"1110", Qt::PartiallyChecked, "111"},
        {"0001", Qt::PartiallyChecked, "000"},
        // Only '1' checks a child; no '1' at all wins over the rest.
        {"1x1", Qt::Checked, "101"},
        {"x", Qt::Unchecked, "000"},
        {"x0x", Qt::Unchecked, "000"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.flags);
        tree.setFlags(0, "111");
        tree.setFlags(0, c.flags);
        EXPECT_EQ(CheckTree::stateOfFlags(c.flags), c.node);
        EXPECT_EQ(tree.groupState(0), c.node);
        EXPECT_EQ(tree.groupItem(0)->checkState(0), c.node);
        EXPECT_EQ(tree.flags(0), QString(c.children));
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(tree.isChecked(0, p), c.children[p] == '1') << p;
        EXPECT_FALSE(tree.isChanged(0));
        EXPECT_EQ(tree.flags(1), "00") << "the other group is untouched";
    }
}

TEST_F(CheckTreeTest, NewGroupsAreUncheckedAndKeepTheirLabelsInOrder)
{
    ASSERT_EQ(tree.groupCount(), 2);
    EXPECT_EQ(tree.childCount(0), 3);
    EXPECT_EQ(tree.childCount(1), 2);
    EXPECT_EQ(tree.childCount(2), -1);
    EXPECT_EQ(tree.groupItem(1)->text(0), "二、第二组");
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(tree.childItem(0, p)->text(0), kThree[p]);
    EXPECT_EQ(tree.flags(0), "000");
    EXPECT_EQ(tree.flags(1), "00");
    EXPECT_EQ(tree.groupState(0), Qt::Unchecked);
    EXPECT_TRUE(tree.groupItem(0)->isExpanded());
    EXPECT_FALSE(tree.isChanged(0));
}

struct ChildCase
{
    QList<int> checked; // children set, in this order
    const char* flags;
    Qt::CheckState node;
};

TEST_F(CheckTreeTest, StringsAreBuiltBackFromTheChildrenAndTheNodeFollowsThem)
{
    const ChildCase cases[] = {
        {{}, "000", Qt::Unchecked},         {{0}, "100", Qt::PartiallyChecked},
        {{2}, "001", Qt::PartiallyChecked}, {{0, 2}, "101", Qt::PartiallyChecked},
        {{2, 1, 0}, "111", Qt::Checked},
    };
    for (const ChildCase& c : cases) {
        SCOPED_TRACE(c.flags);
        tree.setFlags(0, "");
        for (int p : c.checked)
            tree.setChecked(0, p, true);
        EXPECT_EQ(tree.flags(0), QString(c.flags));
        EXPECT_EQ(tree.groupState(0), c.node);
        EXPECT_EQ(tree.isChanged(0), !c.checked.isEmpty());
    }
    // Unticking the last child of a full group leaves it partly checked, then unchecked.
    tree.setChecked(0, 0, false);
    EXPECT_EQ(tree.groupState(0), Qt::PartiallyChecked);
    tree.setChecked(0, 1, false);
    tree.setChecked(0, 2, false);
    EXPECT_EQ(tree.groupState(0), Qt::Unchecked);
    EXPECT_EQ(tree.flags(0), "000");
}

TEST_F(CheckTreeTest, ClickingAGroupNodeSetsEveryChild)
{
    QSignalSpy changed(&tree, &CheckTree::groupChanged);

    // Shown checked by a short string, so the click unticks the node and all of its children.
    tree.setFlags(0, "11");
    clickCheckBox(tree.groupItem(0));
    EXPECT_EQ(tree.groupState(0), Qt::Unchecked);
    EXPECT_EQ(tree.flags(0), "000");
    EXPECT_TRUE(tree.isChanged(0));
    EXPECT_FALSE(tree.isChanged(1));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);

    // Partly checked goes to checked.
    tree.setFlags(0, "010");
    clickCheckBox(tree.groupItem(0));
    EXPECT_EQ(tree.groupState(0), Qt::Checked);
    EXPECT_EQ(tree.flags(0), "111");

    tree.setGroupChecked(1, true);
    EXPECT_EQ(tree.flags(1), "11");
    EXPECT_EQ(tree.groupState(1), Qt::Checked);
    tree.setFlags(1, "1");
    tree.setGroupChecked(1, true);
    EXPECT_EQ(tree.flags(1), "11") << "a node already shown checked still ticks its children";
    EXPECT_TRUE(tree.isChanged(1));
}

TEST_F(CheckTreeTest, ClickingChildrenBringsTheNodeInStep)
{
    tree.setFlags(1, "");
    clickCheckBox(tree.childItem(1, 1));
    EXPECT_EQ(tree.flags(1), "01");
    EXPECT_EQ(tree.groupState(1), Qt::PartiallyChecked);
    EXPECT_TRUE(tree.isChanged(1));
    EXPECT_FALSE(tree.isChanged(0));

    clickCheckBox(tree.childItem(1, 0));
    EXPECT_EQ(tree.groupState(1), Qt::Checked);

    // The space bar works on the current item as a click does.
    tree.setCurrentItem(tree.childItem(1, 0));
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(tree.flags(1), "01");
    EXPECT_EQ(tree.groupState(1), Qt::PartiallyChecked);

    // Loading again forgets the changes.
    tree.setFlags(1, "01");
    EXPECT_FALSE(tree.isChanged(1));
}

} // namespace
