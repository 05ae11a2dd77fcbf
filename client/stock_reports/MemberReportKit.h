#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
namespace zd {
class DataGrid;
struct GridColumn;
} // namespace zd

// Pieces the two member report windows share.
namespace member_reports {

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

// A toolbar button with its hint ("快捷键是：F5").
QPushButton* toolButton(const char* name, const QString& caption, const QString& hint);

// "设置显示列", "打印" (with the title the function gives) and "导出" on the grid's right click;
// callers add their own entries after these.
QMenu* attachGridMenu(zd::DataGrid* grid, std::function<QString()> title);

// "所有分店" followed by the branches; their ids (without the first entry) into ids.
void fillBranchBox(QComboBox* box, QStringList& ids);
// The chosen branch's id, or empty for "所有分店".
QString chosenBranch(const QComboBox* box, const QStringList& ids);

} // namespace member_reports
