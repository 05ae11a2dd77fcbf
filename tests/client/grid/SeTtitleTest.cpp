/*
 * Drives the dialog that chooses which grid columns show. SeTtitle opens it modally, so each
 * action is queued as a ModalRun handler beforehand and runs while the dialog is up; the return
 * value and the grid are checked afterwards. The operator's name and rights text are shared state
 * that decides whether the dialog opens, so the fixture resets them around each test.
 */
#include "GridTestSupport.h"

#include "client/core/TF_SeTtitle.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace zd;
using namespace zd::test;

namespace {

class grid_SeTtitle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetClientUiState();
        resetLoginState();
        grid.setColumns({gridColumn("a", "编号"), gridColumn("b", "名称"), gridColumn("c", "备注")});
        grid.setColumnVisible(2, false);
        // Moves column 1 to the front, giving the order 1, 0, 2, so list rows and column indexes
        // differ.
        grid.setDisplayOrder({1});
    }
    void TearDown() override
    {
        resetClientUiState();
        resetLoginState();
    }
    DataGrid grid;
};

TEST_F(grid_SeTtitle, ListsColumnsInDisplayOrderAndSavesTheTicks)
{
    U_Name = QStringLiteral("admin");
    QStringList shown;
    QList<bool> ticked;
    ModalRun::setNextHandler([&](QDialog& dialog) {
        auto* w = qobject_cast<TF_SeTtitle*>(&dialog);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("设置显示列"));
        for (int i = 0; i < w->CheckListBox1->count(); ++i) {
            shown << w->CheckListBox1->item(i)->text();
            ticked << (w->CheckListBox1->item(i)->checkState() == Qt::Checked);
        }
        // List rows follow the display order: row 0 is grid column 1, so this hides 名称, not 编号.
        w->CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        w->CheckListBox1->item(2)->setCheckState(Qt::Checked);
        w->BitBtn1->click();
    });
    EXPECT_TRUE(SeTtitle(&grid));
    EXPECT_EQ(shown, QStringList({"名称", "编号", "备注"}));
    EXPECT_EQ(ticked, QList<bool>({true, true, false}));
    EXPECT_FALSE(grid.isColumnVisible(1));
    EXPECT_TRUE(grid.isColumnVisible(0));
    EXPECT_TRUE(grid.isColumnVisible(2));
}

TEST_F(grid_SeTtitle, LeavingChangesNothing)
{
    U_Name = QStringLiteral("admin");
    ModalRun::setNextHandler([](QDialog& dialog) {
        auto* w = qobject_cast<TF_SeTtitle*>(&dialog);
        w->CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        w->BitBtn2->click();
    });
    EXPECT_FALSE(SeTtitle(&grid));
    EXPECT_TRUE(grid.isColumnVisible(1));
}

TEST_F(grid_SeTtitle, F5SavesAndEscLeaves)
{
    U_Name = QStringLiteral("admin");
    struct Case
    {
        Qt::Key key;
        bool saved;
    };
    // Escape goes first because it must leave column 1 visible for the F5 round. The other way
    // round, F5 would already have hidden it and the Escape check would fail.
    for (const Case& c : {Case{Qt::Key_Escape, false}, Case{Qt::Key_F5, true}}) {
        SCOPED_TRACE(c.key);
        ModalRun::setNextHandler([&](QDialog& dialog) {
            auto* w = qobject_cast<TF_SeTtitle*>(&dialog);
            ASSERT_TRUE(w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            w->CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
            w->CheckListBox1->setFocus();
            // Sent to the list, not the dialog, to show that both keys work while the list has the
            // focus.
            QTest::keyClick(w->CheckListBox1, c.key);
        });
        EXPECT_EQ(SeTtitle(&grid), c.saved);
        EXPECT_EQ(grid.isColumnVisible(1), !c.saved);
    }
}

TEST_F(grid_SeTtitle, NeedsTheRightSystem8)
{
    U_Name = QStringLiteral("小王");
    // The eighth character is 0, so the right is refused: one other dialog is recorded instead of
    // the column list.
    Qx[Rights::System] = QStringLiteral("111111101");
    EXPECT_FALSE(SeTtitle(&grid));
    ASSERT_EQ(ModalRun::records().size(), 1);
    EXPECT_NE(ModalRun::records().first().objectName, QStringLiteral("F_SeTtitle"));

    ModalRun::clearRecords();
    // Seven characters leave no eighth to read, and a missing position counts as allowed.
    Qx[Rights::System] = QStringLiteral("1111111");
    ModalRun::setNextHandler([](QDialog& dialog) { dialog.reject(); });
    SeTtitle(&grid);
    ASSERT_EQ(ModalRun::records().size(), 1);
    EXPECT_EQ(ModalRun::records().first().objectName, QStringLiteral("F_SeTtitle")) << "past the end allows";
}

} // namespace
