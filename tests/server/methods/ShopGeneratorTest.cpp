/*
 * Runs generateShop at a small size into SQLite files in a temporary directory and checks what it
 * wrote. One test compares whole files as text through dump, to show that the seed decides the
 * rows; the others read single numbers through scalar. Their case tables pair a query with the
 * count it must give: a total known from the requested size or the returned ShopCounts, or 0 where
 * the query looks for rows that break a rule. The rules tie bills, stock movements and payments
 * together across tables.
 */
#include "tools/gen_shop/ShopGenerator.h"
#include "server/store/Connection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using zd::tools::generateShop;
using zd::tools::ShopSize;

namespace {

class server_sqlShopGenerator : public ::testing::Test
{
protected:
    static ShopSize small()
    {
        // The tests repeat these numbers: 300 members, 2000 bill lines, and 30 products times 5
        // for the stock rows. A change here means changing those expectations, and much smaller
        // sizes could miss lower limits such as more than 50 recharges.
        ShopSize s;
        s.members = 300;
        s.billLines = 2000;
        s.staff = 8;
        s.services = 20;
        s.products = 30;
        return s;
    }

    // Each test has its own fixture and so its own directory, which lets several of them use
    // shop.db although generateShop refuses a file that exists.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Every table's rows in rowid order, as text.
    static QString dump(const QString& file)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        QStringList tables;
        QString out;
        // Runs one query and hands each row to the callback. If preparing fails, stmt stays null:
        // stepping it yields no row and finalizing it does nothing, so the failure is recorded and
        // the dump goes on.
        auto each = [&](const QString& sql, const std::function<void(sqlite3_stmt*)>& row) {
            sqlite3_stmt* stmt = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK)
                << sql.toStdString();
            while (sqlite3_step(stmt) == SQLITE_ROW)
                row(stmt);
            sqlite3_finalize(stmt);
        };
        // Sorting by name gives two files the same table order. Tables whose names start with srv_
        // are left out of the comparison.
        each("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'srv_%' ORDER BY name",
             [&](sqlite3_stmt* s) {
                 tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
             });
        for (const QString& t : tables) {
            out += t + u'\n';
            each(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t), [&](sqlite3_stmt* s) {
                // SQLite keeps the column text only until the next step, so it is copied into out
                // at once. A NULL column comes as a null pointer and adds an empty text, so the
                // dump does not tell NULL from ''.
                for (int c = 0; c < sqlite3_column_count(s); ++c)
                    out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))) + u'|';
                out += u'\n';
            });
        }
        sqlite3_close(db);
        return out;
    }

    static qint64 scalar(const QString& file, const char* sql)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        // The tests only ask for counts, so -1 cannot pass for a result. A missing file ends here
        // too, because opening read-only does not create it.
        qint64 v = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            v = sqlite3_column_int64(stmt, 0);
        else
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return v;
    }

    // Deletes the generated files when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(server_sqlShopGenerator, SameSeedSameShop)
{
    generateShop(path("a.db"), 7, small());
    generateShop(path("b.db"), 7, small());
    generateShop(path("c.db"), 8, small());
    const QString a = dump(path("a.db"));
    // Without this, two empty dumps would pass as the same shop.
    EXPECT_GT(a.size(), 10000);
    EXPECT_EQ(dump(path("b.db")), a);
    EXPECT_NE(dump(path("c.db")), a);
    // a.db exists by now, so the call must throw; the dump after it shows that the old rows are
    // untouched.
    EXPECT_THROW(generateShop(path("a.db"), 7, small()), zd::store::StoreError);
    EXPECT_EQ(dump(path("a.db")), a);
}

// The rows keep the server's bookkeeping rules, so that benchmarks read a believable shop.
TEST_F(server_sqlShopGenerator, RowsKeepTheBookkeepingRules)
{
    const zd::tools::ShopCounts counts = generateShop(path("shop.db"), 3, small());
    const QString db = path("shop.db");
    EXPECT_EQ(counts.members, 300);
    EXPECT_EQ(counts.billLines, 2000);
    const struct
    {
        // The amounts are floating point sums, so most of these rules allow a difference of
        // 0.00001. What is left of YS after SS and YH must agree between a member and his
        // accounts, a bill's YS must be the sum of dj * sl over its lines, and the six tenders
        // must add up to SS. ifnull makes a sum over no rows 0; with NULL the comparison would not
        // be true and the row would go uncounted.
        const char* sql;
        qint64 want;
    } cases[] = {
        {"SELECT count(*) FROM Member", 300},
        {"SELECT count(*) FROM Member_Consumption", 2000},
        {"SELECT count(*) FROM Member_Account WHERE Consumption_ZT = 2", counts.bills},
        {"SELECT count(*) FROM Member_Account", counts.bills + counts.recharges},
        {"SELECT count(*) FROM StaffTC", counts.commissions},
        {"SELECT count(DISTINCT DJ_ID) FROM Member_Account", counts.bills + counts.recharges},
        {"SELECT count(*) FROM Member_Consumption c WHERE NOT EXISTS "
         "(SELECT 1 FROM Member_Account a WHERE a.DJ_ID = c.Consumption_id)",
         0},
        {"SELECT count(*) FROM Member m WHERE abs(m.Member_YS - m.Member_SS - m.Member_YH - (SELECT "
         "ifnull(sum(YS - SS - YH), 0) FROM Member_Account a WHERE a.Member_ID = m.Member_ID)) > 0.00001",
         0},
        {"SELECT count(*) FROM Member_Account a WHERE a.Consumption_ZT = 2 AND abs(a.YS - (SELECT "
         "ifnull(sum(dj * sl), 0) FROM Member_Consumption c WHERE c.Consumption_id = a.DJ_ID)) > 0.00001",
         0},
        {"SELECT count(*) FROM Member_Account WHERE abs(xj + czk + xyk + djq + wx + zfb - SS) > 0.00001", 0},
        {"SELECT count(*) FROM Member_Account WHERE Member_ID = '无' AND czk <> 0", 0},
        {"SELECT count(*) FROM Member_Package WHERE Package_SYCS > Package_CS OR Package_SYCS < 0", 0},
        {"SELECT count(*) FROM Member_Consumption WHERE Date_Time NOT GLOB "
         "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'",
         0},
        {"SELECT count(*) FROM Stock", 30 * 5},
        {"SELECT count(*) FROM Users WHERE U_Name = 'admin'", 1},
    };
    // EXPECT lets the loop go on, so one run names all broken rules by their queries.
    for (const auto& c : cases)
        EXPECT_EQ(scalar(db, c.sql), c.want) << c.sql;
}

// The stock ledger holds as the server keeps it: every stock row starts with its opening row, each
// product line of a bill has its sale row, and the quantity is the sum of the rows.
TEST_F(server_sqlShopGenerator, StockEqualsItsMovements)
{
    const zd::tools::ShopCounts counts = generateShop(path("shop.db"), 5, small());
    const QString db = path("shop.db");
    const qint64 productLines = scalar(db, "SELECT count(*) FROM Member_Consumption WHERE zt = 2");
    // The sale row queries look for exceptions and would also give 0 if there were no product
    // lines, so a fair number of them is required first.
    ASSERT_GT(productLines, 100);
    // One opening row for each of the 150 stock rows and one sale row for each product line: 900
    // lines would make 1050 movements.
    EXPECT_EQ(counts.stockMovements, 30 * 5 + productLines);
    const struct
    {
        // sl is the signed change and kc_sl the quantity after it: an opening of 50 followed by -2
        // and -3 must carry 50, 48 and 45, and P_SL must be 45. The search for a line's sale row
        // asks for a count of 0, not for one other than 1, because two equal lines of a bill would
        // each match both rows. The total in the first case then rules out surplus rows.
        const char* sql;
        qint64 want;
    } cases[] = {
        {"SELECT count(*) FROM StockChange", 30 * 5 + productLines},
        {"SELECT count(*) FROM Stock s WHERE abs(s.P_SL - (SELECT ifnull(sum(c.sl), 0) FROM StockChange c "
         "WHERE c.p_id = s.P_ID AND c.Chain_ID = s.Chain_ID)) > 0.000001",
         0},
        {"SELECT count(*) FROM Stock s WHERE s.P_SL <> (SELECT c.kc_sl FROM StockChange c WHERE c.p_id = "
         "s.P_ID AND c.Chain_ID = s.Chain_ID ORDER BY c.id DESC LIMIT 1)",
         0},
        {"SELECT count(*) FROM StockChange c WHERE c.kc_sl <> (SELECT sum(d.sl) FROM StockChange d WHERE "
         "d.p_id = c.p_id AND d.Chain_ID = c.Chain_ID AND d.id <= c.id)",
         0},
        {"SELECT count(*) FROM StockChange WHERE kc_sl < 0", 0},
        // The opening row comes first and is the only one of its kind.
        {"SELECT count(*) FROM Stock s WHERE (SELECT c.zt FROM StockChange c WHERE c.p_id = s.P_ID AND "
         "c.Chain_ID = s.Chain_ID ORDER BY c.id LIMIT 1) <> 1",
         0},
        {"SELECT count(*) FROM (SELECT p_id, Chain_ID FROM StockChange WHERE zt = 1 GROUP BY p_id, Chain_ID "
         "HAVING count(*) <> 1)",
         0},
        {"SELECT count(*) FROM StockChange WHERE zt = 1 AND (DW_ID <> '期初建账' OR ztsm <> '期初建账' OR "
         "Date_Time >= '2023-01-01')",
         0},
        // Each product line has one sale row of its bill, branch, time, quantity and price.
        {"SELECT count(*) FROM Member_Consumption m WHERE m.zt = 2 AND (SELECT count(*) FROM StockChange c "
         "WHERE c.Bill_ID = m.Consumption_id AND c.p_id = m.T_ID AND c.Chain_ID = m.Chain_ID AND c.Date_Time "
         "= m.Date_Time AND c.zt = 6 AND c.sl = -m.sl AND c.dj = m.dj) = 0",
         0},
        {"SELECT count(*) FROM StockChange c WHERE c.zt = 6 AND (c.ztsm <> '产品销售' OR c.DW_ID <> '' OR "
         "c.dzl <> 1 OR c.cb <> (SELECT s.P_CBJ FROM Stock s WHERE s.P_ID = c.p_id AND s.Chain_ID = "
         "c.Chain_ID))",
         0},
        {"SELECT count(*) FROM StockChange WHERE zt NOT IN (1, 6)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scalar(db, c.sql), c.want) << c.sql;
}

// The payments journal holds what the server writes for each bill and for the recharges, and
// every member's balance is his journal's: the sum of Member_Money less the sum of czk, never
// below 0 along the way.
TEST_F(server_sqlShopGenerator, JournalAgreesWithBillsAndBalances)
{
    const zd::tools::ShopCounts counts = generateShop(path("shop.db"), 4, small());
    const QString db = path("shop.db");
    // This count covers the bills alone, although Member_Account_FKJL holds the recharges as well.
    ASSERT_EQ(counts.journal, counts.bills);
    // Recharges and bills paid from the card must both be plentiful, or the balance rules below
    // would hold with little to test.
    ASSERT_GT(counts.recharges, 50);
    ASSERT_GT(scalar(db, "SELECT count(*) FROM Member_Account WHERE Consumption_ZT = 2 AND czk > 0"), 50);
    const struct
    {
        // Member_Money adds to the card and czk draws from it: a recharge of 200 and a later bill
        // with czk 150 leave 50. The window sum follows this row by row in time order, with id
        // settling rows of the same second, so a bill that spends money before it was recharged
        // shows up below 0. The member 无 has no card, so he is left out of that sum and must have
        // no czk.
        const char* sql;
        qint64 want;
    } cases[] = {
        {"SELECT count(*) FROM Member_Account_FKJL WHERE Fk_zt = 2", counts.bills},
        {"SELECT count(*) FROM Member_Account_FKJL WHERE Fk_zt = 0", counts.recharges},
        {"SELECT count(*) FROM Member_Account_FKJL WHERE Fk_zt NOT IN (0, 2)", 0},
        // Each bill has one row of its kind with the bill's member, time, branch and amounts.
        {"SELECT count(*) FROM Member_Account a WHERE a.Consumption_ZT = 2 AND (SELECT count(*) FROM "
         "Member_Account_FKJL f WHERE f.DJ_ID = a.DJ_ID AND f.Fk_zt = 2 AND f.Consumption_ZT = 2 AND "
         "f.Member_ID = a.Member_ID AND f.Date_Time = a.Date_Time AND f.Chain_ID = a.Chain_ID AND "
         "f.Chain_Name = a.Chain_Name AND f.YS = a.YS AND f.SS = a.SS AND f.YH = a.YH AND f.xj = a.xj AND "
         "f.czk = a.czk AND f.xyk = a.xyk AND f.djq = a.djq AND f.wx = a.wx AND f.zfb = a.zfb AND "
         "f.Member_Money = 0) <> 1",
         0},
        {"SELECT count(*) FROM Member_Account_FKJL WHERE Fk_zt = 2 AND BZ <> CASE Member_ID WHEN '无' THEN "
         "'散客消费;' ELSE '会员消费;' END",
         0},
        // A recharge: its payment record, a positive sum paid in full and put on the card.
        {"SELECT count(*) FROM Member_Account_FKJL f WHERE f.Fk_zt = 0 AND (f.BZ <> '储值卡交费;' OR "
         "f.Consumption_ZT <> 1 OR f.SS <= 0 OR f.YS <> f.SS OR f.Member_Money <> f.SS OR f.czk <> 0 OR "
         "abs(f.xj + f.xyk + f.djq + f.wx + f.zfb - f.SS) > 0.00001 OR NOT EXISTS (SELECT 1 FROM "
         "Member_Account a WHERE a.DJ_ID = f.DJ_ID AND a.Consumption_ZT = 1 AND a.Member_ID = f.Member_ID "
         "AND a.SS = f.SS AND a.Member_Money = f.Member_Money AND a.Date_Time = f.Date_Time))",
         0},
        {"SELECT count(DISTINCT DJ_ID) FROM Member_Account_FKJL WHERE Fk_zt = 0", counts.recharges},
        {"SELECT count(*) FROM Member_Account_FKJL WHERE Fk_zt = 0 AND DJ_ID NOT GLOB "
         "'[0-9][0-9]FK[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]'",
         0},
        {"SELECT count(*) FROM Member m WHERE abs(m.Member_Money - (SELECT ifnull(sum(Member_Money - czk), "
         "0) "
         "FROM Member_Account_FKJL f WHERE f.Member_ID = m.Member_ID)) > 0.00001",
         0},
        {"SELECT count(*) FROM (SELECT sum(Member_Money - czk) OVER (PARTITION BY Member_ID ORDER BY "
         "Date_Time, id) AS held FROM Member_Account_FKJL WHERE Member_ID <> '无') WHERE held < -0.00001",
         0},
        {"SELECT count(*) FROM Member_Account_FKJL WHERE Member_ID = '无' AND (czk <> 0 OR Fk_zt <> 2)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scalar(db, c.sql), c.want) << c.sql;
    // Members with money on the card recharged within the last year of bills.
    EXPECT_GT(scalar(db, "SELECT count(DISTINCT Member_ID) FROM Member_Account_FKJL WHERE Fk_zt = 0 AND "
                         "Date_Time >= '2024-01-01'"),
              100);
}

} // namespace
