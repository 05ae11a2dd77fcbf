/*
 * Drives Update_Package and Delete_Package on a server object and checks the result with SQL. The
 * fixture inserts two services and one product, the tests send a header packet and an item packet
 * through save, and then read back Package, its item rows in Package_MX, or a dump of the data.
 * All calls of a test share lastMessage, which success checks print and refusal checks search.
 * Where a call has to change nothing, a dump taken just before it is compared with one taken
 * after.
 */
#include "SqlServerSupport.h"
#include "tests/fixtures/MasterdataPackets.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"
#include "tests/fixtures/DirectDb.h"

#include <gtest/gtest.h>

using zd::DataPacket;
using zd::FieldType;
using zd::PacketRow;
using zd::test::packageHeader;
using zd::test::PackageItem;
using zd::test::packageItems;
using zd::test::SqlServer;

namespace {

// gtest builds a new fixture object for each test, so each has its own SqlServer and can use a
// code such as 00001 for a new package again.
class server_packages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        // These codes and names are what the item rows refer to. The contents text of a package is
        // later expected to use these names and, for the product, its unit 支.
        exec("insert into Services(S_ID,S_Name,S_Price,S_ZT) values('00001','深层补水',100,0)");
        exec("insert into Services(S_ID,S_Name,S_Price,S_ZT) values('00002','肩颈按摩',80,0)");
        exec("insert into Product(P_ID,P_Name,P_Unit,P_S_Price,P_ZT) values('P01','洗面奶','支',60,0)");
    }

    qint64 call(const char* method, const QCborArray& params)
    {
        // The text of the latest call ends up in lastMessage, so a check on it has to come before
        // the next call.
        return zd::test::resultOf(server, u8(method), params, lastMessage);
    }
    qint64 save(const QCborValue& head, const QCborValue& rows)
    {
        return call("Update_Package", {head, rows});
    }
    void exec(const char* sql) { zd::test::execOrFail(server, u8(sql)); }
    QVariant scalar(const char* sql) { return zd::test::scalarOf(server, u8(sql)); }
    QStringList column(const QString& sql)
    {
        // Only the first column is returned. A failed query is reported with EXPECT, so the test
        // goes on with whatever rows came back.
        const zd::test::SqlAnswer a = server.query(sql);
        EXPECT_EQ(a.code, 0) << a.message.toStdString();
        QStringList out;
        for (const PacketRow& row : a.packet.rows)
            out << row.value(0).toString();
        return out;
    }

    SqlServer server;
    QString lastMessage;
};

TEST_F(server_packages, ASaveReplacesTheItemsAndRebuildsTheContents)
{
    // Header flag 0 asks for a new package and 1 for a change. The padded code and name must be
    // stored trimmed, since the queries below look for '00001' without blanks. An item row gives
    // code, name, count, unit price, kind (0 service, 1 product) and care cycle.
    ASSERT_EQ(
        save(packageHeader(0, " 00001 ", " 补水套餐 "), packageItems({{"00001", "深层补水", 10, 90, 0, 30},
                                                                      {"00002", "肩颈按摩", 5, 70, 0, 7},
                                                                      {"P01", "洗面奶", 2, 50, 1, 9}})),
        0)
        << lastMessage.toStdString();
    // The second part is the pinyin initials of the name. In the contents a service is counted in
    // 次 and a product in its own unit, so P01 with count 2 becomes 洗面奶2支.
    EXPECT_EQ(scalar("select Package_Name+'|'+Package_Name_Code+'|'+Package_mx from Package where "
                     "Package_ID='00001'")
                  .toString(),
              u8("补水套餐|bstc|深层补水10次;肩颈按摩5次;洗面奶2支"));
    // Ordering by id shows that the rows are stored in packet order. The product was sent with a
    // cycle of 9 and must come back with 0.
    EXPECT_EQ(column("select s_id+'/'+cast(Package_cs as varchar(5))+'/'+cast(Package_zq as varchar(5))+'/'+"
                     "cast(Package_lx as varchar(2)) from Package_MX where Package_id='00001' order by id"),
              (QStringList{"00001/10/30/0", "00002/5/7/0", "P01/2/0/1"}))
        << "a product has no care cycle";

    // The rename comes before the second save while that packet still carries the old name, so the
    // contents text shows which of the two the server used.
    exec("update Services set S_Name='深层补水护理' where S_ID='00001'");
    // Sends one item fewer and the others in reverse order. If the save merged rows instead of
    // replacing them, 00002 would remain or the old order would show.
    ASSERT_EQ(save(packageHeader(1, "00001", "补水套餐二", 500),
                   packageItems({{"P01", "洗面奶", 3, 40, 1}, {"00001", "深层补水", 8, 60, 0}})),
              0)
        << lastMessage.toStdString();
    EXPECT_EQ(column("select s_id from Package_MX where Package_id='00001' order by id"),
              (QStringList{"P01", "00001"}));
    EXPECT_EQ(scalar("select Package_Name+'|'+Package_mx from Package where Package_ID='00001'").toString(),
              u8("补水套餐二|洗面奶3支;深层补水护理8次"))
        << "the contents follow the catalogue's names";
    EXPECT_EQ(scalar("select Package_Price from Package").value<zd::Currency>(), zd::Currency(500));
    EXPECT_EQ(scalar("select count(*) from Package").toInt(), 1);
}

TEST_F(server_packages, RefusedSavesWriteNothing)
{
    // The stored package is needed by the cases below: the duplicate code clashes with it, and the
    // refused changes would show in its rows.
    ASSERT_EQ(save(packageHeader(0, "00001", "补水套餐"), packageItems({{"00001", "深层补水", 10, 90, 0}})),
              0)
        << lastMessage.toStdString();
    struct Case
    {
        const char* what;
        QCborValue head;
        QCborValue rows;
        const char* message;
    };
    // Each case breaks one rule and names a part of the expected text. In the first, a good row
    // comes before the bad one, so a server that wrote rows while checking them would leave a
    // trace; its blank code is row 2 because the message counts from 1.
    const Case cases[] = {
        {"an item row with an empty code", packageHeader(1, "00001", "补水套餐"),
         packageItems({{"00002", "肩颈按摩", 5, 70, 0}, {" ", "", 0, 0, 0}}), "第2行没有选择服务项目或产品"},
        {"no item rows", packageHeader(1, "00001", "补水套餐"), packageItems({}),
         "请选择套餐中包含的项目或产品"},
        {"an item of no kind", packageHeader(1, "00001", "补水套餐"),
         packageItems({{"00002", "肩颈按摩", 5, 70, 2}}), "Package_LX"},
        {"a new package whose code exists", packageHeader(0, "00001", "别的"),
         packageItems({{"00002", "肩颈按摩", 5, 70, 0}}), "已存在"},
        {"a change of a code that has none", packageHeader(1, "00009", "无"),
         packageItems({{"00002", "肩颈按摩", 5, 70, 0}}), "不存在"},
        {"an empty code", packageHeader(0, "  ", "空"), packageItems({{"00002", "肩颈按摩", 5, 70, 0}}),
         "套餐编号不能为空"},
        {"an empty name", packageHeader(0, "00002", " "), packageItems({{"00002", "肩颈按摩", 5, 70, 0}}),
         "套餐名称不能为空"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dump is taken anew for each case, so a write by one case does not also fail the ones
        // after it.
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(save(c.head, c.rows), 0);
        EXPECT_TRUE(lastMessage.contains(u8(c.message))) << lastMessage.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
    }
}

// The unit price the item editor derives from a typed total keeps four places, so the total read
// back as count × price shows as the typed amount.
TEST_F(server_packages, ATotalOverItsCountReloadsAsTyped)
{
    struct Case
    {
        int count;
        const char* total;
    };
    // Example: 100.00 / 3 is stored as 33.3333, and 3 × 33.3333 = 99.9999, which shows as 100.00.
    // With two places it would be 33.33 and come back as 99.99. For 0.01 / 6 the stored 0.0017
    // gives 0.0102, shown as 0.01.
    const Case cases[] = {{3, "100.00"}, {7, "50.00"}, {9, "10.00"}, {99, "100.00"}, {6, "0.01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const double typed = QString::fromLatin1(c.total).toDouble();
        ASSERT_EQ(save(packageHeader(0, "00005", "按次"),
                       packageItems({{"00001", "深层补水", c.count, typed / c.count, 0}})),
                  0)
            << lastMessage.toStdString();
        const zd::Currency reloaded =
            scalar("select Package_cs*Package_dj from Package_MX where Package_id='00005'")
                .value<zd::Currency>();
        EXPECT_EQ(reloaded.format2(), QString::fromLatin1(c.total));
        // Each round saves code 00005 as new, so without this delete the next round would be
        // refused as a duplicate.
        ASSERT_EQ(call("Delete_Package", {u8("00005")}), 0) << lastMessage.toStdString();
    }
}

TEST_F(server_packages, ADeleteTakesThePackageAndItsItemsTogether)
{
    ASSERT_EQ(save(packageHeader(0, "00001", "甲"),
                   packageItems({{"00001", "深层补水", 10, 90, 0}, {"P01", "洗面奶", 2, 50, 1}})),
              0);
    ASSERT_EQ(save(packageHeader(0, "00002", "乙"), packageItems({{"00002", "肩颈按摩", 5, 70, 0}})), 0);
    // The bought row carries the same code as the package about to be deleted, so a delete that
    // reached too far would take it as well.
    exec("insert into Member_Package(Member_ID,S_id,Package_CS,Package_SYCS,Package_lx) "
         "values('M1','00001',10,10,0)");

    // A failure after the package row went must bring it back.
    zd::test::DirectDb(server.dbPath())
        .exec(u8(
            "CREATE TRIGGER keep_items BEFORE DELETE ON Package_MX BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    const QByteArray before = zd::test::dumpThroughQueries(server);
    // RAISE(ABORT) undoes only the statement that hit the trigger and leaves the transaction open,
    // so the dumps match only if the server rolls back its earlier deletes too.
    EXPECT_NE(call("Delete_Package", {u8("00001")}), 0);
    EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "all or nothing";
    // The trigger has to go first, or the delete below would fail in the same way.
    zd::test::DirectDb(server.dbPath()).exec(u8("DROP TRIGGER keep_items"));

    ASSERT_EQ(call("Delete_Package", {u8("00001")}), 0) << lastMessage.toStdString();
    EXPECT_EQ(column("select Package_ID from Package"), QStringList{"00002"});
    EXPECT_EQ(column("select s_id from Package_MX"), QStringList{"00002"});
    EXPECT_EQ(scalar("select count(*) from Member_Package").toInt(), 1) << "bought packages stay";

    // A second delete of the same code must be refused, not pass as a delete of nothing.
    const QByteArray after = zd::test::dumpThroughQueries(server);
    EXPECT_NE(call("Delete_Package", {u8("00001")}), 0);
    EXPECT_TRUE(lastMessage.contains(u8("不存在"))) << lastMessage.toStdString();
    EXPECT_EQ(zd::test::dumpThroughQueries(server), after);
}

} // namespace
