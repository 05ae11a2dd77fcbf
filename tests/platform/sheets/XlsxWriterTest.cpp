/*
 * Writes workbooks with XlsxWriter and writeTableXlsx into a temporary folder, then opens them
 * again with readXlsx and compares what a reader finds with what was written. The checks rest on
 * the saved file and not on the writer's state, so close() has to succeed before anything is read.
 * Rows and columns count from 0 on the writing side and from 1 on the reading side. Bad names,
 * overlong text, unusable paths and cells outside the sheet are covered too.
 */
#include "platform/sheets/XlsxWriter.h"
#include "platform/data/Currency.h"
#include "tests/platform/sheets/SheetReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace zd;
using zd::test::readXlsx;

namespace {

struct ValueCase
{
    const char* name;
    QVariant value;
    // An empty format means none is asked for, and the format check is then skipped.
    const char* format;
    const char* readType; // "" for an empty cell
    QVariant readValue;
};

class sheets_XlsxWriter : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // GoogleTest builds a new fixture for each test, so the tests do not share a folder, and the
    // files vanish with it.
    QTemporaryDir dir;
};

TEST_F(sheets_XlsxWriter, ValuesKeepTheirKind)
{
    // Currency keeps four decimals in its raw integer: 1234567 is read back as 123.4567 and -50000
    // as -5. The digits in "00012" have to stay text, since a number would lose the leading zeros.
    const QList<ValueCase> cases = {
        {"chinese text", QStringLiteral("张三 O'Neil"), "", "s", QStringLiteral("张三 O'Neil")},
        {"digits stay text", QStringLiteral("00012"), "", "s", QStringLiteral("00012")},
        {"integer", QVariant::fromValue(qint64(42)), "", "n", 42},
        {"double", 2.5, "0.00", "n", 2.5},
        {"money", QVariant::fromValue(Currency::fromRaw(1234567)), "0.00", "n", 123.4567},
        {"negative money", QVariant::fromValue(Currency::fromRaw(-50000)), "0.00", "n", -5.0},
        {"boolean", true, "", "b", true},
        {"null", QVariant(), "", "", QVariant()},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "", "s", QStringLiteral("nan")},
    };
    {
        // The inner scope ends the writer before the file is opened for reading.
        XlsxWriter w(path("v.xlsx"));
        ASSERT_TRUE(w.addSheet(QStringLiteral("数据")));
        for (int i = 0; i < cases.size(); ++i)
            ASSERT_TRUE(w.writeValue(i, 0, cases[i].value, QString::fromLatin1(cases[i].format)))
                << cases[i].name;
        ASSERT_TRUE(w.close()) << w.errorString().toStdString();
    }
    const auto sheet = readXlsx(path("v.xlsx"));
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    EXPECT_EQ(sheet.title, QStringLiteral("数据"));
    for (int i = 0; i < cases.size(); ++i) {
        const ValueCase& c = cases[i];
        // Case i was written to row i, column 0, which the reader knows as row i + 1, column 1.
        const auto* cell = sheet.at(i + 1, 1);
        // A null value must leave no cell at all, so there is nothing further to compare.
        if (QString::fromLatin1(c.readType).isEmpty()) {
            EXPECT_EQ(cell, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->type, QString::fromLatin1(c.readType)) << c.name;
        // The kind has already been matched above, so it can select the comparison; numbers go
        // through double because the expected values mix int and double.
        if (cell->type == u"n") {
            EXPECT_DOUBLE_EQ(cell->value.toDouble(), c.readValue.toDouble()) << c.name;
        } else if (cell->type == u"b") {
            EXPECT_EQ(cell->value.toBool(), c.readValue.toBool()) << c.name;
        } else {
            // Lower case on both sides lets the not-a-number text match however its letters are
            // cased.
            EXPECT_EQ(cell->value.toString().toLower(), c.readValue.toString().toLower()) << c.name;
        }
        if (*c.format) {
            EXPECT_EQ(cell->numberFormat, QString::fromLatin1(c.format)) << c.name;
        }
    }
}

TEST_F(sheets_XlsxWriter, TableHasBoldTitlesRowsAndFooter)
{
    const QList<SheetColumn> columns = {{QStringLiteral("会员卡号"), QString(), 80},
                                        {QStringLiteral("卡内余额"), QStringLiteral("0.00"), 90}};
    const int rows = 250;
    const auto cell = [](int r, int c) -> QVariant {
        if (c == 0)
            return QStringLiteral("M%1").arg(r, 4, 10, QLatin1Char('0'));
        // Raw 10050 is 1.005, so row 249 holds 249 * 1.005 = 250.245.
        return QVariant::fromValue(Currency::fromRaw(qint64(r) * 10050));
    };
    QString error;
    ASSERT_TRUE(writeTableXlsx(path("t.xlsx"), QStringLiteral("Sheet1"), columns, rows, cell,
                               {QStringLiteral("记录数："), QVariant::fromValue(Currency::fromRaw(99))},
                               &error))
        << error.toStdString();
    const auto sheet = readXlsx(path("t.xlsx"));
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    // 250 data rows plus the title row and the footer row make 252.
    EXPECT_EQ(sheet.maxRow, rows + 2);
    EXPECT_EQ(sheet.maxColumn, 2);
    ASSERT_NE(sheet.at(1, 2), nullptr);
    EXPECT_EQ(sheet.at(1, 2)->value.toString(), QStringLiteral("卡内余额"));
    EXPECT_TRUE(sheet.at(1, 2)->bold);
    // The title takes sheet row 1, so the last data row, r = 249, lands in row 251.
    EXPECT_EQ(sheet.at(rows + 1, 1)->value.toString(), QStringLiteral("M0249"));
    EXPECT_DOUBLE_EQ(sheet.at(rows + 1, 2)->value.toDouble(), 249 * 1.005);
    EXPECT_FALSE(sheet.at(rows + 1, 2)->bold);
    EXPECT_EQ(sheet.at(rows + 2, 1)->value.toString(), QStringLiteral("记录数："));
    // Raw 99 is 0.0099; the value must survive in full although the column format shows two
    // decimals.
    EXPECT_DOUBLE_EQ(sheet.at(rows + 2, 2)->value.toDouble(), 0.0099);
    EXPECT_TRUE(sheet.at(rows + 2, 2)->bold);
}

TEST_F(sheets_XlsxWriter, SheetNamesAreMadeAcceptable)
{
    {
        XlsxWriter w(path("n.xlsx"));
        ASSERT_TRUE(w.addSheet(QStringLiteral("a/b[c]:d*e?f\\g 这是一个很长很长很长很长很长的工作表名称")));
        w.writeString(0, 0, QStringLiteral("x"));
        ASSERT_TRUE(w.close());
    }
    const auto sheet = readXlsx(path("n.xlsx"));
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    EXPECT_TRUE(sheet.title.startsWith(QStringLiteral("a_b_c__d_e_f_g")));
    EXPECT_LE(sheet.title.size(), 31);
}

TEST_F(sheets_XlsxWriter, LongTextIsCutToWhatACellHolds)
{
    {
        XlsxWriter w(path("l.xlsx"));
        // Cutting is not an error: the write still returns true. No sheet was added before it, so
        // the writer has to cope without addSheet.
        ASSERT_TRUE(w.writeString(0, 0, QString(40000, u'张')));
        ASSERT_TRUE(w.close()) << w.errorString().toStdString();
    }
    const auto sheet = readXlsx(path("l.xlsx"));
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    EXPECT_EQ(sheet.at(1, 1)->value.toString().size(), 32767);
}

TEST_F(sheets_XlsxWriter, FailuresAreReportedAndLeaveNoFile)
{
    const QString missing = path("no/such/folder/x.xlsx");
    XlsxWriter w(missing);
    // The result of this write is left open; the bad path has to show at close() at the latest.
    w.writeString(0, 0, QStringLiteral("x"));
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(missing));

    XlsxWriter outside(path("o.xlsx"));
    // Row -1 and column 20000 lie outside a sheet, which has 16384 columns. After such refused
    // writes close() fails too, although this folder exists.
    EXPECT_FALSE(outside.writeString(-1, 0, QStringLiteral("x")));
    EXPECT_FALSE(outside.writeString(0, 20000, QStringLiteral("x")));
    EXPECT_FALSE(outside.close());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
