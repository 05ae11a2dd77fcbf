/*
 * Makes the columns of report grids and connects a report window's print, export and quit actions.
 * footedColumn adds the footer and number pattern to a titled column, and productSaleColumns
 * assembles its list from such columns. setReportKeys ties each of the two given functions to a
 * button and to a key, so both ways run the same code.
 */
#include "client/stock_reports/ReportGrid.h"

#include "client/core/GridRoutines.h"

#include <QDialog>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

using namespace Qt::StringLiterals;

zd::GridColumn footedColumn(const QString& fieldName, const QString& title, int width, zd::FooterKind footer,
                            const QString& format, const QString& footerText)
{
    zd::GridColumn c = titledColumn(fieldName, title, width);
    c.footerKind = footer;
    c.displayFormat = format;
    c.footerText = footerText;
    return c;
}

QList<zd::GridColumn> productSaleColumns(const QString& dayTitle, bool withCost)
{
    QList<zd::GridColumn> columns{
        footedColumn(u"Date_Time"_s, dayTitle, 140, zd::FooterKind::Text, {}, u"记录数："_s),
        footedColumn(u"p_id"_s, u"产品编号"_s, 90, zd::FooterKind::Count),
        titledColumn(u"P_Name"_s, u"产品名称"_s, 130),
        titledColumn(u"NoteName"_s, u"所属类别"_s, 90),
        titledColumn(u"P_Unit"_s, u"单位"_s, 50),
        footedColumn(u"dj"_s, u"单价"_s, 70, zd::FooterKind::None, u"0.00"_s),
        footedColumn(u"sl"_s, u"销售数量"_s, 70, zd::FooterKind::Sum),
        footedColumn(u"zje"_s, u"总金额"_s, 80, zd::FooterKind::Sum, u"0.00"_s)};
    // Cost and profit go in before the operator, whose index is therefore 8 without them and 10
    // with them.
    if (withCost)
        columns << footedColumn(u"zcb"_s, u"销售成本"_s, 80, zd::FooterKind::Sum, u"0.00"_s)
                << footedColumn(u"zlr"_s, u"销售利润"_s, 80, zd::FooterKind::Sum, u"0.00"_s);
    columns << titledColumn(u"u_name"_s, u"操作员"_s, 70);
    return columns;
}

void setReportKeys(QDialog* window, QPushButton* print, QPushButton* exportButton, QPushButton* quit,
                   std::function<void()> onPrint, std::function<void()> onExport)
{
    print->setToolTip(u"快捷键是：F5"_s);
    exportButton->setToolTip(u"快捷键是：F6"_s);
    quit->setToolTip(u"快捷键是：Esc"_s);
    QObject::connect(print, &QPushButton::clicked, window, onPrint);
    QObject::connect(exportButton, &QPushButton::clicked, window, onExport);
    // Esc needs no shortcut of its own, because QDialog already rejects on that key.
    QObject::connect(quit, &QPushButton::clicked, window, &QDialog::reject);
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F5), window), &QShortcut::activated, window, onPrint);
    // onExport is moved only here, at its last use; the button's connection above had to take a
    // copy.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F6), window), &QShortcut::activated, window,
                     std::move(onExport));
    // This reaches only buttons that are already in the window's object tree, so the call belongs
    // after they get their parent.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        b->setAutoDefault(false);
}
