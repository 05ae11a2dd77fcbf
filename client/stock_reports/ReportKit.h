#pragma once

#include "platform/ui/DataGridModel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

class CategoryChooser;
class QComboBox;
class QDateEdit;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
namespace zd {
class DataGrid;
} // namespace zd

// What the report windows are built from: their columns, buttons, menus and filter rows.
namespace reports {

// A titled column with its footer: a sum, a count or a fixed text, and a number pattern.
zd::GridColumn footedColumn(const QString& field, const QString& title, int width, zd::FooterKind footer,
                            const QString& format = {}, const QString& footerText = {});
zd::GridColumn textColumn(const QString& field, const QString& title, int width = 80);
// The first column: its footer is the fixed "记录数：".
zd::GridColumn labelColumn(const QString& field, const QString& title, int width = 80);
// The second column: its footer counts the rows.
zd::GridColumn countColumn(const QString& field, const QString& title, int width = 90);
// Money (two decimals) or a quantity, summed in the footer.
zd::GridColumn moneyColumn(const QString& field, const QString& title, int width = 90);
zd::GridColumn quantityColumn(const QString& field, const QString& title, int width = 80);
// A unit price or a balance: two decimals, nothing in the footer.
zd::GridColumn priceColumn(const QString& field, const QString& title, int width = 80);

// One row of a column table; widths of 0 take the kind's default.
// In the order of the kit's table of column makers.
enum class ColumnKind
{
    Text,
    Label,
    Count,
    Money,
    Quantity,
    Price
};
struct ColumnSpec
{
    ColumnKind kind;
    const char* field;
    const char* title;
    int width = 0;
};
QList<zd::GridColumn> gridColumns(std::span<const ColumnSpec> specs);

// The product sale rows: day, product, category, unit, price, pieces and amount (summed), with
// cost and profit when asked, and the operator.
QList<zd::GridColumn> productSaleColumns(const QString& dayTitle, bool withCost);

// A toolbar button with its hint ("快捷键是：F5") that never takes Enter.
QPushButton* toolButton(const char* name, const QString& caption, const QString& hint);

// "设置显示列", "打印" (with the title the function gives) and "导出" on the grid's right click;
// callers add their own entries after these.
QMenu* attachGridMenu(zd::DataGrid* grid, std::function<QString()> title);

// The report windows' keys: F5 prints, F6 exports (Esc closes every dialog), with the buttons'
// hints "快捷键是：…"; no button takes Enter, which belongs to the fields.
void setReportKeys(QDialog* window, QPushButton* print, QPushButton* exportButton, QPushButton* quit,
                   std::function<void()> onPrint, std::function<void()> onExport);

// "所有分店" followed by the branches; their ids (without the first entry) into ids.
void fillBranchBox(QComboBox* box, QStringList& ids);
// The chosen branch's id, or empty for "所有分店".
QString chosenBranch(const QComboBox* box, const QStringList& ids);

// The filter row of the staff and product sales windows, by control name; a window has the
// controls of its kind of row and null for the others.
struct DatedFilterRow
{
    QLineEdit* Edit1 = nullptr; // the product search
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QToolButton* SpeedButton1 = nullptr; // the date-range menu
    QMenu* PopupMenu1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // 查询
    QComboBox* ComboBox1 = nullptr; // 员工姓名
    CategoryChooser* Category = nullptr;
    QPushButton* BitBtn2 = nullptr; // 打印
    QPushButton* BitBtn3 = nullptr; // 导出
    QPushButton* BitBtn4 = nullptr; // 退出
};

enum class RowFilter
{
    StaffChoice,   // "所有员工" and the staff list; choosing an entry runs the query
    StaffTyped,    // free text with the staff list, empty for all; Enter runs the query
    ProductSearch, // a search field (Enter runs the query) and the category field
};

struct FilterRowSetup
{
    RowFilter filter;
    QString searchLabel; // ProductSearch: the search field's label
    QDate from;          // the first date; the second is today
    std::function<void()> query;
    std::function<void()> print;
    std::function<void()> exportGrid;
};

// Makes the row's controls, loads the staff list or the category tree, wires "查询", the range
// menu, Enter, the choice, F5, F6 and Esc, and lays the row out: [search], dates, [staff],
// "查询", [category], "打印", "导出", "退出".
QHBoxLayout* buildFilterRow(QDialog* window, DatedFilterRow& row, const FilterRowSetup& setup);

} // namespace reports
