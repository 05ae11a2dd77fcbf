#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"
#include "platform/wire/Messages.h"
#include "tests/fixtures/MemberPackets.h"
#include "tests/fixtures/MemberQuery.h"
#include "tests/fixtures/ServerLogin.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <utility>

using zd::Currency;
using zd::DataPacket;
using zd::FieldType;
using zd::PacketRow;
using zd::test::memberRegistration;
using zd::test::PacketFields;
using zd::test::setPacketField;
using zd::test::SqlServer;

namespace {

// A one-row packet; every value's field type follows from the value.
using Fields = PacketFields;

DataPacket oneRow(const Fields& fields)
{
    DataPacket p;
    PacketRow row;
    for (const auto& [name, value] : fields) {
        FieldType type = FieldType::String;
        if (value.metaType() == QMetaType::fromType<int>())
            type = FieldType::Integer;
        else if (value.metaType() == QMetaType::fromType<double>())
            type = FieldType::Float;
        else if (value.metaType() == QMetaType::fromType<Currency>())
            type = FieldType::Currency;
        p.fields.append({QString::fromLatin1(name), type, type == FieldType::String ? 500 : 0});
        row.append(type == FieldType::Integer ? QVariant(value.toLongLong()) : value);
    }
    p.rows = {row};
    return p;
}

void set(Fields& fields, const char* name, const QVariant& value)
{
    if (!setPacketField(fields, name, value))
        ADD_FAILURE() << "no field " << name;
}

// The editor's record of a new member with no sale and no payment.
Fields registration(const char* id, const char* name)
{
    return memberRegistration(id, name);
}

DataPacket packageRows(const QList<std::tuple<const char*, int, double, int>>& items)
{
    DataPacket p;
    p.fields = {{"S_ID", FieldType::String, 20},       {"S_Name", FieldType::String, 100},
                {"S_Price", FieldType::Float, 0},      {"Package_CS", FieldType::Integer, 0},
                {"Package_DJ", FieldType::Float, 0},   {"ZJE", FieldType::Float, 0},
                {"BZ", FieldType::String, 100},        {"Package_LX", FieldType::Integer, 0},
                {"Package_ZQ", FieldType::Integer, 0}, {"Lx", FieldType::String, 20},
                {"Services_lb", FieldType::String, 50}};
    for (const auto& [id, uses, price, type] : items)
        p.rows.append(PacketRow{u8(id), u8("项目"), price, qint64(uses), price, price * uses, u8(""),
                                qint64(type), qint64(7), type == 0 ? u8("服务") : u8("产品"), u8("")});
    return p;
}

// The stored-value dialogs' header.
Fields cardMoney(const char* id, double credited, double charged, const char* remark = "")
{
    return {{"Member_ID", u8(id)},
            {"ys", charged},
            {"ss", charged},
            {"yh", 0.0},
            {"bz", u8("储值卡交费;") + u8(remark)},
            {"U_Name", u8("somebody")},
            {"Chain_ID", u8("99")},
            {"Chain_Name", u8("别的店")},
            {"Czk_Sj", charged},
            {"Member_Money", credited},
            {"ssxj", charged},
            {"CZK", QVariant()},
            {"DJQ", 0.0},
            {"XYK", 0.0},
            {"NR", u8("卡内存入：")},
            {"hylx", u8("金卡")},
            {"Wx", QVariant::fromValue(Currency())},
            {"Zfb", QVariant::fromValue(Currency())}};
}

Fields refund(const char* id, double deducted, double returned)
{
    Fields f = cardMoney(id, deducted, returned);
    set(f, "bz", u8("储值退费;退卡"));
    set(f, "Czk_Sj", 0.0);
    return f;
}

DataPacket staffRows(const QList<std::pair<const char*, double>>& rows)
{
    DataPacket p;
    p.fields = {{"zt", FieldType::Boolean, 0},   {"ygmc", FieldType::String, 50},
                {"mcjm", FieldType::String, 50}, {"ygid", FieldType::String, 50},
                {"tcbl", FieldType::Float, 0},   {"tcje", FieldType::Currency, 0}};
    for (const auto& [name, amount] : rows)
        p.rows.append(PacketRow{false, u8(name), u8(""), u8("01"), 0.0,
                                QVariant::fromValue(Currency::fromDouble(amount))});
    return p;
}

const char kStrMember[] = "select Member_ID,Member_Name,Member_YS-Member_SS-Member_YH as qkje,Member_Money,"
                          "Member_Card_Type,Member_Integral from Member ";

class server_member_record : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        exec("insert into Card_Type(id,Card_Name,Card_Money,Card_Price,Services_DZL,Product_DZL,Card_zt) "
             "values('00001','金卡',1000,800,0.8,0.9,0)");
    }

    qint64 call(const char* method, const QList<DataPacket>& packets)
    {
        QCborArray params;
        for (const DataPacket& p : packets)
            params.append(p.toCbor());
        return zd::test::resultOf(server, u8(method), params, lastMessage);
    }
    qint64 save(const Fields& record, const DataPacket& packages = packageRows({}))
    {
        return call("Update_Hyxx", {oneRow(record), packages});
    }
    qint64 recharge(const Fields& header, const DataPacket& staff = staffRows({}))
    {
        return call("Update_Member_Card_Money", {oneRow(header), staff});
    }
    qint64 refundCall(const Fields& header) { return call("Update_Member_Card_Money_TF", {oneRow(header)}); }
    void exec(const char* sql) { zd::test::execOrFail(server, u8(sql)); }
    QVariant scalar(const QString& sql) { return zd::test::scalarOf(server, sql); }
    Currency money(const QString& sql) { return scalar(sql).value<Currency>(); }
    qint64 passwordCheck(const char* id, const char* pass)
    {
        const zd::CallAnswer a = server.call(u8("Check_Member_Pass"), {u8(id), u8(pass)});
        return a.result.toInteger(-1);
    }
    // Every balance equals the sum of its journal rows.
    void expectBalancesFromJournal()
    {
        const zd::test::SqlAnswer a = server.query(
            u8("select Member.Member_ID from Member left join (select Member_ID,sum(Member_Money) as s from "
               "Member_Account_FKJL group by Member_ID) as j on Member.Member_ID=j.Member_ID "
               "where Member.Member_Money<>isnull(j.s,0)"));
        ASSERT_EQ(a.code, 0) << a.message.toStdString();
        EXPECT_EQ(a.packet.rows.size(), 0) << "balances that the journal does not explain";
    }

    SqlServer server;
    QString lastMessage;
};

TEST_F(server_member_record, ARegistrationBooksCardPackagesPaymentAndReward)
{
    ASSERT_EQ(save(registration("00001", "介绍人")), 0) << lastMessage.toStdString();

    Fields m = registration("00002", "王小丽");
    set(m, "Czk_Sj", 800.0);
    set(m, "Member_Money", 1000.0);
    set(m, "Package_Sj", 500.0);
    set(m, "ys", 1300.0);
    set(m, "ss", 1000.0);
    set(m, "yh", 100.0);
    set(m, "ssxj", 600.0);
    set(m, "XYK", 400.0);
    set(m, "Member_Integral", 30);
    set(m, "jsr_id", u8("00001"));
    set(m, "jsr_name", u8("介绍人"));
    set(m, "jsr_jf", 50);
    set(m, "jsr_je", 20.0);
    set(m, "Member_Pass", u8(" 6688 "));
    set(m, "Account_Bz", u8("添加会员时交费;首次"));
    ASSERT_EQ(save(m, packageRows({{"S01", 10, 50.0, 0}, {"P01", 2, 30.0, 1}})), 0)
        << lastMessage.toStdString();

    const zd::test::SqlAnswer list =
        server.query(u8(zd::test::kMemberListQuery) + u8(" where Member.Member_ID='00002'"));
    ASSERT_EQ(list.code, 0) << list.message.toStdString();
    ASSERT_EQ(list.packet.rows.size(), 1);
    const auto col = [&](const char* name) { return list.packet.rows[0][list.packet.fieldIndex(u8(name))]; };
    EXPECT_EQ(col("zcs").toInt(), 12);
    EXPECT_EQ(col("Member_Name_Code").toString(), u8("wxl"));
    EXPECT_EQ(col("Member_Card_Type").toString(), u8("金卡"));
    EXPECT_EQ(col("Member_csrq").toString(), u8("公历1990-05-12"));
    EXPECT_EQ(col("Chain_ID").toString(), u8("01")) << "the session's branch, not the packet's";
    EXPECT_EQ(col("Member_Integral").toInt(), 30);
    EXPECT_FALSE(col("Member_JoinDate").toString().isEmpty());
    EXPECT_TRUE(col("Member_Pass").toString().isEmpty()) << "no password or hash leaves the server";

    const zd::test::SqlAnswer desk = server.query(u8(kStrMember) + u8("where Member_ID='00002'"));
    ASSERT_EQ(desk.code, 0) << desk.message.toStdString();
    EXPECT_EQ(desk.packet.rows[0][2].value<Currency>(), Currency(200));
    EXPECT_EQ(desk.packet.rows[0][3].value<Currency>(), Currency(1000));

    EXPECT_EQ(
        scalar(u8("select BZ+'|'+U_Name+'|'+Chain_ID+'|'+cast(Fk_zt as varchar) from Member_Account_FKJL "
                  "where Member_ID='00002'"))
            .toString(),
        u8("添加会员时交费;首次|admin|01|0"));
    EXPECT_EQ(money(u8("select xj+xyk from Member_Account_FKJL where Member_ID='00002'")), Currency(1000));
    EXPECT_EQ(money(u8("select ys-ss-yh from Member_Account where Member_ID='00002' and Consumption_ZT=1")),
              Currency(200));
    EXPECT_EQ(
        scalar(u8("select count(*) from Member_Package where Member_ID='00002' and Package_SYCS=Package_CS"))
            .toInt(),
        2);

    EXPECT_EQ(scalar(u8("select Member_Integral from Member where Member_ID='00001'")).toInt(), 50);
    EXPECT_EQ(money(u8("select Member_Money from Member where Member_ID='00001'")), Currency(20));
    EXPECT_EQ(scalar(u8("select sum(Integral_Add) from Member_Integral where Member_ID='00001'")).toInt(),
              50);

    EXPECT_EQ(scalar(u8("select cast(Member_HasPass as int) from Member where Member_ID='00002'")).toInt(),
              1);
    EXPECT_EQ(passwordCheck("00002", "6688"), 0);
    expectBalancesFromJournal();
}

TEST_F(server_member_record, RefusedRegistrationsWriteNothing)
{
    ASSERT_EQ(save(registration("00001", "甲")), 0) << lastMessage.toStdString();
    exec("insert into Member(Member_ID,Member_Name,Member_zt) values('00009','停用',1)");

    const auto with = [](const char* id, std::initializer_list<std::pair<const char*, QVariant>> changes) {
        Fields f = registration(id, "乙");
        for (const auto& [name, value] : changes)
            set(f, name, value);
        return f;
    };
    struct Case
    {
        const char* what;
        Fields record;
        const char* message;
    };
    const Case cases[] = {
        {"a number that exists", with("00001", {}), "已存在"},
        {"a number in other letters", with(" 00001 ", {}), "已存在"},
        {"an empty number", with("  ", {}), "卡号不能为空"},
        {"a name over its width", with("00002", {{"Member_Name", QString(101, u'名')}}), "超过100个字符"},
        {"an unknown card type", with("00002", {{"Card_Name", u8("无此卡")}}), "不存在"},
        {"a negative card amount", with("00002", {{"Member_Money", -1.0}}), "不能为负数"},
        {"a receivable that is not the sale", with("00002", {{"Czk_Sj", 100.0}, {"ys", 50.0}}), "不符"},
        {"the member as his own referrer", with("00002", {{"jsr_id", u8("00002")}, {"jsr_je", 5.0}}), "本人"},
        {"an unknown referrer", with("00002", {{"jsr_id", u8("77777")}}), "不可用"},
        {"a disabled referrer", with("00002", {{"jsr_id", u8("00009")}, {"jsr_jf", 5}}), "不可用"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(save(c.record, packageRows({{"S01", 1, 10.0, 0}})), 0);
        EXPECT_TRUE(lastMessage.contains(u8(c.message))) << lastMessage.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
    }
}

TEST_F(server_member_record, AModificationChangesOnlyTheDescriptiveFields)
{
    Fields m = registration("00003", "李四");
    set(m, "Czk_Sj", 800.0);
    set(m, "ys", 800.0);
    set(m, "ss", 800.0);
    set(m, "ssxj", 800.0);
    set(m, "Member_Money", 1000.0);
    set(m, "Member_Integral", 40);
    set(m, "Staff_Name", u8("小美"));
    set(m, "Member_Pass", u8("1234"));
    ASSERT_EQ(save(m), 0) << lastMessage.toStdString();
    // As the member import leaves it: the birthday without a year.
    exec("update Member set Member_Birthday='05-12' where Member_ID='00003'");
    const QString untouched = u8("select Member_Birthday+'|'+cast(Member_Birthday_zt as varchar)+'|'+"
                                 "cast(Member_Integral as varchar)+'|'+Member_Card_Type+'|'+Member_Staff+'|'+"
                                 "jsr_id+'|'+Chain_ID from Member where Member_ID='00003'");
    const QString before = scalar(untouched).toString();

    Fields change = registration("00003", "李思思");
    set(change, "zt", 1);
    set(change, "hysr", u8("05-12"));
    set(change, "Card_Name", u8(""));
    set(change, "Staff_Name", u8("无"));
    set(change, "Member_Money", 0.0);
    set(change, "Member_Integral", 0);
    set(change, "jsr_id", u8("00001"));
    set(change, "Member_zt", 2);
    set(change, "Member_Tel", u8("139"));
    ASSERT_EQ(save(change), 0) << lastMessage.toStdString();

    EXPECT_EQ(scalar(untouched).toString(), before);
    EXPECT_EQ(money(u8("select Member_Money from Member where Member_ID='00003'")), Currency(1000));
    EXPECT_EQ(
        scalar(u8("select Member_Name+'|'+Member_Name_Code+'|'+Member_Tel+'|'+cast(Member_zt as varchar) "
                  "from Member where Member_ID='00003'"))
            .toString(),
        u8("李思思|lss|139|2"));
    EXPECT_EQ(passwordCheck("00003", "1234"), 0) << "an empty password keeps the current one";

    set(change, "Member_Pass", u8("9999"));
    set(change, "hysr", u8(""));
    ASSERT_EQ(save(change), 0) << lastMessage.toStdString();
    EXPECT_NE(passwordCheck("00003", "1234"), 0);
    EXPECT_EQ(passwordCheck("00003", "9999"), 0);
    EXPECT_EQ(scalar(u8("select Member_Birthday_zt from Member where Member_ID='00003'")).toInt(), 3)
        << "an empty birthday is no birthday";

    set(change, "Member_id", u8("00404"));
    EXPECT_NE(save(change), 0);
    EXPECT_TRUE(lastMessage.contains(u8("不存在"))) << lastMessage.toStdString();
}

TEST_F(server_member_record, RechargeAndRefundKeepTheBalanceAndTheJournalTogether)
{
    ASSERT_EQ(save(registration("00005", "张三")), 0) << lastMessage.toStdString();
    exec("insert into Member(Member_ID,Member_Name,Member_zt) values('00006','停用',1)");

    ASSERT_EQ(recharge(cardMoney("00005", 1200, 1000, "活动"),
                       staffRows({{"小美", 30}, {"小丽", 0}, {"阿强", 12.5}})),
              0)
        << lastMessage.toStdString();
    EXPECT_EQ(money(u8("select Member_Money from Member where Member_ID='00005'")), Currency(1200));
    EXPECT_EQ(scalar(u8("select cast(SS as varchar)+'|'+cast(Member_Money as varchar)+'|'+BZ from "
                        "Member_Account_FKJL where Member_ID='00005' and Fk_zt=0"))
                  .toString(),
              u8("1000.00|1200.00|储值卡交费;活动"));
    EXPECT_EQ(scalar(u8("select count(*) from StaffTC s join Member_Account_FKJL j on s.DJ_ID=j.DJ_ID "
                        "where j.Member_ID='00005' and s.tcje<>0"))
                  .toInt(),
              2)
        << "one commission row per non-zero amount, tied to the payment";
    EXPECT_EQ(scalar(u8("select count(*) from StaffTC")).toInt(), 2);

    // A second desk, with a request id it repeats after a lost answer.
    zd::ClientTransport desk2;
    const QString desk2Id = u8("marovi-FFEEDDCCBBAA99887766554433221100");
    desk2.open(u8("127.0.0.1"), server.port(), desk2Id, SqlServer::kPassword);
    const qint64 login = zd::test::logInAsAdmin(desk2, desk2Id);
    ASSERT_TRUE(login == 0 || login == 5) << login;
    const QString request = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto desk2Call = [&](const char* method, const QCborArray& packets, const QString& id) {
        QCborArray params{QString()};
        for (const QCborValue& v : packets)
            params.append(v);
        return desk2.call(zd::serverMethod(u8(method)), params, id);
    };
    const QCborArray again{oneRow(cardMoney("00005", 100, 100)).toCbor(), staffRows({{"小美", 5}}).toCbor()};
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(desk2Call("Update_Member_Card_Money", again, request).result.toInteger(-1), 0);
    EXPECT_EQ(money(u8("select Member_Money from Member where Member_ID='00005'")), Currency(1300))
        << "a retried recharge books once";
    EXPECT_EQ(scalar(u8("select count(*) from StaffTC")).toInt(), 3);

    struct Refused
    {
        const char* what;
        Fields header;
        const char* message;
    };
    Fields negative = cardMoney("00005", -10, 0);
    Fields shortfall = refund("00005", 100, 100);
    set(shortfall, "ss", 60.0);
    set(shortfall, "ssxj", 60.0);
    const Refused refusals[] = {
        {"one cent more than the balance", refund("00005", 1300.01, 1300.01), "大于卡内金额"},
        {"money out for nothing deducted", refund("00005", 0, 50), "不能退款"},
        {"a shortfall", shortfall, "欠款"},
        {"a disabled member", refund("00006", 0, 0), "禁用"},
    };
    for (const Refused& c : refusals) {
        SCOPED_TRACE(c.what);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(refundCall(c.header), 0);
        EXPECT_TRUE(lastMessage.contains(u8(c.message))) << lastMessage.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
    }
    {
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(recharge(negative), 0);
        EXPECT_TRUE(lastMessage.contains(u8("负数"))) << lastMessage.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
    }

    // The second desk refunds the whole balance; the first desk's refund, made on the balance it
    // had read, then finds nothing left.
    const zd::CallAnswer whole =
        desk2Call("Update_Member_Card_Money_TF", {oneRow(refund("00005", 1300, 1300)).toCbor()}, QString());
    ASSERT_EQ(whole.result.toInteger(-1), 0) << whole.params.at(0).toString().toStdString();
    EXPECT_TRUE(money(u8("select Member_Money from Member where Member_ID='00005'")).isZero());
    EXPECT_NE(refundCall(refund("00005", 1300, 1300)), 0);
    EXPECT_TRUE(lastMessage.contains(u8("大于卡内金额"))) << lastMessage.toStdString();

    EXPECT_EQ(
        scalar(
            u8("select cast(SS as varchar)+'|'+cast(xj as varchar)+'|'+cast(Member_Money as varchar)+'|'+NR "
               "from Member_Account_FKJL where Member_ID='00005' and Fk_zt=4"))
            .toString(),
        u8("-1300.00|-1300.00|-1300.00|卡内扣除：1300.00;实际退回：1300.00 ;卡内余额：0.00;退卡"));
    const zd::test::SqlAnswer desk = server.query(u8(kStrMember) + u8("where Member_ID='00005'"));
    ASSERT_EQ(desk.code, 0);
    EXPECT_TRUE(desk.packet.rows[0][2].value<Currency>().isZero()) << "a refund leaves no debt";

    // A long remark: the content text the server writes keeps its width of 100.
    ASSERT_EQ(recharge(cardMoney("00005", 10, 10)), 0) << lastMessage.toStdString();
    Fields longRemark = refund("00005", 10, 10);
    set(longRemark, "bz", u8("储值退费;") + QString(90, u'退'));
    ASSERT_EQ(refundCall(longRemark), 0) << lastMessage.toStdString();
    const QString nr = scalar(u8("select NR from Member_Account_FKJL where Member_ID='00005' and Fk_zt=4 and "
                                 "Member_Money=-10"))
                           .toString();
    EXPECT_EQ(nr.size(), 100);
    EXPECT_TRUE(nr.startsWith(u8("卡内扣除：10.00;实际退回：10.00 ;卡内余额：0.00;退退")))
        << nr.toStdString();
    expectBalancesFromJournal();
}

// The shift window's new-member figures (rows 2 to 4) over one operator's period, and the general
// statistics' over a day range of every operator, each as the window sends it.
QString shiftQuery(const char* filter, const char* sums)
{
    return u8("select ") + u8(sums) +
           u8(" from Member_Account_fkjl where Date_Time>='2000-01-01 00:00' and Date_Time<='2999-12-31 "
              "23:59' and u_name='admin' and ") +
           u8(filter);
}

QString generalQuery(const char* filter, const char* sums)
{
    return u8("select ") + u8(sums) +
           u8(" from Member_Account_fkjl where left(Date_Time,10)>='2000-01-01' and "
              "left(Date_Time,10)<='2999-12-31' and ") +
           u8(filter);
}

TEST_F(server_member_record, ACardAndAPackageSoldTogetherAreReadAsTheStatisticsReadThem)
{
    struct Case
    {
        const char* id;
        double card, package, yh, cash, bankCard;
        double cardPart, packagePart; // ss of each part
    };
    const Case cases[] = {
        {"00011", 500, 300, 0, 800, 0, 500, 300},
        {"00012", 500, 300, 80, 400, 320, 450, 270},
    };
    Currency cardSum, packageSum, total;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fields m = registration(c.id, "套餐会员");
        set(m, "Czk_Sj", c.card);
        set(m, "Member_Money", c.card);
        set(m, "Package_Sj", c.package);
        set(m, "ys", c.card + c.package);
        set(m, "ss", c.card + c.package - c.yh);
        set(m, "yh", c.yh);
        set(m, "ssxj", c.cash);
        set(m, "XYK", c.bankCard);
        ASSERT_EQ(save(m, packageRows({{"S01", 10, c.package / 10, 0}})), 0) << lastMessage.toStdString();
        cardSum += Currency::fromDouble(c.cardPart);
        packageSum += Currency::fromDouble(c.packagePart);
        total += Currency::fromDouble(c.card + c.package - c.yh);
        EXPECT_EQ(money(u8("select Member_Money from Member where Member_ID='") + u8(c.id) + u8("'")),
                  Currency::fromDouble(c.card));
        EXPECT_EQ(scalar(u8("select count(distinct DJ_ID) from Member_Account_FKJL where Member_ID='") +
                         u8(c.id) + u8("'"))
                      .toInt(),
                  1)
            << "one payment number for both parts";
    }
    for (const auto& query : {shiftQuery, generalQuery}) {
        EXPECT_EQ(money(query("fk_zt=0 and bz like '添加会员时交费;%'", "sum(ss)")), cardSum);
        EXPECT_EQ(money(query("fk_zt=1 and bz like '添加会员时交费;%'", "sum(ss)")), packageSum);
        EXPECT_EQ(money(query("bz like '添加会员时交费;%' and (fk_zt=0 or fk_zt=1)", "sum(SS)")), total);
        EXPECT_EQ(money(query("bz like '添加会员时交费;%' and (fk_zt=0 or fk_zt=1)",
                              "sum(xj)+sum(xyk)+sum(djq)+sum(wx)+sum(zfb)")),
                  total)
            << "the tenders split between the parts add up";
        EXPECT_EQ(scalar(query("fk_zt=0 and bz like '储值卡交费;%'", "count(*)")).toInt(), 0)
            << "not counted as a recharge of the payments group";
    }
    EXPECT_EQ(money(u8("select Member_YS-Member_SS-Member_YH from Member where Member_ID='00012'")),
              Currency());
    expectBalancesFromJournal();
}

TEST_F(server_member_record, ARefundReturnsNoMoreThanTheCardGivesUp)
{
    ASSERT_EQ(save(registration("00021", "退费")), 0) << lastMessage.toStdString();
    ASSERT_EQ(recharge(cardMoney("00021", 300, 300)), 0) << lastMessage.toStdString();
    const QByteArray before = zd::test::dumpThroughQueries(server);
    EXPECT_NE(refundCall(refund("00021", 100, 100.01)), 0);
    EXPECT_TRUE(lastMessage.contains(u8("实际退回金额（100.01元）不能大于卡内扣除金额（100.00元）")))
        << lastMessage.toStdString();
    EXPECT_EQ(zd::test::dumpThroughQueries(server), before);

    ASSERT_EQ(refundCall(refund("00021", 100, 80)), 0) << lastMessage.toStdString();
    EXPECT_EQ(money(u8("select Member_Money from Member where Member_ID='00021'")), Currency(200));
    EXPECT_EQ(money(u8("select SS from Member_Account_FKJL where Member_ID='00021' and Fk_zt=4")),
              Currency(-80));
    expectBalancesFromJournal();
}

// Every money method checks its amounts as the bill save does; a refusal says why and books nothing.
TEST_F(server_member_record, BadMoneyPacketsAreRefusedAndBookNothing)
{
    ASSERT_EQ(save(registration("00005", "张三")), 0) << lastMessage.toStdString();
    ASSERT_EQ(recharge(cardMoney("00005", 500, 500)), 0) << lastMessage.toStdString();
    const auto with = [](Fields f, std::initializer_list<std::pair<const char*, QVariant>> changes) {
        for (const auto& [name, value] : changes)
            set(f, name, value);
        return f;
    };
    const Fields card = with(registration("00007", "乙"), {{"Czk_Sj", 100.0}, {"ys", 100.0}});
    const struct
    {
        const char* what;
        const char* method;
        Fields header;
        const char* message;
    } cases[] = {
        {"an overpaid recharge", "Update_Member_Card_Money",
         with(cardMoney("00005", 1000, 1000), {{"ss", 1200.0}, {"ssxj", 1200.0}}), "实收金额不能大于"},
        {"recharge tenders that do not add up", "Update_Member_Card_Money",
         with(cardMoney("00005", 1000, 1000), {{"ssxj", 500.0}}), "不符"},
        {"a recharge of 6e14", "Update_Member_Card_Money", cardMoney("00005", 6e14, 6e14), "超出范围"},
        {"a recharge remark of 1 MiB", "Update_Member_Card_Money",
         with(cardMoney("00005", 10, 10), {{"bz", QString(1 << 20, u'x')}}), "超过100个字符"},
        {"refund tenders that do not add up", "Update_Member_Card_Money_TF",
         with(refund("00005", 100, 100), {{"ssxj", 50.0}}), "不符"},
        {"an overpaid refund", "Update_Member_Card_Money_TF",
         with(refund("00005", 100, 100), {{"ss", 150.0}, {"ssxj", 150.0}}), "实收金额不能大于"},
        {"an overpaid registration", "Update_Hyxx", with(card, {{"ss", 150.0}, {"ssxj", 150.0}}),
         "实收金额不能大于"},
        {"registration tenders that do not add up", "Update_Hyxx",
         with(card, {{"ss", 100.0}, {"ssxj", 40.0}}), "不符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        const QList<DataPacket> packets = QByteArray(c.method) == "Update_Hyxx"
                                              ? QList<DataPacket>{oneRow(c.header), packageRows({})}
                                          : QByteArray(c.method) == "Update_Member_Card_Money"
                                              ? QList<DataPacket>{oneRow(c.header), staffRows({})}
                                              : QList<DataPacket>{oneRow(c.header)};
        EXPECT_NE(call(c.method, packets), 0);
        EXPECT_TRUE(lastMessage.contains(u8(c.message))) << lastMessage.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing booked";
    }
    // Both amounts 0, and more credited than charged, stay as the dialog allows them.
    EXPECT_EQ(recharge(cardMoney("00005", 0, 0)), 0) << lastMessage.toStdString();
    EXPECT_EQ(recharge(cardMoney("00005", 1200, 1000)), 0) << lastMessage.toStdString();
    expectBalancesFromJournal();
}

// A sum past what money can hold is refused, and the member stays readable.
TEST_F(server_member_record, ABalancePastTheRangeOfMoneyIsRefused)
{
    ASSERT_EQ(save(registration("00005", "张三")), 0) << lastMessage.toStdString();
    zd::test::DirectDb(server.dbPath())
        .exec(u8("UPDATE Member SET Member_Money = 922337000000000 WHERE Member_ID = '00005'"));
    EXPECT_NE(recharge(cardMoney("00005", 9e9, 9e9)), 0);
    EXPECT_TRUE(lastMessage.contains(u8("超出可记录的范围"))) << lastMessage.toStdString();
    EXPECT_EQ(money(u8("select Member_Money from Member where Member_ID='00005'")),
              Currency(922337000000000LL));
    EXPECT_EQ(scalar(u8("select count(*) from Member_Account_FKJL where Member_ID='00005'")).toInt(), 0);
}

} // namespace
