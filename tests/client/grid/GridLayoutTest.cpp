/*
 * Checks that grid layouts written to an ini file come back later: column order, widths,
 * visibility and row height, stored under the window's object name and the grid's. ProductWindow
 * drives the whole path, restoring in its constructor and saving in its close event, so the first
 * tests open one, change it, close it and build another. The later tests call restore or save
 * directly on a lone grid, with a hand-written or freshly saved entry. Both routes use Grid.ini in
 * the fixture's settings home.
 */
#include "GridTestSupport.h"

#include "client/core/GridRoutines.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/GridLayout.h"

#include <QFile>
#include <QVBoxLayout>

using namespace zd;
using namespace zd::test;

namespace {

QList<GridColumn> productColumns()
{
    return {gridColumn("P_ID", "产品编号", 70), gridColumn("P_Name", "产品名称", 150),
            gridColumn("P_Unit", "单位", 50), gridColumn("P_S_Price", "售价", 60),
            gridColumn("P_BZ", "备注", 120)};
}

// A list window as the windows build one: its layout restored on creation, saved on closing.
class ProductWindow : public QWidget
{
public:
    explicit ProductWindow(const QList<GridColumn>& columns = productColumns())
    {
        // Named before restoreWindow runs, since this name is the ini section the layout is looked
        // up under.
        setObjectName(QStringLiteral("F_B_Product"));
        auto* layout = new QVBoxLayout(this);
        DBGridEh1 = new DataGrid(this);
        DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
        DBGridEh1->setColumns(columns);
        DBGridEh2 = new DataGrid(this);
        DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
        DBGridEh2->setColumns({gridColumn("sl", "数量", 40), gridColumn("zje", "总价值", 60)});
        layout->addWidget(DBGridEh1);
        layout->addWidget(DBGridEh2);
        SetDBGrid(this);
        // Comes after setColumns because saved entries are matched to columns by field name, so
        // the columns must already be there.
        GridLayout::restoreWindow(*this);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Closing is what saves here; a window that is only destroyed gets no close event and
        // writes nothing.
        GridLayout::saveWindow(*this);
        QWidget::closeEvent(event);
    }
    DataGrid* DBGridEh1;
    DataGrid* DBGridEh2;
};

class grid_GridLayout : public ::testing::Test
{
protected:
    void SetUp() override { resetClientUiState(); }
    // Built anew with the fixture for each test and before SetUp runs, so no test reads another's
    // Grid.ini.
    SettingsHome home;
};

TEST_F(grid_GridLayout, SurvivesCloseAndReopen)
{
    {
        ProductWindow w;
        // Only three of five columns are named; the others follow in their own order, which gives
        // 1, 0, 4, 2, 3 below.
        w.DBGridEh1->setDisplayOrder({1, 0, 4});
        w.DBGridEh1->setColumnWidth(1, 222);
        w.DBGridEh1->setColumnVisible(2, false);
        w.DBGridEh1->setRowHeight(21);
        w.DBGridEh1->setSortMarker(1, SortMarker::Ascending);
        w.DBGridEh2->setColumnWidth(0, 99);
        w.close();
    }
    const QString file = home.filePath(QStringLiteral("Grid.ini"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(IniFile(file).sectionExists(QStringLiteral("F_B_Product")));

    ProductWindow again;
    DataGrid* g = again.DBGridEh1;
    EXPECT_EQ(g->displayOrder(), QList<int>({1, 0, 4, 2, 3}));
    EXPECT_EQ(g->columnWidth(1), 222);
    EXPECT_EQ(g->columnWidth(0), 70);
    EXPECT_FALSE(g->isColumnVisible(2));
    EXPECT_TRUE(g->isColumnVisible(3));
    EXPECT_EQ(g->rowHeight(), 21);
    EXPECT_EQ(g->sortMarker(1), SortMarker::None) << "sort marks are not kept";
    EXPECT_EQ(again.DBGridEh2->columnWidth(0), 99) << "each grid keeps its own layout";
    EXPECT_EQ(again.DBGridEh2->columnWidth(1), 60);
    // The 21 set on the first grid must not spread to this one, which was never given a height.
    EXPECT_EQ(again.DBGridEh2->rowHeight(), 15);
}

TEST_F(grid_GridLayout, VanishedColumnsAreIgnoredAndNewOnesAppear)
{
    {
        ProductWindow w;
        w.DBGridEh1->setDisplayOrder({4, 3, 2, 1, 0});
        w.DBGridEh1->setColumnWidth(2, 88);
        w.close();
    }
    // The next version of the window drops the unit and adds the barcode after the name.
    QList<GridColumn> columns = productColumns();
    columns.removeAt(2);
    // The barcode takes index 2, which the unit held. Matching by index would hand it the saved
    // 88, matching by field leaves it 90.
    columns.insert(2, gridColumn("P_Tm", "产品条码", 90));
    ProductWindow changed(columns);
    DataGrid* g = changed.DBGridEh1;
    ASSERT_EQ(g->columnCount(), 5);
    const QList<int> order = g->displayOrder();
    EXPECT_EQ(order, QList<int>({4, 3, 2, 1, 0}));
    EXPECT_TRUE(g->isColumnVisible(2));
    EXPECT_EQ(g->columnWidth(2), 90) << "the new column keeps its own width";
}

TEST_F(grid_GridLayout, NewColumnKeepsItsPlaceAmongSavedOnes)
{
    IniFile ini(home.filePath(QStringLiteral("Grid.ini")));
    // An entry starts with the field name and the width, as c's 30 shows below. The entry for gone
    // fits no column and is skipped, while b has no entry and keeps gridColumn's default of 80.
    ASSERT_TRUE(ini.writeString(QStringLiteral("F_X"), QStringLiteral("G.Columns"),
                                QStringLiteral("c:30:1:0:7,a:10:1:0:7,gone:5:0:0:7")));
    DataGrid g;
    g.setObjectName(QStringLiteral("G"));
    g.setColumns({gridColumn("a", "A"), gridColumn("b", "B"), gridColumn("c", "C")});
    ASSERT_TRUE(GridLayout::restore(g, ini, QStringLiteral("F_X")));
    EXPECT_EQ(g.displayOrder(), QList<int>({2, 1, 0}));
    EXPECT_EQ(g.columnWidth(2), 30);
    EXPECT_EQ(g.columnWidth(1), 80);
    EXPECT_FALSE(GridLayout::restore(g, ini, QStringLiteral("F_Other")));
}

TEST_F(grid_GridLayout, OddFieldNamesAndRepeatedFieldsStayApart)
{
    IniFile ini(home.filePath(QStringLiteral("Grid.ini")));
    // The first name holds the colon and comma that separate saved entries, and two columns share
    // a field, so neither a raw name nor the name alone can identify a column.
    const QList<GridColumn> columns = {gridColumn("a:b,c#d", "奇怪"), gridColumn("名称", "名称"),
                                       gridColumn("名称", "名称2"), gridColumn("x", "X")};
    {
        DataGrid g;
        g.setObjectName(QStringLiteral("G"));
        g.setColumns(columns);
        g.setColumnWidth(0, 41);
        g.setColumnWidth(1, 42);
        g.setColumnWidth(2, 43);
        g.setColumnVisible(2, false);
        // Saves the second of the twin columns ahead of the first. Pairing them by saved order
        // alone would swap widths 42 and 43 and hide index 1 instead of 2.
        g.setDisplayOrder({3, 2, 1, 0});
        ASSERT_TRUE(GridLayout::save(g, ini, QStringLiteral("F_X")));
    }
    DataGrid g;
    g.setObjectName(QStringLiteral("G"));
    g.setColumns(columns);
    ASSERT_TRUE(GridLayout::restore(g, ini, QStringLiteral("F_X")));
    EXPECT_EQ(g.displayOrder(), QList<int>({3, 2, 1, 0}));
    EXPECT_EQ(g.columnWidth(0), 41);
    EXPECT_EQ(g.columnWidth(1), 42);
    EXPECT_EQ(g.columnWidth(2), 43);
    EXPECT_TRUE(g.isColumnVisible(1));
    EXPECT_FALSE(g.isColumnVisible(2));
}

} // namespace
