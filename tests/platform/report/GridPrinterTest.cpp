/*
 * Prints a small grid to PDF and reads the pages back as text, to check paging, the footer row,
 * the column layout and the page footer. The fixture ties a data set to a grid whose footer row
 * shows a label, the row count and the price sum. The paging tests ask rowsPerPage how much a page
 * holds, fill just enough rows to force a break, and then write the file. The preview test runs a
 * dialog through ModalRun, with a handler that closes it.
 */
#include "platform/report/GridPrinter.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalRun.h"
#include "tests/fixtures/PdfText.h"

#include <QApplication>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

GridColumn column(const QString& field, const QString& title, int width)
{
    GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.width = width;
    return c;
}

class report_GridPrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalRun::clearHandlers();
        ModalRun::clearRecords();
        ds.addFieldDef(QStringLiteral("S_ID"), FieldType::String, 20);
        ds.addFieldDef(QStringLiteral("S_Name"), FieldType::String, 50);
        ds.addFieldDef(QStringLiteral("S_Price"), FieldType::Currency);
        ds.createDataSet();
        grid.setDataSet(&ds);
        GridColumn id = column(QStringLiteral("S_ID"), QStringLiteral("编号"), 80);
        id.footerKind = FooterKind::Text;
        id.footerText = QStringLiteral("记录数：");
        GridColumn name = column(QStringLiteral("S_Name"), QStringLiteral("名称"), 160);
        name.footerKind = FooterKind::Count;
        GridColumn price = column(QStringLiteral("S_Price"), QStringLiteral("售价"), 80);
        price.footerKind = FooterKind::Sum;
        grid.setColumns({id, name, price});
    }
    void fill(int rows)
    {
        for (int i = 1; i <= rows; ++i) {
            ds.append();
            // The number is padded to five digits, so row 7 is "00007". With each price at 10, the
            // sum is ten times the row count, which the page test relies on.
            ds.fieldByName("S_ID").setAsString(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
            ds.fieldByName("S_Name").setAsString(QStringLiteral("面部护理%1").arg(i));
            ds.fieldByName("S_Price").setAsCurrency(Currency(10));
            ds.post();
        }
    }
    int rowsPerPage(const GridPrinter& printer)
    {
        // rowsPerPage answers for a given paint device, so a throwaway PDF writer gets the
        // printer's own page layout before it is asked.
        QPdfWriter probe(dir.filePath(QStringLiteral("probe.pdf")));
        probe.setResolution(600);
        probe.setPageLayout(printer.pageLayout());
        return printer.rowsPerPage(probe);
    }

    QTemporaryDir dir;
    // Declared before the grid, which is given a pointer to it, so that the grid is destroyed
    // first.
    ClientDataSet ds;
    DataGrid grid;
};

TEST_F(report_GridPrinter, ThreePagesCarryTitleNumbersAndPrintTime)
{
    GridPrinter printer(grid);
    printer.setTitle(QStringLiteral("服务项目表"));
    printer.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30)));
    const int perPage = rowsPerPage(printer);
    ASSERT_GT(perPage, 10);
    // The title takes room on page 1 and the footer row needs one more line, so this is 3 pages.
    fill(2 * perPage + 1);
    const QString pdf = dir.filePath(QStringLiteral("three.pdf"));
    QString error;
    ASSERT_TRUE(printer.writePdf(pdf, &error)) << error.toStdString();
    ASSERT_EQ(pdfPageCount(pdf), 3);

    const QString first = pdfPageText(pdf, 1);
    ASSERT_FALSE(first.isEmpty()) << "pdftotext is needed (poppler-utils, scripts/deps.sh)";
    EXPECT_TRUE(first.contains(QStringLiteral("服务项目表")));
    EXPECT_TRUE(first.contains(QStringLiteral("第1页/共3页"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("打印时间：2024-05-06 10:20:30")));
    // The blank or line end after the 1 keeps rows such as 10 and 11 from matching in place of the
    // first row.
    EXPECT_TRUE(first.contains(QStringLiteral("面部护理1 ")) ||
                first.contains(QStringLiteral("面部护理1\n")));
    EXPECT_FALSE(first.contains(QStringLiteral("记录数：")));

    const QString second = pdfPageText(pdf, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("第2页/共3页")));
    EXPECT_FALSE(second.contains(QStringLiteral("服务项目表")));
    EXPECT_TRUE(second.contains(QStringLiteral("名称"))) << "column titles repeat on every page";

    const QString third = pdfPageText(pdf, 3);
    EXPECT_TRUE(third.contains(QStringLiteral("第3页/共3页")));
    EXPECT_TRUE(third.contains(QStringLiteral("记录数：")));
    EXPECT_TRUE(third.contains(QString::number(2 * perPage + 1)));
    EXPECT_TRUE(third.contains(QStringLiteral("%1.00").arg(10 * (2 * perPage + 1))));
}

TEST_F(report_GridPrinter, FooterRowThatDoesNotFitGoesOnANewPage)
{
    GridPrinter printer(grid);
    const int perPage = rowsPerPage(printer);
    // Without a title these rows fill page 1 exactly, and the footer row is the first thing that
    // no longer fits.
    fill(perPage);
    const QString pdf = dir.filePath(QStringLiteral("full.pdf"));
    ASSERT_TRUE(printer.writePdf(pdf));
    ASSERT_EQ(pdfPageCount(pdf), 2);
    EXPECT_FALSE(pdfPageText(pdf, 1).contains(QStringLiteral("记录数：")));
    const QString second = pdfPageText(pdf, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("记录数：")));
    EXPECT_TRUE(second.contains(QStringLiteral("第2页/共2页")));
}

TEST_F(report_GridPrinter, ColumnsFitThePageWidthInDisplayOrderWithoutHiddenOnes)
{
    QList<GridColumn> columns;
    // Fifteen columns of 150 ask for a width of 2250. The last one would be the first to run off
    // the page, so its right edge is what gets checked.
    for (int i = 1; i <= 15; ++i)
        columns.append(
            column(QStringLiteral("S_Name"), QStringLiteral("列%1").arg(i, 2, 10, QLatin1Char('0')), 150));
    columns.append(column(QStringLiteral("S_ID"), QStringLiteral("隐藏列"), 80));
    grid.setColumns(columns);
    // Columns count from 0, so 15 is the sixteenth, the one appended last.
    grid.setColumnVisible(15, false);
    // Only two columns are named, which puts 列02 ahead of 列01. The others must still print, as
    // finding 列15 shows.
    grid.setDisplayOrder({1, 0});
    fill(3);
    GridPrinter printer(grid);
    const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(printer.writePdf(pdf));
    double pageWidth = 0;
    const QList<PdfWord> words = pdfWords(pdf, 1, &pageWidth);
    ASSERT_GT(pageWidth, 0) << "pdftotext is needed (poppler-utils, scripts/deps.sh)";
    const PdfWord* last = findPdfWord(words, QStringLiteral("列15"));
    const PdfWord* col1 = findPdfWord(words, QStringLiteral("列01"));
    const PdfWord* col2 = findPdfWord(words, QStringLiteral("列02"));
    ASSERT_TRUE(last && col1 && col2);
    EXPECT_LE(last->xMax, pageWidth);
    EXPECT_LT(col2->xMin, col1->xMin) << "the moved column prints first";
    EXPECT_EQ(findPdfWord(words, QStringLiteral("隐藏列")), nullptr);
}

TEST(report_PageFooter, FillsPageCountDateAndTime)
{
    const QDateTime t(QDate(2024, 2, 29), QTime(8, 5, 9));
    // The time shows that single digits are padded with a zero, while page numbers are not. The
    // fields &[Page] and &[Pages] share a beginning and must not be mixed up: page 2 of 5 gives
    // "5-2".
    const struct
    {
        QString text;
        int page, pages;
        QString expected;
    } cases[] = {
        {GridPrinter::kDefaultPageFooter, 1, 3,
         QStringLiteral("第1页/共3页     打印时间：2024-02-29 08:05:09 ")},
        {GridPrinter::kDefaultPageFooter, 12, 12,
         QStringLiteral("第12页/共12页     打印时间：2024-02-29 08:05:09 ")},
        {QStringLiteral("&[Pages]-&[Page]"), 2, 5, QStringLiteral("5-2")},
        {QStringLiteral("no fields"), 1, 1, QStringLiteral("no fields")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridPrinter::expandFooter(c.text, c.page, c.pages, t), c.expected) << c.text.toStdString();
}

TEST_F(report_GridPrinter, PreviewRunsThroughTheModalLayer)
{
    fill(5);
    GridPrinter printer(grid);
    printer.setTitle(QStringLiteral("员工信息表"));
    bool sawPreview = false;
    // The handler has to be in place before preview runs the dialog. It acts for the user, and its
    // reject is what makes preview return Rejected.
    ModalRun::setNextHandler([&](QDialog& dialog) {
        sawPreview = qobject_cast<QPrintPreviewDialog*>(&dialog) != nullptr;
        dialog.reject();
    });
    EXPECT_EQ(printer.preview(&grid), QDialog::Rejected);
    EXPECT_TRUE(sawPreview);
    ASSERT_EQ(ModalRun::records().size(), 1);
    EXPECT_EQ(ModalRun::records().first().title, QStringLiteral("员工信息表"));
}

TEST_F(report_GridPrinter, UnwritablePathIsAnError)
{
    fill(1);
    GridPrinter printer(grid);
    QString error;
    // The folder "missing" does not exist, and writePdf has to report that and not create it.
    EXPECT_FALSE(printer.writePdf(dir.filePath(QStringLiteral("missing/x.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
