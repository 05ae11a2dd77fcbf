/*
 * Builds the grid columns, toolbar buttons, right-click menu and branch filter of the member
 * report windows. The column makers start from titledColumn and add a footer kind and number
 * patterns where a column needs them. fillBranchBox and chosenBranch work as a pair over the same
 * combo box and id list: the first fills both, the second turns the current row back into an id,
 * so the two must stay in step between the calls.
 */
#include "client/stock_reports/MemberReportKit.h"

#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/TF_SeTtitle.h"
#include "client/core/WindowKit.h"
#include "platform/ui/DataGrid.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace member_reports {

zd::GridColumn textColumn(const QString& field, const QString& title, int width)
{
    return titledColumn(field, title, width);
}

zd::GridColumn labelColumn(const QString& field, const QString& title, int width)
{
    zd::GridColumn c = titledColumn(field, title, width);
    c.footerKind = zd::FooterKind::Text;
    c.footerText = u"记录数："_s;
    return c;
}

zd::GridColumn countColumn(const QString& field, const QString& title, int width)
{
    zd::GridColumn c = titledColumn(field, title, width);
    c.footerKind = zd::FooterKind::Count;
    return c;
}

zd::GridColumn moneyColumn(const QString& field, const QString& title, int width)
{
    zd::GridColumn c = titledColumn(field, title, width);
    c.displayFormat = u"0.00"_s;
    c.footerKind = zd::FooterKind::Sum;
    c.footerFormat = u"0.00"_s;
    return c;
}

zd::GridColumn priceColumn(const QString& field, const QString& title, int width)
{
    zd::GridColumn c = titledColumn(field, title, width);
    c.displayFormat = u"0.00"_s;
    return c;
}

zd::GridColumn quantityColumn(const QString& field, const QString& title, int width)
{
    zd::GridColumn c = titledColumn(field, title, width);
    c.displayFormat = u"0.##"_s;
    c.footerKind = zd::FooterKind::Sum;
    c.footerFormat = u"0.##"_s;
    return c;
}

QPushButton* toolButton(const char* name, const QString& caption, const QString& hint)
{
    auto* b = makeControl<QPushButton>(name, caption);
    b->setToolTip(hint);
    // In a dialog a push button is auto-default unless told otherwise, and Enter in a field would
    // then press it.
    b->setAutoDefault(false);
    return b;
}

QMenu* attachGridMenu(zd::DataGrid* grid, std::function<QString()> title)
{
    auto* menu = new QMenu(grid);
    menu->addAction(u"设置显示列"_s, grid, [grid] { SeTtitle(grid); });
    // title is called when the entry is clicked, not when the menu is built, so whatever it
    // captures must still be alive then.
    menu->addAction(u"打印"_s, grid, [grid, title] { PrintGrid(grid, title()); });
    menu->addAction(u"导出"_s, grid, [grid] { SaveExcel(grid); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint& at) { menu->popup(grid->mapToGlobal(at)); });
    return menu;
}

void fillBranchBox(QComboBox* box, QStringList& ids)
{
    box->clear();
    box->addItem(u"所有分店"_s);
    // The branches are loaded into a scratch box and copied over, which keeps "所有分店" in row 0; if
    // Load_Chain fails, that is the only entry.
    QComboBox branches;
    if (Load_Chain(&branches, ids))
        for (int i = 0; i < branches.count(); ++i)
            box->addItem(branches.itemText(i));
    box->setCurrentIndex(0);
}

QString chosenBranch(const QComboBox* box, const QStringList& ids)
{
    // Row 0 has no id, so box row 3 reads ids entry 2; row 0 gives -1 and no selection gives -2,
    // and both return an empty string.
    const int i = box->currentIndex() - 1;
    return i >= 0 && i < ids.size() ? ids.at(i) : QString();
}

} // namespace member_reports
