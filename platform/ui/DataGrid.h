#pragma once

#include "platform/ui/DataGridModel.h"

#include <QFrame>
#include <QList>
#include <functional>

class QHeaderView;
class QScrollBar;
class QTableView;

namespace zd {

class DataGridView;
class DataGridFooter;

// The mark a title shows after sorting clicks.
enum class SortMarker
{
    None,
    Ascending,
    Descending
};

// The list grid of every window: a table over a ClientDataSet (through DataGridModel, so it copies
// no rows), an indicator column with the row marker and record number, title buttons with sort
// marks, a footer row, movable and resizable columns, find (Ctrl+F) and, in editable grids, Enter
// moving to the next cell. The grid follows the dataset's cursor and moves it.
//
// Columns are addressed by their index in the column list (the logical index); the operator's
// order is displayOrder(). Widths, visibility and order are the grid's; the other properties
// of a column are its GridColumn.
class DataGrid : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    enum Option
    {
        Editing = 0x1,   // cells can be edited; otherwise the grid is read-only
        RowSelect = 0x2, // the whole row is selected
        Titles = 0x4,    // the title row is shown
        Indicator = 0x8, // the indicator column is shown
        ColumnResize = 0x10,
        ColumnMove = 0x20,
        EnterAsTab = 0x40,   // Enter moves to the next cell in an editable grid
        Find = 0x80,         // Ctrl+F opens the find dialog
        Hints = 0x100,       // a cell's text shows as its tool tip
        TitleButtons = 0x200 // a title click runs the sort handler
    };
    Q_DECLARE_FLAGS(Options, Option)

    // Answers whether it sorted; the marks set by the click are taken back when it did not.
    using SortHandler = std::function<bool(DataGrid& grid, int column)>;

    static constexpr int kTitleHeight = 18;
    static constexpr int kRowHeight = 15;
    static QColor standardBackground();

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSet(ClientDataSet* dataSet);
    ClientDataSet* dataSet() const;
    DataGridModel* model() const { return m_model; }
    QTableView* view() const;

    // The program's own number for the grid; SetDBGrid chooses the options by it.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    void setOptions(Options options);
    Options options() const { return m_options; }
    void setOption(Option option, bool on = true);
    bool testOption(Option option) const { return m_options.testFlag(option); }

    // Flat, the standard background, indicator with record numbers, title and row heights.
    void applyStandardLook();

    // Replacing the columns puts them in their given order, widths and visibility.
    void setColumns(const QList<GridColumn>& columns);
    int addColumn(const GridColumn& column);
    int columnCount() const;
    const GridColumn& column(int column) const { return m_model->column(column); }
    void setColumn(int column, const GridColumn& definition);
    int findColumn(const QString& fieldName) const { return m_model->findColumn(fieldName); }

    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    // Logical column indexes in the order they are shown, hidden ones included.
    QList<int> displayOrder() const;
    // Puts the listed columns first, in this order; the others follow in their current order.
    void setDisplayOrder(const QList<int>& order);
    // The shown columns in display order.
    QList<int> visibleColumns() const;

    void setRowHeight(int pixels);
    int rowHeight() const;
    void setTitleHeight(int pixels);
    int titleHeight() const;

    SortMarker sortMarker(int column) const;
    void setSortMarker(int column, SortMarker marker);
    void clearSortMarkers();
    void setSortHandler(SortHandler handler) { m_sortHandler = std::move(handler); }
    bool hasSortHandler() const { return bool(m_sortHandler); }
    // What a click on a column title does: with title buttons and a sort handler, the clicked
    // column's mark turns Ascending (from None or Descending) or Descending (from Ascending), the
    // other marks clear, and the handler runs. titleClicked is emitted in any case.
    void clickTitle(int column);

    // The footer row shows when any column has a footer.
    bool footerVisible() const;
    QString footerText(int column) const { return m_model->footerDisplayText(column); }
    QVariant footerValue(int column) const { return m_model->footerValue(column); }

    // The current cell, by view row and logical column; -1 when none.
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);
    // Enter in an editable grid: the next shown column, or the first one of the next row.
    void moveToNextCell();

    // Searches the cells (all shown columns for column -1) from the row after the current one,
    // wrapping round; moves the dataset there on a match.
    bool findNext(const QString& text, int column = -1, bool wholeCell = false,
                  Qt::CaseSensitivity cs = Qt::CaseInsensitive);
    // The find dialog (modal, through execModal).
    void showFind();

signals:
    void titleClicked(int column);
    void cellDoubleClicked(int row, int column);
    // The operator moved, resized, showed or hid a column.
    void layoutChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class DataGridView;
    void applyColumnGeometry(int first, int last);
    void syncCurrentFromDataSet(int row);
    void syncDataSetFromView(const QModelIndex& current);
    void updateIndicatorWidth();
    void updateFooter();
    void applyOptions();

    DataGridModel* m_model;
    DataGridView* m_view;
    DataGridFooter* m_footer;
    QScrollBar* m_hbar;
    Options m_options;
    int m_tag = 0;
    QList<SortMarker> m_markers;
    SortHandler m_sortHandler;
    bool m_syncing = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataGrid::Options)

} // namespace zd
