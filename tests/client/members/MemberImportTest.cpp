/*
 * Runs the two workbook import windows against a fresh server, with workbooks written on the spot.
 * A test describes a sheet as headers and rows, workbook saves it to a temporary folder, and the
 * window takes it in with loadFile and imports it with runImport. The outcome is read from the
 * window's Memo1, one line per imported row between a start line and a summary, and from the
 * tables through the rows helper. loadFile is asserted because runImport has nothing to work on
 * without it.
 */
#include "tests/client/ClientTestSupport.h"
#include "tests/fixtures/WorkbookMaker.h"

#include "client/core/WindowTable.h"
#include "client/members/TF_M_InputMember_Sycs.h"
#include "client/members/TF_M_InputMerber_New.h"
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace zd::test;
using zd::MessageBox;

namespace {

// Flattens a header list and value rows into the cell list makeWorkbook takes; cells are addressed
// by row and column counted from 1.
QList<MadeCell> sheet(const QStringList& headers, const QList<QVariantList>& rows)
{
    QList<MadeCell> cells;
    for (int c = 0; c < headers.size(); ++c)
        cells << MadeCell{1, c + 1, headers.at(c), {}};
    // Data starts at row 2, under the headers, so rows[0][0] becomes cell (2, 1). A row may be
    // shorter than the headers, and an invalid QVariant is skipped; both leave the cell out, while
    // an empty string is still passed on. Dates carry a number format, other values none.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            if (rows.at(r).at(c).isValid())
                cells << MadeCell{r + 2, c + 1, rows.at(r).at(c),
                                  rows.at(r).at(c).typeId() == QMetaType::QDate ? QStringLiteral("yyyy-mm-dd")
                                                                                : QString()};
    return cells;
}

} // namespace

// Starts each test with one card type and one service. Other names used in the sheets, such as 银卡
// or 背部按摩, match nothing on the server and are there to be rejected.
class client_MemberImport : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        exec({"insert into Card_Type (id,Card_Name,Card_zt) values ('01','金卡',0)",
              "insert into Services (S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price) "
              "values ('F1','面部护理','mbhl','00000001',0,88)"});
    }

    QString workbook(const QStringList& headers, const QList<QVariantList>& rows, const char* name)
    {
        const QString file = dir.filePath(QString::fromLatin1(name));
        QString error;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. The test then stops at its own check of loadFile.
        EXPECT_TRUE(makeWorkbook(file, sheet(headers, rows), &error)) << error.toStdString();
        return file;
    }
    // Returns the first column of each result row as text, so a query that checks several columns
    // has to join them into one.
    QStringList rows(const QString& sql)
    {
        zd::ClientDataSet ds;
        EXPECT_TRUE(Select_SQL(sql, ds)) << sql.toStdString();
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.field(0).asString();
        return out;
    }

    // Removes its folder when the fixture is destroyed, so the workbooks last as long as the test
    // that made them.
    QTemporaryDir dir;
};

TEST_F(client_MemberImport, EachRowRegistersAMemberAndTheSummaryCountsThem)
{
    const QStringList headers = {"会员卡号", "会员姓名", "会员卡类型", "会员积分", "卡内余额", "会员生日",
                                 "到期日期", "联系电话", "备注",       "性别",     "累计消费", "加入日期"};
    // One case per row: H001 is imported although its points are letters, H002 has fractional
    // points, the second H001 repeats a card number, H003 names an unknown card type, and H004
    // goes in despite unreadable text for balance and birthday. That makes two successes and three
    // failures.
    const QString file =
        workbook(headers,
                 {
                     {"H001", " 王芳 ", "金卡", "abc", 150.5, QDate(1985, 7, 9), QDate(2027, 1, 31),
                      13800000001LL, "老客", "女", 999, QDate(2020, 1, 1)},
                     {"H002", "李娜", "金卡", 12.5, 0, "", "", "", "", "女"},
                     {"H001", "重复", "金卡", 10},
                     {"H003", "赵敏", "银卡", 10},
                     {"H004", "周杰", "金卡", 25, "一百", "生日", "", "", "", "男"},
                 },
                 "members.xls");
    TF_M_InputMerber_New w;
    EXPECT_EQ(w.windowTitle(), "导入会员信息");
    ASSERT_TRUE(w.loadFile(file));
    // Each entry is the sheet column found for one import field, counted from 1. The sixth and
    // seventh are 11 and 12 because 累计消费 and 加入日期 stand last in this sheet: columns are found by
    // header text, not by position.
    EXPECT_EQ(w.mapping(), QList<int>({1, 2, 3, 4, 5, 11, 12, 6, 7, 8, 9, 10}));
    w.runImport();

    const QStringList log = w.Memo1->toPlainText().split(u'\n');
    // The start line, five rows and the summary.
    ASSERT_EQ(log.size(), 7) << log.join('\n').toStdString();
    EXPECT_EQ(log.at(0), "开始导入数据");
    EXPECT_EQ(log.at(1), "导入会员： 王芳 成功") << "the name as the cell has it";
    EXPECT_EQ(log.at(2), "导入会员：李娜失败，失败原因：“12.5”不是有效的整数");
    EXPECT_TRUE(log.at(3).startsWith("导入会员：重复失败，失败原因：服务器返回提示！"))
        << log.at(3).toStdString();
    EXPECT_TRUE(log.at(3).contains("已存在")) << log.at(3).toStdString();
    EXPECT_TRUE(log.at(4).contains("会员卡类型“银卡”不存在")) << log.at(4).toStdString();
    EXPECT_EQ(log.at(5), "导入会员：周杰成功");
    EXPECT_EQ(log.at(6), "导入会员完成；导入成功2个，导入失败3个");
    EXPECT_EQ(rows("select nr from Sys_Log order by id").last(), "导入会员；导入成功2个，导入失败3个");

    // The name is stored trimmed although the log shows its spaces. H004's unreadable birthday
    // becomes an empty one with state 3.
    EXPECT_EQ(
        rows("select Member_ID+'|'+Member_Name+'|'+Member_Birthday+'|'+cast(Member_Birthday_zt as "
             "varchar(2))+'|'+cast(Member_Integral as varchar(9))+'|'+Member_EndDate+'|'+Member_Tel+'|'+"
             "Member_bz+'|'+Member_XB+'|'+Member_Card_Type+'|'+Chain_ID from Member order by Member_ID"),
        QStringList(
            {"H001|王芳|07-09|0|0|2027-01-31|13800000001|老客|女|金卡|01", "H004|周杰||3|25||||男|金卡|01"}))
        << "a birthday as mm-dd of the solar calendar; letters in points are 0";
    // The balance lands on the card with its journal row, which takes no money at the desk.
    EXPECT_EQ(rows("select cast(Member_Money as varchar(20)) from Member where Member_ID='H001'"),
              QStringList({"150.50"}));
    EXPECT_EQ(rows("select BZ+'|'+cast(Member_Money as varchar(20))+'|'+cast(SS as varchar(20)) from "
                   "Member_Account_FKJL where Member_ID='H001'"),
              QStringList({"导入会员时交费;|150.50|0.00"}));
    EXPECT_TRUE(MessageBox::records().isEmpty());
}

TEST_F(client_MemberImport, AnEmptyFirstCardImportsNothingAndSaysSo)
{
    TF_M_InputMerber_New w;
    // The blank card number ends the run at the first row: the valid H1 below it is neither
    // imported nor counted as a failure, so both totals stay 0.
    ASSERT_TRUE(w.loadFile(workbook({"会员卡号", "会员姓名"}, {{"", "王芳"}, {"H1", "李娜"}}, "empty.xlsx")));
    w.runImport();
    EXPECT_EQ(w.Memo1->toPlainText(), "开始导入数据\n导入会员完成；导入成功0个，导入失败0个");
    EXPECT_EQ(rows("select count(*) from Member"), QStringList({"0"}));
}

TEST_F(client_MemberImport, RemainingUsesAreCheckedRowByRowAndBookedByTheOperator)
{
    // The uses import books onto existing members, so H001 has to be there first; H009 is left out
    // to provoke the unknown member message.
    exec("insert into Member (Member_ID,Member_Name,Member_zt,Member_Card_Type,Chain_ID) "
         "values ('H001','王芳',0,'金卡','01')");
    const QString file = workbook({"会员卡号", "项目名称", "剩余次数"},
                                  {{"H001", " 面部护理 ", 10},
                                   {"H001", "背部按摩", 5},
                                   {"H009", "面部护理", 5},
                                   {"H001", "面部护理", 0},
                                   {"H001", "面部护理", "三次"},
                                   {"H001", "面部护理", 3}},
                                  "uses.xlsx");
    TF_M_InputMember_Sycs w;
    EXPECT_EQ(w.windowTitle(), "导入会员剩余次数");
    ASSERT_TRUE(w.loadFile(file));
    w.runImport();
    const QStringList log = w.Memo1->toPlainText().split(u'\n');
    ASSERT_EQ(log.size(), 8) << log.join('\n').toStdString();
    EXPECT_EQ(log.at(1), "导入：H001成功");
    EXPECT_EQ(log.at(2), "导入：H001失败，失败原因：未找到服务项目,服务名称[背部按摩]");
    EXPECT_EQ(log.at(3), "导入：H009失败，失败原因：未找到会员信息,会员卡号[H009]");
    // The rows with 0 and with 三次 get the same refusal: text that is not a number is treated like
    // a count that is not above zero.
    for (int i : {4, 5}) {
        EXPECT_TRUE(log.at(i).startsWith("导入：H001失败，失败原因：服务器返回提示！"))
            << log.at(i).toStdString();
        EXPECT_TRUE(log.at(i).contains("剩余次数必须大于0！")) << log.at(i).toStdString();
    }
    EXPECT_EQ(log.at(6), "导入：H001成功");
    EXPECT_EQ(log.at(7), "导入完成；导入成功2个，导入失败4个");
    EXPECT_EQ(rows("select nr from Sys_Log order by id").last(), "导入；导入成功2个，导入失败4个");
    // The two good rows for the same service stay two packages of 10 and 3 uses and are not
    // merged. The price of 88.00 comes from the service seeded in SetUp, as the sheet has no price
    // column.
    EXPECT_EQ(
        rows("select S_id+'|'+cast(Package_CS as varchar(9))+'|'+cast(Package_SYCS as varchar(9))+'|'+"
             "cast(Package_DJ as varchar(20))+'|'+BZ+'|'+U_Name+'|'+cast(Package_lx as varchar(2)) from "
             "Member_Package where Member_ID='H001' order by id"),
        QStringList({"F1|10|10|88.00|导入|admin|0", "F1|3|3|88.00|导入|admin|0"}));
}

TEST_F(client_MemberImport, BothWindowsAreRegisteredByName)
{
    for (const char* name : {"TF_M_InputMerber_New", "TF_M_InputMember_Sycs"}) {
        const WindowFactory factory = windowFactory(QString::fromLatin1(name));
        // Stops here on an unknown name, because calling an empty factory on the next line would
        // fail.
        ASSERT_TRUE(factory) << name;
        // Created without a parent, so the unique_ptr is the sole owner and deletes the window.
        std::unique_ptr<QDialog> window(factory(nullptr));
        EXPECT_TRUE(dynamic_cast<WorkbookImport*>(window.get())) << name;
    }
}
