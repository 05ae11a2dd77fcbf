/*
 * Runs the grid widget in a shown window and checks options, sorting, keyboard moves, searching,
 * footers and column layout. The fixture binds a four-row dataset to the grid, and the tests act
 * on one side and read the other, because the current row and the current record follow each
 * other. SetDBGrid chooses the options by the grid's tag and installs the sort handler, so tests
 * that sort by title call it first.
 */
#include "GridTestSupport.h"

#include "client/core/GridRoutines.h"
#include "platform/ui/GridFind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace zd;
using namespace zd::test;

namespace {

class grid_DataGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dialog and message records are kept statically and the tests count them, so the state is
        // reset both before and after a test.
        resetClientUiState();
        window.setObjectName(QStringLiteral("F_Test"));
        auto* layout = new QVBoxLayout(&window);
        grid = new DataGrid(&window);
        grid->setObjectName(QStringLiteral("DBGridEh1"));
        layout->addWidget(grid);
        ds.addFieldDef(QStringLiteral("S_ID"), FieldType::String, 20);
        ds.addFieldDef(QStringLiteral("S_Name"), FieldType::String, 50);
        ds.addFieldDef(QStringLiteral("S_Num"), FieldType::Integer);
        ds.addFieldDef(QStringLiteral("S_Bz"), FieldType::Memo);
        ds.createDataSet();
        // S_Num holds 10, 9, 100 and 1 because these sort differently as text (1, 10, 100, 9) and
        // as numbers (1, 9, 10, 100).
        addRow(ds, {QStringLiteral("A1"), QStringLiteral("洗发"), qint64(10), QStringLiteral("甲")});
        addRow(ds, {QStringLiteral("A2"), QStringLiteral("按摩"), qint64(9), QStringLiteral("乙")});
        addRow(ds, {QStringLiteral("A3"), QStringLiteral("面膜"), qint64(100), QStringLiteral("丙")});
        addRow(ds, {QStringLiteral("A4"), QStringLiteral("修眉"), qint64(1), QStringLiteral("丁")});
        grid->setDataSet(&ds);
        grid->setColumns({gridColumn("S_ID", "编号"), gridColumn("S_Name", "名称"),
                          gridColumn("S_Num", "次数"), gridColumn("S_Bz", "备注")});
        window.resize(500, 300);
        // The window is shown because tests send key and mouse events to the view and read header
        // positions.
        window.show();
    }
    void TearDown() override { resetClientUiState(); }

    // The window owns the grid as its child, so the raw pointer is not deleted here. Members are
    // destroyed in reverse order: ds goes first, while the grid still exists.
    QWidget window;
    DataGrid* grid = nullptr;
    ClientDataSet ds;
};

TEST_F(grid_DataGrid, TagChoosesTheOptions)
{
    auto* second = new DataGrid(&window);
    second->setOption(DataGrid::Editing);
    second->setOption(DataGrid::RowSelect, false);
    // Tag 0 makes the grid read-only with whole-row selection and sorting. Tags 1 and 7 allow
    // editing without sorting. Tag 2 leaves editing and selection as they were and adds sorting
    // and hints.
    const struct
    {
        int tag;
        bool editing, rowSelect, sorts, hints;
    } cases[] = {
        {0, false, true, true, false},
        {1, true, false, false, false},
        {2, true, false, true, true}, // its own options stay
        {7, true, false, false, false},
    };
    for (const auto& c : cases) {
        second->setTag(c.tag);
        // Options and handler are set back on each pass, or one case would inherit what SetDBGrid
        // did for the case before it.
        second->setOptions(DataGrid::Editing | DataGrid::Titles);
        second->setSortHandler({});
        SetDBGrid(&window);
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(second->testOption(DataGrid::Editing), c.editing);
        EXPECT_EQ(second->testOption(DataGrid::RowSelect), c.rowSelect);
        EXPECT_EQ(second->hasSortHandler(), c.sorts);
        EXPECT_EQ(second->testOption(DataGrid::Hints), c.hints);
        EXPECT_TRUE(second->testOption(DataGrid::ColumnMove));
        EXPECT_TRUE(second->testOption(DataGrid::ColumnResize));
        EXPECT_TRUE(second->testOption(DataGrid::Indicator));
        EXPECT_TRUE(second->testOption(DataGrid::Find));
        EXPECT_EQ(second->rowHeight(), 15);
        EXPECT_EQ(second->titleHeight(), 18);
        EXPECT_EQ(second->view()->palette().color(QPalette::Base), QColor(0xE7, 0xF5, 0xFB));
    }
    // The window's first grid (Tag 0) got the read-only look too.
    EXPECT_FALSE(grid->testOption(DataGrid::Editing));
    EXPECT_TRUE(grid->view()->editTriggers() == QAbstractItemView::NoEditTriggers);
}

TEST_F(grid_DataGrid, TitleClicksSortThroughTheDataSetIndex)
{
    SetDBGrid(&window);
    ds.setRecNo(2); // 按摩
    grid->clickTitle(2);
    EXPECT_EQ(columnTexts(ds, "S_Num"), QStringList({"1", "9", "10", "100"})) << "numbers as numbers";
    EXPECT_EQ(ds.indexName(), QStringLiteral("px"));
    EXPECT_EQ(grid->sortMarker(2), SortMarker::Ascending);
    EXPECT_EQ(ds.fieldByName("S_Name").asString(), QStringLiteral("按摩")) << "the current record stays";
    // Records count from 1 and grid rows from 0. 按摩 has the number 9, so after the sort it is
    // record 2 and row 1.
    EXPECT_EQ(grid->currentRow(), ds.recNo() - 1);

    // A further click on the same title reverses the order, and a third returns to ascending.
    grid->clickTitle(2);
    EXPECT_EQ(columnTexts(ds, "S_Num"), QStringList({"100", "10", "9", "1"}));
    EXPECT_EQ(grid->sortMarker(2), SortMarker::Descending);
    grid->clickTitle(2);
    EXPECT_EQ(columnTexts(ds, "S_Num"), QStringList({"1", "9", "10", "100"}));

    grid->clickTitle(0);
    EXPECT_EQ(grid->sortMarker(0), SortMarker::Ascending) << "another column starts ascending";
    EXPECT_EQ(grid->sortMarker(2), SortMarker::None);
    EXPECT_EQ(columnTexts(ds, "S_ID"), QStringList({"A1", "A2", "A3", "A4"}));
    EXPECT_EQ(ds.indexNames(), QStringList({"px"})) << "the earlier index is gone";

    // A refused sort leaves the earlier one alone, both the marker on column 0 and the row order.
    grid->clickTitle(3);
    EXPECT_EQ(grid->sortMarker(3), SortMarker::None) << "memo columns do not sort";
    EXPECT_EQ(grid->sortMarker(0), SortMarker::Ascending);
    EXPECT_EQ(columnTexts(ds, "S_ID"), QStringList({"A1", "A2", "A3", "A4"}));

    // A click on the real title section does the same.
    QHeaderView* header = grid->view()->horizontalHeader();
    // Mouse events of a header go to its viewport. The point lies 10 pixels inside section 1,
    // clear of its left edge, where a press could start a resize instead.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    EXPECT_EQ(grid->sortMarker(1), SortMarker::Ascending);
    EXPECT_EQ(columnTexts(ds, "S_Name"), QStringList({"按摩", "面膜", "洗发", "修眉"})) << "pinyin order";
}

TEST_F(grid_DataGrid, SortingDoesNothingOnAClosedDataSetAndNewContentDropsTheMark)
{
    SetDBGrid(&window);
    grid->clickTitle(2);
    // The packet carries the rows in stored order, not in the order of the active index, so
    // loading it brings back 10, 9, 100, 1.
    const DataPacket packet = ds.toPacket();
    ds.loadPacket(packet);
    EXPECT_EQ(grid->sortMarker(2), SortMarker::None);
    EXPECT_TRUE(ds.indexName().isEmpty());
    EXPECT_EQ(columnTexts(ds, "S_Num"), QStringList({"10", "9", "100", "1"}));

    ds.close();
    grid->clickTitle(2);
    EXPECT_EQ(grid->sortMarker(2), SortMarker::None);
    // Called directly, DsSort reports false for a closed dataset as well as for a null grid.
    EXPECT_FALSE(DsSort(grid, 2));
    EXPECT_FALSE(DsSort(nullptr, 0));
}

TEST_F(grid_DataGrid, EnterMovesToTheNextCellOfAnEditableGrid)
{
    // Tag 1 gives an editable grid without row selection, so Enter steps from cell to cell.
    grid->setTag(1);
    SetDBGrid(&window);
    // With column 2 hidden, Enter goes through columns 0, 1 and 3 and then to column 0 of the next
    // row.
    grid->setColumnVisible(2, false);
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid->view(), Qt::Key_Return);
    EXPECT_EQ(grid->currentColumn(), 1);
    QTest::keyClick(grid->view(), Qt::Key_Return);
    EXPECT_EQ(grid->currentColumn(), 3) << "the hidden column is skipped";
    QTest::keyClick(grid->view(), Qt::Key_Return);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(ds.recNo(), 2) << "the dataset follows the grid";

    // Typing edits the cell; Enter posts it and moves on.
    grid->setCurrentCell(1, 1);
    // Typing opens the editor and replaces the old text, so it holds "x" and not "按摩x".
    QTest::keyClicks(grid->view(), QStringLiteral("x"));
    auto* editor = grid->view()->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("x"));
    // The key goes to the editor, which has the focus while a cell is edited. Qt's item delegate
    // commits on Enter through a queued call, so events must run before the result is read.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(ds.fieldByName("S_Name").asString(), QStringLiteral("x"));
    EXPECT_EQ(ds.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(grid->currentColumn(), 3);
}

TEST_F(grid_DataGrid, EnterIsLeftToTheWindowInAReadOnlyGrid)
{
    SetDBGrid(&window);
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid->view(), Qt::Key_Return);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 0);
}

TEST_F(grid_DataGrid, GridAndDataSetCursorMoveTogether)
{
    ds.setRecNo(3);
    EXPECT_EQ(grid->currentRow(), 2);
    grid->setCurrentCell(1, 0);
    EXPECT_EQ(ds.recNo(), 2);
    // The appended record shows as a fifth row before it is posted, and cancel takes it away
    // again.
    ds.append();
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->currentRow(), 4);
    ds.cancel();
    EXPECT_EQ(grid->model()->rowCount(), 4);
}

TEST_F(grid_DataGrid, FindMovesToTheNextMatch)
{
    EXPECT_TRUE(grid->findNext(QStringLiteral("面")));
    EXPECT_EQ(ds.fieldByName("S_ID").asString(), QStringLiteral("A3"));
    // The second argument limits the search to one column. 洗发 stands in column 1, so column 0 has
    // no match and the cursor stays on record 3.
    EXPECT_FALSE(grid->findNext(QStringLiteral("洗发"), 0));
    // Case is ignored: "a" matches A4, the row after record 3.
    EXPECT_TRUE(grid->findNext(QStringLiteral("a"), 0));
    EXPECT_EQ(ds.recNo(), 4) << "from the row after the current one";

    // Queued before the shortcut is sent, because the dialog runs inside the key press. From
    // record 4 the first search wraps round to A2; the second finds nothing, shows a message and
    // leaves the cursor on A2.
    ModalRun::setNextHandler([](QDialog& dialog) {
        auto* find = qobject_cast<GridFind*>(&dialog);
        ASSERT_TRUE(find);
        find->findEdit()->setText(QStringLiteral("按摩"));
        find->findChild<QPushButton*>(QStringLiteral("Btn_FindNext"))->click();
        find->findEdit()->setText(QStringLiteral("没有的"));
        find->findChild<QPushButton*>(QStringLiteral("Btn_FindNext"))->click();
        dialog.reject();
    });
    QTest::keyClick(grid->view(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(ModalRun::records().size(), 1);
    EXPECT_EQ(ModalRun::records().first().objectName, QStringLiteral("GridFind"));
    EXPECT_EQ(ds.fieldByName("S_ID").asString(), QStringLiteral("A2"));
    ASSERT_EQ(MessageBox::records().size(), 1);
    EXPECT_TRUE(MessageBox::records().first().text.contains(QStringLiteral("没有的")));
}

TEST_F(grid_DataGrid, FootersSumHiddenColumnsToo)
{
    grid->setColumns({gridColumn("S_ID", "编号", 80, FooterKind::Text, "记录数："),
                      gridColumn("S_Name", "名称", 80, FooterKind::Count),
                      gridColumn("S_Num", "次数", 80, FooterKind::Sum)});
    grid->setColumnVisible(2, false);
    EXPECT_TRUE(grid->footerVisible());
    EXPECT_EQ(grid->footerText(0), QStringLiteral("记录数："));
    EXPECT_EQ(grid->footerText(1), QStringLiteral("4"));
    // 10 + 9 + 100 + 1 = 120, although the column is hidden.
    EXPECT_EQ(grid->footerText(2), QStringLiteral("120"));
    EXPECT_EQ(grid->footerValue(2).value<Currency>(), Currency(120));
}

TEST_F(grid_DataGrid, LargeResultsAreReadThroughNotCopied)
{
    DataPacket p;
    p.fields = {{QStringLiteral("n"), FieldType::Integer, 0}, {QStringLiteral("t"), FieldType::String, 20}};
    const int rows = 100000;
    p.rows.reserve(rows);
    for (int i = 0; i < rows; ++i)
        p.rows.append({qint64(i), QStringLiteral("行%1").arg(i)});
    ClientDataSet big;
    big.loadPacket(std::move(p));
    grid->setColumns({gridColumn("n", "n", 80, FooterKind::Sum), gridColumn("t", "t")});
    grid->setDataSet(&big);
    EXPECT_EQ(grid->model()->rowCount(), rows);
    EXPECT_EQ(grid->model()->displayText(rows - 1, 1), QStringLiteral("行99999"));
    // The numbers 0 to 99999 add up to 4999950000. That exceeds 32 bits, so one factor is widened
    // before the multiplication.
    EXPECT_EQ(grid->footerValue(0).value<Currency>(), Currency(qint64(rows) * (rows - 1) / 2));
    big.last();
    EXPECT_EQ(grid->currentRow(), rows - 1);
    // Row numbers have to fit beside the rows, so the header must be wider than five digits.
    EXPECT_GT(
        grid->view()->verticalHeader()->width(),
        QFontMetrics(grid->view()->verticalHeader()->font()).horizontalAdvance(QStringLiteral("99999")));
}

TEST_F(grid_DataGrid, ColumnsMoveResizeAndHide)
{
    int changes = 0;
    QObject::connect(grid, &DataGrid::layoutChanged, grid, [&] { ++changes; });
    // A partial order is enough: the named columns come first and the rest follow in their own
    // order, giving 2, 0, 1, 3.
    grid->setDisplayOrder({2, 0});
    EXPECT_EQ(grid->displayOrder(), QList<int>({2, 0, 1, 3}));
    grid->setColumnWidth(1, 123);
    grid->setColumnVisible(3, false);
    EXPECT_EQ(grid->visibleColumns(), QList<int>({2, 0, 1}));
    EXPECT_EQ(grid->columnWidth(1), 123);
    grid->setColumnWidth(3, 77);
    EXPECT_EQ(grid->columnWidth(3), 77) << "a hidden column keeps the width it comes back with";
    // Ordering, resizing and hiding each have to be announced; a lower bound allows extra signals.
    EXPECT_GE(changes, 3);
}

} // namespace
