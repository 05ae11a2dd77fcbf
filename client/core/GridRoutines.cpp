/*
 * Gives data grids a common look, sorts, exports and prints them, and fills date pickers from
 * named ranges. SetDBGrid sets up a widget's grids by their tags and, for some tags, installs
 * sortByTitle, which leads to DsSort. The date functions share a code from 0 to 7: dateRangeMenu
 * ties one to each entry, and Set_Select_Date turns it into two dates through selectDateRange and
 * clicks the query button. The folder of the last export is kept in a variable for the rest of the
 * run.
 */
#include "client/core/GridRoutines.h"

#include "platform/data/ClientDataSet.h"
#include "platform/report/GridPrinter.h"
#include "platform/sheets/XlsxWriter.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QToolButton>

namespace {

using zd::DataGrid;

// The options that setGridLook gives a grid whatever its tag; titles, row selection, editing and
// hints depend on the tag.
constexpr DataGrid::Options kExtended = DataGrid::Indicator | DataGrid::ColumnResize | DataGrid::ColumnMove |
                                        DataGrid::EnterAsTab | DataGrid::Find | DataGrid::TitleButtons;

bool sortByTitle(DataGrid& grid, int column)
{
    return DsSort(&grid, column);
}

void setGridLook(DataGrid* grid)
{
    grid->applyStandardLook();
    // Tags 0 and 1 replace the grid's options outright, while 2 and the rest add to those it has.
    // Tag 1 also removes the sort handler; a tag outside 0 to 2 leaves the handler as it was.
    switch (grid->tag()) {
    case 0:
        grid->setOptions(kExtended | DataGrid::Titles | DataGrid::RowSelect);
        grid->setSortHandler(sortByTitle);
        break;
    case 1:
        grid->setOptions(kExtended | DataGrid::Titles | DataGrid::Editing);
        grid->setSortHandler({});
        break;
    case 2:
        grid->setOptions(grid->options() | kExtended | DataGrid::Hints);
        grid->setSortHandler(sortByTitle);
        break;
    default:
        grid->setOptions(grid->options() | kExtended);
        break;
    }
}

// A display pattern as a spreadsheet number format: literals go into double quotes.
QString sheetNumberFormat(const QString& pattern)
{
    // Literal characters gather in one run and are written in quotes when a format character
    // follows. For ¥0.00'元' the ¥ is flushed at the first 0, and the result is "¥"0.00"元".
    QString out;
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty())
            out += u'"' + literal + u'"';
        literal.clear();
    };
    QChar quote;
    for (QChar c : pattern) {
        // Inside quotes even 0 or # is literal text. A double quote within single quotes is
        // dropped, since it would end the quoted run in the output.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c != u'"')
                literal += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#' || c == u'.' || c == u',' || c == u';') {
            flush();
            out += c;
        } else {
            literal += c;
        }
    }
    // A literal at the end has no format character after it to write it out.
    flush();
    return out;
}

QString lastExportFolder;

} // namespace

zd::GridColumn titledColumn(const QString& fieldName, const QString& title, int width)
{
    zd::GridColumn c;
    c.fieldName = fieldName;
    c.title = title;
    c.width = width;
    return c;
}

void SetDBGrid(QWidget* owner)
{
    if (!owner)
        return;
    // findChildren returns descendants only, so an owner that is itself a grid is handled
    // separately.
    if (auto* self = qobject_cast<DataGrid*>(owner))
        setGridLook(self);
    for (DataGrid* grid : owner->findChildren<DataGrid*>())
        setGridLook(grid);
}

bool DsSort(zd::DataGrid* grid, int column)
{
    if (!grid)
        return false;
    zd::ClientDataSet* ds = grid->dataSet();
    if (!ds || !ds->active())
        return false;
    // Memo and blob fields are not sorted, nor is a column without a field; false tells the caller
    // that the order is unchanged.
    const zd::Field* field = grid->model()->columnField(column);
    if (!field || field->type() == zd::FieldType::Memo || field->type() == zd::FieldType::Blob)
        return false;
    // The old index is taken out of use before it is deleted, and it has to go because the new one
    // uses the fixed name "px" again.
    const QString previous = ds->indexName();
    if (!previous.isEmpty()) {
        ds->setIndexName(QString());
        ds->deleteIndex(previous);
    }
    // Reads the marker the grid holds at this moment, so it must be set before the call. Any
    // marker but Ascending, none included, gives a descending index.
    const bool ascending = grid->sortMarker(column) == zd::SortMarker::Ascending;
    ds->addIndex(QStringLiteral("px"), field->name(), !ascending);
    ds->setIndexName(QStringLiteral("px"));
    return true;
}

bool exportGridXlsx(const zd::DataGrid& grid, const QString& path, QString* error)
{
    const zd::DataGridModel* model = grid.model();
    // Maps sheet columns to the grid's logical ones: with shown = {0, 2, 1}, sheet column 1 reads
    // grid column 2. Titles, cells and footer all go through this list and so stay aligned.
    const QList<int> shown = grid.visibleColumns();
    QList<zd::SheetColumn> columns;
    for (int logical : shown) {
        const zd::GridColumn& c = grid.column(logical);
        QString pattern = c.displayFormat;
        const zd::Field* f = model->columnField(logical);
        // A currency column without a display format of its own still gets two decimals in the
        // sheet.
        if (pattern.isEmpty() && f && f->type() == zd::FieldType::Currency)
            pattern = QStringLiteral("0.00");
        columns.append({c.title.isEmpty() ? c.fieldName : c.title, sheetNumberFormat(pattern),
                        grid.columnWidth(logical)});
    }
    const auto cell = [&](int row, int column) -> QVariant {
        const int logical = shown[column];
        const zd::Field* f = model->columnField(logical);
        if (!f)
            return QVariant();
        // A check column over a field that is not Boolean exports its checked state instead of the
        // stored value.
        if (model->isCheckColumn(logical) && f->type() != zd::FieldType::Boolean)
            return model->isChecked(row, logical);
        return model->cellValue(row, logical);
    };
    QVariantList footer;
    if (grid.footerVisible()) {
        for (int logical : shown)
            footer.append(grid.footerValue(logical));
    }
    return zd::writeTableXlsx(path, QStringLiteral("Sheet1"), columns, model->rowCount(), cell, footer,
                              error);
}

void SaveExcel(zd::DataGrid* grid)
{
    if (!grid || !grid->dataSet() || grid->dataSet()->isEmpty())
        return;
    QFileDialog dialog(grid->window(), QString(), lastExportFolder, QStringLiteral("*.xlsx"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog does not ask before an existing file is chosen.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (zd::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    if (path.isEmpty())
        return;
    // "report" becomes "report.xlsx", while "report.XLSX" stays as typed.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // Stored before the export runs, so the next dialog starts in this folder even when writing
    // fails.
    lastExportFolder = QFileInfo(path).absolutePath();
    QString error;
    if (!exportGridXlsx(*grid, path, &error)) {
        zd::MessageBox::showError(error);
        return;
    }
    zd::MessageBox::showMessage(QStringLiteral("导出完成！"));
}

void PrintGrid(zd::DataGrid* grid, const QString& title)
{
    if (!grid || !grid->dataSet() || grid->dataSet()->isEmpty())
        return;
    zd::GridPrinter printer(*grid);
    printer.setTitle(title);
    printer.preview(grid->window());
}

std::optional<std::pair<QDate, QDate>> selectDateRange(int code, const QDate& today)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. On Wednesday 2025-03-05 it is 3, so two
    // days are taken off and Monday is 2025-03-03.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate firstOfMonth(today.year(), today.month(), 1);
    switch (code) {
    case 0:
        return std::pair{today, today};
    case 1:
        return std::pair{today.addDays(-1), today.addDays(-1)};
    case 2:
        return std::pair{today.addDays(-2), today.addDays(-2)};
    case 3:
        return std::pair{monday, today};
    case 4:
        return std::pair{monday.addDays(-7), monday.addDays(-1)};
    case 5:
        return std::pair{firstOfMonth, today};
    case 6:
        // Working back from the first of this month avoids month lengths: from 2025-03-01 this
        // gives 2025-02-01 to 2025-02-28.
        return std::pair{firstOfMonth.addMonths(-1), firstOfMonth.addDays(-1)};
    case 7:
        // This range has limits too: records before 2000 or after today fall outside it.
        return std::pair{QDate(2000, 1, 1), today};
    default:
        return std::nullopt;
    }
}

void Set_Select_Date(QDateEdit* from, QDateEdit* to, QAbstractButton* query, int code)
{
    // An unknown code leaves the pickers alone and runs no query.
    const auto range = selectDateRange(code, zd::Clock::now().date());
    if (!range)
        return;
    if (from)
        from->setDate(range->first);
    if (to)
        to->setDate(range->second);
    // The click comes last so that the query finds both new dates in place.
    if (query)
        query->click();
}

QMenu* dateRangeMenu(QWidget* parent, QDateEdit* from, QDateEdit* to, QAbstractButton* query, bool withAll)
{
    auto* menu = new QMenu(parent);
    const QStringList names{QStringLiteral("今天"), QStringLiteral("昨天"), QStringLiteral("前天"),
                            QStringLiteral("本周"), QStringLiteral("上周"), QStringLiteral("本月"),
                            QStringLiteral("上月"), QStringLiteral("所有")};
    // The position in names is the code, so the order must match the cases in selectDateRange.
    // "所有" has to stay last, because the loop stops there when withAll is false.
    for (int code = 0; code < names.size(); ++code) {
        if (code == 7 && !withAll)
            break;
        QAction* action = menu->addAction(names[code]);
        action->setData(code);
        // The connection ends with the menu, its context object. The pickers and the query button
        // are held as plain pointers and must live as long as the menu can be used.
        QObject::connect(action, &QAction::triggered, menu,
                         [from, to, query, code] { Set_Select_Date(from, to, query, code); });
    }
    return menu;
}

QToolButton* dateRangeButton(QWidget* parent, const char* name, QDateEdit* from, QDateEdit* to,
                             QAbstractButton* query, bool withAll)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    setDateRangeButton(button, from, to, query, withAll);
    return button;
}

QMenu* setDateRangeButton(QToolButton* button, QDateEdit* from, QDateEdit* to, QAbstractButton* query,
                          bool withAll)
{
    button->setText(QStringLiteral("▼"));
    button->setPopupMode(QToolButton::InstantPopup);
    // QToolButton does not take ownership in setMenu, so the menu gets the button as its parent
    // and is deleted with it.
    button->setMenu(dateRangeMenu(button, from, to, query, withAll));
    return button->menu();
}
