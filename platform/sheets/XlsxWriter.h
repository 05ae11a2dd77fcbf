#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace zd {

// Writes one .xlsx workbook. Rows of a sheet must be written in ascending order (the writer keeps
// little in memory, so a hundred thousand rows cost no more than a few). Nothing is on disk until
// close() answers true; an error on any call is kept and reported by close() and errorString().
class XlsxWriter
{
public:
    explicit XlsxWriter(const QString& path);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // A sheet name spreadsheet programs refuse ([]:*?/\, over 31 characters) is cleaned; empty gives
    // "Sheet1"...
    bool addSheet(const QString& name = {});

    bool writeString(int row, int column, const QString& text, bool bold = false);
    // NaN and infinities are written as text: a spreadsheet has no such numbers.
    bool writeNumber(int row, int column, double value, const QString& numberFormat = {}, bool bold = false);
    bool writeBoolean(int row, int column, bool value);
    // By the value's type: text, a number (integers, doubles, Currency), a Boolean; null leaves the
    // cell empty.
    bool writeValue(int row, int column, const QVariant& value, const QString& numberFormat = {},
                    bool bold = false);
    // Width in pixels.
    bool setColumnWidth(int column, int pixels);

    bool close();
    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    lxw_format* format(const QString& numberFormat, bool bold);
    bool check(int error, const char* what);
    bool ready(int row, int column);

    QString m_path;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    QHash<QString, lxw_format*> m_formats;
    QString m_error;
    int m_sheets = 0;
};

// One column of a table written by writeTableXlsx.
struct SheetColumn
{
    QString title;
    QString numberFormat; // for number cells, e.g. "0.00"
    int width = 0;        // pixels; 0 leaves the default
};

// A whole table: a bold title row, the rows (cell(row, column) by writeValue's rules) and, when
// `footer` is not empty, one more row under them.
bool writeTableXlsx(const QString& path, const QString& sheetName, const QList<SheetColumn>& columns,
                    int rowCount, const std::function<QVariant(int row, int column)>& cell,
                    const QVariantList& footer = {}, QString* error = nullptr);

} // namespace zd
