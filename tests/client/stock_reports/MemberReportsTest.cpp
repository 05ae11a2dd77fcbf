/*
 * Tests the member report SQL builders and the two windows that use them, TF_R_Hyxftj for bills
 * and TF_R_Hyxffx for analysis. The first fixture books six small bills through the server, voids
 * one of them and adds two recharges, so its expected rows can be worked out from the booked
 * lines. The second reads the shared scripted month. Query tests build SQL from a filter, run it
 * through the client's call layer and compare the rows as joined texts; window tests set the
 * widgets, query and read the datasets. Booking has to precede the queries, and the logged-in
 * operator decides the branch a bill is stored under.
 */
#include "../ClientTestSupport.h"

#include "client/stock_reports/MemberReportQueries.h"
#include "client/stock_reports/TF_R_Hyxffx.h"
#include "client/stock_reports/TF_R_Hyxftj.h"
#include "platform/ui/DataGrid.h"
#include "tests/fixtures/BillPackets.h"
#include "tests/fixtures/DirectDb.h"
#include "tests/fixtures/ReportDay.h"

#include <QCborArray>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace zd;
using namespace zd::test;
using namespace Qt::StringLiterals;

namespace {

// Decodes the UTF-8 literals; ASCII texts in these tests use the _s suffix instead.
QString hyxfText(const char* text)
{
    return QString::fromUtf8(text);
}

// A dataset's rows as "f1|f2|..." texts, money with two decimals.
QStringList rowsOf(const ClientDataSet& cds, const QStringList& fields)
{
    // Rows come out in dataset order, so a comparison without sorted() also checks the ORDER BY of
    // the query.
    QStringList out;
    for (int r = 0; r < cds.recordCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields) {
            const QVariant v = cds.value(r, cds.fieldIndex(f));
            // Money is recognised by the value's type, not by the field's name. An amount of 350
            // becomes "350.00", while an integer count of 4 stays "4", and the expected texts
            // depend on that difference.
            const bool money = v.metaType() == QMetaType::fromType<Currency>() ||
                               v.metaType() == QMetaType::fromType<double>();
            cells << (money ? QString::number(v.metaType() == QMetaType::fromType<Currency>()
                                                  ? v.value<Currency>().toDouble()
                                                  : v.toDouble(),
                                              'f', 2)
                            : v.toString());
        }
        out << cells.join(u'|');
    }
    return out;
}

// Used where the row order is no part of the expectation. The list is taken by value, so the
// caller's stays as it was. Where the expected side is written without sorted(), its rows must
// already be in text order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Two branches ("01" 总店 and "02" 东店), card types 金卡 and 银卡, two services, a product of list
// price 100 bought in at 50, three members (赵敏 never buys anything) and H01's package items; the
// bills are booked through the server:
//   B1 H01 金卡: S1 at 90 by 张丽, P1 2 × 80 (list 100, factor 0.8); ys 250, yh 10, cash 100, card 140
//   B2 H01: one use of the S2 package item (60) and of the P1 package item (40)
//   B3 H02 银卡: S2 at 80, cash 50, 30 on account
//   B4 walk-in 路人甲: S1 at 100 by WeChat
//   B5 H02: P1 at 100 by Alipay, voided
//   B6 H02 at 东店 by its operator 小周: S1 at 100 in cash
// and the recharges H01 200, H02 100.
class client_member_reports : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        // The card factors lead to the booked prices: 100 × 0.9 = 90 for S1 and 100 × 0.8 = 80 for
        // P1 on a 金卡. In Member_Package the S1 item starts with 0 uses left, S2 with 3 and P1 with
        // 2; Package_lx is 1 for the product item and 0 for the services.
        const char* const rows[] = {
            "insert into Chain (Chain_ID,Chain_Name) values ('02','东店')",
            "insert into Card_Type (id,Card_Name,Services_DZL,Product_DZL,Card_zt) values "
            "('01','金卡',0.9,0.8,0)",
            "insert into Card_Type (id,Card_Name,Services_DZL,Product_DZL,Card_zt) values "
            "('02','银卡',1,1,0)",
            "insert into Services (S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price) values "
            "('S1','面部护理','mbhl','00000001',0,100)",
            "insert into Services (S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price) values "
            "('S2','肩颈按摩','jjam','00000001',0,80)",
            "insert into Product_Lb (Father_Num,Child_Num,NoteName,Folder,FileType,Product_Lb) values "
            "('00000001','00000002','面部',0,0,'00000002')",
            "insert into Product (P_ID,P_Name,P_Name_Code,P_Tm,Product_Lb,P_Unit,P_S_Price,P_ZT) values "
            "('P1','面霜','ms','6900000000011','00000002','瓶',100,0)",
            "insert into Stock (P_ID,Chain_ID,Chain_Name,P_SL,P_CBJ) values ('P1','01','总店',10,50)",
            "insert into Member (Member_ID,Member_Name,Member_Name_Code,Member_Tel,Member_Money,Member_zt,"
            "Member_Card_Type,Member_Staff,Chain_ID,Chain_Name) values "
            "('H01','王芳','wf','13800000001',500,0,'金卡','张丽','01','总店')",
            "insert into Member (Member_ID,Member_Name,Member_Name_Code,Member_Tel,Member_Money,Member_zt,"
            "Member_Card_Type,Chain_ID,Chain_Name) values "
            "('H02','李娜','ln','13800000002',0,0,'银卡','01','总店')",
            "insert into Member (Member_ID,Member_Name,Member_Name_Code,Member_Tel,Member_Money,Member_zt,"
            "Member_Card_Type,Chain_ID,Chain_Name) values "
            "('H03','赵敏','zm','13800000003',0,0,'金卡','01','总店')",
            "insert into Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_SYCS,Package_lx) "
            "values "
            "('H01','S2',3,60,3,0)",
            "insert into Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_SYCS,Package_lx) "
            "values "
            "('H01','S1',2,100,0,0)",
            "insert into Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_SYCS,Package_lx) "
            "values "
            "('H01','P1',2,40,2,1)",
        };
        QStringList statements;
        for (const char* row : rows)
            statements << hyxfText(row);
        exec(statements);
        // This operator belongs to branch 02 and books B6 later on.
        OperatorSpec branchOperator{hyxfText("小周"), u"123"_s, u"02"_s, hyxfText("东店")};
        ASSERT_EQ(addOperator(branchOperator), 0);

        // A package line must name the id of the member's package row. The database assigns these
        // ids, so they are read back and not assumed.
        const qint64 s2Item = serverText(u"select id from Member_Package where S_id='S2'"_s).toLongLong();
        const qint64 p1Item = serverText(u"select id from Member_Package where S_id='P1'"_s).toLongLong();
        // 90 + 2 × 80 = 250 is due; less the discount of 10 that leaves 240, which the 100 in cash
        // and 140 from the card cover exactly, so nothing is owed.
        BillHeader h1 = header(u"H01"_s, 250, 240, 10);
        h1.ssxj = 100;
        h1.czk = 140;
        h1.points = 25;
        b1 = save({h1,
                   {{1, u"S1"_s, hyxfText("面部护理"), 90, 1, hyxfText("张丽")}},
                   {{2, u"P1"_s, hyxfText("面霜"), 80, 2, QString()}},
                   {},
                   {},
                   {{u"P1"_s, 100}}});
        // Package uses were paid for earlier, so the bill's own amounts are 0 although its lines
        // carry 60 and 40. The fourth value of a line is 0 for the service and 1 for the product.
        b2 = save({header(u"H01"_s, 0, 0),
                   {},
                   {},
                   {{s2Item, u"S2"_s, hyxfText("肩颈按摩"), 0, 60, 1},
                    {p1Item, u"P1"_s, hyxfText("面霜"), 1, 40, 1}},
                   {},
                   {}});
        // 80 due and 50 paid leave 30 owing; this is the one bill expected on the debts page.
        BillHeader h3 = header(u"H02"_s, 80, 50);
        h3.ssxj = 50;
        b3 = save({h3, {{1, u"S2"_s, hyxfText("肩颈按摩"), 80, 1, QString()}}, {}, {}, {}, {}});
        // A walk-in is booked under the member id 无 and told by guestName. The reports list him by
        // that name, but the member rankings leave him out.
        BillHeader walkIn = header(u"无"_s, 100, 100);
        walkIn.wx = 100;
        walkIn.guestName = hyxfText("路人甲");
        b4 = save({walkIn, {{1, u"S1"_s, hyxfText("面部护理"), 100, 1, QString()}}, {}, {}, {}, {}});
        BillHeader h5 = header(u"H02"_s, 100, 100);
        h5.zfb = 100;
        b5 = save({h5, {}, {{1, u"P1"_s, hyxfText("面霜"), 100, 1, QString()}}, {}, {}, {}});
        QString text;
        // The bill is booked first and deleted afterwards, because a void leaves stock movements
        // of its own behind, which the sales queries have to cope with.
        ASSERT_EQ(_Server->Delete_Consumption(text, u"H02"_s, b5, U_Name, Chain_ID, 0), 0)
            << text.toStdString();
        recharge(u"H01"_s, 200);
        recharge(u"H02"_s, 100);

        // B6 must be saved under this login to be stored for 东店. H02 belongs to the head office,
        // so the bill shows that the branch comes from the operator and not from the member.
        ASSERT_TRUE(logIn(hyxfText("小周"), u"123"_s));
        BillHeader h6 = header(u"H02"_s, 100, 100);
        h6.ssxj = 100;
        b6 = save({h6, {{1, u"S1"_s, hyxfText("面部护理"), 100, 1, QString()}}, {}, {}, {}, {}});
        ASSERT_TRUE(logIn(u"admin"_s));
        // Puts the globals back to the head office, so that the tests start there whatever the
        // logins before have left in them.
        Chain_ID = u"01"_s;
        Chain_Name = hyxfText("总店");
        MessageBox::clearRecords();
    }

    // Sets the totals alone; the caller fills in the payment ways, and these should add up to ss.
    // What ys leaves after yh and ss is the debt: 80 - 0 - 50 = 30.
    static BillHeader header(const QString& member, double ys, double ss, double yh = 0)
    {
        BillHeader h;
        h.memberId = member;
        h.ys = ys;
        h.ss = ss;
        h.yh = yh;
        return h;
    }

    QString save(const BillInput& bill)
    {
        // saveParams() returns the parameters as an array, of which elements 1 to 5 go to the call
        // in this order; element 0 is not passed on.
        const QCborArray p = saveParams(bill);
        QString result, number;
        const int code =
            _Server->Update_Save_Consumption(result, number, p.at(1), p.at(2), p.at(3), p.at(4), p.at(5));
        // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
        // value. After a failure the test goes on with whatever number holds.
        EXPECT_EQ(code, 0) << result.toStdString();
        return number;
    }

    // A stored-value recharge paid in cash, as the recharge window sends it.
    void recharge(const QString& member, double amount)
    {
        // The row's values are matched to these fields by position, so the two lists have to be
        // changed together. The amount is given for ys, ss, Czk_Sj, Member_Money and ssxj, and the
        // other payment ways are 0.
        DataPacket header;
        header.fields = {{"Member_ID", FieldType::String, 20},  {"ys", FieldType::Float, 0},
                         {"ss", FieldType::Float, 0},           {"yh", FieldType::Float, 0},
                         {"bz", FieldType::String, 100},        {"Czk_Sj", FieldType::Float, 0},
                         {"Member_Money", FieldType::Float, 0}, {"ssxj", FieldType::Float, 0},
                         {"DJQ", FieldType::Float, 0},          {"XYK", FieldType::Float, 0},
                         {"NR", FieldType::String, 100},        {"hylx", FieldType::String, 50},
                         {"Wx", FieldType::Currency, 0},        {"Zfb", FieldType::Currency, 0}};
        header.rows = {PacketRow{member, amount, amount, 0.0, hyxfText("储值卡交费;"), amount, amount, amount,
                                 0.0, 0.0, hyxfText("卡内存入："), QString(), QVariant::fromValue(Currency()),
                                 QVariant::fromValue(Currency())}};
        // Columns but no rows: no employee has a share in this recharge, yet the call still takes
        // the packet.
        DataPacket staff;
        staff.fields = {{"zt", FieldType::Boolean, 0},   {"ygmc", FieldType::String, 50},
                        {"mcjm", FieldType::String, 50}, {"ygid", FieldType::String, 50},
                        {"tcbl", FieldType::Float, 0},   {"tcje", FieldType::Currency, 0}};
        QString text;
        ASSERT_EQ(_Server->Update_Member_Card_Money(text, header.toCbor(), staff.toCbor()), 0)
            << text.toStdString();
    }

    // A range of one day covers the bills, because SetUp() has just booked them.
    BillReportFilter today() const
    {
        BillReportFilter f;
        f.from = f.to = QDate::currentDate();
        return f;
    }
    AnalysisFilter todayAll() const
    {
        AnalysisFilter f;
        f.from = f.to = QDate::currentDate();
        return f;
    }

    // A failed statement is reported with its SQL and the client's messages, then returns no rows,
    // so the comparison in the caller normally fails as well.
    QStringList query(const QString& sql, const QStringList& fields)
    {
        ClientDataSet cds;
        EXPECT_TRUE(Select_SQL(sql, cds)) << sql.toStdString() << messageTexts().join('\n').toStdString();
        return rowsOf(cds, fields);
    }

    // Numbers given out by the server, so expected rows are put together from them at run time. b5
    // is the voided one.
    QString b1, b2, b3, b4, b5, b6;
};

TEST_F(client_member_reports, TheBillSummaryFollowsEveryFilterAndLeavesTheVoidedBillOut)
{
    // qk is what is still owed and xfje is ss plus qk, so B3 shows 30.00 and 50 + 30 = 80.00.
    const QStringList fields{u"DJ_ID"_s, u"M_Name"_s, u"YS"_s, u"SS"_s, u"qk"_s, u"xfje"_s, u"Chain_Name"_s};
    const QString b1Row = b1 + hyxfText("|王芳|250.00|240.00|0.00|240.00|总店");
    const QString b2Row = b2 + hyxfText("|王芳|0.00|0.00|0.00|0.00|总店");
    const QString b3Row = b3 + hyxfText("|李娜|80.00|50.00|30.00|80.00|总店");
    const QString b4Row = b4 + hyxfText("|路人甲|100.00|100.00|0.00|100.00|总店");
    const QString b6Row = b6 + hyxfText("|李娜|100.00|100.00|0.00|100.00|东店");
    struct Case
    {
        const char* what;
        // Changes a filter that already covers today, so a case states just what differs from the
        // plain query.
        std::function<void(BillReportFilter&)> set;
        QStringList expected;
    };
    // Expected rows are compared unsorted and so fix the order, newest first. branchId and
    // branchName are separate ways to limit the branch: the first is the head office's choice, the
    // second matches the name stored in the bill.
    const QList<Case> cases = {
        {"every bill, newest first", [](BillReportFilter&) {}, {b6Row, b4Row, b3Row, b2Row, b1Row}},
        {"yesterday", [](BillReportFilter& f) { f.from = f.to = f.from.addDays(-1); }, {}},
        {"the walk-ins", [](BillReportFilter& f) { f.walkIns = true; }, {b4Row}},
        {"a card type", [](BillReportFilter& f) { f.cardType = hyxfText("金卡"); }, {b2Row, b1Row}},
        {"a member's initials", [](BillReportFilter& f) { f.member = u"wf"_s; }, {b2Row, b1Row}},
        {"the walk-in name", [](BillReportFilter& f) { f.member = hyxfText("路人"); }, {b4Row}},
        {"a LIKE wildcard typed is a plain character", [](BillReportFilter& f) { f.member = u"%"_s; }, {}},
        {"a branch chosen at the head office", [](BillReportFilter& f) { f.branchId = u"02"_s; }, {b6Row}},
        {"a branch operator's stored branch name",
         [](BillReportFilter& f) { f.branchName = hyxfText("东店"); },
         {b6Row}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, otherwise the settings of earlier cases would add up.
        BillReportFilter f = today();
        c.set(f);
        EXPECT_EQ(query(billSummarySql(f), fields), c.expected) << c.what;
    }

    EXPECT_EQ(query(billDebtsSql(today()), {u"DJ_ID"_s, u"Member_Name"_s, u"qk"_s, u"Member_Tel"_s}),
              QStringList{b3 + hyxfText("|李娜|30.00|13800000002")});
    EXPECT_EQ(query(billDetailSql(b1), {u"T_ID"_s, u"lx"_s, u"dj"_s, u"sl"_s, u"zje"_s, u"tcyg"_s}),
              (QStringList{hyxfText("S1|单项护理|90.00|1.00|90.00|张丽"),
                           hyxfText("P1|产品消费|80.00|2.00|160.00|")}));
    // Package product lines are package uses too.
    EXPECT_EQ(query(billDetailSql(b2), {u"T_ID"_s, u"lx"_s, u"zje"_s}),
              (QStringList{hyxfText("S2|套餐消费|60.00"), hyxfText("P1|套餐消费|40.00")}));
    // The voided bill gives no detail lines even when asked for by its number.
    EXPECT_EQ(query(billDetailSql(b5), {u"T_ID"_s}), QStringList{});

    const QStringList lineFields{u"Consumption_id"_s, u"T_ID"_s, u"lx"_s, u"zje"_s, u"Chain_Name"_s};
    // Seven lines: two each from B1 and B2 and one each from B3, B4 and B6. The order is not
    // checked here.
    EXPECT_EQ(sorted(query(billLinesSql(today()), lineFields)),
              sorted({b1 + hyxfText("|S1|单项护理|90.00|总店"), b1 + hyxfText("|P1|产品消费|160.00|总店"),
                      b2 + hyxfText("|S2|套餐消费|60.00|总店"), b2 + hyxfText("|P1|套餐消费|40.00|总店"),
                      b3 + hyxfText("|S2|单项护理|80.00|总店"), b4 + hyxfText("|S1|单项护理|100.00|总店"),
                      b6 + hyxfText("|S1|单项护理|100.00|东店")}));
    BillReportFilter silver = today();
    silver.cardType = hyxfText("银卡");
    // Branch 01 is needed as well as the card type, because B6 is also a 银卡 bill but was booked at
    // branch 02.
    silver.branchId = u"01"_s;
    EXPECT_EQ(query(billLinesSql(silver), lineFields), QStringList{b3 + hyxfText("|S2|单项护理|80.00|总店")});
}

TEST_F(client_member_reports, TheAnalysisPagesGiveTheHandComputedRows)
{
    const AnalysisFilter all = todayAll();
    // H01 has 90 + 160 + 60 + 40 = 350 from 4 lines and H02 has 80 + 100 = 180 from 2, so zcs
    // counts lines and not bills. Package uses count at their package price. H02 has no employee,
    // which leaves the last cell empty.
    EXPECT_EQ(sorted(query(memberRankingSql(all), {u"Member_ID"_s, u"zje"_s, u"zcs"_s, u"Member_Staff"_s})),
              (QStringList{hyxfText("H01|350.00|4|张丽"), u"H02|180.00|2|"_s}));
    AnalysisFilter eastLines = all;
    eastLines.branchId = u"02"_s;
    EXPECT_EQ(query(memberRankingSql(eastLines), {u"Member_ID"_s, u"zje"_s, u"zcs"_s}),
              QStringList{u"H02|100.00|1"_s});

    const QStringList ranking{u"T_ID"_s, u"Chain_Name"_s, u"zsl"_s, u"zje"_s};
    // S1 at the head office is 90 from B1 plus the walk-in's 100, and S2 is 60 from the package
    // plus 80 from B3. Rows are per service and branch, highest amount first.
    EXPECT_EQ(query(serviceRankingSql(all, ServiceLines::All), ranking),
              (QStringList{hyxfText("S1|总店|2.00|190.00"), hyxfText("S2|总店|2.00|140.00"),
                           hyxfText("S1|东店|1.00|100.00")}));
    // Package and Single split the rows above: S2's 140 is 60 here and 80 in the next check, while
    // S1 has no package use and stays the same.
    EXPECT_EQ(query(serviceRankingSql(all, ServiceLines::Package), ranking),
              QStringList{hyxfText("S2|总店|1.00|60.00")});
    EXPECT_EQ(query(serviceRankingSql(all, ServiceLines::Single), ranking),
              (QStringList{hyxfText("S1|总店|2.00|190.00"), hyxfText("S1|东店|1.00|100.00"),
                           hyxfText("S2|总店|1.00|80.00")}));
    AnalysisFilter named = all;
    named.search = hyxfText("肩颈");
    EXPECT_EQ(query(serviceRankingSql(named, ServiceLines::All), ranking),
              QStringList{hyxfText("S2|总店|2.00|140.00")});
    // The product ranking takes the sold pieces alone: the package piece at 40 and the voided
    // piece at 100 are missing from the 160.
    EXPECT_EQ(query(productRankingSql(all), ranking), QStringList{hyxfText("P1|总店|2.00|160.00")});

    EXPECT_EQ(sorted(query(rechargeRankingSql(all), {u"Member_ID"_s, u"zje"_s})),
              (QStringList{u"H01|200.00"_s, u"H02|100.00"_s}));
    AnalysisFilter east = all;
    east.branchId = u"02"_s;
    // Both recharges were made at the head office, so branch 02 has none.
    EXPECT_EQ(query(rechargeRankingSql(east), {u"Member_ID"_s}), QStringList{});

    // 100 × 0.8 × 2 pieces bought in at 50: 160 sold, 100 cost, 60 profit; the package piece moves
    // at amount 0; the voided bill's piece is in no row.
    const QStringList sales{u"p_id"_s, u"p_name"_s, u"NoteName"_s, u"dj"_s,
                            u"sl"_s,   u"zje"_s,    u"cb"_s,       u"lr"_s};
    EXPECT_EQ(sorted(query(productSalesSql(all), sales)),
              sorted({hyxfText("P1|面霜|面部|100.00|2.00|160.00|100.00|60.00"),
                      hyxfText("P1|面霜|面部|0.00|1.00|0.00|50.00|-50.00")}));
    AnalysisFilter barcode = all;
    // The search text has blanks around it and still has to find P1 by its barcode; the two rows
    // are the sale and the package piece.
    barcode.search = u"  6900000000011 "_s;
    EXPECT_EQ(query(productSalesSql(barcode), {u"p_id"_s}).size(), 2);
    EXPECT_EQ(serverText(u"select count(*) from StockChange where zt=7"_s), u"1"_s)
        << "the void reversed its sale";

    // The amount is uses left times price: S2 had 3 and used 1, which leaves 2 × 60 = 120, and P1
    // leaves 1 × 40.
    EXPECT_EQ(sorted(query(packageRemainderSql(u"H01"_s, QString()),
                           {u"S_id"_s, u"S_Name"_s, u"Package_DJ"_s, u"Package_SYCS"_s, u"zje"_s})),
              sorted({hyxfText("S2|肩颈按摩|60.00|2|120.00"), hyxfText("S1|面部护理|100.00|0|0.00"),
                      hyxfText("P1|面霜|40.00|1|40.00")}))
        << "a used-up item still shows, with amount 0";
    // The first argument matches part of a member's name, the second the initials of the item.
    EXPECT_EQ(query(packageRemainderSql(hyxfText("王"), u"ms"_s), {u"S_id"_s}), QStringList{u"P1"_s});
}

// A voided bill counts nowhere, whatever case its void row writes the number in; a sale without a
// bill number is no bill's and stays, beside a return without one.
TEST_F(client_member_reports, ProductSalesLeaveOutVoidedBillsOnly)
{
    const QString day = QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u" 09:00:00"_s;
    // The rows share this beginning up to the date. Kind 6 is a sale with a negative quantity,
    // kind 7 a return with a positive one.
    const QString head =
        u"insert into StockChange (Date_Time,zt,p_id,dj,sl,dzl,cb,Chain_ID,Chain_Name,Bill_ID) "
        "values ('"_s +
        day + u"',"_s;
    // Two pairs: a sale at 7 and a return at 3 that both lack a bill number, and a sale at 9 whose
    // void row spells the number in lower case. Matching empty numbers with each other would
    // wrongly drop the first sale, and a case-sensitive match would keep the last one.
    exec(QStringList{head + hyxfText("6,'P1',7,-1,1,5,'01','总店','')"),
                     head + hyxfText("7,'P1',3,1,1,2,'01','总店','')"),
                     head + hyxfText("6,'P1',9,-1,1,4,'01','总店','XF-CASE-1')"),
                     head + hyxfText("7,'P1',9,1,1,4,'01','总店','xf-case-1')")});
    const QStringList sales{u"p_id"_s, u"dj"_s, u"sl"_s, u"zje"_s, u"cb"_s, u"lr"_s};
    // Beside the two rows from SetUp() there is one more: 1 piece at 7 with cost 5 gives a profit
    // of 2. The return at 3 does not appear as a row.
    EXPECT_EQ(sorted(query(productSalesSql(todayAll()), sales)),
              sorted({u"P1|100.00|2.00|160.00|100.00|60.00"_s, u"P1|0.00|1.00|0.00|50.00|-50.00"_s,
                      u"P1|7.00|1.00|7.00|5.00|2.00"_s}));
}

TEST_F(client_member_reports, TheInactiveMembersAreThoseWhoseLastConsumptionIsOldEnough)
{
    const QStringList fields{u"Member_ID"_s};
    const QDate now = QDate::currentDate();
    EXPECT_EQ(sorted(query(inactiveMembersSql(now, 0, QString()), fields)), (QStringList{u"H01"_s, u"H02"_s}))
        << "days 0: everybody who ever consumed, never the walk-ins nor 赵敏";
    // H01 and H02 both consumed today, so a limit of 7 days finds nobody.
    EXPECT_EQ(query(inactiveMembersSql(now, 7, QString()), fields), QStringList{});

    // H02 last came ten days ago.
    DirectDb(databaseFileOf(*server))
        .exec(u"update Member_Consumption set Date_Time='"_s + now.addDays(-10).toString(u"yyyy-MM-dd"_s) +
              u" 10:00:00' where Member_ID='H02'"_s);
    // The update moved all of H02's bills. Had one stayed at today's date, it would be the last
    // visit and keep H02 off the list.
    EXPECT_EQ(query(inactiveMembersSql(now, 7, QString()), {u"Member_ID"_s, u"Member_Name"_s}),
              QStringList{hyxfText("H02|李娜")});
    // The limit is inclusive: a last visit exactly ten days ago counts for 10 days, but not for 11
    // in the next check.
    EXPECT_EQ(query(inactiveMembersSql(now, 10, QString()), fields), QStringList{u"H02"_s});
    EXPECT_EQ(query(inactiveMembersSql(now, 11, QString()), fields), QStringList{});
    // H02 is inactive long enough but has the initials ln, and H01, who has wf, came today; both
    // conditions must hold.
    EXPECT_EQ(query(inactiveMembersSql(now, 7, u"wf"_s), fields), QStringList{});
}

TEST_F(client_member_reports, TheStatisticsWindowQueriesThePageInFrontWithItsFilters)
{
    TF_R_Hyxftj window;
    window.show();
    // Two fixed entries stand at the front, so card types from the database start at index 2.
    // Index 1 is not a card type but selects the walk-ins.
    EXPECT_EQ(window.ComboBox2->itemText(0), hyxfText("所有类型"));
    EXPECT_EQ(window.ComboBox2->itemText(1), hyxfText("散客"));
    EXPECT_GE(window.ComboBox2->findText(hyxfText("银卡")), 2);
    EXPECT_TRUE(window.ComboBox1->isEnabled());
    EXPECT_FALSE(window.CDS_Hz->active()) << "no query before 查询";

    window.ComboBox2->setCurrentIndex(1);
    window.query();
    EXPECT_EQ(rowsOf(*window.CDS_Hz, {u"M_Name"_s}), QStringList{hyxfText("路人甲")});
    window.ComboBox2->setCurrentIndex(0);
    window.Edit1->setText(u"ln"_s);
    // Return in the search field has to run the query by itself; query() is not called here.
    QTest::keyClick(window.Edit1, Qt::Key_Return);
    EXPECT_EQ(rowsOf(*window.CDS_Hz, {u"DJ_ID"_s}), (QStringList{b6, b3}));
    // The detail lines arrive some time after the summary, so the test waits for them and does not
    // read them at once.
    ASSERT_TRUE(waitUntil([&] { return window.CDS_HzMx->active() && window.CDS_HzMx->recordCount() == 1; }));
    EXPECT_EQ(rowsOf(*window.CDS_HzMx, {u"T_ID"_s}), QStringList{u"S1"_s}) << "the lines of the current bill";

    // The lines page refreshes alone; the summary keeps its rows.
    window.PageControl1->setCurrentIndex(1);
    window.Edit1->clear();
    window.query();
    EXPECT_EQ(window.CDS_Mx->recordCount(), 7);
    // Still the two bills of the search for ln, although that text is gone by now.
    EXPECT_EQ(window.CDS_Hz->recordCount(), 2);
    EXPECT_EQ(window.frontGrid(), window.DBGridEh3);

    window.PageControl1->setCurrentIndex(2);
    window.query();
    EXPECT_EQ(rowsOf(*window.CDS_Qk, {u"DJ_ID"_s}), QStringList{b3});
    // The debts page has a detail dataset of its own, which also follows with a delay; B3 has a
    // single line.
    ASSERT_TRUE(waitUntil([&] { return window.CDS_QkMx->active() && window.CDS_QkMx->recordCount() == 1; }));
}

TEST_F(client_member_reports, ABranchOperatorSeesOnlyTheBillsStoredWithHisBranchName)
{
    ASSERT_TRUE(logIn(hyxfText("小周"), u"123"_s));
    ASSERT_EQ(Chain_ID, u"02"_s);
    TF_R_Hyxftj window;
    EXPECT_FALSE(window.ComboBox1->isEnabled());
    EXPECT_EQ(window.ComboBox1->currentText(), hyxfText("东店"));
    window.query();
    // H02 belongs to 总店, yet B6 appears and his B3 does not, because the branch stored in the bill
    // decides.
    EXPECT_EQ(rowsOf(*window.CDS_Hz, {u"DJ_ID"_s}), QStringList{b6});

    // Bills stored under the branch's former name are not his.
    ASSERT_TRUE(logIn(u"admin"_s));
    exec(hyxfText("update Chain set Chain_Name='东区店' where Chain_ID='02'"));
    // A second login is needed for the client to take up the new branch name, and the window is
    // built after it for the same reason.
    ASSERT_TRUE(logIn(hyxfText("小周"), u"123"_s));
    TF_R_Hyxftj renamed;
    EXPECT_EQ(renamed.ComboBox1->currentText(), hyxfText("东区店"));
    renamed.query();
    // B6 still carries 东店, so a query by the name 东区店 finds nothing.
    EXPECT_EQ(renamed.CDS_Hz->recordCount(), 0);
}

TEST_F(client_member_reports, ScrollingTheSummaryFetchesTheLinesOncePerPause)
{
    BillHeader cash = header(u"无"_s, 10, 10);
    cash.ssxj = 10;
    // 21 new bills and the 5 unvoided ones of SetUp() make the 26 rows expected below. Being the
    // newest, the new ones fill rows 1 to 21.
    for (int i = 0; i < 21; ++i)
        save({cash, {{1, u"S1"_s, hyxfText("面部护理"), 10, 1, QString()}}, {}, {}, {}, {}});
    Clock::setFastMode(false);
    TF_R_Hyxftj window;
    window.show();
    // The key presses below go to the grid, so the window has to be on screen before they are
    // sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.query();
    ASSERT_EQ(window.CDS_Hz->recordCount(), 26);
    // The first detail query has to be over before scrolling starts, or it could not be told from
    // one caused by the keys.
    ASSERT_TRUE(waitUntil([&] { return window.detailQueries() == 1; }));

    QTableView* rows = window.DBGridEh1->view();
    rows->setFocus();
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(rows, Qt::Key_Down);
    // 20 steps down from row 1 end on row 21, the oldest of the bills booked above.
    ASSERT_EQ(window.CDS_Hz->recNo(), 21);
    EXPECT_EQ(window.detailQueries(), 1) << "nothing while the keys come";
    ASSERT_TRUE(waitUntil([&] { return window.detailQueries() == 2; }));
    // Waits for three more pauses, so that a late second query would have time to show up in the
    // counter.
    QTest::qWait(3 * TF_R_Hyxftj::kDetailPauseMs);
    EXPECT_EQ(window.detailQueries(), 2);
    // Compares the lines on display with those stored for the bill the cursor stands on, which
    // catches lines left over from a bill passed on the way.
    EXPECT_EQ(serverText(u"select count(*) from Member_Consumption where Consumption_id="_s +
                         QuotedStr(window.CDS_Hz->fieldByName(u"DJ_ID").asString())),
              QString::number(window.CDS_HzMx->recordCount()));
    EXPECT_EQ(window.CDS_HzMx->recordCount(), 1);
}

TEST_F(client_member_reports, TheAnalysisWindowRunsEachPageAndHidesCostWithoutReport8)
{
    {
        // The inner block destroys this window before the next login, so the clerk's window below
        // is built under his own rights.
        TF_R_Hyxffx window;
        EXPECT_EQ(window.PageControl1->count(), 7);
        auto& sales = window.pages[TF_R_Hyxffx::ProductSalesPage];
        EXPECT_TRUE(sales.grid->isColumnVisible(sales.grid->findColumn(u"cb"_s)));
        EXPECT_EQ(sales.branch->count(), 3) << "所有分店 and both branches";
        sales.branch->setCurrentIndex(sales.branch->findText(hyxfText("东店")));
        window.query(TF_R_Hyxffx::ProductSalesPage);
        // Branch 02 sold a service but no product, so the page is empty until the branch goes back
        // to index 0.
        EXPECT_EQ(sales.cds->recordCount(), 0);
        sales.branch->setCurrentIndex(0);
        QTest::keyClick(sales.search, Qt::Key_Return);
        EXPECT_EQ(sales.cds->recordCount(), 2);

        auto& services = window.pages[TF_R_Hyxffx::ServiceRankingPage];
        // Shows the package lines alone; the general query that follows returns to all lines,
        // three rows of service and branch.
        window.queryServices(ServiceLines::Package);
        EXPECT_EQ(rowsOf(*services.cds, {u"T_ID"_s}), QStringList{u"S2"_s});
        window.query(TF_R_Hyxffx::ServiceRankingPage);
        EXPECT_EQ(services.cds->recordCount(), 3);

        auto& inactive = window.pages[TF_R_Hyxffx::InactivePage];
        EXPECT_EQ(inactive.days->text(), u"7"_s);
        // The preset of 7 days would find nobody today; 0 brings up the two members who have
        // consumed.
        inactive.days->setText(u"0"_s);
        window.query(TF_R_Hyxffx::InactivePage);
        EXPECT_EQ(inactive.cds->recordCount(), 2);
        EXPECT_FALSE(window.pages[TF_R_Hyxffx::PackagePage].cds->active()) << "each page queries alone";
    }
    OperatorSpec clerk{hyxfText("小李"), u"1"_s};
    // Right number n is the n-th digit, so the 0 at the end takes away report right 8 and leaves 1
    // to 7. The array counts sections from 0, hence the - 1.
    clerk.rights[Rights::Report - 1] = u"11111110"_s;
    ASSERT_EQ(addOperator(clerk), 0);
    ASSERT_TRUE(logIn(hyxfText("小李"), u"1"_s));
    TF_R_Hyxffx window;
    auto& sales = window.pages[TF_R_Hyxffx::ProductSalesPage];
    EXPECT_FALSE(sales.grid->isColumnVisible(sales.grid->findColumn(u"cb"_s)));
    // Profit goes together with cost, as amount less profit would give the cost away; the amount
    // itself stays visible.
    EXPECT_FALSE(sales.grid->isColumnVisible(sales.grid->findColumn(u"lr"_s)));
    EXPECT_TRUE(sales.grid->isColumnVisible(sales.grid->findColumn(u"zje"_s)));
}

TEST_F(client_member_reports, EachWindowKeepsItsGridLayoutInGridIni)
{
    {
        TF_R_Hyxftj window;
        window.DBGridEh1->setColumnVisible(window.DBGridEh1->findColumn(u"NR"_s), false);
        // Closing the window is what stores the layout. The block then destroys it, so the next
        // window can know the hidden column from the file alone.
        window.accept();
    }
    TF_R_Hyxftj again;
    EXPECT_FALSE(again.DBGridEh1->isColumnVisible(again.DBGridEh1->findColumn(u"NR"_s)));
    TF_R_Hyxffx other;
    auto& sales = other.pages[TF_R_Hyxffx::ProductSalesPage];
    EXPECT_TRUE(sales.grid->isColumnVisible(sales.grid->findColumn(u"lr"_s)));
}

// Grid.ini names a window's section after its object name, the class name without its "T".
TEST_F(client_member_reports, EachWindowSavesItsGridsUnderItsOwnSection)
{
    // openResizeAndClose does the work of one window, and saved is the beginning expected in the
    // ini value under section and gridKey.
    struct Case
    {
        const char* section;
        const char* gridKey;
        std::function<void()> openResizeAndClose;
        const char* saved;
    };
    // Both windows are left with reject(), so cancelling has to store the widths just as accept()
    // does. The value starts with the first column as field name and width, here "member_id:123:".
    const Case cases[] = {
        {"F_R_Hyxftj", "DBGridEh3.Columns",
         [] {
             TF_R_Hyxftj window;
             window.DBGridEh3->setColumnWidth(0, 123);
             window.reject();
         },
         "member_id:123:"},
        {"F_R_Hyxffx", "DBGridEh7.Columns",
         [] {
             TF_R_Hyxffx window;
             window.pages[TF_R_Hyxffx::ProductSalesPage].grid->setColumnWidth(0, 131);
             window.reject();
         },
         "date_time:131:"},
    };
    for (const Case& c : cases) {
        c.openResizeAndClose();
        const QString section = QString::fromLatin1(c.section);
        const QString key = QString::fromLatin1(c.gridKey);
        // The other columns follow in the same value, so just its beginning is compared.
        EXPECT_TRUE(home->read(u"Grid.ini"_s, section, key).startsWith(QString::fromLatin1(c.saved)))
            << c.section << ": " << home->read(u"Grid.ini"_s, section, key).toStdString();
        // Nothing may be stored under the class name with its leading T.
        EXPECT_EQ(home->read(u"Grid.ini"_s, u'T' + section, key), QString()) << c.section;
    }
}

// The scripted month of the shared report fixture, read as the windows read it.
class client_member_reports_month : public ClientTest
{
protected:
    // The server is started here and not by the base class. It must be ready before it is seeded,
    // and the client connects and logs in after the seeding.
    void SetUp() override
    {
        ClientTest::SetUp();
        server = std::make_unique<TestServer>();
        ASSERT_TRUE(server->waitReady()) << server->log().toStdString();
        booked = reportday::seedReportDay(server->port(), server->password(), databaseFileOf(*server));
        connectTo(*server);
        ASSERT_TRUE(logIn(u"admin"_s));
        MessageBox::clearRecords();
    }
    void TearDown() override
    {
        // The base class clears up the client first, while the server it is connected to still
        // runs; the server goes last.
        ClientTest::TearDown();
        server.reset();
    }

    QStringList query(const QString& sql, const QStringList& fields)
    {
        ClientDataSet cds;
        EXPECT_TRUE(Select_SQL(sql, cds)) << sql.toStdString() << messageTexts().join('\n').toStdString();
        return rowsOf(cds, fields);
    }
    static QDate day(const char* text)
    {
        return QDate::fromString(QString::fromLatin1(text), u"yyyy-MM-dd"_s);
    }
    BillReportFilter month() const
    {
        BillReportFilter f;
        f.from = day(reportday::kFrom);
        f.to = day(reportday::kTo);
        return f;
    }
    AnalysisFilter monthAll() const
    {
        AnalysisFilter f;
        f.from = day(reportday::kFrom);
        f.to = day(reportday::kTo);
        return f;
    }
    // Bills 4 .. 11 of the script by their booking number.
    QString bill(int booking) const { return booked.bills.at(booking <= 8 ? booking - 4 : booking - 5); }

    std::unique_ptr<TestServer> server;
    // The bills are stored without gaps, but booking number 9 is not a bill. Numbers 4 to 8 map to
    // index 0 to 4, and 10 and 11 to index 5 and 6. Asking for 9 would return bill 8.
    reportday::Booked booked;
};

TEST_F(client_member_reports_month, TheBillPagesOfTheMonthLeaveTheVoidedBillOut)
{
    const QStringList fields{u"DJ_ID"_s, u"Member_ID"_s, u"YS"_s, u"SS"_s,  u"XJ"_s, u"CZK"_s,
                             u"XYK"_s,   u"DJQ"_s,       u"wx"_s, u"zfb"_s, u"qk"_s, u"Chain_Name"_s};
    // Rows run from newest to oldest. Bill 8 took 30 in cash when booked and the other 50 came as
    // a repayment, so SS is 80.00 while XJ stays 30.00. Bill 7 uses five payment ways: 20 + 50 +
    // 30 + 60 + 40 = 200.
    EXPECT_EQ(
        query(billSummarySql(month()), fields),
        (QStringList{bill(10) + hyxfText("|A001|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|总店"),
                     bill(8) + hyxfText("|A000|80.00|80.00|30.00|0.00|0.00|0.00|0.00|0.00|0.00|总店"),
                     bill(7) + hyxfText("|A000|200.00|200.00|20.00|0.00|50.00|30.00|60.00|40.00|0.00|总店"),
                     bill(6) + hyxfText("|B001|120.00|120.00|80.00|40.00|0.00|0.00|0.00|0.00|0.00|东店"),
                     bill(5) + hyxfText("|无|80.00|80.00|80.00|0.00|0.00|0.00|0.00|0.00|0.00|总店"),
                     bill(4) + hyxfText("|A001|250.00|250.00|0.00|250.00|0.00|0.00|0.00|0.00|0.00|总店")}))
        << "bill 8 repaid in full owes nothing; bill 11 was voided";
    EXPECT_EQ(query(billDebtsSql(month()), {u"DJ_ID"_s}), QStringList{});

    BillReportFilter lina = month();
    // The filter goes by the branch name stored in the bill, here the one of branch 02.
    lina.branchName = QString::fromUtf8(reportday::kBranch2Name);
    EXPECT_EQ(query(billSummarySql(lina), {u"DJ_ID"_s}), QStringList{bill(6)});
    BillReportFilter walkIns = month();
    walkIns.walkIns = true;
    EXPECT_EQ(query(billSummarySql(walkIns), {u"DJ_ID"_s}), QStringList{bill(5)});

    // 90 + 48 + 30 = 168 is the value of the package uses; the bill's own amounts are 0.00.
    EXPECT_EQ(query(billDetailSql(bill(10)), {u"T_ID"_s, u"lx"_s, u"sl"_s, u"zje"_s}),
              (QStringList{hyxfText("S1|套餐消费|2.00|90.00"), hyxfText("S2|套餐消费|1.00|48.00"),
                           hyxfText("P1|套餐消费|1.00|30.00")}));
    EXPECT_EQ(query(billDetailSql(booked.voidedBill), {u"T_ID"_s}), QStringList{});
    const QStringList lines = query(billLinesSql(month()), {u"Consumption_id"_s, u"zje"_s});
    EXPECT_EQ(lines.size(), 11);
    double total = 0;
    for (const QString& line : lines) {
        // The first cell is the bill number, and the separator in the prefix keeps a longer number
        // with the same beginning from matching.
        EXPECT_FALSE(line.startsWith(booked.voidedBill + u'|'));
        total += line.section(u'|', 1).toDouble();
    }
    // 730 billed for services and products plus 168 of package uses. Sums of this size with two
    // decimals at most are exact enough for the double comparison.
    EXPECT_DOUBLE_EQ(total, 898);
}

TEST_F(client_member_reports_month, TheAnalysisPagesOfTheMonthGiveTheHandComputedRows)
{
    const AnalysisFilter all = monthAll();
    // A001 has 250 from bill 4 and 168 in package uses, 418 over 5 lines. The three members come
    // to 818, and the walk-in's 80, missing here, makes up the 898 of all lines.
    EXPECT_EQ(sorted(query(memberRankingSql(all), {u"Member_ID"_s, u"zje"_s, u"zcs"_s})),
              (QStringList{u"A000|280.00|3"_s, u"A001|418.00|5"_s, u"B001|120.00|2"_s}));

    const QStringList ranking{u"T_ID"_s, u"Chain_Name"_s, u"zsl"_s, u"zje"_s};
    // Each row is the sum of the two splits that follow: S1 at the head office is 90 from packages
    // and 190 single, S2 is 48 and 160.
    EXPECT_EQ(query(serviceRankingSql(all, ServiceLines::All), ranking),
              (QStringList{hyxfText("S1|总店|4.00|280.00"), hyxfText("S2|总店|3.00|208.00"),
                           hyxfText("S2|东店|1.00|80.00")}));
    EXPECT_EQ(query(serviceRankingSql(all, ServiceLines::Package), ranking),
              (QStringList{hyxfText("S1|总店|2.00|90.00"), hyxfText("S2|总店|1.00|48.00")}));
    EXPECT_EQ(query(serviceRankingSql(all, ServiceLines::Single), ranking),
              (QStringList{hyxfText("S1|总店|2.00|190.00"), hyxfText("S2|总店|2.00|160.00"),
                           hyxfText("S2|东店|1.00|80.00")}));
    // Again without the package piece of P1 worth 30; P1 has one row per branch.
    EXPECT_EQ(query(productRankingSql(all), ranking),
              (QStringList{hyxfText("P2|总店|2.00|160.00"), hyxfText("P1|总店|2.00|100.00"),
                           hyxfText("P1|东店|1.00|40.00")}));

    EXPECT_EQ(sorted(query(rechargeRankingSql(all), {u"Member_ID"_s, u"zje"_s})),
              (QStringList{u"A000|300.00"_s, u"B001|200.00"_s}))
        << "the card money of a registration is no recharge";
    AnalysisFilter east = all;
    east.branchId = QString::fromLatin1(reportday::kBranch2);
    EXPECT_EQ(query(rechargeRankingSql(east), {u"Member_ID"_s}), QStringList{u"B001"_s});

    // Compared unsorted, so the order by date is checked too. The pieces of P1 have different
    // costs, 20 each in two rows and 22 in the third, so cost belongs to the movement and not to
    // the product.
    EXPECT_EQ(query(productSalesSql(all), {u"p_id"_s, u"sl"_s, u"zje"_s, u"cb"_s, u"lr"_s}),
              (QStringList{u"P1|1.00|0.00|20.00|-20.00"_s, u"P1|2.00|100.00|40.00|60.00"_s,
                           u"P1|1.00|40.00|22.00|18.00"_s, u"P2|2.00|160.00|100.00|60.00"_s}))
        << "newest first; 100 × 0.8 × 2 bought in at 50 gives 160, 100 and 60";

    EXPECT_EQ(sorted(query(packageRemainderSql(QString::fromLatin1(reportday::kMemberA), QString()),
                           {u"S_id"_s, u"Package_DJ"_s, u"Package_SYCS"_s, u"zje"_s})),
              (QStringList{u"P1|30.00|1|30.00"_s, u"S1|45.00|5|225.00"_s, u"S2|48.00|4|192.00"_s}));

    const QStringList who{u"Member_ID"_s, u"date_time"_s};
    // One day before 05-04 is 05-03, and a last visit on that day still counts. Rows come with the
    // longest absence first.
    EXPECT_EQ(query(inactiveMembersSql(day("2024-05-04"), 1, QString()), who),
              (QStringList{u"B001|2024-05-02 16:00:00"_s, u"A000|2024-05-03 15:00:00"_s}))
        << "A000's voided bill of 05-05 is no consumption";
    // With 0 days the reference day itself is included, which adds A001 to the other two; the
    // walk-in bill brings in no member.
    EXPECT_EQ(query(inactiveMembersSql(day("2024-05-04"), 0, QString()), {u"Member_ID"_s}).size(), 3);
}

} // namespace
