/*
 * Exercises the stock side of the server through its wire calls: purchases, returns, opening
 * stock, cost edits, branch transfers and stocktakes, plus a sale and its void. Free functions
 * pack test lines into the CBOR packets the procedures expect. The fixture sends them through one
 * server session, keeps the answer's message and reads the tables back with SQL. Who is logged in
 * is shared state, because rights and branch follow the session, so tests that switch operator log
 * admin in again when later calls need him. Accepted calls are checked against stock, cost and
 * ledger, while most refused ones must leave a full dump of the database unchanged.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/Currency.h"
#include "platform/wire/ClientTransport.h"
#include "tests/fixtures/BillPackets.h"

#include <QUuid>
#include <gtest/gtest.h>

using zd::test::SqlServer;

namespace {

// Money columns come back as Currency, computed values as numbers.
double numberOf(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<zd::Currency>() ? v.value<zd::Currency>().toDouble()
                                                               : v.toDouble();
}

// One document line: price is per unit, and chain is the branch id the line names, which the
// server may override with the operator's own branch.
struct Line
{
    const char* product;
    const char* chain;
    double price;
    double quantity;
};

// The document as the purchase, return and opening-stock windows send it.
QCborArray documentParams(int kind, const QString& supplier, const QList<Line>& lines,
                          const QString& operatorName = QStringLiteral("admin"))
{
    // The header is a single row holding the document kind (1 opening stock, 2 purchase, 3
    // return), the operator name and the supplier. Row values match the fields by position, so a
    // field added or moved here must be added or moved in the row as well.
    zd::DataPacket header;
    header.fields = {{"zt", zd::FieldType::Integer, 0},
                     {"U_Name", zd::FieldType::String, 50},
                     {"dw_id", zd::FieldType::String, 20}};
    header.rows = {zd::PacketRow{qint64(kind), operatorName, supplier}};
    zd::DataPacket body;
    body.fields = {{"p_id", zd::FieldType::String, 50},    {"p_Name", zd::FieldType::String, 100},
                   {"dj", zd::FieldType::Currency, 0},     {"sl", zd::FieldType::Float, 0},
                   {"zje", zd::FieldType::Currency, 0},    {"Chain_Name", zd::FieldType::String, 100},
                   {"p_Unit", zd::FieldType::String, 50},  {"Product_Lb", zd::FieldType::String, 50},
                   {"Chain_ID", zd::FieldType::String, 20}};
    // An empty list yields a body with fields but no rows, which is how the "no lines" refusal is
    // produced. The branch name is a dummy; the ledger check for the clerk shows that the stored
    // name is the branch's real one.
    for (const Line& l : lines) {
        const zd::Currency price = zd::Currency::fromDouble(l.price);
        body.rows.append(zd::PacketRow{QString::fromLatin1(l.product), QString(), QVariant::fromValue(price),
                                       l.quantity, QVariant::fromValue(price), u8("任意"), QString(),
                                       QString(), QString::fromLatin1(l.chain)});
    }
    return {header.toCbor(), body.toCbor()};
}

// One line to move quantity units of a product from the shipping branch id to the receiving branch
// id.
struct Transfer
{
    const char* product;
    const char* shipping;
    const char* receiving;
    double quantity;
};

// The transfer lines as the entry page sends them.
QCborArray transferParams(const QList<Transfer>& lines)
{
    // Prices are zero and both branch names are dummies on purpose: the tests expect the stored
    // names to be those of the branch ids, and the moved goods to be valued at the shipping
    // branch's cost.
    zd::DataPacket body;
    body.fields = {
        {"Chain_Name_C", zd::FieldType::String, 100}, {"Chain_Name_R", zd::FieldType::String, 100},
        {"P_ID", zd::FieldType::String, 20},          {"P_NAME", zd::FieldType::String, 50},
        {"P_Unit", zd::FieldType::String, 20},        {"P_Specification", zd::FieldType::String, 20},
        {"P_S_Price", zd::FieldType::Currency, 0},    {"SL", zd::FieldType::Float, 0},
        {"ZJE", zd::FieldType::Currency, 0},          {"Chain_ID_C", zd::FieldType::String, 20},
        {"Chain_ID_R", zd::FieldType::String, 20}};
    for (const Transfer& t : lines)
        body.rows.append(zd::PacketRow{u8("任意"), u8("任意"), QString::fromLatin1(t.product), QString(),
                                       QString(), QString(), QVariant::fromValue(zd::Currency()), t.quantity,
                                       QVariant::fromValue(zd::Currency()), QString::fromLatin1(t.shipping),
                                       QString::fromLatin1(t.receiving)});
    return {QStringLiteral("admin"), body.toCbor()};
}

// One counted product. stockId is the id of its Stock row, booked the quantity shown when counting
// began and counted the quantity found, so booked may be out of date by the time the list is sent.
struct Count
{
    const char* product;
    qint64 stockId;
    double booked;
    double counted;
};

// The count list as the stocktaking window sends it.
QCborArray countParams(const QList<Count>& lines)
{
    zd::DataPacket body;
    body.fields = {{"p_id", zd::FieldType::String, 50}, {"p_name", zd::FieldType::String, 100},
                   {"lb", zd::FieldType::String, 50},   {"tm", zd::FieldType::String, 20},
                   {"dw", zd::FieldType::String, 20},   {"kcsl", zd::FieldType::Float, 0},
                   {"pdsl", zd::FieldType::Float, 0},   {"tsl", zd::FieldType::Float, 0},
                   {"bz", zd::FieldType::String, 200},  {"id", zd::FieldType::Integer, 0}};
    // The client's own difference goes along in tsl, for example 7 - 10 = -3. The stocktake test
    // relies on the server working out its own figure instead, which is -1 there.
    for (const Count& c : lines)
        body.rows.append(zd::PacketRow{QString::fromLatin1(c.product), QString(), QString(), QString(),
                                       QString(), c.booked, c.counted, c.counted - c.booked, QString(),
                                       c.stockId});
    return {QStringLiteral("admin"), QStringLiteral("09"), u8("任意"), body.toCbor()};
}

// Two branches, three products, zero-stock sales off; a branch clerk of "02" with every stock
// right and a head-office clerk without the purchase (3) and cost-edit (10) rights.
const char* const kStockFixture[] = {
    "insert into Chain (Chain_ID, Chain_Name) values ('02', '东店')",
    "insert into Product (P_ID, P_Name, P_S_Price, P_P_Price) values ('P1', '面霜', 25, 5)",
    "insert into Product (P_ID, P_Name, P_S_Price, P_P_Price) values ('P2', '精华', 80, 30)",
    "insert into Product (P_ID, P_Name, P_S_Price, P_P_Price) values ('P3', '面膜', 10, 2)",
    "update Sys_Parameter set Stock=0",
    "insert into ProvideBasic (Provide_id, Provide_Name) values ('00001', '供货商甲')",
};

// Each TEST_F gets a new fixture object and with it its own SqlServer. Several tests count rows
// over the whole ledger and so need it to be empty at the start.
class server_stock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure anywhere in SetUp, including inside addOperator, makes gtest skip the
        // test body, so no test runs on a half-built fixture.
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        for (const char* sql : kStockFixture)
            zd::test::execOrFail(server, u8(sql));
        // Rights are digits counted from 1. In "1101111110" the third and tenth are 0, which takes
        // purchase and cost edit away from buyer; clerk has all ten.
        addOperator("clerk", "02", u8("东店"), QStringLiteral("1111111111"));
        addOperator("buyer", "01", u8("总店"), QStringLiteral("1101111110"));
    }

    // Creates the operator through the server's own Update_Users call instead of an insert. The
    // stock argument is the string of stock rights; the password is left empty, as logIn expects.
    void addOperator(const char* name, const char* chain, const QString& chainName, const QString& stock)
    {
        zd::DataPacket op;
        op.fields = {{"zt", zd::FieldType::Integer, 0},
                     {"id", zd::FieldType::String, 50},
                     {"U_Name", zd::FieldType::String, 50},
                     {"U_Pass", zd::FieldType::String, 50},
                     {"Chain_ID", zd::FieldType::String, 20},
                     {"Chain_Name", zd::FieldType::String, 200},
                     {"M_Consume", zd::FieldType::String, 50},
                     {"Member", zd::FieldType::String, 50},
                     {"Report", zd::FieldType::String, 50},
                     {"Stock", zd::FieldType::String, 50},
                     {"Basic_Settings", zd::FieldType::String, 50},
                     {"System", zd::FieldType::String, 50}};
        op.rows = {zd::PacketRow{qint64(0), QString(), QString::fromLatin1(name), QString(),
                                 QString::fromLatin1(chain), chainName, QStringLiteral("1111111111"),
                                 QString(), QString(), stock, QString(), QString()}};
        const zd::CallAnswer a = server.call(QStringLiteral("Update_Users"), {op.toCbor()});
        ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    }
    // Switches the session for all later calls until the next logIn. Both 0 and 5 count as a
    // successful login. The assertion only leaves this helper, so the calling test goes on after a
    // failure, though it is reported as failed.
    void logIn(const char* name)
    {
        const zd::CallAnswer a =
            server.call(QStringLiteral("czydl"), {u8(name), SqlServer::kUser, 0, QString()});
        ASSERT_TRUE(a.result.toInteger(-1) == 0 || a.result.toInteger(-1) == 5)
            << a.params.at(0).toString().toStdString();
    }

    // Books a document and returns the result code, 0 for success and -1 when the answer holds no
    // integer. Kind 1 replaces the supplier with the fixed opening-stock text, so the supplier
    // argument counts only for other kinds. Repeating a request id marks the call as a retry.
    qint64 book(int kind, const QList<Line>& lines, const QString& request = {},
                const QString& supplier = QStringLiteral("00001"))
    {
        const zd::CallAnswer a =
            server.call(QStringLiteral("Update_Stock"),
                        documentParams(kind, kind == 1 ? u8("期初建账") : supplier, lines), request);
        message = a.params.at(0).toString();
        return a.result.toInteger(-1);
    }
    // The price travels as the raw value of a Currency, not as a double, so it must be built
    // through Currency to have the right scale.
    qint64 editCost(const char* product, const char* chain, double price)
    {
        const zd::CallAnswer a = server.call(QStringLiteral("Update_Stock_CBJ"),
                                             {QString::fromLatin1(product), QString::fromLatin1(chain),
                                              zd::Currency::fromDouble(price).raw()});
        message = a.params.at(0).toString();
        return a.result.toInteger(-1);
    }

    qint64 transfer(const QList<Transfer>& lines)
    {
        const zd::CallAnswer a = server.call(QStringLiteral("Update_Stock_Exchange"), transferParams(lines));
        message = a.params.at(0).toString();
        return a.result.toInteger(-1);
    }
    // The first parameter is a dummy name. The same "x" is refused for admin and accepted for
    // clerk, so it is the session that decides who audits.
    qint64 audit(qint64 id, const QString& request = {})
    {
        const zd::CallAnswer a = server.call(QStringLiteral("Update_Stock_Exchange_Sh"),
                                             {QStringLiteral("x"), QString::number(id)}, request);
        message = a.params.at(0).toString();
        return a.result.toInteger(-1);
    }
    qint64 stocktake(const QList<Count>& lines)
    {
        const zd::CallAnswer a = server.call(QStringLiteral("Update_Stock_Kcpd"), countParams(lines));
        message = a.params.at(0).toString();
        return a.result.toInteger(-1);
    }
    // Looks up the row id a stocktake line must carry. The row has to exist already, so call it
    // after the booking that creates it.
    qint64 stockId(const char* product, const char* chain)
    {
        return scalar(QStringLiteral("select id from Stock where P_ID='%1' and Chain_ID='%2'")
                          .arg(QLatin1String(product), QLatin1String(chain)))
            .toLongLong();
    }

    QVariant scalar(const QString& sql) { return zd::test::scalarOf(server, sql); }
    QVariant scalar(const char* sql) { return scalar(u8(sql)); }
    // The aggregate returns one row even when nothing matches, and isnull turns that case into
    // -999. A missing stock row can thus be told apart from a row holding 0.
    double stockOf(const char* product, const char* chain)
    {
        return scalar(QStringLiteral(
                          "select isnull(sum(P_SL),-999) from Stock where P_ID='%1' and Chain_ID='%2'")
                          .arg(QLatin1String(product), QLatin1String(chain)))
            .toDouble();
    }
    // Unlike stockOf this has no fallback for a missing row, so use it only where the row is known
    // to exist.
    double costOf(const char* product, const char* chain)
    {
        const QVariant v = scalar(QStringLiteral("select P_CBJ from Stock where P_ID='%1' and Chain_ID='%2'")
                                      .arg(QLatin1String(product), QLatin1String(chain)));
        return numberOf(v);
    }

    // The ledger's invariants over every product and branch: the stock is the sum of its rows and
    // the newest row's kc_sl.
    void expectLedgerExplainsStock()
    {
        // Quantities are floating-point, hence the tolerance. isnull makes a stock row without any
        // movements count as a sum of 0, so such a row passes only if its stock is 0 too.
        EXPECT_EQ(scalar("select count(*) from Stock s where abs(s.P_SL - (select isnull(sum(c.sl),0) from "
                         "StockChange c where c.p_id=s.P_ID and c.Chain_ID=s.Chain_ID)) > 0.000001")
                      .toInt(),
                  0)
            << "P_SL is the sum of sl";
        // The newest movement is the one with the highest id. For a stock row without movements
        // the subquery is null and the comparison selects nothing, so only the first check covers
        // that case.
        EXPECT_EQ(scalar("select count(*) from Stock s where abs(s.P_SL - (select c.kc_sl from StockChange c "
                         "where c.id=(select max(d.id) from StockChange d where d.p_id=s.P_ID and "
                         "d.Chain_ID=s.Chain_ID))) > 0.000001")
                      .toInt(),
                  0)
            << "kc_sl of the newest row is P_SL";
    }

    SqlServer server;
    // Holds the message of the latest helper call and is overwritten by the next. Code that calls
    // the server directly must set it itself if it is to show up in a failure.
    QString message;
};

TEST_F(server_stock, EveryKindKeepsStockCostAndLedgerTogether)
{
    // A step runs one action, then names the single product and branch to inspect and the stock
    // and cost expected there.
    struct Step
    {
        const char* what;
        std::function<qint64()> run;
        const char* product;
        const char* chain;
        double stock, cost;
    };
    // Filled by the sale step and read by the void step. The lambdas capture it by reference, so
    // it must outlive the array and the sale must run first.
    QString bill;
    const Step steps[] = {
        {"an opening stock of 0 creates the row at the named branch",
         [&] {
             return book(1, {{"P1", "02", 5, 0}});
         },
         "P1", "02", 0, 5},
        {"a re-booked opening stock replaces the quantity and the cost",
         [&] {
             // Opening stock may be booked again here because the branch has no other kind of
             // movement for P1 yet; after the purchases below it would be refused.
             return book(1, {{"P1", "02", 4, 3}});
         },
         "P1", "02", 3, 4},
        {"opening stock back to 0",
         [&] {
             return book(1, {{"P1", "02", 5, 0}});
         },
         "P1", "02", 0, 5},
        {"a purchase on empty stock takes its price",
         [&] {
             return book(2, {{"P1", "02", 5, 10}});
         },
         "P1", "02", 10, 5},
        {"a second purchase weights the cost: 10 @ 5 + 10 @ 7",
         [&] {
             // (10 * 5 + 10 * 7) / 20 = 6.
             return book(2, {{"P1", "02", 7, 10}});
         },
         "P1", "02", 20, 6},
        {"a return keeps the cost",
         [&] {
             // The return price of 6.5 differs from the cost of 6 so that a return wrongly
             // reweighting the cost would show up.
             return book(3, {{"P1", "02", 6.5, 4}});
         },
         "P1", "02", 16, 6},
        {"one document, two branches and two lines of one product",
         [&] {
             // At branch 01 the two lines give (2 * 30 + 1 * 33) / 3 = 31. The line for 02 sits
             // between them, so mixing up the branches would change both stock and cost.
             return book(2, {{"P2", "01", 30, 2}, {"P2", "02", 20, 1}, {"P2", "01", 33, 1}});
         },
         "P2", "01", 3, 31},
        {"opening stock of 0 at the head office makes P3 sellable",
         [&] {
             return book(1, {{"P3", "01", 2, 0}});
         },
         "P3", "01", 0, 2},
        {"a purchase of P3",
         [&] {
             return book(2, {{"P3", "01", 2, 10}});
         },
         "P3", "01", 10, 2},
        {"a sale through a bill",
         [&] {
             zd::test::BillInput b;
             b.header.memberId = u8("无");
             // Two pieces at 10 make 20, and the amounts due and paid in the header must agree
             // with the product line below.
             b.header.ys = b.header.ss = b.header.ssxj = 20;
             b.products = {{1, QStringLiteral("P3"), u8("面膜"), 10, 2, QString()}};
             const zd::CallAnswer a =
                 server.call(QStringLiteral("Update_Save_Consumption"), zd::test::saveParams(b));
             message = a.params.at(0).toString();
             // The second answer parameter is the number of the new bill, which the void needs.
             bill = a.params.at(1).toString();
             return a.result.toInteger(-1);
         },
         "P3", "01", 8, 2},
        {"its void gives the stock back",
         [&] {
             const zd::CallAnswer a =
                 server.call(QStringLiteral("Delete_Consumption"),
                             {u8("无"), bill, QStringLiteral("x"), QStringLiteral("x"), 0});
             message = a.params.at(0).toString();
             return a.result.toInteger(-1);
         },
         "P3", "01", 10, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Stops the whole test at the first failed step, since each step starts from the stock and
        // cost the earlier ones left.
        ASSERT_EQ(s.run(), 0) << message.toStdString();
        EXPECT_DOUBLE_EQ(stockOf(s.product, s.chain), s.stock);
        EXPECT_DOUBLE_EQ(costOf(s.product, s.chain), s.cost);
        expectLedgerExplainsStock();
    }
    // A step inspects only one branch, so the other half of the two-branch purchase is checked
    // here.
    EXPECT_DOUBLE_EQ(stockOf("P2", "02"), 1);
    // The lines of that document carry 30, 20 and 33 in this order, and the last one sets the
    // price.
    EXPECT_DOUBLE_EQ(numberOf(scalar("select ZJ_Price from Product where P_ID='P2'")), 33)
        << "the latest purchase price";
    EXPECT_DOUBLE_EQ(numberOf(scalar("select ZJ_Price from Product where P_ID='P1'")), 7)
        << "a return leaves the latest purchase price";
    // The rows are 0, +3 and -3, so a booking that changes nothing still writes a ledger row.
    EXPECT_EQ(scalar("select count(*) from StockChange where p_id='P1' and zt=1").toInt(), 3)
        << "each re-booking is a row of the difference";
    // Three rows for P1 and one for P3.
    EXPECT_EQ(
        scalar(u8("select count(*) from StockChange where zt=1 and DW_ID='期初建账' and ztsm='期初建账'"))
            .toInt(),
        4);
    // P1 has two purchases and a return, P2 three purchase lines and P3 one purchase, 7 rows in
    // all.
    EXPECT_EQ(scalar("select count(*) from StockChange where zt in (2,3) and DW_ID='00001'").toInt(), 7);
    EXPECT_EQ(
        scalar("select count(*) from StockChange where zt in (6,7) and Bill_ID<>'' and DW_ID=''").toInt(), 2);
    // Returned goods are booked as a negative quantity at the price of the document, -4 * 6.5 =
    // -26, not at the cost of 6.
    EXPECT_EQ(numberOf(scalar("select sl*dj from StockChange where zt=3")), -26) << "the return's price";
}

TEST_F(server_stock, StockEmptiedOrBelowZeroTakesThePurchasePrice)
{
    // The fixture switches zero-stock sales off, and under that setting the return of 4 from a
    // stock of 2 would be refused.
    zd::test::execOrFail(server, QStringLiteral("update Sys_Parameter set Stock=1"));
    ASSERT_EQ(book(2, {{"P1", "01", 9, 2}}), 0) << message.toStdString();
    ASSERT_EQ(book(3, {{"P1", "01", 9, 4}}), 0) << message.toStdString();
    EXPECT_DOUBLE_EQ(stockOf("P1", "01"), -2) << "zero-stock sales on: a return may go below 0";
    ASSERT_EQ(book(2, {{"P1", "01", 4, 5}}), 0) << message.toStdString();
    EXPECT_DOUBLE_EQ(stockOf("P1", "01"), 3);
    // Weighting across the negative stock would give (-2 * 9 + 5 * 4) / 3, about 0.67. With
    // nothing left on hand the purchase price has to replace the cost instead.
    EXPECT_DOUBLE_EQ(costOf("P1", "01"), 4) << "stock -2 + 5 @ 4";
    expectLedgerExplainsStock();
}

TEST_F(server_stock, ARefusedDocumentLeavesEveryTableUnchanged)
{
    ASSERT_EQ(book(2, {{"P1", "01", 5, 10}}), 0) << message.toStdString();
    struct Case
    {
        const char* what;
        int kind;
        QList<Line> lines;
        const char* message;
        // Null keeps the admin session.
        const char* login = nullptr;
    };
    // Some cases put a valid line before the bad one, so a server that wrote line by line without
    // rolling back would be caught. In the return beyond the stock each line fits the 10 on hand,
    // and only 3 + 8 = 11 together exceed it.
    const Case cases[] = {
        {"a purchase of 0", 2, {{"P2", "01", 5, 1}, {"P1", "01", 5, 0}}, "数量必须大于0"},
        {"a negative purchase", 2, {{"P1", "01", 5, -1}}, "数量必须大于0"},
        {"a negative return", 3, {{"P1", "01", 5, -1}}, "数量必须大于0"},
        {"a return beyond the stock", 3, {{"P1", "01", 5, 3}, {"P1", "01", 5, 8}}, "库存不足"},
        {"an opening stock after a purchase", 1, {{"P1", "01", 5, 20}}, "不能再建期初库存"},
        {"an unknown product", 2, {{"P1", "01", 5, 1}, {"NOPE", "01", 5, 1}}, "不存在"},
        {"an unknown branch", 2, {{"P1", "09", 5, 1}}, "不存在"},
        {"a negative price", 2, {{"P1", "01", -5, 1}}, "价格不能为负数"},
        {"no lines", 2, {}, "请先选择商品"},
        {"a purchase without the right", 2, {{"P1", "01", 5, 1}}, "没有权限", "buyer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.login)
            logIn(c.login);
        // Taken after the login, so that anything the login itself writes is not blamed on the
        // document.
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(book(c.kind, c.lines), 0);
        // A non-zero result alone could also be the -1 of a malformed answer; the message shows
        // that the intended rule refused the document.
        EXPECT_TRUE(message.contains(u8(c.message))) << message.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "nothing written";
        if (c.login)
            logIn("admin");
    }
}

TEST_F(server_stock, ARepeatedRequestBooksOnce)
{
    const QString request = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Both calls must answer 0: a client that lost the first answer and retries has to see
    // success, not an error, while the stock moves only once.
    ASSERT_EQ(book(2, {{"P1", "01", 5, 10}}, request), 0) << message.toStdString();
    ASSERT_EQ(book(2, {{"P1", "01", 5, 10}}, request), 0) << message.toStdString();
    EXPECT_DOUBLE_EQ(stockOf("P1", "01"), 10);
    EXPECT_EQ(scalar("select count(*) from StockChange").toInt(), 1);
    ASSERT_EQ(book(2, {{"P1", "01", 5, 10}}), 0) << message.toStdString();
    EXPECT_DOUBLE_EQ(stockOf("P1", "01"), 20) << "a new request books again";
}

TEST_F(server_stock, TheSessionsOperatorAndBranchBook)
{
    logIn("clerk");
    // The packet names admin and the head office; the clerk of "02" books his own branch.
    const zd::CallAnswer a =
        server.call(QStringLiteral("Update_Stock"),
                    documentParams(2, QString(), {{"P1", "01", 5, 4}}, QStringLiteral("admin")));
    ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    // The line named 01, yet the goods arrive at 02, the branch of the session.
    EXPECT_DOUBLE_EQ(stockOf("P1", "02"), 4);
    EXPECT_DOUBLE_EQ(stockOf("P1", "01"), -999) << "no row at the head office";
    EXPECT_EQ(scalar("select u_name+'|'+Chain_ID+'|'+Chain_Name from StockChange").toString(),
              u8("clerk|02|东店"));

    // The desk's rule, checked by the server too: opening stock only before other movements in
    // the line's branch, whichever branch the operator is at.
    logIn("admin");
    // The clerk's purchase already moved P1 at 02, which blocks opening stock there. Branch 01 has
    // no movement of P1, so the same document is accepted for it just below.
    EXPECT_NE(book(1, {{"P1", "02", 5, 1}}), 0);
    EXPECT_TRUE(message.contains(u8("不能再建期初库存"))) << message.toStdString();
    EXPECT_EQ(book(1, {{"P1", "01", 5, 1}}), 0) << message.toStdString();
}

TEST_F(server_stock, TheCostEditLandsWithItsLogLineOrNotAtAll)
{
    ASSERT_EQ(book(2, {{"P1", "02", 5, 10}}), 0) << message.toStdString();
    ASSERT_EQ(editCost("P1", "02", 6.5), 0) << message.toStdString();
    EXPECT_DOUBLE_EQ(costOf("P1", "02"), 6.5);
    // The old cost is written as 5 and the new one with two decimals as 6.50, so the exact text
    // depends on both formats.
    EXPECT_EQ(scalar("select nr+'|'+U_Name from Sys_Log where nr like '修改成本价%'").toString(),
              u8("修改成本价：产品编号：P1 由成本价：5修改成：6.50|admin"));

    struct Case
    {
        const char* what;
        const char* product;
        const char* chain;
        double price;
        const char* login;
        const char* message;
    };
    // P1 has no stock row at 01, yet clerk is told about the branch and not about the missing row,
    // so the branch check has to come before the lookup.
    const Case cases[] = {
        {"without the right", "P1", "02", 9, "buyer", "没有权限"},
        {"another branch's row", "P1", "01", 9, "clerk", "本店"},
        {"no stock row", "P2", "02", 9, nullptr, "没有库存记录"},
        {"a negative cost", "P1", "02", -1, nullptr, "负数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.login)
            logIn(c.login);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(editCost(c.product, c.chain, c.price), 0);
        EXPECT_TRUE(message.contains(u8(c.message))) << message.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before) << "neither the cost nor a log line";
        logIn("admin");
    }
}

TEST_F(server_stock, ATransferMovesStockOnlyWhenTheReceivingBranchAuditsIt)
{
    zd::test::execOrFail(server, u8("insert into Chain (Chain_ID, Chain_Name) values ('03', '西店')"));
    // A third branch is needed to show that neither the shipper nor an uninvolved branch can
    // audit, and later to receive the clerk's own transfer.
    addOperator("third", "03", u8("西店"), QStringLiteral("1111111111"));
    ASSERT_EQ(book(2, {{"P1", "01", 5, 10}}), 0) << message.toStdString();
    ASSERT_EQ(book(2, {{"P1", "02", 8, 2}}), 0) << message.toStdString();

    {
        SCOPED_TRACE("refused lines store nothing");
        // One dump serves all three refusals. The first pairs a good line with a line of 0, so
        // storing the good one alone would show.
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(transfer({{"P1", "01", "02", 3}, {"P1", "01", "02", 0}}), 0);
        EXPECT_TRUE(message.contains(u8("数量必须大于0"))) << message.toStdString();
        EXPECT_NE(transfer({{"P1", "01", "01", 3}}), 0);
        EXPECT_TRUE(message.contains(u8("不能相同"))) << message.toStdString();
        EXPECT_NE(transfer({{"P1", "01", "09", 3}}), 0);
        EXPECT_TRUE(message.contains(u8("不存在"))) << message.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
    }

    ASSERT_EQ(transfer({{"P1", "01", "02", 3}}), 0) << message.toStdString();
    const qint64 id = scalar("select max(id) from Stock_Exchange").toLongLong();
    // The packet carried dummy branch names, so these come from the branch ids. A zt of 0 marks a
    // record not yet audited; the audit turns it into 1.
    EXPECT_EQ(scalar("select U_Name+'|'+Chain_Name_C+'|'+Chain_Name_R+'|'+cast(zt as varchar) from "
                     "Stock_Exchange")
                  .toString(),
              u8("admin|总店|东店|0"));
    EXPECT_DOUBLE_EQ(stockOf("P1", "01"), 10) << "entering a transfer moves nothing";
    EXPECT_DOUBLE_EQ(stockOf("P1", "02"), 2);

    // admin works at the shipping branch 01 and third at 03, while the transfer goes to 02.
    for (const char* who : {"admin", "third"}) {
        SCOPED_TRACE(who);
        logIn(who);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(audit(id), 0) << "only the receiving branch audits";
        EXPECT_TRUE(message.contains(u8("调入分店"))) << message.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
    }

    logIn("clerk");
    const QString request = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_EQ(audit(id, request), 0) << message.toStdString();
    EXPECT_DOUBLE_EQ(stockOf("P1", "01"), 7);
    EXPECT_DOUBLE_EQ(stockOf("P1", "02"), 5);
    // (2 * 8 + 3 * 5) / 5 = 6.2. The shipping branch gives goods away at its own cost, so its cost
    // stays at 5.
    EXPECT_DOUBLE_EQ(costOf("P1", "02"), 6.2) << "2 @ 8 + 3 @ the shipping cost 5";
    EXPECT_DOUBLE_EQ(costOf("P1", "01"), 5);
    EXPECT_EQ(scalar("select count(*) from StockChange where zt in (4,5) and dj=5").toInt(), 2);
    EXPECT_EQ(scalar("select zt from Stock_Exchange").toInt(), 1);
    expectLedgerExplainsStock();

    // Covers both calls below: the retry with the same request id repeats the success, while a
    // call without that id is refused as already audited.
    const QByteArray audited = zd::test::dumpThroughQueries(server);
    EXPECT_EQ(audit(id, request), 0) << "a retried audit answers as before";
    EXPECT_NE(audit(id), 0);
    EXPECT_TRUE(message.contains(u8("已经审核过"))) << message.toStdString();
    EXPECT_EQ(zd::test::dumpThroughQueries(server), audited) << "a second audit moves nothing";

    // A branch clerk ships from his own branch whatever the line names, and cannot ship more
    // than he holds once audited.
    ASSERT_EQ(transfer({{"P1", "01", "03", 9}}), 0) << message.toStdString();
    EXPECT_EQ(scalar("select Chain_ID_C from Stock_Exchange where id=(select max(id) from Stock_Exchange)")
                  .toString(),
              QStringLiteral("02"));
    logIn("third");
    // The second record is taken to have the id right after the first, so no other transfer may be
    // stored between the two.
    EXPECT_NE(audit(id + 1), 0);
    EXPECT_TRUE(message.contains(u8("库存不足"))) << message.toStdString();
    EXPECT_EQ(scalar("select zt from Stock_Exchange where id=" + QString::number(id + 1)).toInt(), 0)
        << "the refused audit leaves the record unaudited";
    expectLedgerExplainsStock();
}

TEST_F(server_stock, AStocktakeSetsTheCountAndBooksTheDifferenceFromNow)
{
    // Branch 01 starts with 10 of P3 and 4 of P2. Branch 02 gets P3 as well, so that a row of the
    // same product in another branch can be tried.
    ASSERT_EQ(book(2, {{"P3", "01", 2, 10}, {"P2", "01", 30, 4}}), 0) << message.toStdString();
    ASSERT_EQ(book(2, {{"P3", "02", 2, 6}}), 0) << message.toStdString();
    // The count began at 10; a sale of 2 lands before it is sent.
    zd::test::BillInput b;
    b.header.memberId = u8("无");
    b.header.ys = b.header.ss = b.header.ssxj = 20;
    b.products = {{1, QStringLiteral("P3"), u8("面膜"), 10, 2, QString()}};
    const zd::CallAnswer sale =
        server.call(QStringLiteral("Update_Save_Consumption"), zd::test::saveParams(b));
    ASSERT_EQ(sale.result.toInteger(-1), 0) << sale.params.at(0).toString().toStdString();

    struct Case
    {
        const char* what;
        QList<Count> lines;
        const char* message;
        const char* login = nullptr;
    };
    // The ids are looked up while the array is built, after the bookings that create the rows. A
    // row must match in id, product and the operator's branch: even admin cannot count the row of
    // 02. The first case again puts a valid line before the bad one.
    const Case refused[] = {
        {"a negative count",
         {{"P2", stockId("P2", "01"), 4, 1}, {"P3", stockId("P3", "01"), 10, -1}},
         "负数"},
        {"another branch's stock row", {{"P3", stockId("P3", "02"), 6, 5}}, "没有库存记录"},
        {"an id of another product", {{"P2", stockId("P3", "01"), 10, 5}}, "没有库存记录"},
        {"the head office's row from a branch clerk",
         {{"P3", stockId("P3", "01"), 10, 5}},
         "没有库存记录",
         "clerk"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        if (c.login)
            logIn(c.login);
        const QByteArray before = zd::test::dumpThroughQueries(server);
        EXPECT_NE(stocktake(c.lines), 0);
        EXPECT_TRUE(message.contains(u8(c.message))) << message.toStdString();
        EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
        logIn("admin");
    }

    // P3 is sent as 10 shown and 7 counted although 8 are held by now, while P2 is counted exactly
    // as held.
    ASSERT_EQ(stocktake({{"P3", stockId("P3", "01"), 10, 7}, {"P2", stockId("P2", "01"), 4, 4}}), 0)
        << message.toStdString();
    EXPECT_DOUBLE_EQ(stockOf("P3", "01"), 7) << "the stock is what was counted";
    EXPECT_DOUBLE_EQ(numberOf(scalar("select sl from StockChange where zt=8 and p_id='P3'")), -1)
        << "the difference from the 8 held after the sale, not from the 10 shown when counting";
    EXPECT_DOUBLE_EQ(numberOf(scalar("select sl from StockChange where zt=8 and p_id='P2'")), 0);
    EXPECT_DOUBLE_EQ(stockOf("P3", "02"), 6) << "another branch's stock is untouched";
    // A stocktake changes the quantity only, so the cost stays at the purchase price of 2.
    EXPECT_DOUBLE_EQ(costOf("P3", "01"), 2);
    expectLedgerExplainsStock();
}

} // namespace
