/*
 * Supplies the columns, buttons, grid menu, keys and filter row from which report windows are put
 * together. Columns start at titledColumn and gain a footer and patterns; gridColumns turns a
 * table of specs into a list by picking one of the makers for each entry. buildFilterRow creates
 * the controls, stores them in the caller's row, connects them to the functions in the setup and
 * passes the buttons to setReportKeys. It returns a layout that the caller still has to install in
 * the window. fillBranchBox and chosenBranch share one combo box and one id list, which must stay
 * in step.
 */
#include "client/stock_reports/ReportKit.h"

#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/TF_SeTtitle.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/CategoryChooser.h"
#include "client/stock_reports/StaffProductQueries.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace reports {

zd::GridColumn footedColumn(const QString& field, const QString& title, int width, zd::FooterKind footer,
                            const QString& format, const QString& footerText)
{
    // footerFormat is left as titledColumn gives it; a maker whose total needs a pattern sets it
    // afterwards, as moneyColumn and quantityColumn do.
    zd::GridColumn c = titledColumn(field, title, width);
    c.footerKind = footer;
    c.displayFormat = format;
    c.footerText = footerText;
    return c;
}

zd::GridColumn textColumn(const QString& field, const QString& title, int width)
{
    return titledColumn(field, title, width);
}

zd::GridColumn labelColumn(const QString& field, const QString& title, int width)
{
    return footedColumn(field, title, width, zd::FooterKind::Text, {}, u"记录数："_s);
}

zd::GridColumn countColumn(const QString& field, const QString& title, int width)
{
    return footedColumn(field, title, width, zd::FooterKind::Count);
}

zd::GridColumn moneyColumn(const QString& field, const QString& title, int width)
{
    zd::GridColumn c = footedColumn(field, title, width, zd::FooterKind::Sum, u"0.00"_s);
    c.footerFormat = u"0.00"_s;
    return c;
}

zd::GridColumn priceColumn(const QString& field, const QString& title, int width)
{
    return footedColumn(field, title, width, zd::FooterKind::None, u"0.00"_s);
}

zd::GridColumn quantityColumn(const QString& field, const QString& title, int width)
{
    zd::GridColumn c = footedColumn(field, title, width, zd::FooterKind::Sum, u"0.##"_s);
    c.footerFormat = u"0.##"_s;
    return c;
}

QList<zd::GridColumn> gridColumns(std::span<const ColumnSpec> specs)
{
    // By ColumnKind: the maker and its default width.
    using ColumnMaker = zd::GridColumn (*)(const QString&, const QString&, int);
    // The entries are found by the numeric value of ColumnKind, so their order must match the
    // enum: Money is 3 and finds moneyColumn with 90. A new kind needs its entry at the same
    // position here, or the lookup reads the wrong maker or runs past the end. The widths are
    // repeated because a call through a function pointer cannot use default arguments.
    static const std::pair<ColumnMaker, int> makers[] = {{textColumn, 80},     {labelColumn, 80},
                                                         {countColumn, 90},    {moneyColumn, 90},
                                                         {quantityColumn, 80}, {priceColumn, 80}};
    QList<zd::GridColumn> columns;
    for (const ColumnSpec& s : specs) {
        const auto& [make, width] = makers[int(s.kind)];
        // Field names are read as Latin-1 and so must stay plain, while titles are UTF-8 and may
        // be Chinese. A Count spec with width 0 becomes 90 wide, one with 120 stays 120; a
        // negative width also falls back to the default.
        columns << make(QString::fromLatin1(s.field), QString::fromUtf8(s.title),
                        s.width > 0 ? s.width : width);
    }
    return columns;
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
    // The eight columns above are always there, so the list has nine entries without cost and
    // eleven with it, and the operator comes last either way.
    if (withCost)
        columns << footedColumn(u"zcb"_s, u"销售成本"_s, 80, zd::FooterKind::Sum, u"0.00"_s)
                << footedColumn(u"zlr"_s, u"销售利润"_s, 80, zd::FooterKind::Sum, u"0.00"_s);
    columns << titledColumn(u"u_name"_s, u"操作员"_s, 70);
    return columns;
}

QPushButton* toolButton(const char* name, const QString& caption, const QString& hint)
{
    auto* b = makeControl<QPushButton>(name, caption);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

QMenu* attachGridMenu(zd::DataGrid* grid, std::function<QString()> title)
{
    auto* menu = new QMenu(grid);
    menu->addAction(u"设置显示列"_s, grid, [grid] { SeTtitle(grid); });
    // The title function is copied into the action and runs at each click, so the printed title
    // can follow filters changed since the menu was attached.
    menu->addAction(u"打印"_s, grid, [grid, title] { PrintGrid(grid, title()); });
    menu->addAction(u"导出"_s, grid, [grid] { SaveExcel(grid); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint& at) { menu->popup(grid->mapToGlobal(at)); });
    return menu;
}

void setReportKeys(QDialog* window, QPushButton* print, QPushButton* exportButton, QPushButton* quit,
                   std::function<void()> onPrint, std::function<void()> onExport)
{
    print->setToolTip(u"快捷键是：F5"_s);
    exportButton->setToolTip(u"快捷键是：F6"_s);
    quit->setToolTip(u"快捷键是：Esc"_s);
    QObject::connect(print, &QPushButton::clicked, window, onPrint);
    QObject::connect(exportButton, &QPushButton::clicked, window, onExport);
    // reject is also what QDialog does on Esc, so the button and the key close the window the same
    // way.
    QObject::connect(quit, &QPushButton::clicked, window, &QDialog::reject);
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F5), window), &QShortcut::activated, window, onPrint);
    // The button's connection above holds its own copy of onExport, which is why this last use may
    // move it.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F6), window), &QShortcut::activated, window,
                     std::move(onExport));
    for (QPushButton* b : window->findChildren<QPushButton*>())
        b->setAutoDefault(false);
}

void fillBranchBox(QComboBox* box, QStringList& ids)
{
    box->clear();
    box->addItem(u"所有分店"_s);
    // Load_Chain gets a scratch box, so "所有分店" stays in row 0 whatever the loader does to the box
    // it fills. When it reports failure no branch is added, and the filter still offers the first
    // entry.
    QComboBox branches;
    if (Load_Chain(&branches, ids))
        for (int i = 0; i < branches.count(); ++i)
            box->addItem(branches.itemText(i));
    box->setCurrentIndex(0);
}

QString chosenBranch(const QComboBox* box, const QStringList& ids)
{
    // The first entry has no id, hence the shift by one: row 1 reads ids entry 0. The range test
    // turns row 0, an empty selection and a row beyond the end of ids into an empty string.
    const int i = box->currentIndex() - 1;
    return i >= 0 && i < ids.size() ? ids.at(i) : QString();
}

QHBoxLayout* buildFilterRow(QDialog* window, DatedFilterRow& row, const FilterRowSetup& setup)
{
    // This flag decides which controls are made, laid out and connected. The tests below must
    // agree with it, because the controls of the other kind of row stay null.
    const bool products = setup.filter == RowFilter::ProductSearch;
    if (products) {
        row.Edit1 = makeControl<QLineEdit>("Edit1");
        row.Edit1->setToolTip(u"请输入商品编号、商品名称或简码查询"_s);
        row.Edit1->setPlaceholderText(u"请输入商品编号、商品名称或简码查询"_s);
        row.Edit1->setMinimumWidth(200);
    }
    row.DateTimePicker1 = makeControl<QDateEdit>("DateTimePicker1");
    row.DateTimePicker2 = makeControl<QDateEdit>("DateTimePicker2");
    for (QDateEdit* picker : {row.DateTimePicker1, row.DateTimePicker2}) {
        picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
        picker->setCalendarPopup(true);
    }
    row.DateTimePicker1->setDate(setup.from);
    row.DateTimePicker2->setDate(zd::Clock::now().date());
    row.SpeedButton1 = makeControl<QToolButton>("SpeedButton1");
    row.BitBtn1 = makeControl<QPushButton>("BitBtn1", u"查询"_s);
    // The pickers and "查询" are handed over as pointers, so they have to be created before this
    // call.
    row.PopupMenu1 =
        setDateRangeButton(row.SpeedButton1, row.DateTimePicker1, row.DateTimePicker2, row.BitBtn1);
    row.PopupMenu1->setObjectName(u"PopupMenu1"_s);
    if (products) {
        row.Category = makeControl<CategoryChooser>("Category");
    } else {
        row.ComboBox1 = makeControl<QComboBox>("ComboBox1");
        row.ComboBox1->setMinimumWidth(120);
        if (setup.filter == RowFilter::StaffTyped) {
            row.ComboBox1->setEditable(true);
            // Typed text is a filter only; without NoInsert, Enter would add it to the staff list.
            row.ComboBox1->setInsertPolicy(QComboBox::NoInsert);
        }
        Load_Staff(row.ComboBox1);
        if (setup.filter == RowFilter::StaffTyped) {
            // Clears any selection left by the load, so the window starts with an empty text,
            // which stands for all staff.
            row.ComboBox1->setCurrentIndex(-1);
            row.ComboBox1->setEditText(QString());
        } else {
            // Inserted after Load_Staff so that it lands above the loaded names, at row 0, which
            // is then selected.
            row.ComboBox1->insertItem(0, QString::fromUtf8(kAllStaff));
            row.ComboBox1->setCurrentIndex(0);
        }
    }
    row.BitBtn2 = makeControl<QPushButton>("BitBtn2", u"打印"_s);
    row.BitBtn3 = makeControl<QPushButton>("BitBtn3", u"导出"_s);
    row.BitBtn4 = makeControl<QPushButton>("BitBtn4", u"退出"_s);

    // The layout has no parent yet, so the widgets added to it become children of the window only
    // when the caller installs it there.
    auto* layout = new QHBoxLayout;
    if (products) {
        layout->addWidget(new QLabel(setup.searchLabel));
        layout->addWidget(row.Edit1);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{new QLabel(u"查询日期："_s), row.DateTimePicker1,
                                         new QLabel(u"至"_s), row.DateTimePicker2, row.SpeedButton1})
        layout->addWidget(w);
    if (!products) {
        layout->addWidget(new QLabel(u"员工姓名："_s));
        layout->addWidget(row.ComboBox1);
    }
    layout->addWidget(row.BitBtn1);
    if (products) {
        layout->addWidget(new QLabel(u"产品类型："_s));
        layout->addWidget(row.Category);
    }
    for (QPushButton* b : {row.BitBtn2, row.BitBtn3, row.BitBtn4})
        layout->addWidget(b);
    layout->addStretch();

    QObject::connect(row.BitBtn1, &QPushButton::clicked, window, setup.query);
    switch (setup.filter) {
    case RowFilter::StaffChoice:
        // activated is emitted when the user picks an entry, even the current one again, and not
        // when code sets the index, so filling the box never starts a query.
        QObject::connect(row.ComboBox1, &QComboBox::activated, window, setup.query);
        break;
    case RowFilter::StaffTyped:
        onEnter({row.ComboBox1}, setup.query);
        break;
    case RowFilter::ProductSearch: {
        onEnter({row.Edit1}, setup.query);
        QLineEdit* search = row.Edit1;
        // Captures the field's pointer and a copy of the function, not row or setup, so the
        // connection does not depend on how long those two live. Focus returns to the search field
        // after the query, ready for the next text.
        QObject::connect(row.Category, &CategoryChooser::chosen, window, [search, query = setup.query] {
            query();
            search->setFocus();
        });
        search->setFocus();
        break;
    }
    }
    setReportKeys(window, row.BitBtn2, row.BitBtn3, row.BitBtn4, setup.print, setup.exportGrid);
    // Not yet the window's children: setReportKeys cannot find them.
    for (QPushButton* b : {row.BitBtn1, row.BitBtn2, row.BitBtn3, row.BitBtn4})
        b->setAutoDefault(false);
    return layout;
}

} // namespace reports
