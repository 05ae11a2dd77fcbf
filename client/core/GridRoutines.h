#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <utility>

class QAbstractButton;
class QDateEdit;
class QMenu;
class QToolButton;
class QWidget;
namespace zd {
class DataGrid;
struct GridColumn;
} // namespace zd

// A column showing the field under the title at that width; everything else as GridColumn has it.
zd::GridColumn titledColumn(const QString& fieldName, const QString& title, int width);

// The common look of every grid inside owner (owner itself too, when it is one), and its options
// by the grid's Tag: 0 read-only, whole-row selection, title clicks sort through DsSort; 1 editable
// cells, no title sort; 2 title sort and hints, its own options otherwise; any other Tag the look
// alone.
void SetDBGrid(QWidget* owner);

// The title-click sort: the dataset gets the index "px" on the column's field, ascending when
// the click set the Ascending mark, else descending; any index selected before is deleted. The
// current record stays. Nothing for a grid without an open dataset or a memo column; the answer
// says whether it sorted.
bool DsSort(zd::DataGrid* grid, int column);

// The shown columns in display order with their titles, numbers as numbers and text as text, and
// the footer row when the grid has one. False with a message in error when the file could not be
// written.
bool exportGridXlsx(const zd::DataGrid& grid, const QString& path, QString* error = nullptr);
// The save dialog ("*.xlsx"; the suffix is added when the name lacks it), the export and
// "导出完成！". An empty grid does nothing.
void SaveExcel(zd::DataGrid* grid);

// The print preview of the grid with its title and the shared page footer. An empty grid does
// nothing.
void PrintGrid(zd::DataGrid* grid, const QString& title);

// The dates of a range code (weeks start on Monday): 0 today, 1 yesterday, 2 the day before,
// 3 this week to today, 4 last week, 5 this month to today, 6 last month, 7 2000-01-01 to today.
// None for any other code.
std::optional<std::pair<QDate, QDate>> selectDateRange(int code, const QDate& today);
// Sets the two pickers to the range of the code on the machine's date and clicks the query
// button; any other code changes nothing.
void Set_Select_Date(QDateEdit* from, QDateEdit* to, QAbstractButton* query, int code);
// The range menu of a list window: "今天" … "上月" and, with withAll, "所有"; each entry runs
// Set_Select_Date with its code. Owned by parent.
QMenu* dateRangeMenu(QWidget* parent, QDateEdit* from, QDateEdit* to, QAbstractButton* query,
                     bool withAll = true);
// The "▼" button beside the two pickers, named `name`: a click drops that range menu (its
// menu()), whose entries set both pickers and click query. Owned by parent.
QToolButton* dateRangeButton(QWidget* parent, const char* name, QDateEdit* from, QDateEdit* to,
                             QAbstractButton* query, bool withAll = true);
// Makes an existing button that "▼" button; its range menu is the answer.
QMenu* setDateRangeButton(QToolButton* button, QDateEdit* from, QDateEdit* to, QAbstractButton* query,
                          bool withAll = true);
