/*
 * Checks bill and payment numbering, stock movements and the movement query against a freshly
 * upgraded temporary database, calling the server's functions directly without a server process.
 * Numbers are issued and journaled one after another, so an expected number depends on those
 * issued before it. The stock test runs a list of movements on one product in one branch,
 * comparing stock and average cost after each step and the ledger rows at the end. The query test
 * translates the window's SQL and reads the plan SQLite chooses, so it needs the schema but no
 * data.
 */
#include "../store/StoreTestSupport.h"
#include "tests/server/methods/TestValues.h"

#include "server/methods/Refusal.h"
#include "server/methods/ServerTime.h"
#include "server/methods/SqlRunner.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Numbers.h"
#include "server/methods/ledger/Stock.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"
#include "server/tsql/TsqlFunctions.h"
#include "server/tsql/TsqlTranslator.h"

#include <QDateTime>
#include <functional>

using namespace zd::server;
using zd::Currency;
namespace st = zd::store;

namespace {

class server_Ledger : public st::test::TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        st::upgradeDatabase(db());
    }

    QVariant scalar(const QString& sql) { return st::test::scalar(db(), sql); }

    // Issues a number as a method does and puts it in the journal, as the method's posting would.
    QString issue(NumberKind kind, const QString& chainId, const QDateTime& at)
    {
        const QString number = nextNumber(db(), kind, chainId, at);
        // The row marks the number as in use. The second long branch relies on it: both ids are
        // cut to ABCDEFGH, and 0001 is already journaled when ABCDEFGHIJ2 asks for its first bill,
        // so it has to get 0002.
        st::execute(db(),
                    QStringLiteral("INSERT INTO Member_Account_FKJL (Member_ID, DJ_ID) VALUES ('M', ?)"),
                    {number});
        return number;
    }
};

QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

TEST_F(server_Ledger, NumbersFollowTheDayOfOneClockReadAndStayUniqueAcrossBranches)
{
    // A clock that ticks past midnight between two reads: a number takes the day of one read.
    QList<QDateTime> ticks = {at("2026-03-01 23:59:59.999"), at("2026-03-02 00:00:00.000")};
    // The loop below reads the clock once per case: the first bill gets 23:59:59.999, the second
    // midnight, the rest one second past it. A further read while numbering the first bill would
    // use up the midnight tick and could mix two days in one number.
    setServerClock([&] { return ticks.isEmpty() ? at("2026-03-02 00:00:01.000") : ticks.takeFirst(); });
    struct Case
    {
        const char* what;
        NumberKind kind;
        const char* chainId;
        const char* expected;
    };
    // A bill is branch, eight-digit date and four-digit sequence; a payment is branch, FK,
    // six-digit date and sequence. Both need 12 characters besides the branch, which leaves it 8
    // of the 20 allowed. The order of the rows matters, since a sequence continues from the
    // earlier ones.
    const Case cases[] = {
        {"the last bill of the day", NumberKind::Bill, "01", "01202603010001"},
        {"the first bill after midnight restarts the sequence", NumberKind::Bill, "01", "01202603020001"},
        {"the next one", NumberKind::Bill, "01", "01202603020002"},
        {"another branch has its own sequence", NumberKind::Bill, "02", "02202603020001"},
        {"a payment", NumberKind::Payment, "01", "01FK2603020001"},
        {"a payment of another branch", NumberKind::Payment, "02", "02FK2603020001"},
        {"a long branch id is cut to fit", NumberKind::Bill, "ABCDEFGHIJ1", "ABCDEFGH202603020001"},
        {"a branch cut to the same text skips the number in use", NumberKind::Bill, "ABCDEFGHIJ2",
         "ABCDEFGH202603020002"},
        {"a long branch's payment", NumberKind::Payment, "ABCDEFGHIJ1", "ABCDEFGHFK2603020001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString number = issue(c.kind, QString::fromLatin1(c.chainId), serverNow());
        EXPECT_EQ(number, QString::fromLatin1(c.expected));
        EXPECT_LE(number.size(), 20);
    }
    // The installed clock captures the local ticks by reference, so it has to be removed before
    // this test returns.
    setServerClock(nullptr);

    // A sequence past four digits shortens the branch part, never the sequence.
    st::execute(db(), QStringLiteral("UPDATE srv_sequence SET Value = 99999 WHERE Name = 'bill:01'"));
    // This is still the day of branch 01's last bill, so the sequence goes on from 99999 to 100000
    // instead of restarting. The number has 2 + 8 + 6 = 16 characters, so the branch 01 stays
    // whole here.
    EXPECT_EQ(issue(NumberKind::Bill, QStringLiteral("01"), at("2026-03-02 12:00:00.000")),
              QStringLiteral("0120260302100000"));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT count(DISTINCT DJ_ID) - count(*) FROM Member_Account_FKJL")).toInt(),
        0);
}

class server_StockLedger : public server_Ledger
{
protected:
    void SetUp() override
    {
        server_Ledger::SetUp();
        st::execute(db(), QStringLiteral("INSERT INTO Product (P_ID, P_Name) VALUES ('P1', 'cream')"));
    }

    double move(StockKind kind, double quantity, double price = 0)
    {
        // The movement is booked in branch 02 while the actor belongs to 01, so a row filed under
        // the actor's branch would be noticed. The quantity is signed, with outgoing goods
        // negative. Purchases alone get a supplier, which the DW_ID check relies on.
        StockMove m;
        m.productId = QStringLiteral("P1");
        m.chainId = QStringLiteral("02");
        m.chainName = u8("分店");
        m.kind = kind;
        m.quantity = quantity;
        m.price = Currency::fromDouble(price);
        if (kind == StockKind::Purchase)
            m.supplier = QStringLiteral("GYS1");
        return moveStock(db(), m_actor, m, QStringLiteral("2026-03-02 10:00:00"));
    }
    // Gives the text of a refused step and an empty string for one that went through. Other
    // exceptions pass on and fail the test.
    QString refusalOf(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const Refusal& r) {
            return r.text();
        }
        return QString();
    }
    double cost()
    {
        return scalar(QStringLiteral("SELECT P_CBJ FROM Stock WHERE P_ID = 'P1' AND Chain_ID = '02'"))
            .toDouble();
    }

    Actor m_actor{QStringLiteral("admin"), QStringLiteral("01"), u8("总店"), {}};
};

TEST_F(server_StockLedger, EveryChangeOfStockIsARowWithTheAverageCostAndTheStockAfter)
{
    st::execute(db(), QStringLiteral("UPDATE Sys_Parameter SET Stock = 0"));
    struct Step
    {
        const char* what;
        StockKind kind;
        double quantity, price;
        double after, cost;
        const char* refusal = nullptr;
    };
    // The steps build on each other. The cost is weighted when goods come in at a price: (10 * 12
    // + 10 * 18) / 20 = 15 for the second purchase, (2 * 15 + 2 * 5) / 4 = 10 for the transfer in.
    // Sales, returns and the stocktake keep it, even when the stock falls to 0.
    const Step steps[] = {
        {"an opening stock of 0 makes the product sellable", StockKind::Opening, 0, 0, 0, 0},
        {"a purchase on empty stock takes its price", StockKind::Purchase, 10, 12, 10, 12},
        {"a second purchase weights the cost", StockKind::Purchase, 10, 18, 20, 15},
        {"an opening stock after a purchase", StockKind::Opening, 5, 0, 20, 15, "不能再建期初库存"},
        {"a purchase return keeps the cost", StockKind::PurchaseReturn, -5, 18, 15, 15},
        {"a sale", StockKind::Sale, -15, 25, 0, 15},
        {"a sale below zero stock", StockKind::Sale, -1, 25, 0, 15, "不允许零库存消费"},
        {"a transfer out below zero", StockKind::TransferOut, -1, 15, 0, 15, "不能出库"},
        {"a purchase of nothing", StockKind::Purchase, 0, 10, 0, 15, "数量必须大于0"},
        {"a sale return", StockKind::SaleReturn, 2, 25, 2, 15},
        {"a transfer in weights with the shipping branch's cost", StockKind::TransferIn, 2, 5, 4, 10},
        {"a stocktake books the difference", StockKind::Stocktake, -1, 0, 3, 10},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const QString refusal = refusalOf([&] { move(s.kind, s.quantity, s.price); });
        if (s.refusal)
            EXPECT_TRUE(refusal.contains(u8(s.refusal))) << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        // Refused steps are checked too: they must leave stock and cost as the step before left
        // them.
        EXPECT_DOUBLE_EQ(
            scalar(QStringLiteral("SELECT P_SL FROM Stock WHERE P_ID = 'P1' AND Chain_ID = '02'")).toDouble(),
            s.after);
        EXPECT_DOUBLE_EQ(cost(), s.cost);
    }
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT sum(sl) FROM StockChange WHERE p_id = 'P1'")).toDouble(),
                     3)
        << "the stock is the sum of its rows";
    // The inner sum has no product or branch filter, which works because this test moves one
    // product in one branch.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM StockChange WHERE kc_sl <> (SELECT sum(b.sl) FROM "
                                    "StockChange b WHERE b.id <= StockChange.id)"))
                  .toInt(),
              0)
        << "kc_sl is the stock after each row";
    // Eight accepted steps give eight values and seven commas. group_concat skips NULL, so the
    // empty places also show that DW_ID holds an empty string there.
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT group_concat(DW_ID, ',') FROM (SELECT DW_ID FROM StockChange ORDER BY id)"))
                  .toString(),
              QStringLiteral(",GYS1,GYS1,,,,,"))
        << "DW_ID names the supplier of a purchase and of nothing else";
    // The last accepted purchase was at 18. The refused purchase at 10, the sales at 25 and the
    // transfer at 5 must not replace it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ZJ_Price FROM Product WHERE P_ID = 'P1'")).toDouble(), 18);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT count(*) FROM StockChange WHERE u_name = 'admin' AND Chain_ID = '02'"))
            .toInt(),
        8);
}

// The movement query as its window sends it: a day range over Date_Time, newest first, for the
// head office and for a branch. Either way the ledger is read through an index on its time, not
// scanned and sorted.
TEST_F(server_Ledger, TheMovementQueryReadsTheLedgerByItsTimeIndex)
{
    ASSERT_EQ(zd::tsql::registerTsqlFunctions(db().handle()), 0);
    const QString query = u8(
        "select a.Date_Time,a.zt,a.ztsm,a.p_id,b.P_Name,b.Product_Lb,b.P_Unit,b.P_Specification,a.dj,"
        "a.dj*abs(a.sl)*a.dzl as zje,a.u_name,a.kc_sl,a.Chain_ID,a.Chain_Name,c.NoteName,"
        "case when a.sl<=0 then -a.sl else 0 end as OUT_SL,case when a.sl>=0 then a.sl else 0 end as IN_SL "
        "from StockChange a inner join Product b on a.p_id=b.P_ID inner join Product_Lb c on "
        "b.Product_Lb=c.Child_Num where a.Date_Time>='2026-12-01' and a.Date_Time<'2026-12-17'");
    const struct
    {
        const char* what;
        const char* branch;
        const char* index;
    } cases[] = {
        {"head office", "", "ix_StockChange_Date_Time"},
        {"a branch", " and a.Chain_ID='02'", "ix_StockChange_Chain_ID_Date_Time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This local st hides the namespace alias, but a name before :: is looked up among
        // namespaces and types, so st::test::rows below still finds zd::store.
        const zd::tsql::TranslatedStatement st = shopTranslator().translateQuery(
            query + QString::fromLatin1(c.branch) + QStringLiteral(" order by a.Date_Time desc"));
        QString plan;
        for (const QVariantList& row : st::test::rows(db(), QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql))
            plan += row.last().toString() + QLatin1Char('\n');
        EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH a USING INDEX ") + QString::fromLatin1(c.index)))
            << plan.toStdString() << st.sql.toStdString();
        // A TEMP B-TREE step would mean that SQLite sorts the rows itself instead of taking the
        // order from the index.
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
    }
}

} // namespace
