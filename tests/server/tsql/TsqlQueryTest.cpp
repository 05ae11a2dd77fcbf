/*
 * Runs the client's queries and a set of harder T-SQL constructs through the translator and checks
 * the names, types and rows of the results on the shop fixture. One table of cases feeds most of
 * the tests: the parameterised test compares with the written answers, the cache tests compare
 * cached and bound translations with fresh ones, and the truncation test cuts the texts at random
 * places. Further tests cover the cache's bound and the member list's status filters. A case added
 * to the table is thus used by all the table tests, and the cache tests will change its literals.
 */
#include "tests/server/tsql/TsqlTestSupport.h"

#include <algorithm>
#include <random>

namespace zd::tsql::test {
namespace {

// One query with its expected result. Column types are part of the answer, because SQLite gives
// types to values and not to computed result columns, so their description has to come from the
// translator.
struct QueryCase
{
    // Becomes the test's name through printable(). GoogleTest refuses two tests of one name, so
    // labels must still differ after that step.
    const char* label;
    // The markers %1, %2 and %3 in some texts are plain client text. They would be damaged if a
    // pattern were filled in several arg() steps, as a later step would replace a marker brought
    // in by an earlier one.
    const char* tsql;
    // One name:type entry per result column, in order; the part before the colon is empty for an
    // unnamed column. S is followed by the text's length: '公历'+Member_Birthday is S22, two
    // characters plus the column's 20. A null pointer makes the test skip names, types and rows,
    // and check only that the translation runs with the right number of columns.
    const char* columns;
    // Values as the fixture prints them: <null> for NULL, an empty string for empty text and
    // x'FFD8FF' for binary. An empty list means that the query must return no rows, not that they
    // go unchecked.
    TextRows rows;
    // Set it when the query's ORDER BY fixes the order of the rows; otherwise both sides are
    // sorted before they are compared. Leaving it false for an ordered query would hide a wrong
    // order.
    bool ordered = false;
};

// The member list's base query, exactly as the client sends it.
#define MEMBER_LIST_QUERY                                                                                       \
    " select Member.Member_ID,Member_Name,Member_Name_Code,Member_XB,Member_Birthday,isnull(zcs,0) as zcs, "    \
    "Member_Birthday_zt,Member_Integral,Member_zt,Member_Tel,Member_EndDate,jsr_id,jsr_name, "                  \
    "Member_Money,Member_Card_Type,Member_Staff,Member_Skin,Member_Nursing,OpenID,NickName, "                   \
    "Member_bz,Member_xfje,Chain_ID,Chain_Name,Member_U_ID,Member_Pass,Member_JoinDate, case "                  \
    "Member_Birthday_zt "                                                                                       \
    "when 0 then '公历'+Member_Birthday when 1 then '农历'+Member_Birthday else '' end as Member_csrq, "    \
    "case "                                                                                                     \
    "Member_zt when 0 then '可用' when 1 then '禁用' when 2 then '到期' end as Member_zt_bz from Member " \
    "left join  "                                                                                               \
    "(select member_id,sum(Package_SYCS) as zcs from Member_Package group by member_id) as t  on "              \
    "Member.Member_id=t.Member_id"

// The same text as a pointer, for the tests that add a filter at run time; the macro itself serves
// where literals are joined at compile time. The text ends without a where, so a filter has to
// start with a blank.
const char* const kMemberList = MEMBER_LIST_QUERY;

const char* const kMemberListColumns =
    "Member_ID:S20,Member_Name:S100,Member_Name_Code:S100,Member_XB:S20,Member_Birthday:S20,zcs:I,"
    "Member_Birthday_zt:I,Member_Integral:I,Member_zt:I,Member_Tel:S50,Member_EndDate:S20,jsr_id:S20,"
    "jsr_name:S50,Member_Money:C,Member_Card_Type:S50,Member_Staff:S50,Member_Skin:S500,Member_Nursing:S500,"
    "OpenID:S50,NickName:S50,Member_bz:M,Member_xfje:C,Chain_ID:S20,Chain_Name:S100,Member_U_ID:S20,"
    "Member_Pass:S20,Member_JoinDate:S20,Member_csrq:S22,Member_zt_bz:S2";

// The answers can be worked out by hand. 200 - 150 - 20 leaves 30, while 0.3 - 0.1 - 0.2 must be
// exactly 0, though binary floating point leaves a tiny remainder. Member 00001 consumed 88.5*1 +
// 45*2 + 80*1 = 258.5. Whole numbers divide towards zero, -7/2 giving -3, and money keeps four
// decimals, 100.5/7 giving 14.3571. The return visit's text is S97: 50 for the name, 30 for the
// cast number and 17 for the five fixed pieces.
const QueryCase kCases[] = {
    // The client's own texts.
    {"member list, usable members of the branch",
     MEMBER_LIST_QUERY " where Member_zt=0 and Member.Chain_ID='01'",
     kMemberListColumns,
     {{"00001",
       "王芳",
       "wf",
       "女",
       "1990-03-15",
       "7",
       "0",
       "120",
       "0",
       "13800000001",
       "",
       "",
       "",
       "500",
       "金卡",
       "张三",
       "",
       "",
       "",
       "",
       "老会员",
       "300",
       "01",
       "总店",
       "",
       "abc123",
       "2023-01-05 10:00:00",
       "公历1990-03-15",
       "可用"},
      {"00010",
       "bob",
       "bob",
       "男",
       "1985-11-02",
       "0",
       "0",
       "10",
       "0",
       "13900000010",
       "",
       "",
       "",
       "0",
       "",
       "无",
       "",
       "",
       "",
       "",
       "",
       "0",
       "01",
       "总店",
       "",
       "Secret",
       "2024-03-01 12:00:00",
       "公历1985-11-02",
       "可用"}}},
    {"staff loader", "select Staff_Name from Staff where Staff_zt=0", "Staff_Name:S50", {{"张三"}}},
    {"branch loader",
     "select Chain_ID,Chain_Name from Chain ",
     "Chain_ID:S50,Chain_Name:S200",
     {{"01", "总店"}, {"02", "分店"}}},
    {"staff categories in order",
     "select * from Staff_LB order by id ",
     "id:I,Staff_LB:S50",
     {{"1", "美容师"}, {"2", "顾问"}},
     true},
    {"card type loader",
     "select Card_Name,id from Card_Type where Card_zt=0 ",
     "Card_Name:S50,id:S20",
     {{"金卡", "01"}}},
    {"package loader",
     "select Package_Name,Package_id from Package where Package_zt=0 ",
     "Package_Name:S50,Package_id:S20",
     {{"美白套餐", "P01"}}},
    {"units", "select * from P_Unit ", "P_Unit:S50", {{"支"}, {"盒"}}},
    {"specifications", "select * from P_Specification ", "P_Specification:S50", {{"100ml"}}},
    {"operator names", "select U_Name from Users", "U_Name:S50", {{"admin"}}},
    {"operators, password column reads as null",
     "select * from Users",
     "id:S50,U_Name:S50,U_Pass:S50,Chain_ID:S20",
     {{"1", "admin", "<null>", "01"}}},
    {"packages with a code",
     "select * from Package where Package_id<>''",
     "Package_ID:S20,Package_Name:S50,Package_Name_Code:S100,Package_Value:C,Package_Price:C,Package_zt:B,"
     "Package_bz:S200,Package_QX:I,Package_mx:M",
     {{"P01", "美白套餐", "mbtc", "1200", "999", "0", "", "365", ""}}},
    {"largest member number, compared as text", "select max(Member_ID) from Member", ":S20", {{"00010"}}},
    {"member exists", "select count(Member_ID) from Member where Member_ID='00001'", ":I", {{"1"}}},
    {"service by name",
     "select S_Price,S_ID from Services where S_Name='面部清洁'",
     "S_Price:C,S_ID:S50",
     {{"88.5", "S01"}}},
    {"photos of a member",
     "select * from Member_Photo where Member_ID='00001'",
     "id:I,Member_ID:S20,Member_Photo:X,Photo_Simple:S40,Photo_Detailed:M",
     {{"1", "00001", "x'FFD8FF'", "正面", ""}}},
    {"one-row parameters",
     "select * from Sys_Parameter",
     "MemberBirthday_Remind:I,Stock:B,UseID:B,SelectTJ:S6,xsw:I,IC:B,IC_LX:I,IC_DK:I,IC_MM:S100,jfbz_add:M",
     {{"7", "1", "0", "111000", "2", "0", "0", "0", "", ""}}},
    {"consumption password, exact case",
     "select count(Member_ID) from Member where Member_ID='00001' and Member_Pass='ABC123'",
     ":I",
     {{"0"}}},
    {"consumption password, same case",
     "select count(Member_ID) from Member where Member_ID='00001' and Member_Pass='abc123'",
     ":I",
     {{"1"}}},
    {"operation log of a day, operator ignoring case",
     "select * from Sys_Log where left(rq,10)>='2024-03-02' and left(rq,10)<='2024-03-02' and U_Name='ADMIN'",
     "id:I,U_Name:S50,rq:S20,nr:M,Chain_ID:S20",
     {{"2", "admin", "2024-03-02 08:00:00", "删除会员", "01"}}},
    {"member search over three columns",
     "select Member_ID, Member_Name from Member where Member_zt=0 and (Member.Member_ID like '%BO%' or "
     "Member_Name like '%BO%' or Member_Name_Code like '%BO%')",
     "Member_ID:S20,Member_Name:S100",
     {{"00010", "bob"}}},
    {"category in-list",
     "select S_ID, S_Name from Services where S_ZT=0 and Services.Services_Lb in ('00000002','00000003')",
     "S_ID:S50,S_Name:S50",
     {{"S01", "面部清洁"}, {"S02", "全身按摩"}}},
    {"return visits due",
     "select Member_Consumption.Member_ID, Member_Name, Member_Tel, '会员回访提醒' as lx, Date_Time as "
     "Remind_bz, "
     "S_Name+'消费后'+cast(S_HF as varchar)+'天回访;'+'会员回访提前'+'7'+'天提醒' as Remind_Content from "
     "Member_Consumption join Member on Member_Consumption.Member_ID=Member.Member_ID join Services on "
     "T_ID=S_ID "
     "where zt in (1,3) and Member_Consumption.Chain_ID='01' and S_HF<>0 and "
     "convert(varchar(10),cast(left(Date_Time,10) as datetime)+S_HF,120) between '2024-03-05' and "
     "'2024-03-12'",
     "Member_ID:S20,Member_Name:S100,Member_Tel:S50,lx:S6,Remind_bz:S20,Remind_Content:S97",
     {{"00001", "王芳", "13800000001", "会员回访提醒", "2024-03-01 10:15:00",
       "面部清洁消费后7天回访;会员回访提前7天提醒"},
      {"00001", "王芳", "13800000001", "会员回访提醒", "2024-03-01 10:15:00",
       "面部清洁消费后7天回访;会员回访提前7天提醒"}}},
    {"package items of the desk with their end date",
     "select S_ID, case when Member_Package_Yxts=0 then '无' else "
     "convert(varchar(19),cast(Member_Package_Jrrq as "
     "datetime)+Member_Package_Yxts,120) end as jzrq, Package_SYCS*Package_DJ as zje from Member_Package "
     "where "
     "Member_ID='00001' and Package_SYCS<>0 order by id",
     "S_ID:S20,jzrq:S19,zje:C",
     {{"S01", "2025-01-09 10:00:00", "480"}, {"C01", "无", "40"}},
     true},
    {"consumption summary with walk-in names",
     "select Member_Account.Member_ID, case Member_Account.Member_ID when '无' then Temp_M_Name else "
     "Member_name end "
     "as M_Name, Member_Card_Type, Date_Time, YS, ss, yh, ys-ss-yh as qk, ys-yh as xfje, "
     "Consumption_Integral from "
     "Member_Account left join Member on Member_Account.Member_ID=Member.Member_ID where Consumption_ZT=2 "
     "and "
     "left(Date_Time,10)>='2024-03-01' and left(Date_Time,10)<='2024-03-31' order by Date_Time desc",
     "Member_ID:S20,M_Name:S100,Member_Card_Type:S50,Date_Time:S20,YS:C,ss:C,yh:C,qk:C,xfje:C,Consumption_"
     "Integral:I",
     {{"无", "散客甲", "<null>", "2024-03-02 15:30:00", "88.5", "88.5", "0", "0", "88.5", "0"},
      {"00003", "赵敏", "金卡", "2024-03-02 11:00:00", "0.3", "0.1", "0.2", "0", "0.1", "0"},
      {"00001", "王芳", "金卡", "2024-03-01 10:15:00", "200", "150", "20", "30", "180", "2"}},
     true},
    {"debts only, no phantom from 0.3-0.1-0.2",
     "select Member_ID, ys-ss-yh as qk from Member_Account where ys-ss-yh >0",
     "Member_ID:S20,qk:C",
     {{"00001", "30"}}},
    {"settled bills compare equal to zero",
     "select count(*) from Member_Account where ys-ss-yh = 0",
     ":I",
     {{"3"}}},
    {"member debt expression",
     "select Member_ID from Member where Member_YS-Member_SS-Member_YH <> 0",
     "Member_ID:S20",
     {{"00001"}}},
    {"bill lines with kind captions",
     "select T_ID, T_Name, dj, sl, dj*sl as zje, tcyg, case zt when 1 then '单项护理' when 2 then '产品消费' "
     "when 3 "
     "then '套餐消费' end as lx from Member_Consumption where Consumption_id='XF202403010001' order by id",
     "T_ID:S20,T_Name:S100,dj:C,sl:F,zje:F,tcyg:S200,lx:S4",
     {{"S01", "面部清洁", "88.5", "1", "88.5", "张三;", "单项护理"},
      {"C01", "洗面奶", "45", "2", "90", "", "产品消费"},
      {"S01", "面部清洁", "80", "1", "80", "张三;", "套餐消费"}},
     true},
    {"member consumption ranking",
     "select Member.Member_ID, Member_Name, sum(dj*sl) as zje, count(*) as zcs from Member left join "
     "Member_Consumption on Member.Member_ID=Member_Consumption.Member_ID where Member.Chain_ID='01' group "
     "by "
     "Member.Member_ID, Member_Name order by zje desc, Member.Member_ID",
     "Member_ID:S20,Member_Name:S100,zje:F,zcs:I",
     {{"00001", "王芳", "258.5", "3"},
      {"00002", "Lily Chen", "<null>", "1"},
      {"00010", "bob", "<null>", "1"}},
     true},
    {"service ranking",
     "select T_ID, T_Name, Chain_Name, sum(sl) as zsl, sum(sl*dj) as zje from Member_Consumption where zt in "
     "(1,3) "
     "group by T_ID, T_Name, Chain_Name order by zje desc",
     "T_ID:S20,T_Name:S100,Chain_Name:S100,zsl:F,zje:F",
     {{"S01", "面部清洁", "总店", "3", "257"}},
     true},
    {"recharge ranking",
     "select Member.Member_ID, sum(ss) as zje from Member left join Member_Account on "
     "Member.Member_ID=Member_Account.Member_ID where Consumption_ZT=1 and bz like '储值卡交费%' group by "
     "Member.Member_ID",
     "Member_ID:S20,zje:C",
     {{"00001", "500"}}},
    {"staff commission summary",
     "select Staff_name, sum(tcje) as zje from StaffTC group by Staff_name",
     "Staff_name:S50,zje:C",
     {{"张三", "13.35"}}},
    {"product sales with cost and profit",
     "select p_id, sum(abs(sl)) as sl, sum(dj*abs(sl)*dzl) as zje, sum(cb*abs(sl)) as zcb, "
     "sum((dj*dzl-cb)*abs(sl)) as zlr from StockChange where zt=6 group by p_id",
     "p_id:S20,sl:F,zje:F,zcb:F,zlr:F",
     {{"C01", "2", "81", "41", "40"}}},
    {"remaining package uses, services then products",
     "select Member_Package.Member_ID, Member_Name, Member_Package.S_id, S_Name, Package_DJ, Package_SYCS, "
     "Package_DJ*Package_SYCS as zje from Member_Package join Member on "
     "Member_Package.Member_ID=Member.Member_ID "
     "join Services on Member_Package.S_id=Services.S_ID where Package_lx=0 union all select "
     "Member_Package.Member_ID, Member_Name, Member_Package.S_id, p_Name as S_Name, Package_DJ, "
     "Package_SYCS, "
     "Package_DJ*Package_SYCS as zje from Member_Package join Member on "
     "Member_Package.Member_ID=Member.Member_ID "
     "join Product on Member_Package.S_id=Product.P_ID where Package_lx=1",
     "Member_ID:S20,Member_Name:S100,S_id:S20,S_Name:S50,Package_DJ:C,Package_SYCS:I,zje:C",
     {{"00001", "王芳", "S01", "面部清洁", "80", "6", "480"},
      {"00002", "Lily Chen", "S02", "全身按摩", "180", "5", "900"},
      {"00001", "王芳", "S02", "全身按摩", "190", "0", "0"},
      {"00001", "王芳", "C01", "洗面奶", "40", "1", "40"}}},
    {"package editor items with kind column",
     "select Package_MX.s_id, S_Name, S_Price, Package_cs, Package_dj, Package_cs*Package_dj as zje, '服务' "
     "as Lx "
     "from Package_MX join Services on Package_MX.s_id=Services.S_ID where Package_id='P01' and Package_lx=0 "
     "union "
     "select Package_MX.s_id, p_name, p_s_price, Package_cs, Package_dj, Package_cs*Package_dj, '产品' from "
     "Package_MX join Product on Package_MX.s_id=Product.P_ID where Package_id='P01' and Package_lx=1 order "
     "by Lx "
     "desc",
     "s_id:S20,S_Name:S50,S_Price:C,Package_cs:I,Package_dj:C,zje:C,Lx:S2",
     {{"S01", "面部清洁", "88.5", "10", "80", "800", "服务"},
      {"C01", "洗面奶", "45", "2", "40", "80", "产品"}},
     true},
    {"bill history with the suspended-bill marker",
     "select top 1 0 as id, Date_Time, U_Name, '临时保存' as NR, 0 as Consumption_ZT from "
     "TempSave_Consumption where "
     "Member_ID='00001' union all select id, Date_Time, U_Name, NR, Consumption_ZT from Member_Account where "
     "Member_ID='00001' and Consumption_ZT=2 order by id desc",
     "id:I,Date_Time:S20,U_Name:S50,NR:M,Consumption_ZT:I",
     {{"1", "2024-03-01 10:15:00", "admin", "", "2"}, {"0", "2024-03-06 14:00:00", "admin", "临时保存", "0"}},
     true},
    {"birthday job, solar then lunar",
     "select Member_ID, Member_Name, Member_Tel, '生日提醒' as lx, '公历'+right(Member_Birthday,5) as "
     "Remind_bz, "
     "Member_Money, Member_xfje, Member_Integral from Member where Member_Birthday_zt=0 and "
     "Member_Birthday<>'' and "
     "right(Member_Birthday,5)>='03-10' and right(Member_Birthday,5)<='03-20' and (SrSMS_ZT<>'2024' or "
     "SrSMS_ZT is "
     "null) union all select Member_ID, Member_Name, Member_Tel, '生日提醒', "
     "'农历'+right(Member_Birthday,5), "
     "Member_Money, Member_xfje, Member_Integral from Member where Member_Birthday_zt=1 and "
     "Member_Birthday<>'' and "
     "right(Member_Birthday,5)>='05-15' and right(Member_Birthday,5)<='05-25' and (SrSMS_ZT<>'2024' or "
     "SrSMS_ZT is "
     "null)",
     "Member_ID:S20,Member_Name:S100,Member_Tel:S50,lx:S4,Remind_bz:S7,Member_Money:C,Member_xfje:C,"
     "Member_Integral:I",
     {{"00001", "王芳", "13800000001", "生日提醒", "公历03-15", "500", "300", "120"},
      {"00002", "Lily Chen", "13800000002", "生日提醒", "农历05-20", "0", "0", "0"}}},
    {"stock with categories and value",
     "select Product.P_ID, P_Name, NoteName, isnull(P_SL,0) as P_SL, isnull(P_CBJ,0) as P_CBJ, "
     "isnull(P_SL,0)*isnull(P_CBJ,0) as zje from Product left join Stock on Product.P_ID=Stock.P_ID and "
     "Stock.Chain_ID='01' left join Product_Lb on Product.Product_Lb=Product_Lb.Child_Num order by "
     "Product.P_ID",
     "P_ID:S20,P_Name:S50,NoteName:S100,P_SL:F,P_CBJ:C,zje:F",
     {{"C01", "洗面奶", "护肤品", "10", "20.5", "205"},
      {"C02", "面膜", "护肤品", "3.5", "35.1234", "122.9319"}},
     true},

    // The cases the translator must get right where T-SQL and SQLite differ.
    {"isnull takes the type of its first argument",
     "select Member_ID, isnull(SrSMS_ZT, '无') as sms from Member",
     "Member_ID:S20,sms:S4",
     {{"00001", "无"}, {"00002", "2023"}, {"00003", "无"}, {"00010", "无"}}},
    {"plus joins text and adds numbers with their precedence",
     "select '公历'+Member_Birthday as csrq, Member_Integral+Member_zt*2 as n, 'No.'+1*2 as t, "
     "'公历'+right(Member_Birthday,5) as r from Member where Member_ID='00002'",
     "csrq:S22,n:I,t:S33,r:S7",
     {{"公历05-20", "2", "No.2", "公历05-20"}}},
    {"money joined to text keeps two decimals",
     "select '余额'+cast(Member_Money as varchar)+'元' as a, '余额'+Member_Money as b from Member where "
     "Member_ID='00003'",
     "a:S33,b:S32",
     {{"余额100.50元", "余额100.50"}}},
    {"Boolean column compared with -1", "select id from Card_Type where Card_zt=-1", "id:S20", {{"02"}}},
    {"Boolean column differing from 1", "select id from Card_Type where Card_zt<>1", "id:S20", {{"01"}}},
    {"Boolean column in CASE and IN",
     "select id, case Card_zt when -1 then '禁用' else '可用' end as s from Card_Type where Card_zt in (-1, "
     "0) order "
     "by id",
     "id:S20,s:S2",
     {{"01", "可用"}, {"02", "禁用"}},
     true},
    {"like with wildcards, sets and case",
     "select Member_ID from Member where Member_Name like '%LILY%' or Member_Name like '_ob' or Member_ID "
     "like "
     "'0000[3]'",
     "Member_ID:S20",
     {{"00002"}, {"00003"}, {"00010"}}},
    {"like with a negated set",
     "select Member_ID from Member where Member_ID like '0000[^13]'",
     "Member_ID:S20",
     {{"00002"}}},
    {"like with a range",
     "select Member_ID from Member where Member_ID like '0000[1-2]'",
     "Member_ID:S20",
     {{"00001"}, {"00002"}}},
    {"not like",
     "select Member_ID from Member where Member_Name not like '%E%'",
     "Member_ID:S20",
     {{"00001"}, {"00003"}, {"00010"}}},
    {"like with an escape takes the wildcards literally",
     "select Member_ID from Member where Member_Name+'%_[x]' like '%n\\%\\_\\[x]' escape '\\' or "
     "Member_ID like '0000\\_' escape '\\'",
     "Member_ID:S20",
     {{"00002"}}},
    {"not like with an escape",
     "select Member_ID from Member where Member_ID not like '%\\%%' escape '\\' and Member_Name+'!' not "
     "like '%n!!' escape '!'",
     "Member_ID:S20",
     {{"00001"}, {"00003"}, {"00010"}}},
    {"like on an exact column keeps case",
     "select Member_ID from Member where Member_Pass like 'ABC%' or Member_Pass "
     "like 'sec%'",
     "Member_ID:S20",
     {}},
    {"left and right with null and zero",
     "select Member_ID, left(SrSMS_ZT, 2) as a, right(Member_ID, 0) as b, left(Member_ID, 3) as c, "
     "right(Member_Birthday, 5) as d from Member where Member_ID in ('00001','00002') order by Member_ID",
     "Member_ID:S20,a:S2,b:S1,c:S3,d:S5",
     {{"00001", "<null>", "", "000", "03-15"}, {"00002", "20", "", "000", "05-20"}},
     true},
    {"datetime plus days across a leap day",
     "select convert(varchar(10),cast('2024-02-28' as datetime)+2,120) as a, "
     "convert(varchar(10),cast('2023-02-28' as datetime)+1,120) as b",
     "a:S10,b:S10",
     {{"2024-03-01", "2023-03-01"}}},
    {"empty text as datetime", "select cast('' as datetime) as d", "d:S23", {{"1900-01-01 00:00:00.000"}}},
    {"ident_current of a used and an unused table",
     "select ident_current('Services_Lb') as a, ident_current('Member_Remind') as b",
     "a:I,b:I",
     {{"3", "1"}}},
    {"select star over a join renames the second Product_Lb",
     "select * from Product left join Product_Lb on Product.Product_Lb = Product_Lb.Child_Num where "
     "P_ID='C01'",
     "P_ID:S20,P_Name:S50,P_Name_Code:S100,P_Tm:S20,Product_Lb:S20,P_Unit:S50,P_Specification:S50,P_P_Price:"
     "C,"
     "P_S_Price:C,P_ZT:B,P_Set:B,P_BZ:S300,P_Jfzt:B,P_Jf:I,ZJ_Price:C,id:I,Father_Num:S8,Child_Num:S8,"
     "NoteName:S100,"
     "Folder:I,FileType:I,Product_Lb_1:S8",
     {{"C01", "洗面奶", "xmn", "6901", "00000002", "支",       "100ml",    "20.5",   "45", "0", "0",
       "",    "0",      "0",   "20.5", "2",        "00000001", "00000002", "护肤品", "0",  "0", "00000002"}}},
    {"empty result keeps its field types",
     "select Member.Member_ID, Member_Money, Member_bz, Card_zt, Services_DZL, Member_Photo from Member, "
     "Card_Type, "
     "Member_Photo where Member.Member_ID='none'",
     "Member_ID:S20,Member_Money:C,Member_bz:M,Card_zt:B,Services_DZL:F,Member_Photo:X",
     {}},
    {"names as written, without regard to case",
     "select member_id, MEMBER_NAME from member where MEMBER.member_id='00002'",
     "member_id:S20,MEMBER_NAME:S100",
     {{"00002", "Lily Chen"}}},
    {"brackets, quoted names, N literals and comments",
     "select [Member_ID] as [卡号], \"Member_Name\" from [dbo].[Member] /* outer /* nested */ */ where "
     "Member_Name = "
     "N'王芳' -- trailing",
     "卡号:S20,Member_Name:S100",
     {{"00001", "王芳"}}},
    {"literals with quotes and raw line breaks",
     "select 'line1\r\nline2' as t, 'It''s' as q, '''''' as e, 1 as [a]]b], 2 as \"c\"\"d\"",
     "t:S12,q:S4,e:S2,a]b:I,c\"d:I",
     {{"line1\r\nline2", "It's", "''", "1", "2"}}},
    {"lock hints are dropped",
     "select count(*) as n from Member with (nolock) join Member_Package p (nolock) on p.Member_ID = "
     "Member.Member_ID where Member_zt = 0",
     "n:I",
     {{"3"}}},
    {"exists with a correlated sub-query",
     "select Member_ID from Member m where exists (select 1 from Member_Package p where p.Member_ID = "
     "m.Member_ID "
     "and p.Package_SYCS > 0)",
     "Member_ID:S20",
     {{"00001"}, {"00002"}}},
    {"not in a sub-query",
     "select S_ID from Services where S_ID not in (select T_ID from Member_Consumption)",
     "S_ID:S50",
     {{"S02"}, {"S03"}}},
    {"scalar sub-query per row",
     "select Member_ID, (select count(*) from Member_Account a where a.Member_ID = Member.Member_ID) as n "
     "from "
     "Member order by Member_ID",
     "Member_ID:S20,n:I",
     {{"00001", "2"}, {"00002", "0"}, {"00003", "1"}, {"00010", "0"}},
     true},
    {"top with order",
     "select top 2 Member_ID from Member order by Member_Integral desc",
     "Member_ID:S20",
     {{"00001"}, {"00003"}},
     true},
    {"distinct with order",
     "select distinct Member_Card_Type from Member order by Member_Card_Type",
     "Member_Card_Type:S50",
     {{""}, {"金卡"}, {"银卡"}},
     true},
    {"having",
     "select Member_ID, count(*) c from Member_Package group by Member_ID having count(*) > 1",
     "Member_ID:S20,c:I",
     {{"00001", "3"}}},
    {"right join",
     "select p.P_ID, c.T_ID from Member_Consumption c right join Product p on c.T_ID = p.P_ID",
     "P_ID:S20,T_ID:S20",
     {{"C01", "C01"}, {"C02", "<null>"}}},
    {"except",
     "select S_ID from Services except select T_ID from Member_Consumption",
     "S_ID:S50",
     {{"S02"}, {"S03"}}},
    {"derived table with column names",
     "select t.a, t.b from (select Member_ID, Member_Integral from Member) t (a, b) where t.b > 50",
     "a:S20,b:I",
     {{"00001", "120"}}},
    {"text from expressions compares without regard to case",
     "select Member_ID from Member where upper(Member_Name) = 'Bob'",
     "Member_ID:S20",
     {{"00010"}}},
    {"grouping computed text without regard to case",
     "select left(Member_Name,1) as k, count(*) as n from Member group by left(Member_Name,1) order by k",
     "k:S1,n:I",
     {{"b", "1"}, {"L", "1"}, {"王", "1"}, {"赵", "1"}},
     true},
    {"between on time stamps",
     "select Member_ID from Member where Member_JoinDate between '2023-06-01' and '2024-02-01 23:59'",
     "Member_ID:S20",
     {{"00002"}, {"00003"}}},
    {"datetime compared with text",
     "select Member_ID from Member where cast(left(Member_JoinDate,10) as datetime) = '2024-02-01' or "
     "cast(Member_JoinDate as datetime) >= '2024-03-01'",
     "Member_ID:S20",
     {{"00003"}, {"00010"}}},
    {"whole-number arithmetic and averages",
     "select 7/2 as a, 7%3 as b, -7/2 as c, 7/2.0 as d, avg(Member_zt) as e from Member",
     "a:I,b:I,c:I,d:F,e:I",
     {{"3", "1", "-3", "3.5", "0"}}},
    {"money arithmetic types and rounding",
     "select Member_Money*2 as a, Member_Money/7 as b, Member_Money*0.5 as c, Member_Money+Services_DZL as d "
     "from "
     "Member, Card_Type where Member_ID='00003' and id='01'",
     "a:C,b:C,c:F,d:F",
     {{"201", "14.3571", "50.25", "101.3"}}},
    {"casts to text",
     "select cast(12 as varchar) as a, cast(12.5 as varchar(10)) as b, cast(cast(12.5 as money) as varchar) "
     "as c, "
     "cast(cast(1234567 as float) as varchar) as d, cast(S_Price as varchar(10)) as e from Services where "
     "S_ID='S01'",
     "a:S30,b:S10,c:S30,d:S30,e:S10",
     {{"12", "12.5", "12.50", "1.23457e+006", "88.50"}}},
    {"convert styles",
     "select convert(varchar(30), cast('2024-03-05 14:07:09.123' as datetime), 121) as a, "
     "convert(varchar(8), "
     "cast('2024-03-05 14:07:09' as datetime), 112) as b, convert(varchar(10), cast('2024-03-05' as "
     "datetime), 111) "
     "as c, convert(varchar(8), cast('2024-03-05 14:07:09' as datetime), 108) as d, convert(varchar(10), "
     "cast('20240305' as datetime), 23) as e, convert(varchar(10), cast('2024-03-05' as datetime), 102) as "
     "f, "
     "convert(varchar(20), cast('2024-03-05 14:07' as datetime), 20) as g, convert(varchar(30), "
     "cast('2024-03-05 "
     "14:07' as datetime)) as h",
     "a:S30,b:S8,c:S10,d:S8,e:S10,f:S10,g:S20,h:S30",
     {{"2024-03-05 14:07:09.123", "20240305", "2024/03/05", "14:07:09", "2024-03-05", "2024.03.05",
       "2024-03-05 14:07:00", "Mar  5 2024  2:07PM"}}},
    {"date functions",
     "select dateadd(day, 1, '2024-02-28') as a, dateadd(month, 1, '2024-01-31') as b, datediff(day, "
     "'2024-02-28 "
     "23:59', '2024-03-01 00:01') as c, datediff(month, '2023-12-31', '2024-01-01') as d, year('2024-03-05') "
     "as y, "
     "month('2024-03-05') as m, day('2024-03-05') as dd, datepart(weekday, '2024-03-03') as w",
     "a:S23,b:S23,c:I,d:I,y:I,m:I,dd:I,w:I",
     {{"2024-02-29 00:00:00.000", "2024-02-29 00:00:00.000", "2", "1", "2024", "3", "5", "1"}}},
    {"string functions count characters",
     "select len('ab  ') as a, len(N'会员') as b, substring('会员信息', 2, 2) as c, substring('abc', 0, 2) "
     "as d, "
     "charindex('B', 'abc') as e, charindex('x', 'abc') as f, upper('abc') as g, lower('ÀB') as h, "
     "replace('aBcb', 'b', 'x') as i, str(123.456, 7, 2) as j, str(12345, 3) as k, replicate('ab', 3) as l, "
     "space(2) + '|' as m, ltrim('  x ') + '|' as n, rtrim(' x  ') + '|' as o",
     "a:I,b:I,c:S2,d:S2,e:I,f:I,g:S3,h:S2,i:S8000,j:S7,k:S3,l:S8000,m:S3,n:S5,o:S5",
     {{"2", "2", "员信", "a", "2", "0", "ABC", "àb", "axcx", " 123.46", "***", "ababab", "  |", "x |",
       " x|"}}},
    {"rounding as T-SQL rounds",
     "select round(2.675, 2) as a, round(-2.5, 0) as b, round(1234, -2) as c, round(1250, -2) as d, "
     "round(2.679, 2, "
     "1) as e, ceiling(2.1) as f, floor(-2.1) as g, abs(-3) as h",
     "a:F,b:F,c:I,d:I,e:F,f:F,g:F,h:I",
     {{"2.68", "-3", "1200", "1300", "2.67", "3", "-3", "3"}}},
    {"coalesce and nullif",
     "select coalesce(SrSMS_ZT, Member_ID) as a, nullif(Member_zt, 0) as b from Member where Member_ID in "
     "('00001','00002') order by Member_ID",
     "a:S20,b:I",
     {{"00001", "<null>"}, {"2023", "1"}},
     true},
    {"operator grouping survives the printing",
     "select 10 - (4 - 1) as a, 10 - 4 + 1 as b, 'x' + (1 + 2) as c, 2 * 3 / 4 as d, 2 * (3 / 4) as e, "
     "ys-ss-yh as "
     "q, ys*ss*yh as p, 'a'+'b'+'c' as s from Member_Account where id = 1",
     "a:I,b:I,c:S31,d:I,e:I,q:C,p:C,s:S3",
     {{"7", "7", "x3", "1", "0", "30", "600000", "abc"}}},
    {"alias written with equals and as text",
     "select n = count(*), 'total' = sum(Member_Integral) from Member",
     "n:I,total:I",
     {{"4", "180"}}},
    {"unnamed columns stay unnamed",
     "select count(*), max(Member_Integral), Member_zt from Member group by Member_zt "
     "order by Member_zt",
     ":I,:I,Member_zt:I",
     {{"2", "120", "0"}, {"1", "0", "1"}, {"1", "50", "2"}},
     true},
    // Client text holding %1, %2, %3 reaches SQLite as written, wherever the printing wraps it.
    {"percent markers in a money sum",
     "select sum(case when S_ID like '%1%' then S_Price else 0 end) as a, "
     "sum(case when S_Name like '%2%' or S_ID like '%3' then S_Price else 0 end) as b from Services",
     "a:C,b:C",
     {{"88.5", "50"}}},
    {"percent markers in casts",
     "select cast(S_ID + '%3' as varchar(10)) as a, cast(S_ID + '%1' as char(6)) as b, "
     "cast(case when S_ID like '%1%' then '1.5' else '2' end as decimal(10,1)) as c, "
     "cast(S_Price + 0.004 as decimal(10,2)) as d "
     "from Services where S_ID in ('S01','S02') order by S_ID",
     "a:S10,b:S6,c:F,d:F",
     {{"S01%3", "S01%1 ", "1.5", "88.5"}, {"S02%3", "S02%1 ", "2", "199"}},
     true},
    {"percent markers in repeated aliases",
     "select S_ID as [x%2], S_Name as [x%2], S_Price as [x%1], S_Time as [x%1], S_HF as \"%2\", "
     "S_ZT as \"%2\" from Services where S_ID='S01'",
     "x%2:S50,x%2_1:S50,x%1:C,x%1_1:I,%2:I,%2_1:B",
     {{"S01", "面部清洁", "88.5", "60", "7", "0"}}},
};

// GoogleTest finds this by the parameter's type and prints the query beside a failing test.
void PrintTo(const QueryCase& c, std::ostream* os)
{
    *os << c.tsql;
}

// Carries no state; the test builds its own database and translator for each case, so a case
// cannot see what another one did.
class TsqlQueryCase : public ::testing::TestWithParam<QueryCase>
{
};

// Translation, execution and comparison in turn, each step relying on the one before: a refused or
// failing statement ends the test, since there is nothing left to compare.
TEST_P(TsqlQueryCase, TranslatesToTheSameRowsAndTypes)
{
    const QueryCase& c = GetParam();
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    // Declared outside the try block because the rest of the test uses it.
    TranslatedStatement st;
    // Catches the translator's refusal to show its message; FAIL returns, so the code below sees
    // only a finished translation.
    try {
        st = translator.translateQuery(QString::fromUtf8(c.tsql));
    } catch (const TsqlError& e) {
        FAIL() << "refused: " << e.message().toStdString();
    }
    // The later checks read rows and columns, which the other kinds of statement need not have.
    ASSERT_EQ(st.kind, TranslatedStatement::Kind::Select);

    Rows rows;
    QString error;
    // Filled by the query with SQLite's own count of columns; the case that returns no rows needs
    // it too.
    int columnCount = 0;
    ASSERT_TRUE(db.query(st.sql, &rows, &error, &columnCount)) << error.toStdString() << "\n"
                                                               << st.sql.toStdString();
    // The translator describes the columns apart from the SQL it writes. A select * that it
    // expanded differently from SQLite would shift the fields after the difference, and unequal
    // counts are the first sign of it.
    EXPECT_EQ(columnCount, st.columns.size());

    if (c.columns) {
        const auto expected = parseColumns(c.columns);
        // Must stop here on a difference, because the loop reads st.columns by the index of the
        // expected list.
        ASSERT_EQ(static_cast<qsizetype>(expected.size()), st.columns.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // Names compare exactly: the query that writes member_id gets member_id back, not the
            // table's Member_ID. Repeated names get a suffix, so the second Product_Lb is
            // Product_Lb_1.
            EXPECT_EQ(st.columns[static_cast<int>(i)].name, expected[i].first) << "column " << i;
            // The type is compared as its short description, which depends on the query and not on
            // the rows found; an empty result must therefore still give S20, C, M, B, F and X.
            EXPECT_EQ(describeColumn(st.columns[static_cast<int>(i)]), expected[i].second)
                << "column " << i << " " << expected[i].first.toStdString();
        }
        Rows want = toRows(c.rows);
        // Without an ORDER BY the order of rows is up to SQLite, so both lists are sorted the same
        // way. Sorting keeps duplicates: the return visits case expects the same row twice.
        if (!c.ordered) {
            std::sort(rows.begin(), rows.end());
            std::sort(want.begin(), want.end());
        }
        // The message shows both lists and the SQL, since one differing row says little about the
        // clause that caused it.
        EXPECT_EQ(rows, want) << "got:\n" << show(rows) << "want:\n" << show(want) << st.sql.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(tsql_shop, TsqlQueryCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<QueryCase>& test) {
                             // Test names may hold only letters, digits and underscores, and the
                             // labels have blanks and commas.
                             return printable(test.param.label);
                         });

// The whole table through the translation cache, with other literals: exactly the translator's
// answers, and most of them from the cache.
TEST(tsql_TranslationCache, QueryCasesGiveTheTranslatorsAnswers)
{
    // No ShopDb is needed, because translations are compared and not run. One cache serves the
    // whole table, so a case could also be answered from an entry that an earlier one left; the
    // comparison would show an entry used for the wrong text.
    const Catalogue catalogue = shopCatalogue();
    const TsqlTranslator translator(catalogue);
    TranslationCache cache(translator);
    for (const QueryCase& c : kCases)
        expectCacheAgreesWithChangedLiterals(translator, cache, QString::fromUtf8(c.tsql), true);
    // At least one hit per case on average. Without this bound the test would pass with a cache
    // that never keeps anything and always asks the translator.
    EXPECT_GE(cache.hits(), qint64(std::size(kCases)));
}

// The whole table through the cache with the literals as parameters, with other literals: the
// rows, in their order where the query orders them, of the literals written in.
TEST(tsql_TranslationCache, ParametersGiveTheRowsOfTheWrittenLiterals)
{
    // Here the rows count, so the fresh and the bound statement run on the same database. The
    // queries only read it, and the cases cannot disturb one another.
    ShopDb db;
    const TsqlTranslator translator(db.catalogue());
    TranslationCache cache(translator);
    // Counts the statements that came with values, to prove at the end that parameters were used
    // at all.
    int bound = 0;
    for (const QueryCase& c : kCases) {
        const QString text = QString::fromUtf8(c.tsql);
        // The text itself and two variants with other literals. The written text comes first, so
        // the variants can find its entry and must put their own literals in place of its.
        for (const QString& t : {text, withOtherLiterals(text, 1), withOtherLiterals(text, 2)}) {
            SCOPED_TRACE(t.toStdString());
            TranslatedStatement fresh;
            // Another literal can make a text that the translator refuses. Such a text has no
            // fresh answer to compare with and is skipped.
            try {
                fresh = translator.translateQuery(t);
            } catch (const TsqlError&) {
                continue; // the cache's refusals are the translator's: tested above
            }
            // Stays outside the try block: the translator has accepted this text, so a TsqlError
            // from the cache now is a fault and fails the test.
            const BoundStatement b = cache.translateQueryBound(t);
            // Replacing a literal by a parameter must not cost the column its type. The length of
            // a text literal is part of it: 'x' + (1 + 2) is S31, one character plus 30.
            EXPECT_EQ(b.statement.columns, fresh.columns);
            Rows want, got;
            QString wantError, gotError;
            // Whether the fresh statement runs is part of the answer. Changed literals may fail to
            // convert, and then the bound statement has to fail too.
            const bool ran = db.query(fresh.sql, &want, &wantError);
            EXPECT_EQ(db.query(b.statement.sql, b.values, &got, &gotError), ran)
                << b.statement.sql.toStdString();
            EXPECT_EQ(gotError, wantError); // a value that does not convert fails alike
            // Ordered queries are compared unsorted, so a parameter that upsets the order is
            // noticed.
            if (!c.ordered) {
                std::sort(want.begin(), want.end());
                std::sort(got.begin(), got.end());
            }
            EXPECT_EQ(got, want) << b.statement.sql.toStdString();
            // A text without literals, such as select U_Name from Users, has no values to bind and
            // adds nothing.
            bound += b.values.isEmpty() ? 0 : 1;
        }
    }
    // Most texts with literals come the second time from the cache, with parameters.
    EXPECT_GT(bound, int(std::size(kCases)) / 2);
}

// Another member number is the same entry; the cache keeps no more entries than it may, the
// least recently used going first.
TEST(tsql_TranslationCache, OneEntryPerShapeWithinItsBound)
{
    const Catalogue catalogue = shopCatalogue();
    const TsqlTranslator translator(catalogue);
    // A bound of 3 is small enough to be filled by the three other shapes below.
    TranslationCache cache(translator, 3);
    // Builds the member list for one number, padded with zeros to five digits: 7 gives '00007'.
    // Only the literal differs between two calls, and so the texts share one shape.
    const auto lookup = [](int n) {
        return QString::fromUtf8(kMemberList) + QStringLiteral(" where Member.Member_ID='") +
               QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) + u'\'';
    };
    // The cached answer is compared with a fresh one for each number, so an entry that kept the
    // first number would fail at n = 2.
    for (int n = 1; n <= 50; ++n)
        EXPECT_EQ(cache.translateQuery(lookup(n)), translator.translateQuery(lookup(n)));
    EXPECT_EQ(cache.size(), 1);
    // The first call fills the entry and the other 49 find it.
    EXPECT_EQ(cache.hits(), 49);

    // Three shapes that differ from the member list and from each other. Looking them up needs
    // three entries, and with the bound of 3 the member list has to go.
    const QString others[] = {QStringLiteral("select Chain_ID from Chain where Chain_ID='01'"),
                              QStringLiteral("select S_ID from Services where S_Price>10"),
                              QStringLiteral("select P_ID from Product where P_ID='p'")};
    for (const QString& t : others)
        cache.translateQuery(t);
    // Four shapes have been seen by now, and the size stays at the bound.
    EXPECT_EQ(cache.size(), 3);
    // Kept so that the checks below count only their own lookups.
    const qint64 misses = cache.misses();
    // This lookup fills an entry again and pushes out others[0], now the oldest; others[1] and
    // others[2] stay.
    cache.translateQuery(lookup(7)); // went first, as the least recently used
    EXPECT_EQ(cache.misses(), misses + 1);
    // The last of the three is still there, so the count of misses must not move. Asking for
    // others[0] instead would miss.
    cache.translateQuery(others[2]);
    EXPECT_EQ(cache.misses(), misses + 1);
    // Clearing must drop all entries at once; the counters are not checked after it.
    cache.clear();
    EXPECT_EQ(cache.size(), 0);
}

// The status menu of the member list swaps the filter and keeps the computed columns.
TEST(tsql_MemberList, StatusFiltersAndComputedColumns)
{
    // A filter to append to the member list, with its leading blank, and four of the columns for
    // each member it lets through.
    struct Filter
    {
        const char* where;
        // Member 00001 has packages with 6, 0 and 1 in Package_SYCS, which makes 7. Member 00003
        // has none, so the left join gives NULL and isnull makes it 0; its Member_Birthday_zt is
        // neither 0 nor 1, and Member_csrq falls to the empty else.
        TextRows rows; // Member_ID, zcs, Member_csrq, Member_zt_bz
    } filters[] = {
        {" where Member.Member_ID<>''",
         {{"00001", "7", "公历1990-03-15", "可用"},
          {"00002", "5", "农历05-20", "禁用"},
          {"00003", "0", "", "到期"},
          {"00010", "0", "公历1985-11-02", "可用"}}},
        {" where Member_zt=1", {{"00002", "5", "农历05-20", "禁用"}}},
        {" where Member_zt=2 and Member.Chain_ID='02' and Member_Card_Type='金卡'",
         {{"00003", "0", "", "到期"}}},
        {" where Member_zt=0 and (Member.Member_ID like '%wf%' or Member_Name like '%wf%' or "
         "Member_Name_Code like "
         "'%WF%')",
         {{"00001", "7", "公历1990-03-15", "可用"}}},
    };
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    for (const Filter& f : filters) {
        const TranslatedStatement st =
            translator.translateQuery(QString::fromUtf8(kMemberList) + QString::fromUtf8(f.where));
        // Wraps the translation in a select of its own to pick four columns by name. This needs
        // the translated SQL to name its columns as the client wrote them: double-quoted text is
        // never read as a string here, so a missing name fails. ORDER BY 1 sorts by member number,
        // which lets the rows compare without sorting. The SQL goes in by a single arg(), so
        // percent signs in it stay as they are.
        const QString sql =
            QStringLiteral("SELECT \"Member_ID\", \"zcs\", \"Member_csrq\", \"Member_zt_bz\" FROM (%1) "
                           "ORDER BY 1")
                .arg(st.sql);
        Rows rows;
        QString error;
        ASSERT_TRUE(db.query(sql, &rows, &error)) << error.toStdString();
        // The expected rows are written in order of Member_ID to agree with the ORDER BY, and a
        // new filter's rows have to be written in the same way.
        EXPECT_EQ(rows, toRows(f.rows)) << f.where << "\n" << show(rows);
    }
}

// Cutting an accepted text anywhere gives a clean refusal or a statement SQLite accepts.
TEST(tsql_Malformed, TruncationsNeverCrashAndNeverEmitBrokenSql)
{
    ShopDb db;
    TsqlTranslator translator(db.catalogue());
    // The fixed seed repeats the same cuts on each run, so a failure can be followed up with the
    // prefix it prints.
    std::mt19937 random(20240305);
    int refused = 0;
    int accepted = 0;
    for (const QueryCase& c : kCases) {
        const QString text = QString::fromUtf8(c.tsql);
        // The longest cut is one character short of the whole text and the shortest leaves
        // nothing, so the empty query can come up as well. The texts must not be empty themselves,
        // or the upper end would fall below the lower.
        std::uniform_int_distribution<int> cut(0, static_cast<int>(text.size()) - 1);
        // A cut may fall inside a literal, a name or a comment as well as between two clauses, and
        // some prefixes are full queries: select * from P_Unit without its last blank still
        // translates.
        for (int k = 0; k < 12; ++k) {
            const QString prefix = text.left(cut(random));
            // TsqlError is the one exception a cut text may cause; another kind would leave the
            // loop and fail the test.
            try {
                const TranslatedStatement st = translator.translateQuery(prefix);
                QString error;
                // The statement is only prepared. That finds wrong syntax and unknown names, while
                // a value that fails to convert would show up only when run and is not the concern
                // here.
                EXPECT_TRUE(db.prepares(st.sql, &error)) << prefix.toStdString() << "\n"
                                                         << st.sql.toStdString() << "\n"
                                                         << error.toStdString();
                ++accepted;
            } catch (const TsqlError& e) {
                // A refusal must carry a message; throwing an empty TsqlError is not enough.
                EXPECT_FALSE(e.message().isEmpty());
                ++refused;
            }
        }
    }
    // Both outcomes must occur, because a translator that refused everything would otherwise pass
    // without a single statement being prepared.
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}

} // namespace
} // namespace zd::tsql::test
