/*
 * Runs the client's database helpers against a live server: sorting and footers of a bound grid,
 * loaders for combo boxes, the operation log, search conditions and member figures. Rows go in
 * through exec, a helper is called, and what it left in a widget, list or dataset is compared.
 * U_Name and Chain_ID are shared state that narrows the staff list and is written to the log.
 * Several values contain a quote, so a helper that pasted them into SQL unescaped would fail.
 */
#include "GridTestSupport.h"

#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"

#include <QComboBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace zd;
using namespace zd::test;

namespace {

QStringList items(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

// A new server already holds some rows: chain 01 总店 and the operator admin show up in the lists
// below without being inserted.
class grid_Server : public FreshServerTest
{
};

TEST_F(grid_Server, SortingAndFootersOverARealQuery)
{
    // The footers follow from these rows: points 10 + 9 + 100 + 1 = 120, and money 100.5 + 0.25 -
    // 20 + 3 = 83.75.
    exec("insert into Member(Member_ID,Member_Name,Member_Integral,Member_Money,Member_bz) values"
         "('M1','张三',10,100.5,'甲'),('M2','李四',9,0.25,'乙'),('M3','王五',100,-20,'丙'),('M4','赵六',1,3,"
         "'丁')");
    QWidget window;
    auto* grid = new DataGrid(&window);
    ClientDataSet ds;
    grid->setDataSet(&ds);
    grid->setColumns({gridColumn("Member_ID", "会员卡号", 80, FooterKind::Text, "记录数："),
                      gridColumn("Member_Name", "会员姓名", 80, FooterKind::Count),
                      gridColumn("Member_Integral", "会员积分", 80, FooterKind::Sum),
                      gridColumn("Member_Money", "卡内余额", 80, FooterKind::Sum),
                      gridColumn("Member_bz", "备注")});
    SetDBGrid(&window);
    // The titles are clicked with real mouse events, so the header needs to be laid out on a
    // visible window.
    window.show();
    const QString sql = QStringLiteral(
        "select Member_ID,Member_Name,Member_Integral,Member_Money,Member_bz from Member order by Member_ID");
    ASSERT_TRUE(Select_SQL(sql, ds)) << messageTexts().join('\n').toStdString();
    ASSERT_EQ(ds.fieldByName("Member_bz").type(), FieldType::Memo);

    // Makes M3 current. After sorting it must still be M3, though its 100 points move it from
    // third place to last.
    ds.setRecNo(3);
    QHeaderView* header = grid->view()->horizontalHeader();
    const auto clickTitle = [&](int column) {
        // Aims 5 pixels inside the section's left edge, in viewport coordinates, so the click
        // lands on that title even if the view has scrolled.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    clickTitle(2);
    // Numeric order; sorted as text, 10 and 100 would come before 9.
    EXPECT_EQ(columnTexts(ds, "Member_Integral"), QStringList({"1", "9", "10", "100"}));
    EXPECT_EQ(ds.fieldByName("Member_ID").asString(), QStringLiteral("M3"));
    clickTitle(2);
    EXPECT_EQ(columnTexts(ds, "Member_Integral"), QStringList({"100", "10", "9", "1"}));
    // Clicking a memo column leaves both the rows and the marker of the earlier sort alone.
    clickTitle(4);
    EXPECT_EQ(columnTexts(ds, "Member_Integral"), QStringList({"100", "10", "9", "1"})) << "memo: no sort";
    EXPECT_EQ(grid->sortMarker(2), SortMarker::Descending);

    grid->setColumnVisible(3, false);
    EXPECT_EQ(grid->footerText(1), QStringLiteral("4"));
    EXPECT_EQ(grid->footerText(2), QStringLiteral("120"));
    // Currency's raw value counts ten-thousandths, so 83.75 is 837500.
    EXPECT_EQ(grid->footerValue(3).value<Currency>(), Currency::fromRaw(837500)) << "hidden columns sum too";

    ASSERT_TRUE(Select_SQL(sql, ds));
    EXPECT_EQ(grid->sortMarker(2), SortMarker::None) << "a new query drops the sort and its mark";
    EXPECT_EQ(columnTexts(ds, "Member_ID"), QStringList({"M1", "M2", "M3", "M4"}));
}

TEST_F(grid_Server, LoadersFillListsAndIdsInTheOrderReturned)
{
    // The card and package with a 1 in the _zt column must not be listed.
    exec({"insert into Chain(Chain_ID,Chain_Name) values('02','东店')",
          "insert into Card_Type(id,Card_Name,Card_zt) values('1','金卡',0),('2','停用卡',1),('3','银卡',0)",
          "insert into Package(Package_ID,Package_Name,Package_zt) "
          "values('T1','美白套餐',0),('T2','旧套餐',1)",
          "insert into Staff_LB(Staff_LB) values('美容师'),('店长')",
          "insert into P_Unit(P_Unit) values('瓶')",
          "insert into P_Specification(P_Specification) values('500ml')"});
    QComboBox box;
    QStringList ids;
    // One box and one id list serve several loaders, so each must replace the old content. An id
    // is found by its row in the box: after the cards load, row 1 is 银卡 with id 3, since the
    // skipped card leaves no gap.
    ASSERT_TRUE(Load_Chain(&box, ids));
    EXPECT_EQ(items(box), QStringList({"总店", "东店"}));
    EXPECT_EQ(ids, QStringList({"01", "02"}));
    ASSERT_TRUE(Load_Card_Name(&box, ids));
    EXPECT_EQ(items(box), QStringList({"金卡", "银卡"}));
    EXPECT_EQ(ids, QStringList({"1", "3"}));
    ASSERT_TRUE(Load_Package(&box, ids));
    EXPECT_EQ(items(box), QStringList({"美白套餐"}));
    EXPECT_EQ(ids, QStringList({"T1"}));
    ASSERT_TRUE(Load_Staff_LB(&box));
    EXPECT_EQ(items(box), QStringList({"美容师", "店长"}));
    ASSERT_TRUE(Load_Unit(&box));
    EXPECT_EQ(items(box), QStringList({"瓶"}));
    ASSERT_TRUE(Load_Specification(&box));
    EXPECT_EQ(items(box), QStringList({"500ml"}));
}

TEST_F(grid_Server, StaffListDependsOnTheOperator)
{
    // The doubled quote stores the chain id 0'2. 王五 has Staff_zt 1 and is left out for either
    // operator.
    exec("insert into Staff(Staff_ID,Staff_Name,Chain_ID,Staff_zt) values"
         "('1','张三','01',0),('2','李四','0''2',0),('3','王五','01',1),('4','O''Neil','0''2',0)");
    QComboBox box;
    ASSERT_TRUE(Load_Staff(&box));
    EXPECT_EQ(items(box), QStringList({"张三", "李四", "O'Neil"}));

    U_Name = QStringLiteral("小王");
    // For this operator only staff of his own chain show, so 张三 of chain 01 drops out. The quote
    // in the id must be escaped when the condition is built.
    Chain_ID = QStringLiteral("0'2");
    ASSERT_TRUE(Load_Staff(&box)) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(items(box), QStringList({"李四", "O'Neil"}));
}

TEST_F(grid_Server, OperatorNamesAreAppended)
{
    QComboBox box;
    box.addItem(QStringLiteral("所有操作员"));
    ASSERT_TRUE(Load_U_Name(&box));
    // Unlike the other loaders this one does not clear the box, which keeps a caller's own first
    // entry; a second call therefore repeats admin.
    ASSERT_TRUE(Load_U_Name(&box));
    EXPECT_EQ(items(box), QStringList({"所有操作员", "admin", "admin"}));
}

TEST_F(grid_Server, FailedQueriesLeaveTheListsAsTheyWere)
{
    QComboBox box;
    QStringList ids;
    ASSERT_TRUE(Load_Chain(&box, ids));
    QComboBox names;
    names.addItem(QStringLiteral("所有操作员"));
    // The lists were filled while the server ran. From here each query fails, so a loader may
    // clear its targets only after its query has succeeded.
    server->kill();
    // Cleared so that the last check counts only messages raised by the failed loads.
    MessageBox::clearRecords();

    EXPECT_FALSE(Load_Chain(&box, ids));
    EXPECT_EQ(items(box), QStringList({"总店"}));
    EXPECT_EQ(ids, QStringList({"01"}));
    EXPECT_FALSE(Load_U_Name(&names));
    EXPECT_EQ(items(names), QStringList({"所有操作员"}));
    EXPECT_FALSE(Load_Staff(&box));
    EXPECT_EQ(items(box), QStringList({"总店"}));
    EXPECT_FALSE(MessageBox::records().isEmpty()) << "the call layer told the operator";
}

TEST_F(grid_Server, OperationLogKeepsTheTextIntact)
{
    U_Name = QStringLiteral("O'Neil");
    Chain_ID = QStringLiteral("0'1");
    // The text closes a string literal and goes on with SQL of its own. It must arrive as plain
    // data, unchanged, in a single log row.
    const QString text = QStringLiteral("O'Neil 张 删除产品：'; drop table Sys_Log --");
    ASSERT_TRUE(InsertRz(text)) << messageTexts().join('\n').toStdString();
    ClientDataSet ds;
    ASSERT_TRUE(Select_SQL(QStringLiteral("select U_Name,rq,nr,Chain_ID from Sys_Log"), ds));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldByName("nr").asString(), text);
    EXPECT_EQ(ds.fieldByName("U_Name").asString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(ds.fieldByName("Chain_ID").asString(), QStringLiteral("0'1"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(ds.fieldByName("rq").asString())
                    .hasMatch());
}

TEST_F(grid_Server, ASearchFindsTheTypedTextAndNothingElse)
{
    // Names that the typed characters would reach as wildcards; one more row holds its text in
    // the second column only.
    const QStringList names = {u8("50%折扣"), u8("5000元"),   "a_b",    "axb",   u8("[A]级"), u8("A级"),
                               "O'Neil",      u8("王芳美容"), u8("王"), "C:\\d", "C:d"};
    QStringList rows;
    for (int i = 0; i < names.size(); ++i)
        rows << "insert into ProvideBasic (Provide_id,Provide_Name,Provide_NameShort,Provide_Stop) values (" +
                    QuotedStr(QString::number(i + 1)) + u',' + QuotedStr(names[i]) + ",'',0)";
    // Row 99 is named 乙, which holds none of the typed texts, so only a search that includes the
    // short name can return it.
    const QString second = QStringLiteral("x_%[\\'王");
    rows << u8("insert into ProvideBasic (Provide_id,Provide_Name,Provide_NameShort,Provide_Stop) values "
               "('99','乙',") +
                QuotedStr(second) + ",0)";
    exec(rows);
    auto found = [this](const QString& condition) {
        ClientDataSet ds;
        EXPECT_TRUE(Select_SQL("select Provide_Name from ProvideBasic where " + condition, ds))
            << condition.toStdString() << messageTexts().join('\n').toStdString();
        // The query has no order by, so both sides are sorted before comparing.
        return sorted(columnOf(ds, "Provide_Name"));
    };
    const char* typed[] = {"%", "50%", "_",  "a_b",  "[",  "[A]",  "A]",     "A级",
                           "'", "O'N", "王", "芳美", "\\", "C:\\", "x_%[\\'"};
    for (const char* t : typed) {
        const QString text = u8(t);
        SCOPED_TRACE(t);
        QStringList alone;
        // The expected names are worked out here by plain text search, ignoring case,
        // independently of the SQL under test.
        for (const QString& name : names)
            if (name.contains(text, Qt::CaseInsensitive))
                alone << name;
        // Guards the table: a text found in neither column would pass with empty results and prove
        // nothing. The last one occurs only in the short name, so it must find no name at all.
        ASSERT_FALSE(alone.isEmpty() && !second.contains(text)) << "a case that finds nothing";
        EXPECT_EQ(found(containsSql("Provide_Name", text)), sorted(alone));
        QStringList either = alone;
        // For 王 the names give 王芳美容 and 王, and the second column adds 乙.
        if (second.contains(text))
            either << u8("乙");
        EXPECT_EQ(found(containsCondition({"Provide_NameShort", "Provide_Name"}, text)), sorted(either));
        // Can rightly be empty: 芳美 sits inside 王芳美容 but starts no name.
        QStringList leading;
        for (const QString& name : names)
            if (name.startsWith(text, Qt::CaseInsensitive))
                leading << name;
        EXPECT_EQ(found(startsWithSql("Provide_Name", text)), sorted(leading));
    }
}

TEST_F(grid_Server, PackageUsesAndPointsOfAMember)
{
    // S01 has two rows for A'1, so its uses add up to 3 + 4 = 7. The 5 of S02 and the 9 of member
    // B1 must stay out.
    exec({"insert into Member(Member_ID,Member_Name,Member_Integral) values('A''1','张三',120)",
          "insert into Member_Package(Member_ID,S_id,Package_SYCS) values('A''1','S01',3),('A''1','S01',4),"
          "('A''1','S02',5),('B1','S01',9)"});
    EXPECT_EQ(GetTcSycs(QStringLiteral("A'1"), QStringLiteral("S01")), 7);
    EXPECT_EQ(GetTcSycs(QStringLiteral("A'1"), QStringLiteral("S03")), 0);
    EXPECT_EQ(GetTcSycs(QStringLiteral("nobody"), QStringLiteral("S01")), 0);
    EXPECT_EQ(Get_Hyjf(QStringLiteral("A'1")), 120);
    EXPECT_EQ(Get_Hyjf(QStringLiteral("nobody")), 0);
    // An unknown member or package counts as 0, not as a failure, so the operator gets no message.
    EXPECT_TRUE(MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();
}

} // namespace
