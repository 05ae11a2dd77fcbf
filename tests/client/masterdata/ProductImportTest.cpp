/*
 * Runs the product import window from a generated workbook to the database. Each test writes a
 * workbook into a temporary directory, loads it into a TF_M_Input_new, adjusts the column mapping
 * where needed and calls runImport. The outcome is then read from the log in Memo1, from the
 * recorded message boxes and from SQL on the tables that the import fills. Loading has to come
 * before mapping, since the mapping numbers refer to the captions of the loaded sheet.
 */
#include "tests/client/masterdata/MasterdataTestSupport.h"
#include "tests/fixtures/WorkbookMaker.h"

#include "client/masterdata/TF_M_Input_new.h"
#include "client/stock_reports/TF_Stock_Select.h"
#include "client/stock_reports/TFspChange.h"

#include <QCheckBox>
#include <QDateEdit>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace zd::test;
using zd::MessageBox;

namespace {

// Both captions and codes matter: a sheet may name 护肤 or 00000004, while 食品 is absent here so that
// a row using it gets refused.
const QStringList kCategories = {
    "insert into Product_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Product_Lb) "
    "values('00000001','00000002','护肤',0,0,'00000002')",
    "insert into Product_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Product_Lb) "
    "values('00000001','00000004','彩妆',0,0,'00000004')",
};

// The captions in another order than the grid's, and a column no target names.
const QStringList kHeaders = {"产品名称", "产品编号", "条码",     "单位",     "规格", "产品类别",
                              "进价",     "售价",     "库存数量", "成本均价", "备注", "产地"};

// Lays out the captions in sheet row 1 and the data below, with coordinates counted from 1: the
// first value of rows[0] lands in row 2, column 1. A row may be shorter than the captions, and an
// empty list leaves its sheet row without cells.
QList<MadeCell> sheet(const QList<QVariantList>& rows)
{
    QList<MadeCell> cells;
    for (int c = 0; c < kHeaders.size(); ++c)
        cells << MadeCell{1, c + 1, kHeaders.at(c), {}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            if (rows.at(r).at(c).isValid())
                cells << MadeCell{r + 2, c + 1, rows.at(r).at(c), {}};
    return cells;
}

} // namespace

class client_ProductImport : public MasterdataTest
{
protected:
    void SetUp() override
    {
        MasterdataTest::SetUp();
        exec(kCategories);
    }

    // Returns the path even when writing fails, because a gtest ASSERT cannot be used in a
    // function that returns a value. A second call with the default name in one test targets the
    // same path.
    QString workbook(const QList<QVariantList>& rows, const char* name = "products.xlsx")
    {
        const QString file = dir.filePath(QString::fromLatin1(name));
        QString error;
        EXPECT_TRUE(makeWorkbook(file, sheet(rows), &error)) << error.toStdString();
        return file;
    }
    // Splits at every line break, so a failure reason that itself holds one would spread over
    // several entries.
    static QStringList logOf(const TF_M_Input_new& w) { return w.Memo1->toPlainText().split(u'\n'); }

    QTemporaryDir dir;
};

TEST_F(client_ProductImport, ExactCaptionsMapThemselvesAndEachRowBooksItsOpeningStock)
{
    // The rows cover a full product, a price that is no number, an unknown category, a quantity
    // that is no number, and an empty row with a valid product behind it.
    const QString file = workbook({
        {"雪花膏", "P1", 6901234567892LL, "瓶", "50g", "护肤", 20, 45.5, 12, 18.5, "新品", "上海"},
        {"眼影", "P2", "", "盒", "", "00000004", 30, "12元", 0, 0, "", ""},
        {"无类别", "P3", "", "", "", "食品", 1, 2, 3, 1, "", ""},
        {"唇膏", "P4", "", "支", "", "彩妆", 10, 25, "五", 9, "", ""},
        {},
        {"空行之后", "P5", "", "", "", "护肤", 1, 1, 1, 1, "", ""},
    });
    TF_M_Input_new w;
    EXPECT_EQ(w.windowTitle(), "导入产品信息");
    ASSERT_TRUE(w.loadFile(file)) << w.Edit1->text().toStdString();
    // The choices start with the first caption, and the mapping counts them from 1: target 0, the
    // product code, maps to 2 because 产品编号 is the second caption.
    EXPECT_EQ(w.columnChoices().value(0), "产品名称");
    // 产品编号 名称 单位 类别 规格 条码 进价 售价 备注 库存数量 成本均价: by caption, no choice made.
    EXPECT_EQ(w.mapping(), QList<int>({2, 1, 4, 6, 5, 3, 7, 8, 11, 9, 10}));

    w.runImport();
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    const QStringList log = logOf(w);
    // One opening line plus one for each of the four rows before the empty one; P5 leaves no
    // trace.
    ASSERT_EQ(log.size(), 5) << log.join('\n').toStdString();
    EXPECT_EQ(log.at(0), "开始导入数据");
    EXPECT_EQ(log.at(1), "导入商品：雪花膏成功");
    EXPECT_EQ(log.at(2), "导入商品：眼影成功");
    EXPECT_TRUE(log.at(3).startsWith("导入商品：无类别失败，失败原因：服务器返回提示！"))
        << log.at(3).toStdString();
    EXPECT_TRUE(log.at(3).contains("产品类别“食品”不存在！")) << log.at(3).toStdString();
    EXPECT_EQ(log.at(4), "导入商品：唇膏成功") << "a failed row does not stop the loop";
    EXPECT_TRUE(MessageBox::records().isEmpty()) << "no message box inside the loop";

    EXPECT_EQ(
        column("select P_ID+'|'+P_Name+'|'+P_Tm+'|'+Product_Lb+'|'+P_Unit+'|'+P_Specification+'|'+"
               "cast(P_P_Price as varchar(20))+'|'+cast(P_S_Price as varchar(20))+'|'+P_BZ from Product "
               "order by P_ID"),
        QStringList({"P1|雪花膏|6901234567892|00000002|瓶|50g|20.00|45.50|新品",
                     "P2|眼影||00000004|盒||30.00|0.00|", "P4|唇膏||00000004|支||10.00|25.00|"}))
        << "\"12元\" is 0; the category by caption or code; nothing after the empty row";
    // The opening stock of the operator's branch, also of quantity 0, through the stock ledger.
    EXPECT_EQ(column("select P_ID+'|'+Chain_ID+'|'+cast(P_SL as varchar(20))+'|'+cast(P_CBJ as varchar(20)) "
                     "from Stock order by P_ID"),
              QStringList({"P1|01|12|18.50", "P2|01|0|0.00", "P4|01|0|9.00"}));
    // A quantity of 0 still books a movement: P4's 五 is read as 0 and gives sl 0 and kc_sl 0.
    EXPECT_EQ(
        column("select p_id+'|'+cast(zt as varchar(5))+'|'+ztsm+'|'+cast(sl as varchar(20))+'|'+"
               "cast(kc_sl as varchar(20))+'|'+u_name from StockChange order by p_id"),
        QStringList({"P1|1|期初建账|12|12|admin", "P2|1|期初建账|0|0|admin", "P4|1|期初建账|0|0|admin"}));

    // The stock query and the movement query show what the ledger holds.
    TF_Stock_Select stock;
    stock.CheckBox2->setChecked(true);
    stock.query();
    ASSERT_TRUE(stock.CDS_Stock->locate(u"P_ID", QStringLiteral("P1")));
    EXPECT_EQ(stock.CDS_Stock->fieldByName(u"P_SL").asFloat(), 12);
    EXPECT_EQ(stock.CDS_Stock->fieldByName(u"Chain_ID").asString(), "01");
    TFspChange moves;
    moves.Edit1->setText(QStringLiteral("P1"));
    // A day of margin on both sides keeps today's booking in range even if the test runs across
    // midnight.
    moves.DateTimePicker1->setDate(QDate::currentDate().addDays(-1));
    moves.DateTimePicker2->setDate(QDate::currentDate().addDays(1));
    moves.query();
    ASSERT_EQ(moves.CDS_Change->recordCount(), 1);
    EXPECT_EQ(moves.CDS_Change->fieldByName(u"ztsm").asString(), "期初建账");
    EXPECT_EQ(moves.CDS_Change->fieldByName(u"IN_SL").asFloat(), 12);

    // The same workbook again: every row meets an existing code (or its unknown category).
    w.runImport();
    const QStringList again = logOf(w);
    // Still five lines, not ten, so a run starts its log afresh.
    ASSERT_EQ(again.size(), 5);
    for (int i = 1; i < again.size(); ++i)
        EXPECT_TRUE(again.at(i).contains("失败，失败原因：服务器返回提示！")) << again.at(i).toStdString();
    EXPECT_TRUE(again.at(1).contains("已存在")) << again.at(1).toStdString();
    EXPECT_EQ(count("select count(*) from StockChange"), 3) << "a refused row books no stock";
}

TEST_F(client_ProductImport, NoKeyColumnOrAnEmptyFirstKeyImportsNothing)
{
    TF_M_Input_new w;
    ASSERT_TRUE(
        w.loadFile(workbook({{"雪花膏", "", "", "", "", "护肤"}, {"眼影", "P2", "", "", "", "护肤"}})));
    // Column 0 means that no column is chosen for the target.
    w.setMapping(0, 0);
    MessageBox::clearRecords();
    w.runImport();
    ASSERT_EQ(MessageBox::records().size(), 1);
    EXPECT_EQ(MessageBox::records().at(0).caption, "系统信息");
    EXPECT_EQ(MessageBox::records().at(0).text, "请选产品编码对应字段！");
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);

    // Column 2 is 产品编号. The first row has no code there, so the loop ends at once and never
    // reaches P2 in the second row.
    w.setMapping(0, 2);
    w.runImport();
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    EXPECT_EQ(w.Memo1->toPlainText(), "开始导入数据");
    EXPECT_EQ(count("select count(*) from Product"), 0);
}

TEST_F(client_ProductImport, ALostServerFailsTheFollowingRowsAndTheLoopGoesOn)
{
    TF_M_Input_new w;
    ASSERT_TRUE(w.loadFile(workbook({{"甲", "P1", "", "", "", "护肤"},
                                     {"乙", "P2", "", "", "", "护肤"},
                                     {"丙", "P3", "", "", "", "护肤"}})));
    // The signal carries the sheet row, so 2 is 甲, the first data row. The server goes away after
    // that row is stored and before 乙 is sent.
    QObject::connect(&w, &WorkbookImport::rowImported, [&](int row) {
        if (row == 2)
            server.reset();
    });
    w.runImport();
    // Compared as a whole text because the reason contains line breaks.
    EXPECT_EQ(w.Memo1->toPlainText(), "开始导入数据\n导入商品：甲成功\n"
                                      "导入商品：乙失败，失败原因：本地提示：\n连接服务器失败！\n"
                                      "导入商品：丙失败，失败原因：本地提示：\n连接服务器失败！");
    EXPECT_TRUE(MessageBox::records().isEmpty());
}

TEST_F(client_ProductImport, ADamagedWorkbookIsRefusedWithItsReason)
{
    const QString file = dir.filePath(QStringLiteral("broken.xlsx"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Starts with the ZIP signature that an xlsx file has, but the 300 bytes after it form no
    // archive.
    f.write(QByteArray("PK\x03\x04", 4) + QByteArray(300, 'x'));
    // Closing flushes the buffered bytes, so loadFile reads the whole file.
    f.close();
    TF_M_Input_new w;
    EXPECT_FALSE(w.loadFile(file));
    ASSERT_EQ(MessageBox::records().size(), 1);
    EXPECT_EQ(MessageBox::records().at(0).caption, "系统提示");
    EXPECT_EQ(MessageBox::records().at(0).icon, MessageBox::Icon::Error);
    EXPECT_EQ(MessageBox::records().at(0).text, "打开EXCEL失败,错误信息:工作簿已损坏（不是完整的压缩文件）");
    EXPECT_FALSE(w.BitBtn1->isEnabled());
    EXPECT_EQ(w.columnChoices(), QStringList());
}
