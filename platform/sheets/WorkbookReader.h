#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zd {

// Reads the cells of a workbook as the texts a spreadsheet program shows for them: .xlsx
// (Office Open XML) and .xls (BIFF5/8), told apart by the file's content, not its name. Numbers
// are written with at most 15 significant digits (a whole number without a decimal point, so a
// phone number stays a phone number), dates as "yyyy-mm-dd", times as "hh:mm:ss", Booleans as "TRUE"/"FALSE"
// (as 1 and 0 in an .xls, whose reader does not tell them from numbers).
// A sheet is read whole when it is selected.
class WorkbookReader
{
public:
    WorkbookReader();
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader&) = delete;
    WorkbookReader& operator=(const WorkbookReader&) = delete;

    // Opens the workbook and selects its first sheet; false with errorString() on any failure
    // (no such file, not a workbook, damaged, protected by a password).
    bool open(const QString& path);
    void close();
    bool isOpen() const;
    QString errorString() const { return m_error; }

    QStringList sheetNames() const;
    // Reads a sheet (from 0); false with errorString(), the sheet selected before staying.
    bool selectSheet(int index);
    int currentSheet() const { return m_sheet; }

    // The selected sheet's extent: one past the last row and column that hold a value.
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    // A cell's text, row and column from 0; empty for an empty cell or one outside the sheet.
    QString cellText(int row, int column) const;

    // The largest part of a workbook file that is ever unpacked, against damaged or hostile files.
    static constexpr qint64 kPartLimit = 256 * 1024 * 1024;

    // One kind of workbook file; the cells of a sheet are handed over one by one.
    class Book
    {
    public:
        using CellSink = std::function<void(int row, int column, const QString& text)>;
        virtual ~Book() = default;
        virtual QStringList sheetNames() const = 0;
        // False with the reason in error.
        virtual bool readSheet(int index, const CellSink& cell, QString& error) = 0;
    };

private:
    bool fail(const QString& text);

    std::unique_ptr<Book> m_book;
    QList<QStringList> m_rows;
    int m_columns = 0;
    int m_sheet = -1;
    QString m_error;
};

} // namespace zd
