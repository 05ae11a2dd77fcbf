/*
 * Exports a grid to an xlsx file and opens its print preview, with handlers standing in for the
 * user in the dialogs. The dataset starts empty and fill() adds three rows, so the empty case can
 * be tested first. The export tests read the written file back: row 1 holds the titles, rows 2 to
 * 4 the records and row 5 the footers. Handlers must be queued before the call that opens the
 * dialog.
 */
#include "GridTestSupport.h"

#include "client/core/GridRoutines.h"
#include "tests/platform/sheets/SheetReader.h"

#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>

using namespace zd;
using namespace zd::test;

namespace {

class grid_ExportPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetClientUiState();
        ds.addFieldDef(QStringLiteral("Member_ID"), FieldType::String, 20);
        ds.addFieldDef(QStringLiteral("Member_Name"), FieldType::String, 50);
        ds.addFieldDef(QStringLiteral("Member_Money"), FieldType::Currency);
        ds.addFieldDef(QStringLiteral("zcs"), FieldType::Integer);
        ds.addFieldDef(QStringLiteral("Member_bz"), FieldType::Memo);
        ds.addFieldDef(QStringLiteral("xzzt"), FieldType::Boolean);
        ds.createDataSet();
        grid.setDataSet(&ds);
        grid.setColumns({gridColumn("Member_ID", "会员卡号", 80, FooterKind::Text, "记录数："),
                         gridColumn("Member_Name", "会员姓名", 80, FooterKind::Count),
                         gridColumn("Member_Money", "卡内余额", 80, FooterKind::Sum),
                         gridColumn("zcs", "剩余次数", 80, FooterKind::Sum), gridColumn("Member_bz", "备注"),
                         gridColumn("xzzt", "选中", 40)});
        // Hiding column 3 and moving column 5 to the front makes the display order differ from the
        // field order. The sheet should then show columns 5, 0, 1, 2 and 4.
        grid.setColumnVisible(3, false);
        grid.setDisplayOrder({5});
        // The message box shown after an export takes its caption from this title.
        MessageBox::setApplicationTitle(QStringLiteral("Sunavel美容院管理"));
    }
    void TearDown() override { resetClientUiState(); }
    // The rows hold the awkward cases: card numbers with leading zeros, an apostrophe, a negative
    // amount and a null memo. Raw 1234500 is 123.45 and raw -1000 is -0.10.
    void fill()
    {
        addRow(ds, {QStringLiteral("00012"), QStringLiteral("张三"),
                    QVariant::fromValue(Currency::fromRaw(1234500)), qint64(3),
                    QStringLiteral("O'Neil 的备注"), true});
        addRow(ds, {QStringLiteral("00013"), QStringLiteral("李四"),
                    QVariant::fromValue(Currency::fromRaw(-1000)), qint64(4), QVariant(), false});
        addRow(ds, {QStringLiteral("00014"), QStringLiteral("王五"), QVariant::fromValue(Currency(100)),
                    qint64(5), QStringLiteral("二〇二四"), false});
    }
    // The save dialog answers with this name.
    void answerSaveDialog(const QString& path)
    {
        // The path is captured by value because the handler runs later, when the caller's
        // temporary string is gone.
        ModalRun::setNextHandler([path](QDialog& dialog) {
            auto* fd = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_TRUE(fd);
            EXPECT_EQ(fd->nameFilters(), QStringList({"*.xlsx"}));
            fd->selectFile(path);
            dialog.accept();
        });
    }

    // The directory and the files in it are removed when the fixture is destroyed, so the tests
    // share no output.
    QTemporaryDir dir;
    ClientDataSet ds;
    DataGrid grid;
};

TEST_F(grid_ExportPrint, ExportWritesShownColumnsInDisplayOrderWithTheirKinds)
{
    fill();
    // The name is given without a suffix; the export adds .xlsx.
    answerSaveDialog(dir.filePath(QStringLiteral("会员列表")));
    SaveExcel(&grid);
    const QString file = dir.filePath(QStringLiteral("会员列表.xlsx"));
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_EQ(MessageBox::records().size(), 1);
    EXPECT_EQ(MessageBox::records().first().text, QStringLiteral("导出完成！"));
    EXPECT_EQ(MessageBox::records().first().caption, QStringLiteral("Sunavel美容院管理"));

    const ReadSheet sheet = readXlsx(file);
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    const QStringList titles{"选中", "会员卡号", "会员姓名", "卡内余额", "备注"};
    ASSERT_EQ(sheet.maxColumn, titles.size()) << "the hidden column stays out";
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(sheet.at(1, c + 1)->value.toString(), titles[c]);
    // Sheet rows and columns count from 1. The type is b for a boolean, s for text and n for a
    // number.
    EXPECT_EQ(sheet.at(2, 1)->type, QStringLiteral("b"));
    EXPECT_TRUE(sheet.at(2, 1)->value.toBool());
    // Stored as a number, 00012 would lose its leading zeros.
    EXPECT_EQ(sheet.at(2, 2)->type, QStringLiteral("s")) << "a card number stays text";
    EXPECT_EQ(sheet.at(2, 2)->value.toString(), QStringLiteral("00012"));
    EXPECT_EQ(sheet.at(2, 3)->value.toString(), QStringLiteral("张三"));
    EXPECT_EQ(sheet.at(2, 4)->type, QStringLiteral("n"));
    EXPECT_DOUBLE_EQ(sheet.at(2, 4)->value.toDouble(), 123.45);
    EXPECT_EQ(sheet.at(2, 4)->numberFormat, QStringLiteral("0.00"));
    EXPECT_DOUBLE_EQ(sheet.at(3, 4)->value.toDouble(), -0.1);
    EXPECT_EQ(sheet.at(2, 5)->value.toString(), QStringLiteral("O'Neil 的备注"));
    // A null pointer means that the file has no cell there, which differs from a cell with empty
    // text.
    EXPECT_EQ(sheet.at(3, 5), nullptr) << "null stays empty";
    EXPECT_EQ(sheet.at(5, 2)->value.toString(), QStringLiteral("记录数："));
    EXPECT_DOUBLE_EQ(sheet.at(5, 3)->value.toDouble(), 3);
    // 123.45 - 0.10 + 100 = 223.35.
    EXPECT_DOUBLE_EQ(sheet.at(5, 4)->value.toDouble(), 223.35);
}

// Report grids are filled from the server's packets, read in place: their texts are exported too.
TEST_F(grid_ExportPrint, ExportKeepsTheTextsOfAListReadFromAPacket)
{
    fill();
    // Sends the rows through the packet's byte form and back into the same dataset. The grid keeps
    // its columns, their order and the hidden one, so the cell positions match those of the test
    // above.
    ds.loadPacketBytes(ds.toPacket().toCborBytes());
    answerSaveDialog(dir.filePath(QStringLiteral("报表")));
    SaveExcel(&grid);

    const ReadSheet sheet = readXlsx(dir.filePath(QStringLiteral("报表.xlsx")));
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    const struct
    {
        int row;
        int column;
        const char* text;
    } texts[] = {
        {2, 2, "00012"}, {2, 3, "张三"}, {2, 5, "O'Neil 的备注"}, {4, 2, "00014"}, {4, 5, "二〇二四"}};
    for (const auto& t : texts) {
        const auto* cell = sheet.at(t.row, t.column);
        ASSERT_NE(cell, nullptr) << t.text;
        EXPECT_EQ(cell->type, QStringLiteral("s")) << t.text;
        EXPECT_EQ(cell->value.toString(), QString::fromUtf8(t.text));
    }
    EXPECT_EQ(sheet.at(3, 5), nullptr) << "null stays empty";
    EXPECT_DOUBLE_EQ(sheet.at(2, 4)->value.toDouble(), 123.45);
}

TEST_F(grid_ExportPrint, SuffixIsAddedOnlyWhenMissing)
{
    fill();
    const struct
    {
        const char* typed;
        // Only .xlsx counts as the suffix, in upper or lower case. So c.XLSX stays as it is, while
        // d.xls becomes d.xls.xlsx.
        const char* written;
    } cases[] = {{"a", "a.xlsx"}, {"b.xlsx", "b.xlsx"}, {"c.XLSX", "c.XLSX"}, {"d.xls", "d.xls.xlsx"}};
    for (const auto& c : cases) {
        answerSaveDialog(dir.filePath(QString::fromLatin1(c.typed)));
        SaveExcel(&grid);
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(c.written)))) << c.typed;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.xlsx.xlsx"))));
}

TEST_F(grid_ExportPrint, EmptyGridAndCancelDoNothing)
{
    // No handler is queued here, because an empty grid must return before it opens a dialog.
    SaveExcel(&grid);
    PrintGrid(&grid, QStringLiteral("会员列表"));
    EXPECT_TRUE(ModalRun::records().isEmpty()) << "no dialog for an empty grid";
    EXPECT_TRUE(MessageBox::records().isEmpty());

    fill();
    // The user cancels: the dialog was opened once, but there is neither a message nor a file.
    ModalRun::setNextHandler([](QDialog& dialog) { dialog.reject(); });
    SaveExcel(&grid);
    EXPECT_EQ(ModalRun::records().size(), 1);
    EXPECT_TRUE(MessageBox::records().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(grid_ExportPrint, UnwritableFileShowsTheErrorNotDone)
{
    fill();
    // The folder "missing" is never created, so the file cannot be written.
    answerSaveDialog(dir.filePath(QStringLiteral("missing/x")));
    SaveExcel(&grid);
    // There is a single message: the error takes the place of the completion text and does not
    // come in addition to it.
    ASSERT_EQ(MessageBox::records().size(), 1);
    EXPECT_NE(MessageBox::records().first().text, QStringLiteral("导出完成！"));
    EXPECT_EQ(MessageBox::records().first().icon, MessageBox::Icon::Error);
}

TEST_F(grid_ExportPrint, PrintOpensThePreviewWithTheTitle)
{
    fill();
    bool preview = false;
    // Capturing by reference works because the handler runs inside PrintGrid, while preview is
    // still in scope. Rejecting the dialog ends the preview without printing.
    ModalRun::setNextHandler([&](QDialog& dialog) {
        preview = qobject_cast<QPrintPreviewDialog*>(&dialog) != nullptr;
        dialog.reject();
    });
    PrintGrid(&grid, QStringLiteral("会员列表"));
    EXPECT_TRUE(preview);
    ASSERT_EQ(ModalRun::records().size(), 1);
    // The title passed to PrintGrid becomes the title of the preview window.
    EXPECT_EQ(ModalRun::records().first().title, QStringLiteral("会员列表"));
}

} // namespace
