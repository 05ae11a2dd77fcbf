#include "platform/report/GridPrinter.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalRun.h"

#include <QApplication>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zd;

namespace {

struct Word
{
    QString text;
    double xMin = 0, xMax = 0;
};

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text of one page, by pdftotext (poppler-utils, installed by scripts/deps.sh).
QString pageText(const QString& pdf, int page)
{
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

int pdfPages(const QString& pdf)
{
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = pages.match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Words of page 1 with their horizontal extent, and the page width, in points.
QList<Word> pageWords(const QString& pdf, double* pageWidth)
{
    const QString html = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                              QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\""));
    *pageWidth = page.match(html).captured(1).toDouble();
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

GridColumn column(const QString& field, const QString& title, int width)
{
    GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.width = width;
    return c;
}

const Word* findWord(const QList<Word>& words, const QString& text)
{
    for (const Word& w : words) {
        if (w.text == text)
            return &w;
    }
    return nullptr;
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
            ds.fieldByName("S_ID").setAsString(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
            ds.fieldByName("S_Name").setAsString(QStringLiteral("面部护理%1").arg(i));
            ds.fieldByName("S_Price").setAsCurrency(Currency(10));
            ds.post();
        }
    }
    int rowsPerPage(const GridPrinter& printer)
    {
        QPdfWriter probe(dir.filePath(QStringLiteral("probe.pdf")));
        probe.setResolution(600);
        probe.setPageLayout(printer.pageLayout());
        return printer.rowsPerPage(probe);
    }

    QTemporaryDir dir;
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
    ASSERT_EQ(pdfPages(pdf), 3);

    const QString first = pageText(pdf, 1);
    ASSERT_FALSE(first.isEmpty()) << "pdftotext is needed (poppler-utils, scripts/deps.sh)";
    EXPECT_TRUE(first.contains(QStringLiteral("服务项目表")));
    EXPECT_TRUE(first.contains(QStringLiteral("第1页/共3页"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("打印时间：2024-05-06 10:20:30")));
    EXPECT_TRUE(first.contains(QStringLiteral("面部护理1 ")) ||
                first.contains(QStringLiteral("面部护理1\n")));
    EXPECT_FALSE(first.contains(QStringLiteral("记录数：")));

    const QString second = pageText(pdf, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("第2页/共3页")));
    EXPECT_FALSE(second.contains(QStringLiteral("服务项目表")));
    EXPECT_TRUE(second.contains(QStringLiteral("名称"))) << "column titles repeat on every page";

    const QString third = pageText(pdf, 3);
    EXPECT_TRUE(third.contains(QStringLiteral("第3页/共3页")));
    EXPECT_TRUE(third.contains(QStringLiteral("记录数：")));
    EXPECT_TRUE(third.contains(QString::number(2 * perPage + 1)));
    EXPECT_TRUE(third.contains(QStringLiteral("%1.00").arg(10 * (2 * perPage + 1))));
}

TEST_F(report_GridPrinter, FooterRowThatDoesNotFitGoesOnANewPage)
{
    GridPrinter printer(grid);
    const int perPage = rowsPerPage(printer);
    fill(perPage);
    const QString pdf = dir.filePath(QStringLiteral("full.pdf"));
    ASSERT_TRUE(printer.writePdf(pdf));
    ASSERT_EQ(pdfPages(pdf), 2);
    EXPECT_FALSE(pageText(pdf, 1).contains(QStringLiteral("记录数：")));
    const QString second = pageText(pdf, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("记录数：")));
    EXPECT_TRUE(second.contains(QStringLiteral("第2页/共2页")));
}

TEST_F(report_GridPrinter, ColumnsFitThePageWidthInDisplayOrderWithoutHiddenOnes)
{
    QList<GridColumn> columns;
    for (int i = 1; i <= 15; ++i)
        columns.append(
            column(QStringLiteral("S_Name"), QStringLiteral("列%1").arg(i, 2, 10, QLatin1Char('0')), 150));
    columns.append(column(QStringLiteral("S_ID"), QStringLiteral("隐藏列"), 80));
    grid.setColumns(columns);
    grid.setColumnVisible(15, false);
    grid.setDisplayOrder({1, 0});
    fill(3);
    GridPrinter printer(grid);
    const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(printer.writePdf(pdf));
    double pageWidth = 0;
    const QList<Word> words = pageWords(pdf, &pageWidth);
    ASSERT_GT(pageWidth, 0) << "pdftotext is needed (poppler-utils, scripts/deps.sh)";
    const Word* last = findWord(words, QStringLiteral("列15"));
    const Word* col1 = findWord(words, QStringLiteral("列01"));
    const Word* col2 = findWord(words, QStringLiteral("列02"));
    ASSERT_TRUE(last && col1 && col2);
    EXPECT_LE(last->xMax, pageWidth);
    EXPECT_LT(col2->xMin, col1->xMin) << "the moved column prints first";
    EXPECT_EQ(findWord(words, QStringLiteral("隐藏列")), nullptr);
}

TEST(report_PageFooter, FillsPageCountDateAndTime)
{
    const QDateTime t(QDate(2024, 2, 29), QTime(8, 5, 9));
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
    EXPECT_FALSE(printer.writePdf(dir.filePath(QStringLiteral("missing/x.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    // Widgets run offscreen unless told otherwise; test discovery runs without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
