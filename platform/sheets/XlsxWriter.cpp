/*
 * Fills a workbook through libxlsxwriter, one cell at a time, and keeps the first error it meets.
 * The constructor opens the book, the write calls pass through ready(), which checks the position
 * and adds a sheet when there is none, and their results go through check() into m_error. close()
 * hands the book back to the library and removes the file if an error was kept at any step.
 * writeTableXlsx drives a writer through a whole table: titles, rows, footer, close.
 */
#include "platform/sheets/XlsxWriter.h"

#include "platform/data/Currency.h"

#include <QFile>
#include <cmath>
#include <xlsxwriter.h>

namespace zd {

namespace {

// Counted in QString's UTF-16 units; writeString cuts at this length, because the library refuses
// a longer string and that error would spoil the whole workbook.
constexpr int kMaxText = 32767; // characters a spreadsheet cell holds

// Turns a name into one the library accepts. The steps run in order: "'a/b'" becomes "'a_b'" and
// then "_a_b_", since an apostrophe may stand inside a sheet name but not at its ends. A name with
// nothing left after trimming becomes "Sheet2" for number 2.
QString sheetName(const QString& name, int number)
{
    QString n = name;
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        n.replace(bad, u'_');
    n = n.trimmed();
    if (n.startsWith(u'\''))
        n[0] = u'_';
    if (n.endsWith(u'\''))
        n[n.size() - 1] = u'_';
    if (n.size() > 31)
        n.truncate(31);
    return n.isEmpty() ? QStringLiteral("Sheet%1").arg(number) : n;
}

} // namespace

XlsxWriter::XlsxWriter(const QString& path) : m_path(path)
{
    lxw_workbook_options options{};
    // In this mode the library writes a row out as soon as a later one is begun, which is why rows
    // must come in ascending order.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    // The encoded path is a temporary that lives until the end of this statement, long enough for
    // the call.
    m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!m_book)
        m_error = QStringLiteral("Cannot create the workbook %1").arg(path);
}

XlsxWriter::~XlsxWriter()
{
    // close() sets m_book to null, so a book is handed to workbook_close once, whether by close()
    // or here.
    if (m_book)
        workbook_close(m_book);
}

// Passes a library result on as true or false. A later failure does not replace the text of an
// earlier one, so errorString() names the cause and not its consequences.
bool XlsxWriter::check(int error, const char* what)
{
    if (error == LXW_NO_ERROR)
        return true;
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                               QString::fromUtf8(lxw_strerror(lxw_error(error))));
    return false;
}

bool XlsxWriter::addSheet(const QString& name)
{
    if (!m_book)
        return false;
    // Counted before the attempt, so a failed sheet also uses up its number.
    ++m_sheets;
    // The library answers null for a name already used in this book. m_sheet is then null too, and
    // the next write tries an unnamed sheet through ready().
    m_sheet = workbook_add_worksheet(m_book, sheetName(name, m_sheets).toUtf8().constData());
    if (!m_sheet) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Cannot add the sheet %1").arg(name);
        return false;
    }
    return true;
}

bool XlsxWriter::ready(int row, int column)
{
    if (!m_sheet && !addSheet())
        return false;
    // Positions count from 0, so the two library limits are themselves already outside.
    if (row < 0 || row >= LXW_ROW_MAX || column < 0 || column >= LXW_COL_MAX) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Cell %1,%2 is outside a sheet").arg(row).arg(column);
        return false;
    }
    return true;
}

// Returns one shared format per combination, so a long column does not create one for each cell.
// Bold "0.00" is kept under "b|0.00" and the plain one under "n|0.00". Null stands for the default
// look; the formats belong to the book.
lxw_format* XlsxWriter::format(const QString& numberFormat, bool bold)
{
    if (numberFormat.isEmpty() && !bold)
        return nullptr;
    const QString key = (bold ? QStringLiteral("b|") : QStringLiteral("n|")) + numberFormat;
    if (lxw_format* f = m_formats.value(key))
        return f;
    lxw_format* f = workbook_add_format(m_book);
    if (!f)
        return nullptr;
    if (!numberFormat.isEmpty())
        format_set_num_format(f, numberFormat.toUtf8().constData());
    if (bold)
        format_set_bold(f);
    m_formats.insert(key, f);
    return f;
}

bool XlsxWriter::writeString(int row, int column, const QString& text, bool bold)
{
    if (!ready(row, column))
        return false;
    const QString t = text.size() > kMaxText ? text.left(kMaxText) : text;
    return check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), t.toUtf8().constData(),
                                        format(QString(), bold)),
                 "write text");
}

bool XlsxWriter::writeNumber(int row, int column, double value, const QString& numberFormat, bool bold)
{
    // Goes out as text such as "nan" or "inf"; the number format is dropped on this way.
    if (!std::isfinite(value))
        return writeString(row, column, QString::number(value), bold);
    if (!ready(row, column))
        return false;
    return check(
        worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, format(numberFormat, bold)),
        "write number");
}

bool XlsxWriter::writeBoolean(int row, int column, bool value)
{
    if (!ready(row, column))
        return false;
    return check(worksheet_write_boolean(m_sheet, lxw_row_t(row), lxw_col_t(column), value ? 1 : 0, nullptr),
                 "write boolean");
}

// Chooses the write call by the type the QVariant holds. Numbers pass through double, so a 64-bit
// integer above 2^53 may lose its last digits: 9007199254740993 is written as 9007199254740992.
bool XlsxWriter::writeValue(int row, int column, const QVariant& value, const QString& numberFormat,
                            bool bold)
{
    // Nothing is written, but a position outside the sheet is still reported.
    if (!value.isValid() || value.isNull())
        return ready(row, column);
    const int type = value.metaType().id();
    // The id of a registered type is known only at run time, so it cannot be a case label below.
    if (type == qMetaTypeId<Currency>())
        return writeNumber(row, column, value.value<Currency>().toDouble(), numberFormat, bold);
    switch (type) {
    case QMetaType::Bool:
        return writeBoolean(row, column, value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return writeNumber(row, column, value.toDouble(), numberFormat, bold);
    // Binary data leaves its cell empty, like a null.
    case QMetaType::QByteArray:
        return ready(row, column);
    default:
        return writeString(row, column, value.toString(), bold);
    }
}

// The column is given as both first and last of the range; row 0 merely satisfies ready().
bool XlsxWriter::setColumnWidth(int column, int pixels)
{
    if (!ready(0, column))
        return false;
    return check(
        worksheet_set_column_pixels(m_sheet, lxw_col_t(column), lxw_col_t(column), uint32_t(pixels), nullptr),
        "set column width");
}

bool XlsxWriter::close()
{
    if (!m_book)
        return false;
    // A workbook needs at least one sheet, so an unused writer still gives a file with an empty
    // one.
    if (!m_sheet)
        addSheet();
    const lxw_error e = workbook_close(m_book);
    // workbook_close frees the book even when saving fails, so the pointer must go before anything
    // else can use it.
    m_book = nullptr;
    check(e, "save workbook");
    // ok() also covers errors from earlier writes: a book that was saved but lacks a cell is
    // removed as well.
    if (!ok())
        QFile::remove(m_path);
    return ok();
}

bool writeTableXlsx(const QString& path, const QString& sheetName, const QList<SheetColumn>& columns,
                    int rowCount, const std::function<QVariant(int row, int column)>& cell,
                    const QVariantList& footer, QString* error)
{
    XlsxWriter w(path);
    w.addSheet(sheetName);
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].width > 0)
            w.setColumnWidth(c, columns[c].width);
        w.writeString(0, c, columns[c].title, true);
    }
    // The title takes row 0, so with rowCount 3 the data fills rows 1 to 3 and the footer row 4.
    // After a failed row no further rows are asked of cell().
    for (int r = 0; r < rowCount && w.ok(); ++r) {
        for (int c = 0; c < columns.size(); ++c)
            w.writeValue(r + 1, c, cell(r, c), columns[c].numberFormat);
    }
    if (!footer.isEmpty()) {
        // Footer values beyond the last column are ignored.
        for (int c = 0; c < footer.size() && c < columns.size(); ++c)
            w.writeValue(rowCount + 1, c, footer[c], columns[c].numberFormat, true);
    }
    const bool saved = w.close();
    if (!saved && error)
        *error = w.errorString();
    return saved;
}

} // namespace zd
