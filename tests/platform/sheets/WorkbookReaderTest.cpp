/*
 * Checks WorkbookReader on workbooks made on the spot, in .xlsx and .xls. One group compares the
 * text of cells with what a spreadsheet would show, the next does so for files from four
 * producers, and the last opens damaged files. The helpers number rows and columns from 1 while
 * the reader counts from 0, so a cell made at 5, 3 is read at 4, 2. A reader must open a file
 * before its sheets and cells are asked for, and the first sheet is then the current one.
 */
#include "platform/sheets/WorkbookReader.h"
#include "tests/fixtures/WorkbookMaker.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

class sheets_WorkbookReader : public ::testing::TestWithParam<const char*>
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // The file's suffix comes from the test parameter and is the only thing that tells
    // makeWorkbook which format to write. A failure is only recorded here, because ASSERT macros
    // cannot be used in a function that returns a value.
    QString made(const QList<MadeCell>& cells)
    {
        const QString file = path(QStringLiteral("book.") + QString::fromLatin1(GetParam()));
        QString error;
        EXPECT_TRUE(makeWorkbook(file, cells, &error)) << error.toStdString();
        return file;
    }

    QTemporaryDir dir;
};

TEST_P(sheets_WorkbookReader, CellsReadAsASpreadsheetShowsThem)
{
    const QString file = made({
        {1, 1, 13800000001LL, {}},
        {2, 1, QStringLiteral("13800000002"), {}},
        {3, 1, QStringLiteral("  王芳  "), {}},
        {1, 2, 12.5, {}},
        {2, 2, true, {}},
        {3, 2, QDate(2024, 5, 31), {}},
        {5, 3, QStringLiteral("远处"), {}},
    });
    WorkbookReader book;
    ASSERT_TRUE(book.open(file)) << book.errorString().toStdString();
    EXPECT_EQ(book.sheetNames(), QStringList({"Numbers", "Other"}));
    EXPECT_EQ(book.currentSheet(), 0);
    // The counts reach to the farthest cell in use, here row 5 and column 3, although row 4 is
    // empty.
    EXPECT_EQ(book.rowCount(), 5);
    EXPECT_EQ(book.columnCount(), 3);

    // The last three entries ask for an empty cell inside the used area, a column beyond it and a
    // row beyond it; each gives empty text.
    const struct
    {
        int row, column;
        const char* text;
    } cells[] = {
        {0, 0, "13800000001"}, // a number stays whole, without exponent or decimals
        {1, 0, "13800000002"},
        {2, 0, "  王芳  "},
        {0, 1, "12.5"},
        // The .xls reader sees a Boolean as the number it is stored as.
        {1, 1, QByteArray(GetParam()) == "xls" ? "1" : "TRUE"},
        {2, 1, "2024-05-31"},
        {4, 2, "远处"},
        {3, 0, ""},
        {0, 9, ""},
        {99, 0, ""},
    };
    for (const auto& c : cells)
        EXPECT_EQ(book.cellText(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;

    ASSERT_TRUE(book.selectSheet(1));
    EXPECT_EQ(book.rowCount(), 0);
    EXPECT_EQ(book.cellText(0, 0), QString());
    // There are two sheets, so index 2 is out of range. The refused call must leave the earlier
    // choice, sheet 1, in place.
    EXPECT_FALSE(book.selectSheet(2));
    EXPECT_EQ(book.currentSheet(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, sheets_WorkbookReader, ::testing::Values("xlsx", "xls"));

// The cells an import reads, as four programs write them: openpyxl, xlwt, and LibreOffice Calc
// saving the openpyxl workbook again in both formats. One test, so that Calc converts once.
TEST(sheets_WorkbookProducers, CellsReadAsTheImportsExpectWhoeverWroteThem)
{
    // The barcode needs the LL suffix's 64-bit type, as it does not fit in 32 bits. 0.1 + 0.2 is
    // 0.30000000000000004 as a double, and is expected as "0.3" once shown with 15 significant
    // digits.
    const QList<MadeCell> made = {
        {1, 1, QStringLiteral("产品编号"), {}},
        {1, 2, QStringLiteral("条码"), {}},
        {1, 3, QStringLiteral("售价"), {}},
        {1, 4, QStringLiteral("会员生日"), {}},
        {2, 1, QStringLiteral("A-01"), {}},
        {2, 2, 6901234567892LL, {}},
        {2, 3, 12.5, {}},
        {2, 4, QDate(1985, 7, 9), QStringLiteral("yyyy-mm-dd")},
        {3, 1, 42, {}},
        {3, 2, QStringLiteral("产品编号"), {}}, // the same text again: one shared string
        {3, 3, 0.1 + 0.2, {}},
        {3, 5, QStringLiteral("12元"), {}},
    };
    QTemporaryDir dir;
    QString error;
    const QString openpyxl = dir.filePath(QStringLiteral("calc.xlsx"));
    const QString calc = dir.filePath(QStringLiteral("calc"));
    ASSERT_TRUE(makeWorkbook(openpyxl, made, &error)) << error.toStdString();
    ASSERT_TRUE(makeWorkbook(dir.filePath(QStringLiteral("xlwt.xls")), made, &error)) << error.toStdString();
    // Calc converts the openpyxl file, so that one must be written first. The two results share
    // the folder and the base name and differ only in suffix: calc.xls and calc.xlsx.
    ASSERT_TRUE(convertWithCalc({openpyxl}, QStringLiteral("xls"), calc, &error)) << error.toStdString();
    ASSERT_TRUE(convertWithCalc({openpyxl}, QStringLiteral("xlsx"), calc, &error)) << error.toStdString();

    const struct
    {
        const char* what;
        int row, column;
        const char* text;
    } cells[] = {
        {"Chinese text", 0, 0, "产品编号"},
        {"text", 1, 0, "A-01"},
        {"13-digit barcode", 1, 1, "6901234567892"},
        {"decimal", 1, 2, "12.5"},
        {"date", 1, 3, "1985-07-09"},
        {"whole number", 2, 0, "42"},
        {"shared string used twice", 2, 1, "产品编号"},
        {"15 significant digits", 2, 2, "0.3"},
        {"empty cell", 2, 3, ""},
        {"number with a unit", 2, 4, "12元"},
        {"below the last row", 3, 0, ""},
    };
    // One table of expected texts serves the four files, so a difference between producers shows
    // up as a failure that SCOPED_TRACE ties to its file.
    for (const QString& file :
         {openpyxl, dir.filePath(QStringLiteral("xlwt.xls")), dir.filePath(QStringLiteral("calc/calc.xlsx")),
          dir.filePath(QStringLiteral("calc/calc.xls"))}) {
        SCOPED_TRACE(file.toStdString());
        WorkbookReader book;
        ASSERT_TRUE(book.open(file)) << book.errorString().toStdString();
        for (const auto& c : cells)
            EXPECT_EQ(book.cellText(c.row, c.column), QString::fromUtf8(c.text)) << c.what;
    }
}

class sheets_WorkbookDamage : public ::testing::Test
{
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString file = dir.filePath(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file;
    }

    // Returns the bytes of a sound one-cell workbook, which the cases then cut, so that their
    // damage starts from a real file.
    QByteArray good(const char* suffix)
    {
        const QString file = dir.filePath(QStringLiteral("good.") + QString::fromLatin1(suffix));
        QString error;
        EXPECT_TRUE(makeWorkbook(file, {{1, 1, QStringLiteral("x"), {}}}, &error)) << error.toStdString();
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir dir;
};

TEST_F(sheets_WorkbookDamage, EveryDamagedFileGivesItsReasonAndNoSheet)
{
    const QByteArray xlsx = good("xlsx");
    const QByteArray xls = good("xls");
    // A zip file keeps its directory at the end, so half of an .xlsx has lost it. tail.xlsx begins
    // with the first 4 bytes of a real one, followed by 200 filler bytes, so it looks like a zip
    // only at its start. An .xls container has a 512-byte header, which leaves 88 bytes after it
    // in short.xls.
    const struct
    {
        const char* label;
        QString file;
    } cases[] = {
        {"missing file", dir.filePath(QStringLiteral("none.xlsx"))},
        {"plain text named xlsx", write(QStringLiteral("text.xlsx"), "13800000001\n13800000002\n")},
        {"empty file", write(QStringLiteral("empty.xls"), QByteArray())},
        {"xlsx cut in half", write(QStringLiteral("half.xlsx"), xlsx.left(xlsx.size() / 2))},
        {"zip without a workbook", write(QStringLiteral("tail.xlsx"), xlsx.left(4) + QByteArray(200, 'z'))},
        {"xls cut short", write(QStringLiteral("short.xls"), xls.left(600))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WorkbookReader book;
        EXPECT_FALSE(book.open(c.file));
        EXPECT_FALSE(book.errorString().isEmpty());
        // After a failed open the reader must act as closed: no rows, no sheet names, and only the
        // error text to tell why.
        EXPECT_FALSE(book.isOpen());
        EXPECT_EQ(book.rowCount(), 0);
        EXPECT_TRUE(book.sheetNames().isEmpty());
    }
}

} // namespace
