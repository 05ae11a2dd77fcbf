/*
 * Sends raw SQL texts to a test server and checks what they leave in the database, which row count
 * they answer, and that a failing batch is undone as a whole. The fixture fills a small shop
 * before each test, and each test then walks a table of cases through server.exec. The first test
 * reads each effect back with a query; its cases share one database, so their order matters. The
 * second compares the answer's message with a number of rows. The third compares a dump taken
 * before the batches with one taken after each of them.
 */
#include "ShopRows.h"
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"

#include <gtest/gtest.h>

using zd::Currency;
using zd::test::SqlAnswer;
using zd::test::SqlServer;

namespace {

// GoogleTest builds a new fixture object for each test and runs SetUp on it, so the readiness
// check and the seeding happen once per test. Within a test nothing is reset: a case sees whatever
// the cases before it left behind.
class server_sqlStatements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a server that did not
        // start is reported with its own log and not as a failed statement.
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        // The expected ids and counts below rest on these rows. An update of Member without a
        // condition answers 2, for example, because two members are seeded, so adding rows to the
        // batch can shift the numbers in the cases.
        const SqlAnswer fill = server.seed(zd::test::shopRowsBatch());
        ASSERT_EQ(fill.code, 0) << fill.message.toStdString();
    }

    // The texts are decoded as UTF-8 because several hold Chinese values inside the SQL, such as
    // Chain_Name='西门分店'.
    QVariant scalar(const char* sql) { return zd::test::scalarOf(server, QString::fromUtf8(sql)); }

    SqlServer server;
};

// The plain statements the client sends, in an order that builds on the filled shop; each is
// followed by a query that shows its effect.
TEST_F(server_sqlStatements, ClientStatementsLandAsWritten)
{
    // Keep the order when adding cases. The Services_Lb insert takes id 3, the next two cases
    // address the row by that id, and after the delete ident_current still answers 3, because
    // deleting a row does not give its number back. In the same way the S_Jfzt query needs no
    // condition, since deleting F002 just before left one row in Services.
    const struct
    {
        // May hold more than one statement: the Package case sends two deletes with nothing but a
        // blank between them. Column names vary in case (s_id, S_ID), and a line break inside a
        // literal has to be stored unchanged, as the Member_bz case shows.
        const char* statement;
        // Yields a single value. A count proves an insert or delete against the number before it:
        // Sys_Log goes from 1 row to 2 and then to 0. The U_Jbtj check looks for a null XJ,
        // because sum over no matching rows still gives one row, holding null, and the insert has
        // to write that row.
        const char* check;
        // Carries a type along with the value. Flag columns written as -1 or 1 are expected as
        // true, and money takes ten-thousandths: a stored 20 is money(200000) and 12.345 is
        // money(123450).
        QVariant want;
    } cases[] = {
        {"insert into Chain (Chain_ID, Chain_Name, Chain_Address) values ('09', '西门分店', '西门路1号')",
         "select Chain_Address from Chain where Chain_Name='西门分店'", text("西门路1号")},
        {"delete from Chain where Chain_ID='09'", "select count(*) from Chain where Chain_ID='09'", whole(0)},
        {"update Sys_Parameter set MemberBirthday_Remind=3,MemberMaturity_Remind=5,Stock=0,UseID=-1,"
         "SelectTJ='110000',xsw=3,ygtc=1",
         "select UseID from Sys_Parameter", QVariant(true)},
        {"update Sys_Parameter set IC=-1,IC_LX=1,IC_DK=2,IC_MM='k3Y'", "select IC_MM from Sys_Parameter",
         text("k3Y")},
        {"update Sys_Parameter set jfbz_add='生日双倍', jfbz_dec='兑换'",
         "select jfbz_add from Sys_Parameter", text("生日双倍")},
        {"update Jfsz set Services_Jf=10,Product_Jf=10,Package_JF=20,Member_Birthday=-1,Double_zt=1,"
         "Double_Begin='2024-01-01',Double_End='2024-01-31',Double_Week=''",
         "select Package_JF from Jfsz", money(200000)},
        {"insert into Sys_Log (U_Name,rq,nr,Chain_ID) values ('admin','2024-05-01 "
         "10:00:00','删除会员:00009','01')",
         "select count(*) from Sys_Log", whole(2)},
        {"delete from Sys_Log", "select count(*) from Sys_Log", whole(0)},
        {"insert into Services_Lb (Father_Num,Child_Num,NoteName,Folder,FileType,Services_Lb) values "
         "('00000002','00000003','新类型',0,0,'00000003')",
         "select id from Services_Lb where Child_Num='00000003'", whole(3)},
        {"update Services_Lb set NoteName='头部护理' where id=3",
         "select NoteName from Services_Lb where id=3", text("头部护理")},
        {"delete from Services_Lb where id=3", "select ident_current('Services_Lb')", whole(3)},
        {"update Product_Lb set NoteName='洗护' where id=2", "select NoteName from Product_Lb where id=2",
         text("洗护")},
        {"delete from Services where s_id='F002'", "select count(*) from Services", whole(1)},
        {"update Services set s_jfzt=-1,s_jf=3 where S_ID='F001'", "select S_Jfzt from Services",
         QVariant(true)},
        {"update Product set p_jfzt=-1,p_jf=2 where p_id='P001'", "select P_Jf from Product", whole(2)},
        {"insert into P_Unit (P_Unit) values ('盒')", "select count(*) from P_Unit", whole(2)},
        {"insert into P_Specification (P_Specification) values ('1L')",
         "select count(*) from P_Specification", whole(2)},
        {"insert into Bed (Bed_id,Bed_bz,Chain_ID) values ('B2','','02')", "select count(*) from Bed",
         whole(2)},
        {"update Bed set Bed_id='B3',Bed_bz='里间' where Bed_id='B2' and Chain_ID='02'",
         "select Bed_bz from Bed where Bed_id='B3'", text("里间")},
        {"delete from Bed where Bed_id='B3' and Chain_ID='02'", "select count(*) from Bed", whole(1)},
        {"delete from Package where Package_ID='TC01' delete from Package_MX where Package_id='TC01'",
         "select count(*) from Package_MX", whole(0)},
        {"delete from Card_Type where id='02'", "select count(*) from Card_Type", whole(1)},
        {"delete from Staff where Staff_id='0002'", "select count(*) from Staff", whole(1)},
        {"delete from Chain where Chain_ID='02'", "select count(*) from Chain", whole(1)},
        {"update Member set Member_zt=1,Member_bz='vip\r\n2024-05-01 挂失' where Member_ID='00001'",
         "select Member_bz from Member where Member_ID='00001'", text("vip\r\n2024-05-01 挂失")},
        {"update Member set Member_Card_Type='银卡' where Member_ID='00001'",
         "select Member_Card_Type from Member where Member_ID='00001'", text("银卡")},
        {"update Member set Member_Skin='干性',Member_Nursing='补水',Member_bz='' where Member_ID='00002'",
         "select Member_Nursing from Member where Member_ID='00002'", text("补水")},
        {"update Member set SrSMS_ZT='2024' where Member_ID='00002'",
         "select count(*) from Member where SrSMS_ZT is null", whole(1)},
        {"delete from Member_Photo where Member_id='00001'", "select count(*) from Member_Photo", whole(0)},
        {"insert into Member_Remind (Member_id,Remind_Type,Remind_DateTime,Remind_bz,Remind_Content) values "
         "('00002',1,'09:30','每日','回访')",
         "select count(*) from Member_Remind", whole(2)},
        {"update Member_Remind set Remind_Type=2,Remind_DateTime='05 09:30' where id=2",
         "select Remind_DateTime from Member_Remind where id=2", text("05 09:30")},
        {"delete from Member_Remind where id=2", "select count(*) from Member_Remind", whole(1)},
        {"insert into Member_Temp (Member_Name,Member_Name_Code,Member_Tel,Member_Add,Staff_Name,bz,"
         "Member_JoinDate,Chain_ID) values ('孙丽','SL','135','','张三','','2024-05-01','01')",
         "select count(*) from Member_Temp", whole(2)},
        {"update Member_Temp set Member_Tel='13500000000' where id=2",
         "select Member_Tel from Member_Temp "
         "where id=2",
         text("13500000000")},
        {"delete from Member_Temp where id=1", "select count(*) from Member_Temp", whole(1)},
        {"delete from TempSave_Consumption where Member_ID='00001'",
         "select count(*) from TempSave_Consumption", whole(0)},
        {"update SMS_SYS set hysr=-1,hyjf=0,hyxf=-1,dhjf=0", "select hyxf from SMS_SYS", QVariant(true)},
        {"update SMS_SYS set hysr_nr='[姓名]生日快乐'", "select hysr_nr from SMS_SYS",
         text("[姓名]生日快乐")},
        {"insert into SMS_Record (Date_Time,Tel,nr,M_Name,zt,U_Name,sl,bz) values ('2024-05-01 10:00:00',"
         "'135\r\n136','通知','','成功','admin',2,'')",
         "select sum(sl) from SMS_Record", whole(3)},
        {"delete from SMS_Record", "select count(*) from SMS_Record", whole(0)},
        {"insert into Tel_Record (Date_Time,M_id,M_Name,Tel_HM) values ('2024-05-01 10:00:00','','','0571')",
         "select count(*) from Tel_Record", whole(2)},
        {"insert into ProvideBasic (Provide_id,Provide_Name,Provide_NameShort,Provide_Linkman,Provide_Tel,"
         "Provide_Address,Provide_Money,Provide_BZ,Provide_Stop,Provide_Qcje) values ('GYS02','化妆品公司',"
         "'化妆','周','','',0,'',0,12.345)",
         "select Provide_Qcje from ProvideBasic where Provide_id='GYS02'", money(123450)},
        {"update ProvideBasic set Provide_Stop=-1 where Provide_id='GYS02'",
         "select count(*) from ProvideBasic where Provide_Stop=0", whole(1)},
        {"delete from ProvideBasic where Provide_id='GYS02'", "select count(*) from ProvideBasic", whole(1)},
        {"update Stock_Exchange set Chain_ID_R='01',Chain_Name_R='总店',SL=3 where id=1",
         "select sl from Stock_Exchange where id=1", QVariant(3.0)},
        {"delete from Stock_Exchange where id=1", "select count(*) from Stock_Exchange", whole(0)},
        {"insert into U_Jbtj (Rq_Begin,Rq_End,XJ,CZK,XYK,DJQ,wx,zfb,U_Name,Chain_ID) select "
         "'2024-03-02 08:00:00','2024-03-02 "
         "20:00',sum(xj),sum(czk),sum(xyk),sum(djq),sum(wx),sum(zfb),'admin',"
         "'01' from Member_Account_FKJL where Date_Time>='2024-03-02 08:00' and Date_Time<='2024-03-02 "
         "20:00' "
         "and U_Name='admin'",
         "select count(*) from U_Jbtj where XJ is null and Rq_End='2024-03-02 20:00'", whole(1)},
        {"delete from Member_Temp where Member_Name='nobody'", "select count(*) from Member", whole(2)},
    };
    for (const auto& c : cases) {
        // The assertions below are the same lines for all cases, so the trace is what tells in a
        // failure which statement was running.
        SCOPED_TRACE(c.statement);
        const SqlAnswer a = server.exec(QString::fromUtf8(c.statement));
        // Ends the whole test, since later cases build on this statement. A wrong value further
        // down is noted without stopping the run.
        ASSERT_EQ(a.code, 0) << a.message.toStdString();
        const QVariant got = scalar(c.check);
        // The type name is printed as well because two values can read alike as text and still
        // differ in type, such as a money 20 and an integer 20.
        EXPECT_TRUE(zd::sameValue(got, c.want))
            << c.check << " gave " << got.typeName() << " " << got.toString().toStdString();
    }
}

// The answer of a statement text is the number of rows it changed, so that a conditional update
// (a claim) tells whether it took effect.
TEST_F(server_sqlStatements, StatementsAnswerTheRowsTheyChanged)
{
    // The claim appears twice with the same text. The first run turns SrSMS_ZT from null into
    // '2024' and answers 1; the second finds '2024' already there, matches no row and answers 0.
    // The "is null" part is needed because null<>'2024' is not true in SQL, so without it a member
    // never marked before could not be claimed.
    const struct
    {
        const char* statement;
        // The sum over all statements of the text. The insert counts 1 and the delete that matches
        // nobody 0, which gives 1; the last case updates two members and then one of them again,
        // which gives 3 although just two rows are involved.
        int changed;
    } cases[] = {
        {"update Member set Member_bz='a'", 2},
        {"update Member set Member_bz='b' where Member_ID='nobody'", 0},
        {"update Member set SrSMS_ZT='2024' where Member_ID='00001' and (SrSMS_ZT is null or "
         "SrSMS_ZT<>'2024')",
         1},
        {"update Member set SrSMS_ZT='2024' where Member_ID='00001' and (SrSMS_ZT is null or "
         "SrSMS_ZT<>'2024')",
         0},
        {"insert into P_Unit (P_Unit) values ('盒') delete from Member_Temp where Member_Name='nobody'", 1},
        {"update Member set Member_bz='c'; update Member set Member_bz='d' where Member_ID='00002'", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const SqlAnswer a = server.exec(QString::fromUtf8(c.statement));
        ASSERT_EQ(a.code, 0) << a.message.toStdString();
        // On success the message field holds the count as decimal text; on failure the same field
        // holds the reason, so the code has to be checked first.
        EXPECT_EQ(a.message, QString::number(c.changed));
    }
}

// A batch whose later statement fails leaves nothing of the earlier ones behind.
TEST_F(server_sqlStatements, FailedBatchChangesNothing)
{
    // In each batch the failing statement comes last, after work that has to be taken back. The
    // first adds a log row before it meets the unit '瓶', which the shop already has; the second
    // clears a balance and all member packages before it meets branch '01'. In the last one a
    // select follows the delete, and the text must be refused although the delete alone would do.
    const char* const batches[] = {
        // a key taken twice, without and with separators
        "insert into Sys_Log (U_Name,rq,nr,Chain_ID) values ('admin','2024-05-01 10:00:00','x','01') "
        "insert into P_Unit (P_Unit) values ('瓶')",
        "update Member set Member_Money=0 where Member_ID='00001'; delete from Member_Package; "
        "insert into Chain (Chain_ID,Chain_Name) values ('01','重复')",
        // a conversion the database refuses while running
        "delete from Sys_Log\nupdate Member set Member_EndDate=convert(varchar(10),cast('kein Datum' as "
        "datetime),120) where Member_ID='00002'",
        // the text cannot be translated as a whole
        "delete from Member_Consumption delete from Member where nosuchcolumn=1",
        "delete from StaffTC; select * from Member",
    };
    // Taken once, outside the loop, so all batches are measured against the same state. A trace
    // left by one batch therefore also shows in the rounds after it.
    const QByteArray before = zd::test::dumpThroughQueries(server);
    for (const char* batch : batches) {
        SCOPED_TRACE(batch);
        const SqlAnswer a = server.exec(QString::fromUtf8(batch));
        // A nonzero code and some message are required; the wording is left open here.
        EXPECT_NE(a.code, 0);
        EXPECT_FALSE(a.message.isEmpty());
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
    }
}

} // namespace
