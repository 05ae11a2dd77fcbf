/*
 * Runs a table of shop queries through a server and checks the packets that come back, then
 * compares single values with typed expectations. Each table entry carries its SQL, the columns it
 * must give in order, and two row counts, one for a new database and one for a database seeded
 * with shopRowsBatch(). The same loop therefore serves both states and only the flag passed to it
 * picks the count. A change to the schema, to the seeded rows or to the way result types are
 * derived shows up here as a column, width or count that no longer agrees.
 */
#include "ShopRows.h"
#include "SqlServerSupport.h"

#include "platform/data/Currency.h"
#include "tests/fixtures/MemberQuery.h"

#include <gtest/gtest.h>

#include <vector>

using zd::Currency;
using zd::DataPacket;
using zd::FieldType;
using zd::test::kMemberListQuery;
using zd::test::SqlAnswer;
using zd::test::SqlServer;

namespace {

// One expected result column. The helpers below build these so that a case reads like a select
// list, and expectColumns compares them with the packet by position.
struct Col
{
    const char* name;
    FieldType type;
    // A width of 0 is a real expectation and is compared; only a negative value skips the check.
    int size = -1; // -1: any width
};

// One query with everything known about its answer. The columns hold in both database states,
// since an answer without rows must still describe its fields; only the row count depends on the
// seeding.
struct ClientQuery
{
    // Goes into the trace of a failing check, so it should tell the case apart from its
    // neighbours.
    const char* what;
    QString sql;
    // In the order of the select list. For a select * this is the order of the table's columns,
    // followed by those of any joined table.
    std::vector<Col> columns;
    // Not always 0: a new database already answers one row for the branch, operator and settings
    // tables, and an aggregate without GROUP BY, such as max(Member_ID), gives one row even over
    // an empty table.
    int rowsFresh;  // on a new database
    // Counts what passes the query's own conditions, not what the table holds. The member list
    // gives 2, for example, but 1 once it is narrowed to a branch, a card type and a name. Rows
    // added to the batch can change many of these numbers at once.
    int rowsFilled; // after shopRowsBatch()
};

// Takes the bytes of the literal as UTF-8, so Chinese text in a condition or an expected value
// becomes the same characters the server is asked for. It also yields a QString where a QVariant
// is built, not a bare character pointer.
QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A text column. Leave the width out where the text is computed or merged from several sources, as
// with a CASE, a concatenation or a UNION ALL of two name columns; the default of -1 then reaches
// expectColumns and no width is compared.
Col S(const char* n, int size = -1)
{
    return {n, FieldType::String, size};
}
// Long text without a declared width. The 0 is checked like any other size, so a memo column that
// arrived with a width would fail.
Col Memo(const char* n)
{
    return {n, FieldType::Memo, 0};
}
// Whole numbers, including results that no table column declares: count(*) and ident_current are
// expected as Integer too.
Col I(const char* n)
{
    return {n, FieldType::Integer, 0};
}
// Floating values, which include money multiplied by a floating quantity: dj is Currency and sl is
// Float, so dj*sl is expected as Float.
Col F(const char* n)
{
    return {n, FieldType::Float, 0};
}
// Money, which survives subtraction, sum() and multiplication by an integer: ys-ss-yh, sum(tcje)
// and Package_DJ*Package_SYCS are all expected as Currency. Compare dj*sl, where the floating
// factor makes the result Float.
Col C(const char* n)
{
    return {n, FieldType::Currency, 0};
}
// A column that arrives as a Boolean although the queries filter it with numbers, as Package_zt=0
// does.
Col B(const char* n)
{
    return {n, FieldType::Boolean, 0};
}
// Binary data. The seeded photo is null, as the value test below shows, so the field type cannot
// be read off the row's value and has to come from the column itself.
Col Blob(const char* n)
{
    return {n, FieldType::Blob, 0};
}

// The columns of kMemberListQuery, shared by the three cases that append different conditions to
// it. The order must follow that query's select list, because the comparison goes by position.
// Member_csrq and Member_zt_bz are listed without a width, so only their names and type are
// checked.
std::vector<Col> memberColumns()
{
    return {S("Member_ID", 20),      S("Member_Name", 100),    S("Member_Name_Code", 100),
            S("Member_XB", 20),      S("Member_Birthday", 20), I("zcs"),
            I("Member_Birthday_zt"), I("Member_Integral"),     I("Member_zt"),
            S("Member_Tel", 50),     S("Member_EndDate", 20),  S("jsr_id", 20),
            S("jsr_name", 50),       C("Member_Money"),        S("Member_Card_Type", 50),
            S("Member_Staff", 50),   S("Member_Skin", 500),    S("Member_Nursing", 500),
            S("OpenID", 50),         S("NickName", 50),        Memo("Member_bz"),
            C("Member_xfje"),        S("Chain_ID", 20),        S("Chain_Name", 100),
            S("Member_U_ID", 20),    S("Member_Pass", 20),     S("Member_JoinDate", 20),
            S("Member_csrq"),        S("Member_zt_bz")};
}

// The cases both table-driven tests run. Expected names follow the spelling in the query, not that
// of the table: asking for Package_id gives Package_id, while select * on the same table gives
// Package_ID. A column without a name or alias is Column1, and a name that occurs twice in a join
// gets a suffix, so the second Product_Lb of the product list arrives as Product_Lb_1.
const std::vector<ClientQuery>& clientQueries()
{
    // Built once, on the first call, and kept until the program ends, which is what makes
    // returning a reference sound. Several cases work on dates held as text: left(...,10) cuts a
    // time stamp to its day, so comparing strings orders days correctly. The return visit case
    // adds S_HF days before comparing; a line of 2024-03-01 with S_HF 7 becomes 2024-03-08, the
    // first day inside its range.
    static const std::vector<ClientQuery> cases = {
        {"staff loader", "select Staff_Name from Staff where Staff_zt=0", {S("Staff_Name", 50)}, 0, 1},
        {"staff loader of a branch",
         "select Staff_Name from Staff where Chain_ID='01' and Staff_zt=0",
         {S("Staff_Name", 50)},
         0,
         1},
        {"staff categories", "select * from Staff_LB order by id ", {I("id"), S("Staff_LB", 50)}, 0, 1},
        {"branches",
         "select Chain_ID,Chain_Name from Chain ",
         {S("Chain_ID", 50), S("Chain_Name", 200)},
         1,
         2},
        {"card types",
         "select Card_Name,id from Card_Type where Card_zt=0 ",
         {S("Card_Name", 50), S("id", 20)},
         0,
         1},
        {"packages",
         "select Package_Name,Package_id from Package where Package_zt=0 ",
         {S("Package_Name", 50), S("Package_id", 20)},
         0,
         1},
        {"specifications", "select * from P_Specification ", {S("P_Specification", 50)}, 0, 1},
        {"units", "select * from P_Unit ", {S("P_Unit", 50)}, 0, 1},
        {"operator names", "select U_Name from Users", {S("U_Name", 50)}, 1, 1},
        {"branch records",
         "select * from Chain",
         {S("Chain_ID", 50), S("Chain_Name", 200), S("Chain_Tel", 50), S("Chain_Address", 200),
          S("Chain_BZ", 200)},
         1,
         2},
        {"points settings",
         "select * from Jfsz",
         {C("Services_Jf"), C("Product_Jf"), C("Package_JF"), B("Member_Birthday"), I("Double_zt"),
          S("Double_Begin", 20), S("Double_End", 20), S("Double_Week", 7)},
         1,
         1},
        {"SMS settings",
         "select * from SMS_SYS",
         {I("net"), B("hysr"), B("hyjf"), B("hyxf"), B("dhjf"), Memo("hysr_nr"), Memo("hyjf_nr"),
          Memo("hyxf_nr"), Memo("dhjf_nr"), S("SMS_Pass", 100)},
         1,
         1},
        {"system parameters",
         "select * from Sys_Parameter",
         {I("MemberBirthday_Remind"),
          I("MemberMaturity_Remind"),
          I("MemberReturn_Remind"),
          I("MemberNursing_Remind"),
          B("Stock"),
          B("UseID"),
          B("SavePhoto"),
          B("FuzzySelect"),
          B("CreditCard"),
          B("MemberClear"),
          B("Telephone"),
          B("SMS_TX"),
          S("SelectTJ", 6),
          I("xsw"),
          I("ygtc"),
          B("IC"),
          I("IC_LX"),
          I("IC_DK"),
          S("IC_MM", 100),
          Memo("jfbz_add"),
          Memo("jfbz_dec")},
         1,
         1},
        {"operators",
         "select * from Users",
         {S("id", 50), S("U_Name", 50), S("U_Pass", 50), S("Chain_ID", 20), S("Chain_Name", 200),
          S("M_Consume", 50), S("Member", 50), S("Report", 50), S("Stock", 50), S("Basic_Settings", 50),
          S("System", 50)},
         1,
         1},
        {"followers",
         "select * from WeChatUser",
         {S("OpenID", 50), S("nickname", 100), S("nicknamejm", 100), S("sex", 10), S("address", 200),
          S("subscribe_time", 20), S("remark", 200), S("subscribe_scene", 50), B("usehyxx"),
          S("Hyxx_mc", 100)},
         0,
         1},
        {"packages with content",
         "select * from Package where Package_id<>''",
         {S("Package_ID", 20), S("Package_Name", 50), S("Package_Name_Code", 100), C("Package_Value"),
          C("Package_Price"), B("Package_zt"), S("Package_bz", 200), I("Package_QX"), Memo("Package_mx")},
         0,
         1},
        {"service price by name",
         q("select S_Price,S_ID from Services where S_Name='洗发'"),
         {C("S_Price"), S("S_ID", 50)},
         0,
         1},
        {"next card number", "select max(Member_ID) from Member", {S("Column1")}, 1, 1},
        {"card number in use",
         "select count(Member_ID) from Member where Member_ID='00001'",
         {I("Column1")},
         1,
         1},
        {"member photos",
         "select * from Member_Photo where Member_ID='00001'",
         {I("id"), S("Member_ID", 20), Blob("Member_Photo"), S("Photo_Simple", 40), Memo("Photo_Detailed")},
         0,
         1},
        {"member list", QString::fromUtf8(kMemberListQuery) + " where Member_zt=0", memberColumns(), 0, 2},
        {"member list of a branch and card type",
         QString::fromUtf8(kMemberListQuery) +
             q(" where Member_zt=0 and Member.Chain_ID='01' and Member_Card_Type='金卡' and "
               "(Member.Member_ID like '%王%' or Member_Name like '%王%' or Member_Name_Code like '%王%')"),
         memberColumns(), 0, 1},
        {"member search by birthday and joining day",
         QString::fromUtf8(kMemberListQuery) +
             " where Member.Member_ID<>'' and right(Member_Birthday, 5) >= '06-01' and "
             "right(Member_Birthday, 5) <= '06-30' and left(Member_JoinDate, 10) >= '2024-01-01' and "
             "left(Member_JoinDate, 10) <= '2024-12-31'",
         memberColumns(), 0, 1},
        {"operation log",
         "select * from Sys_Log where left(rq,10) >= '2024-03-01' and left(rq,10) <= "
         "'2024-03-31' and U_Name='admin'",
         {I("id"), S("U_Name", 50), S("rq", 20), Memo("nr"), S("Chain_ID", 20)},
         0,
         1},
        {"consumption summary",
         q("select Member_Account.Member_ID, case Member_Account.Member_ID when '无' then Temp_M_Name else "
           "Member_name end as M_Name, case Member_Account.Member_ID when '无' then Temp_M_Tel else "
           "Member_tel end as tel, Member_Card_Type, Member_Account.Date_Time, YS, ss, yh, XJ, CZK, XYK, "
           "DJQ, "
           "wx, zfb, Consumption_Integral, ys-ss-yh as qk, ys-yh as xfje, U_Name, Member_Account.Chain_Name, "
           "NR, dj_id from Member_Account left join Member on Member_Account.Member_ID=Member.Member_ID "
           "where Consumption_ZT=2 and left(Member_Account.Date_Time,10) >= '2024-03-01' and "
           "left(Member_Account.Date_Time,10) <= '2024-03-31' order by Member_Account.Date_Time desc"),
         {S("Member_ID", 20),
          S("M_Name"),
          S("tel"),
          S("Member_Card_Type", 50),
          S("Date_Time", 20),
          C("YS"),
          C("ss"),
          C("yh"),
          C("XJ"),
          C("CZK"),
          C("XYK"),
          C("DJQ"),
          C("wx"),
          C("zfb"),
          I("Consumption_Integral"),
          C("qk"),
          C("xfje"),
          S("U_Name", 50),
          S("Chain_Name", 100),
          Memo("NR"),
          S("dj_id", 20)},
         0,
         2},
        {"debts",
         "select Member_Account.Member_ID, Member_Name, Member_Account.Date_Time, YS, YH, "
         "Consumption_Integral, ys-ss-yh as qk, Member_Tel from Member_Account left join Member on "
         "Member_Account.Member_ID=Member.Member_ID where Consumption_ZT=2 and ys-ss-yh >0",
         {S("Member_ID", 20), S("Member_Name", 100), S("Date_Time", 20), C("YS"), C("YH"),
          I("Consumption_Integral"), C("qk"), S("Member_Tel", 50)},
         0,
         1},
        {"bill lines",
         q("select T_ID, T_Name, case zt when 1 then '单项护理' when 2 then '产品消费' when 3 then "
           "'套餐消费' "
           "end as lx, dj, sl, dj*sl as zje, tcyg from Member_Consumption where "
           "Consumption_id='XF202403010001'"),
         {S("T_ID", 20), S("T_Name", 100), S("lx"), C("dj"), F("sl"), F("zje"), S("tcyg", 200)},
         0,
         3},
        {"consumption ranking",
         "select Member.Member_ID, Member_Name, Member_Card_Type, Member_Tel, Member.Chain_Name, "
         "Member_Staff, "
         "sum(dj*sl) as zje, count(*) as zcs from Member left join Member_Consumption on "
         "Member.Member_ID=Member_Consumption.Member_ID where left(Member_Consumption.Date_Time,10) between "
         "'2024-03-01' and '2024-03-31' group by Member.Member_ID, Member_Name, Member_Card_Type, "
         "Member_Tel, "
         "Member.Chain_Name, Member_Staff",
         {S("Member_ID", 20), S("Member_Name", 100), S("Member_Card_Type", 50), S("Member_Tel", 50),
          S("Chain_Name", 100), S("Member_Staff", 50), F("zje"), I("zcs")},
         0,
         1},
        {"remaining package uses",
         "select Member_Package.Member_ID, Member_Name, Member_Package.S_id, S_Name, Package_DJ, "
         "Package_SYCS, "
         "Package_DJ*Package_SYCS as zje from Member_Package left join Member on "
         "Member_Package.Member_ID=Member.Member_ID left join Services on Member_Package.S_id=Services.S_ID "
         "where Package_lx=0 union all select Member_Package.Member_ID, Member_Name, Member_Package.S_id, "
         "p_Name as S_Name, "
         "Package_DJ, Package_SYCS, Package_DJ*Package_SYCS as zje from Member_Package left join Member on "
         "Member_Package.Member_ID=Member.Member_ID left join Product on Member_Package.S_id=Product.P_ID "
         "where Package_lx=1",
         {S("Member_ID", 20), S("Member_Name", 100), S("S_id", 20), S("S_Name"), C("Package_DJ"),
          I("Package_SYCS"), C("zje")},
         0,
         2},
        {"product sales detail",
         "select StockChange.Date_Time, StockChange.p_id, p_name, NoteName, p_Unit, dj, abs(sl) as sl, "
         "dj*abs(sl)*dzl as zje, cb*abs(sl) as cb, (dj*dzl-cb)*abs(sl) as lr from StockChange left join "
         "Product on StockChange.p_id=Product.P_ID left join Product_Lb on "
         "Product.Product_Lb=Product_Lb.Child_Num where StockChange.zt=6 order by StockChange.Date_Time desc",
         {S("Date_Time", 20), S("p_id", 20), S("p_name", 50), S("NoteName", 100), S("p_Unit", 50), C("dj"),
          F("sl"), F("zje"), F("cb"), F("lr")},
         0,
         1},
        {"product sales summary",
         "select StockChange.p_id, p_name, Product.Product_Lb, NoteName, p_Unit, sum(abs(sl)) as sl, "
         "sum(dj*abs(sl)*dzl) as zje from StockChange left join Product on StockChange.p_id=Product.P_ID "
         "left join Product_Lb on Product.Product_Lb=Product_Lb.Child_Num where StockChange.zt=6 and "
         "Product.Product_Lb in ('00000002','00000005') group by StockChange.p_id, p_name, "
         "Product.Product_Lb, NoteName, p_Unit",
         {S("p_id", 20), S("p_name", 50), S("Product_Lb", 20), S("NoteName", 100), S("p_Unit", 50), F("sl"),
          F("zje")},
         0,
         1},
        {"commission summary",
         "select Staff_name, sum(tcje) as zje from StaffTC where left(Date_Time,10) >= '2024-03-01' and "
         "left(Date_Time,10) <= '2024-03-31' group by Staff_name",
         {S("Staff_name", 50), C("zje")},
         0,
         1},
        {"commission detail",
         "select StaffTC.Date_Time, Staff_name, T_ID, T_Name, StaffTC.Member_ID, Member_Name, dj*sl as zje, "
         "tcje, StaffTC.U_Name, tcbz from StaffTC left join Member on StaffTC.Member_ID=Member.Member_ID "
         "order by StaffTC.Date_Time desc",
         {S("Date_Time", 20), S("Staff_name", 50), S("T_ID", 20), S("T_Name", 100), S("Member_ID", 20),
          S("Member_Name", 100), F("zje"), C("tcje"), S("U_Name", 50), S("tcbz", 300)},
         0,
         2},
        {"staff product sales",
         "select Date_Time, T_ID, T_Name, dj, sl, dj*sl as zje, tcyg from Member_Consumption where zt=2 and "
         "tcyg like '%李四%'",
         {S("Date_Time", 20), S("T_ID", 20), S("T_Name", 100), C("dj"), F("sl"), F("zje"), S("tcyg", 200)},
         0,
         1},
        {"receipt service lines",
         "select T_ID, S_Name, dj, sl, dj*sl as zje, tcyg as tcbz, S_Price as yj from Member_Consumption "
         "join Services on Member_Consumption.T_ID=Services.S_id where zt=1 and "
         "Consumption_id='XF202403010001'",
         {S("T_ID", 20), S("S_Name", 50), C("dj"), F("sl"), F("zje"), S("tcbz", 200), C("yj")},
         0,
         1},
        {"receipt package lines",
         "select T_ID, S_Name, dj, sl as XFCS, SYCS, dj*sl as zje, tcyg as tcbz, S_Price as yj from "
         "Member_Consumption join Services on T_ID=S_ID where zt=3 and Consumption_id='XF202403010001' "
         "union all select T_ID, P_Name as S_Name, dj, sl as XFCS, SYCS, dj*sl as zje, tcyg as tcbz, "
         "P_S_Price as yj from Member_Consumption join Product on T_ID=P_ID where zt=4 and "
         "Consumption_id='XF202403010001'",
         {S("T_ID", 20), S("S_Name"), C("dj"), F("XFCS"), I("SYCS"), F("zje"), S("tcbz", 200), C("yj")},
         0,
         2},
        {"purchase history",
         "select id, Date_Time, dj, sl, dj*sl as zje from StockChange where p_id='P001' and zt in (2,3) "
         "order by Date_Time desc",
         {I("id"), S("Date_Time", 20), C("dj"), F("sl"), F("zje")},
         0,
         1},
        {"return visits",
         q("select Member.Member_ID, Member_Name, Member_Tel, '会员回访提醒' as lx, "
           "Member_Consumption.Date_Time as Remind_bz, S_Name+'消费后'+cast(S_HF as varchar(10))+'天回访;' "
           "as Remind_Content from Member_Consumption join Member on "
           "Member_Consumption.Member_ID=Member.Member_ID join Services on "
           "Member_Consumption.T_ID=Services.S_ID where (Member_Consumption.zt=1 or Member_Consumption.zt=3) "
           "and Member_Consumption.Chain_ID='01' and S_HF<>0 and "
           "convert(varchar(10),cast(left(Date_Time,10) as datetime)+S_HF,120) between '2024-03-08' and "
           "'2024-03-10'"),
         {S("Member_ID", 20), S("Member_Name", 100), S("Member_Tel", 50), S("lx"), S("Remind_bz", 20),
          S("Remind_Content")},
         0,
         2},
        {"birthday notices",
         q("select Member_ID, Member_Name, Member_Tel, '生日提醒' as lx, '公历'+right(Member_Birthday,5) as "
           "Remind_bz, Member_Money, Member_xfje, Member_Integral from Member where Member_Birthday_zt=0 and "
           "Member_Birthday<>'' and right(Member_Birthday,5)>='06-01' and right(Member_Birthday,5)<='06-08' "
           "and (SrSMS_ZT<>'2024' or SrSMS_ZT is null) union all select Member_ID, Member_Name, Member_Tel, "
           "'生日提醒' as lx, '农历'+right(Member_Birthday,5) as Remind_bz, Member_Money, Member_xfje, "
           "Member_Integral from Member where Member_Birthday_zt=1 and Member_Birthday<>'' and "
           "right(Member_Birthday,5)>='03-10' and right(Member_Birthday,5)<='03-20' and (SrSMS_ZT<>'2024' or "
           "SrSMS_ZT is null)"),
         {S("Member_ID", 20), S("Member_Name", 100), S("Member_Tel", 50), S("lx"), S("Remind_bz"),
          C("Member_Money"), C("Member_xfje"), I("Member_Integral")},
         0,
         2},
        {"handover records",
         "select Rq_Begin, Rq_End, XJ, CZK, XYK, DJQ, wx, zfb, U_Name, Chain_ID from U_Jbtj where "
         "left(Rq_End,10) between '2024-03-01' and '2024-03-31'",
         {S("Rq_Begin", 20), S("Rq_End", 16), C("XJ"), C("CZK"), C("XYK"), C("DJQ"), C("wx"), C("zfb"),
          S("U_Name", 50), S("Chain_ID", 20)},
         0,
         1},
        {"calls",
         "select * from Tel_Record where left(Date_Time,10) >= '2024-03-01' and left(Date_Time,10) <= "
         "'2024-03-01' and (M_id like '%138%' or M_Name like '%138%' or Tel_HM like '%138%')",
         {I("id"), S("Date_Time", 20), S("M_id", 20), S("M_Name", 100), S("Tel_HM", 40)},
         0,
         1},
        {"products with their category",
         "select * from Product left join Product_Lb on Product.Product_Lb=Product_Lb.Child_Num",
         {S("P_ID", 20),
          S("P_Name", 50),
          S("P_Name_Code", 100),
          S("P_Tm", 20),
          S("Product_Lb", 20),
          S("P_Unit", 50),
          S("P_Specification", 50),
          C("P_P_Price"),
          C("P_S_Price"),
          B("P_ZT"),
          B("P_Set"),
          S("P_BZ", 300),
          B("P_Jfzt"),
          I("P_Jf"),
          C("ZJ_Price"),
          I("id"),
          S("Father_Num", 8),
          S("Child_Num", 8),
          S("NoteName", 100),
          I("Folder"),
          I("FileType"),
          S("Product_Lb_1", 8)},
         0,
         1},
        {"category identity", "select ident_current('Services_Lb')", {I("Column1")}, 1, 1},
    };
    return cases;
}

// Compares the field list of one answer with the expected columns: count first, then name, type
// and, where given, width. It looks at no rows, so it works the same on an empty result.
void expectColumns(const ClientQuery& c, const DataPacket& p)
{
    // The loop below indexes the packet's fields by the expected position, so unequal counts must
    // stop here. ASSERT leaves only this function; the caller goes on to check the row count.
    ASSERT_EQ(p.fields.size(), qsizetype(c.columns.size()));
    for (size_t i = 0; i < c.columns.size(); ++i) {
        const Col& want = c.columns[i];
        const zd::FieldDef& got = p.fields[qsizetype(i)];
        // The comparison is case-sensitive, so Staff_name and Staff_Name are different columns
        // here.
        EXPECT_EQ(got.name, QString::fromUtf8(want.name)) << "column " << i;
        EXPECT_EQ(zd::fieldTypeName(got.type), zd::fieldTypeName(want.type)) << want.name;
        // S("Staff_Name", 50) demands exactly 50 and I("id") exactly 0, while S("lx") carries -1
        // and passes with any width.
        if (want.size >= 0) {
            EXPECT_EQ(got.size, want.size) << want.name;
        }
    }
}

// Sends every case in table order and checks its answer. The flag only chooses which row count to
// expect; the caller must have seeded the server before passing true.
void runClientQueries(SqlServer& server, bool filled)
{
    for (const ClientQuery& c : clientQueries()) {
        SCOPED_TRACE(c.what);
        const SqlAnswer a = server.query(c.sql);
        // A refused query has no packet worth comparing, so this ends the whole run and later
        // cases are not tried. The softer checks below let the loop continue, so one run can
        // report several wrong answers.
        ASSERT_EQ(a.code, 0) << a.message.toStdString();
        EXPECT_TRUE(a.message.isEmpty());
        // Must hold without rows as well: on a new database many of the cases match nothing, yet
        // the columns have to be described.
        EXPECT_FALSE(a.packet.fields.isEmpty());
        expectColumns(c, a.packet);
        EXPECT_EQ(a.packet.rows.size(), filled ? c.rowsFilled : c.rowsFresh);
        // validate() reports a bad packet by throwing. Caught here, that counts as a failure of
        // this case, and the remaining cases still run.
        EXPECT_NO_THROW(a.packet.validate());
    }
}

// googletest builds a new fixture object for each test, so each one starts its own server. Rows
// seeded by one test therefore cannot disturb the counts another expects of a new database.
class server_sqlQueries : public ::testing::Test
{
protected:
    SqlServer server;
};

// Nothing is seeded, so this covers the empty results: field names, types and widths have to be
// right even where there is no value to derive them from.
TEST_F(server_sqlQueries, EveryClientQueryGivesTypedPacketsOnNewDatabase)
{
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    runClientQueries(server, false);
}

// The same cases with rows behind them, which shows that the conditions and joins select the
// intended rows and that real values leave the column types unchanged.
TEST_F(server_sqlQueries, EveryClientQueryGivesTypedRowsOnFilledDatabase)
{
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    const SqlAnswer fill = server.seed(zd::test::shopRowsBatch());
    // With the batch refused, nearly every count below would be wrong for the same reason, so the
    // test stops with the server's message instead.
    ASSERT_EQ(fill.code, 0) << fill.message.toStdString();
    runClientQueries(server, true);
}

// Values of the filled shop as the client reads them: money exact to four places, Booleans from
// 0/-1, integers, floats, text and null.
TEST_F(server_sqlQueries, ValuesArriveInTheirFieldTypes)
{
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    ASSERT_EQ(server.seed(zd::test::shopRowsBatch()).code, 0);
    // Raw money counts ten-thousandths, so 5005000 is 500.5 and 1601000 is 160.1. The two
    // differences must be exactly zero, where binary floating point leaves a remainder for amounts
    // like 0.3 - 0.1 - 0.2. The date case crosses a leap day: 2024-02-28 plus 2 passes the 29th
    // and gives 2024-03-01. The identity case expects 3 because the last number given out in the
    // seeded table is 2.
    const struct
    {
        // Each query must come down to one value. Those without a WHERE, such as the ones on
        // WeChatUser and U_Jbtj, rely on the batch putting a single row in that table.
        const char* sql;
        // Built with the type the field should have: qint64 for integers, double for floats, bool
        // for Booleans, Currency for money. An empty QVariant stands for a database null, which is
        // distinct from an empty text or a zero.
        QVariant want;
    } cases[] = {
        {"select ys-ss-yh from Member_Account where DJ_ID='XF202403010001'", QVariant::fromValue(Currency())},
        {"select Member_YS-Member_SS-Member_YH from Member where Member_ID='00001'",
         QVariant::fromValue(Currency())},
        {"select Member_Money from Member where Member_ID='00001'",
         QVariant::fromValue(Currency::fromRaw(5005000))},
        {"select sum(tcje) from StaffTC", QVariant::fromValue(Currency::fromRaw(50000))},
        {"select sum(dj) from Member_Consumption", QVariant::fromValue(Currency::fromRaw(1601000))},
        {"select Package_DJ*Package_SYCS from Member_Package where S_id='F001'",
         QVariant::fromValue(Currency::fromRaw(1800000))},
        {"select Staff_zt from Staff where Staff_ID='0002'", QVariant(true)},
        {"select Staff_zt from Staff where Staff_ID='0001'", QVariant(false)},
        {"select usehyxx from WeChatUser", QVariant(true)},
        {"select count(*) from Staff where Staff_zt=-1", QVariant(qint64(1))},
        {"select isnull(zcs,0) from Member left join (select member_id,sum(Package_SYCS) as zcs from "
         "Member_Package group by member_id) as t on Member.Member_id=t.Member_id where "
         "Member.Member_ID='00002'",
         QVariant(qint64(0))},
        {"select sl from StockChange where zt=6", QVariant(-2.0)},
        {"select XYK from U_Jbtj", QVariant()},
        {"select SrSMS_ZT from Member where Member_ID='00001'", QVariant()},
        {"select U_Pass from Users where U_Name='admin'", QVariant()},
        {"select Member_Photo from Member_Photo", QVariant()},
        {"select Member_Pass from Member where Member_ID='00001'", QVariant()},
        {"select count(*) from Member where Member_HasPass=0", QVariant(qint64(2))},
        {"select count(*) from Member where Member_Name_Code='wf'", QVariant(qint64(1))},
        {"select convert(varchar(10),cast('2024-02-28' as datetime)+2,120)",
         QVariant(QStringLiteral("2024-03-01"))},
        {"select ident_current('Services_Lb')+1", QVariant(qint64(3))},
        {"select '公历'+Member_Birthday from Member where Member_ID='00001'", QVariant(q("公历1990-06-05"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // A new query per case on the same server; the cases only read, so their order does not
        // matter.
        const QVariant got = zd::test::scalarOf(server, QString::fromUtf8(c.sql));
        // The type name is printed beside the text because values of different types can read
        // alike, such as an integer 1 and a float 1. For a null the type name is a null pointer,
        // which googletest prints as (null).
        EXPECT_TRUE(zd::sameValue(got, c.want)) << got.typeName() << " " << got.toString().toStdString();
    }
}

} // namespace
