/*
 * Clears a small filled shop in each of four kinds and checks what is left. The fixture writes the
 * rows straight into the server's database file, clears through a server call and reads the
 * outcome back directly from the file. The parameterized test compares row counts, totals and the
 * backup copy for each kind; the others look at the rows carried out of a date range, the shift
 * figures, refused calls and the upgrade call. The expected numbers are worked out from the seeded
 * rows, so changing a seed means recomputing the count table and the figures in the tests.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "common/ResultCodes.h"
#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"
#include "platform/wire/Messages.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using zd::test::DirectDb;
using zd::test::SqlServer;

namespace {

// A shop over three months, written as the money methods leave their rows: April before the
// range that kind 3 clears, May inside it, June after it. M1 ends with 479.5 on his card, a
// debt of 49.7 from a May bill and 60 points; M2 with 99.8 and 5 points; P1 at branch 01 holds
// 13, P2 at branch 02 3.3.
const char* const kShop[] = {
    "INSERT INTO Users (id, U_Name, U_Pass, Chain_ID, Chain_Name, M_Consume, Member, Report, Stock, "
    "Basic_Settings, System) VALUES ('00002', 'lina', '', '01', '总店', '111111111111111111', '11111111111', "
    "'11111111', '1111111111', '1111111111', '111111111')",
    "INSERT INTO Chain (Chain_ID, Chain_Name) VALUES ('02', '东店')",
    "INSERT INTO Product (P_ID, P_Name) VALUES ('P1', '面霜'), ('P2', '精油')",
    "INSERT INTO Services (S_ID, S_Name) VALUES ('S1', '护理')",
    "INSERT INTO Member (Member_ID, Member_Name, Member_Money, Member_YS, Member_SS, Member_YH, "
    "Member_Integral, Chain_ID) VALUES ('M1', '甲', 479.5, 800.4, 750.7, 0, 60, '01'), "
    "('M2', '乙', 99.8, 99.8, 99.8, 0, 5, '02')",
    "INSERT INTO Member_Account_FKJL (Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, U_Name, Chain_ID, Fk_zt, "
    "Consumption_ZT, xj, czk, Member_Money) VALUES "
    "('M1', '2024-04-10 10:00:00', 500, 500, 0, 'F1', '储值卡交费;', 'admin', '01', 0, 1, 500, 0, 500),"
    "('M1', '2024-05-06 12:00:00', 200, 150.3, 0, 'B1', '', 'admin', '01', 2, 2, 30, 120.3, 0),"
    "('M2', '2024-05-10 09:00:00', 99.9, 99.9, 0, 'F2', '储值卡交费;', 'lina', '02', 0, 1, 99.9, 0, 99.9),"
    "('无', '2024-05-15 15:00:00', 80, 80, 0, 'B3', '', 'lina', '01', 2, 2, 80, 0, 0),"
    "('M2', '2024-05-31 20:00:00', -0.1, -0.1, 0, 'F3', '储值退费;', 'lina', '02', 4, 1, -0.1, 0, -0.1),"
    "('M1', '2024-06-02 11:00:00', 100.1, 100.1, 0, 'F4', '储值卡交费;', 'admin', '01', 0, 1, 100.1, 0, "
    "100.1),"
    "('M1', '2024-06-03 16:00:00', 0.3, 0.3, 0, 'B2', '', 'admin', '01', 2, 2, 0, 0.3, 0)",
    "INSERT INTO Member_Account (Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, U_Name, Chain_ID, "
    "Consumption_ZT, xj, czk, Member_Money, hkzt) VALUES "
    "('M1', '2024-04-10 10:00:00', 500, 500, 0, 'F1', '储值卡交费;', 'admin', '01', 1, 500, 0, 500, 0),"
    "('M1', '2024-05-06 12:00:00', 200, 150.3, 0, 'B1', '', 'admin', '01', 2, 30, 120.3, 0, 0),"
    "('M2', '2024-05-10 09:00:00', 99.9, 99.9, 0, 'F2', '储值卡交费;', 'lina', '02', 1, 99.9, 0, 99.9, 0),"
    "('无', '2024-05-15 15:00:00', 80, 80, 0, 'B3', '', 'lina', '01', 2, 80, 0, 0, 0),"
    "('M2', '2024-05-31 20:00:00', -0.1, -0.1, 0, 'F3', '储值退费;', 'lina', '02', 1, -0.1, 0, -0.1, 0),"
    "('M1', '2024-06-02 11:00:00', 100.1, 100.1, 0, 'F4', '储值卡交费;', 'admin', '01', 1, 100.1, 0, 100.1, "
    "0),"
    "('M1', '2024-06-03 16:00:00', 0.3, 0.3, 0, 'B2', '', 'admin', '01', 2, 0, 0.3, 0, 0)",
    "INSERT INTO Member_Consumption (Consumption_id, Member_ID, T_ID, dj, sl, zt, Date_Time, Chain_ID, "
    "u_name) "
    "VALUES ('B1', 'M1', 'S1', 150, 1, 1, '2024-05-06 12:00:00', '01', 'admin'),"
    "('B1', 'M1', 'P1', 25, 2, 2, '2024-05-06 12:00:00', '01', 'admin'),"
    "('B3', '无', 'S1', 80, 1, 1, '2024-05-15 15:00:00', '01', 'lina'),"
    "('B2', 'M1', 'S1', 0.3, 1, 1, '2024-06-03 16:00:00', '01', 'admin')",
    "INSERT INTO StaffTC (Staff_name, tcje, T_ID, Member_ID, U_Name, Date_Time, DJ_ID, kind, Chain_ID) "
    "VALUES "
    "('小王', 15, 'S1', 'M1', 'admin', '2024-05-06 12:00:00', 'B1', 1, '01'),"
    "('小王', 0.03, 'S1', 'M1', 'admin', '2024-06-03 16:00:00', 'B2', 1, '01')",
    "INSERT INTO Member_Integral (Member_ID, Date_Time, Integral_Add, Integral_Dec, Integral, U_Name, bz) "
    "VALUES "
    "('M1', '2024-04-10 10:00:00', 50, 0, 50, 'admin', ''),"
    "('M1', '2024-05-06 12:00:00', 20, 0, 70, 'admin', ''),"
    "('M2', '2024-05-10 09:00:00', 5, 0, 5, 'lina', ''),"
    "('M1', '2024-06-03 16:00:00', 0, 10, 60, 'admin', '')",
    "INSERT INTO Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, Member_Package_Jrrq) "
    "VALUES ('M1', 'S1', 5, 3, '2024-04-10 10:00:00')",
    "INSERT INTO Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) VALUES ('P1', '01', '总店', 13, 4.5), "
    "('P2', '02', '东店', 3.3, 7)",
    "INSERT INTO StockChange (Date_Time, zt, ztsm, p_id, dj, sl, dzl, cb, u_name, kc_sl, Chain_ID, "
    "Chain_Name, "
    "Bill_ID) VALUES "
    "('2024-04-05 09:00:00', 1, '期初建账', 'P1', 4, 10, 1, 4, 'admin', 10, '01', '总店', ''),"
    "('2024-05-06 12:00:00', 6, '产品销售', 'P1', 25, -2, 1, 4, 'admin', 8, '01', '总店', 'B1'),"
    "('2024-05-07 10:00:00', 2, '产品进货', 'P2', 7, 3.3, 1, 7, 'lina', 3.3, '02', '东店', ''),"
    "('2024-06-03 10:00:00', 2, '产品进货', 'P1', 5, 5, 1, 4.5, 'admin', 13, '01', '总店', '')",
    "INSERT INTO Stock_Exchange (p_id, Chain_ID_C, Chain_ID_R, sl, U_Name, zt, rq) "
    "VALUES ('P1', '01', '02', 1, 'admin', 0, '2024-05-20 10:00:00')",
    "INSERT INTO TempSave_Consumption (Member_ID, T_ID, dj, sl, zt, Date_Time, U_Name) "
    "VALUES ('M2', 'S1', 10, 1, 1, '2024-05-25 10:00:00', 'lina')",
    "INSERT INTO SMS_Record (Date_Time, Tel, nr, U_Name) VALUES ('2024-05-02 10:00:00', '139', 'a', 'lina'), "
    "('2024-06-01 10:00:00', '139', 'b', 'lina')",
    "INSERT INTO Tel_Record (Date_Time, M_id, Tel_HM) VALUES ('2024-05-03 10:00:00', 'M1', '139')",
    "INSERT INTO U_Jbtj (Rq_Begin, Rq_End, XJ, U_Name, Chain_ID) "
    "VALUES ('2024-05-06 08:00:00', '2024-05-06 20:00', 30, 'admin', '01')",
    "INSERT INTO Reservation (Member_ID, Date_Time, s_id) VALUES ('M1', '2024-07-01 10:00', 'S1')",
    "INSERT INTO Sys_Log (U_Name, rq, nr, Chain_ID) VALUES ('lina', '2024-05-06 12:00:00', '收银', '01')",
};

// The row counts the kinds leave, table by table.
struct Counts
{
    // Goes unquoted into the SELECT that counts the rows, so it has to be the bare table name.
    const char* table;
    // Expected counts for kinds 1, 2, 3 and 4, in this order; the parameterized test picks the
    // column by the kind it runs.
    int everything, business, range, stock;
};
// A sum such as 3 + 2 reads as rows kept plus opening rows added. In Member_Account_FKJL kind 3
// drops the four May rows (B1, F2, B3, F3), keeps F1, F4 and B2, and adds one opening row each for
// M1 and M2, which makes 5. In the last column the counts other than those of the stock tables and
// Sys_Log are simply what the shop had before.
constexpr Counts kCounts[] = {
    // Opening rows: one per member with something to carry (kinds 2, 3).
    {"Member_Account_FKJL", 0, 2, 3 + 2, 7},
    // Kind 2: M1's debt; kind 3: April and June rows, M1's debt carried from May.
    {"Member_Account", 0, 1, 3 + 1, 7},
    {"Member_Consumption", 0, 0, 1, 4},
    {"StaffTC", 0, 0, 1, 2},
    {"Member_Integral", 0, 2, 2 + 2, 4},
    // Kind 3: April's and June's rows, an opening row for each product.
    {"StockChange", 0, 2, 2 + 2, 0},
    {"Stock", 0, 2, 2, 2},
    {"Stock_Exchange", 0, 0, 0, 0},
    {"TempSave_Consumption", 0, 0, 0, 1},
    {"SMS_Record", 0, 0, 1, 2},
    {"Tel_Record", 0, 0, 0, 1},
    {"U_Jbtj", 0, 0, 0, 1},
    {"Member", 0, 2, 2, 2},
    {"Member_Package", 0, 1, 1, 1},
    {"Product", 0, 2, 2, 2},
    {"Reservation", 0, 1, 1, 1},
    // The clearing's own line; kind 1 deleted the earlier ones.
    {"Sys_Log", 1, 2, 2, 2},
    {"Users", 1, 2, 2, 2},
    {"Chain", 1, 2, 2, 2},
};

// Holds the server, the seeded shop and the helpers the tests share. The helpers open the database
// file anew for each read, so they see what the server has committed and not what it answers.
class server_initialization : public ::testing::Test
{
protected:
    // Runs before each test body. A fatal assertion here keeps the body from running, so no test
    // goes on with a server that did not start.
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        DirectDb db(server.dbPath());
        // The seeds go in after the server is ready, because they rely on the tables, the admin
        // user and branch 01 that are already there; only lina and branch 02 are added.
        for (const char* sql : kShop)
            db.exec(u8(sql));
    }

    // The default range is the whole of May, the month the seeds are built around. Kinds 1, 2 and
    // 4 are sent the same dates, but their expected counts do not follow the range.
    zd::CallAnswer clear(int zt, const char* from = "2024-05-01", const char* to = "2024-05-31")
    {
        // The operator passed is admin whoever is logged in, which lets the refusal test show that
        // the login decides and not this argument.
        return server.call(u8("Update_Initialization"), {zt, u8(from), u8(to), u8("admin"), u8("01")});
    }

    // Reads the first column of the first row. With no row, the value() calls fall back to an
    // empty variant and the result is 0, so an expected 0 does not by itself prove that a row was
    // found.
    int count(const QString& sql) { return DirectDb(server.dbPath()).rows(sql).value(0).value(0).toInt(); }

    // Like count(), but leaves the type to the caller; a query without rows gives an invalid
    // variant, which converts to 0 or an empty string.
    QVariant value(const QString& sql) { return DirectDb(server.dbPath()).rows(sql).value(0).value(0); }

    // Every aggregate against its rows; empty when all agree.
    QStringList drifts()
    {
        // Each query returns a label for each row that disagrees, such as 'balance M1'. M1's
        // balance is the sum of Member_Money less czk: 500 - 120.3 + 100.1 - 0.3 = 479.5; his debt
        // is 800.4 - 750.7 = 49.7, the same as bill B1's 200 - 150.3. Money and stock are compared
        // with a small tolerance because sums of binary fractions are inexact, while points are
        // whole numbers and must match exactly. Ordering by id after Date_Time lets the row
        // inserted later count as the last movement.
        const char* const checks[] = {
            "SELECT 'balance ' || Member_ID FROM Member m WHERE abs(Member_Money - coalesce((SELECT "
            "sum(Member_Money - czk) FROM Member_Account_FKJL f WHERE f.Member_ID = m.Member_ID), 0)) > "
            "0.00005",
            "SELECT 'debt ' || Member_ID FROM Member m WHERE abs(Member_YS - Member_SS - Member_YH - "
            "coalesce((SELECT sum(YS - SS - YH) FROM Member_Account a WHERE a.Member_ID = m.Member_ID), 0)) "
            "> "
            "0.00005",
            "SELECT 'points ' || Member_ID FROM Member m WHERE Member_Integral <> coalesce((SELECT "
            "sum(Integral_Add - Integral_Dec) FROM Member_Integral i WHERE i.Member_ID = m.Member_ID), 0)",
            "SELECT 'stock ' || P_ID || '@' || Chain_ID FROM Stock s WHERE abs(P_SL - coalesce((SELECT "
            "sum(sl) "
            "FROM StockChange c WHERE c.p_id = s.P_ID AND c.Chain_ID = s.Chain_ID), 0)) > 1e-9",
            // The last movement's quantity after it is the branch's stock.
            "SELECT 'kc_sl ' || P_ID || '@' || Chain_ID FROM Stock s WHERE abs(P_SL - coalesce((SELECT kc_sl "
            "FROM StockChange c WHERE c.p_id = s.P_ID AND c.Chain_ID = s.Chain_ID ORDER BY Date_Time DESC, "
            "id DESC LIMIT 1), 0)) > 1e-9",
        };
        QStringList out;
        DirectDb db(server.dbPath());
        // All the checks run even after one has found something, so a failure lists every
        // disagreement at once.
        for (const char* sql : checks)
            for (const QVariantList& row : db.rows(u8(sql)))
                out << row.value(0).toString();
        return out;
    }

    // Looks beside the database file for copies named by the clearing. An empty list means that no
    // backup was made.
    QStringList backups()
    {
        return QFileInfo(server.dbPath())
            .dir()
            .entryList({QStringLiteral("t.before-clearing-*.db")}, QDir::Files);
    }

    // The test framework builds a new fixture object for each test, so each one has its own server
    // and no clearing meets rows left by another.
    SqlServer server;
};

// One shop for each kind.
class server_initialization_kinds : public server_initialization, public ::testing::WithParamInterface<int>
{
};

// The body runs once for each kind, on a freshly seeded shop.
TEST_P(server_initialization_kinds, LeaveTheirRowsAndEveryAggregateItsRowsExplain)
{
    const int zt = GetParam();
    {
        const zd::CallAnswer a = clear(zt);
        const QString message = a.params.at(0).toString();
        ASSERT_EQ(a.result.toInteger(-1), 0) << message.toStdString();
        for (const Counts& c : kCounts) {
            // Whatever is not 1, 2 or 3 falls to the stock column, so a fifth kind would need its
            // own column and branch here before being added to the suite's values.
            const int expected = zt == 1 ? c.everything : zt == 2 ? c.business : zt == 3 ? c.range : c.stock;
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(c.table)), expected)
                << c.table;
        }
        // For kind 1 this holds trivially, since no member or stock row is left to compare. For
        // kinds 2 and 3 it shows that the opening rows make up for the deleted ones, and for kind
        // 4 that empty movements go with zero stock.
        EXPECT_EQ(drifts(), QStringList());
        if (zt == 2 || zt == 3) {
            // What the shop owes or holds is what it was.
            EXPECT_DOUBLE_EQ(value(u8("SELECT Member_Money FROM Member WHERE Member_ID = 'M1'")).toDouble(),
                             479.5);
            EXPECT_DOUBLE_EQ(value(u8("SELECT Member_Money FROM Member WHERE Member_ID = 'M2'")).toDouble(),
                             99.8);
            EXPECT_EQ(value(u8("SELECT Member_Integral FROM Member WHERE Member_ID = 'M1'")).toInt(), 60);
            // Three of the package's five uses were left before the clearing and must still be
            // left.
            EXPECT_EQ(value(u8("SELECT Package_SYCS FROM Member_Package")).toInt(), 3);
            // An opening row carries the balance in Member_Money and the debt in YS, while its
            // payment columns stay 0. Anything in czk would be subtracted from the balance, and
            // anything in SS would count as paid and lower the debt.
            EXPECT_EQ(
                count(u8("SELECT count(*) FROM Member_Account_FKJL WHERE Fk_zt = 6 AND BZ = '期初结转;' "
                         "AND xj = 0 AND czk = 0 AND SS = 0 AND xyk = 0 AND djq = 0 AND wx = 0 AND zfb = 0")),
                2);
        }
        // Kind 4 keeps the Stock rows, two by the count table, and sets their quantities to zero
        // instead of deleting them.
        if (zt == 4) {
            EXPECT_EQ(count(u8("SELECT count(*) FROM Stock WHERE P_SL <> 0")), 0);
        }
        // lina is gone, so the single user left has to be admin.
        if (zt == 1) {
            EXPECT_EQ(value(u8("SELECT U_Name FROM Users")).toString(), u8("admin"));
            // The seeds of a fresh database are back.
            EXPECT_EQ(count(u8("SELECT count(*) FROM Sys_Parameter")), 1);
            EXPECT_EQ(value(u8("SELECT Chain_Name FROM Chain")).toString(), u8("总店"));
        }
        // The backup is named in the answer and holds the shop as it was.
        const QStringList files = backups();
        // Has to be fatal, since files[0] is read in the lines below.
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(message.endsWith(files[0])) << message.toStdString();
        const QString copy = QFileInfo(server.dbPath()).dir().filePath(files[0]);
        // The seven payment rows and two users are the seeded state, which proves that the copy
        // was taken before anything was deleted.
        EXPECT_EQ(DirectDb(copy).rows(u8("SELECT count(*) FROM Member_Account_FKJL"))[0][0].toInt(), 7);
        EXPECT_EQ(DirectDb(copy).rows(u8("SELECT count(*) FROM Users"))[0][0].toInt(), 2);
        // SQLite answers integrity_check with the single row 'ok' when it finds no damage, so this
        // also shows that the copy is a complete database and not a half-written file.
        EXPECT_EQ(DirectDb(copy).rows(u8("PRAGMA integrity_check"))[0][0].toString(), u8("ok"));
        // The newest log line names the backup for kind 1 as well, so it has to be written after
        // that kind has emptied the log.
        EXPECT_TRUE(
            value(u8("SELECT nr FROM Sys_Log ORDER BY id DESC LIMIT 1")).toString().contains(files[0]));
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, server_initialization_kinds, ::testing::Values(1, 2, 3, 4));

// Uses kind 3 with the default range. Each figure splits into rows before May that stay, May's own
// sum that becomes an opening row, and rows after May that stay.
TEST_F(server_initialization, ARangeKeepsTheRowsAroundItAndCarriesItsOwnOverToTheNextDay)
{
    const zd::CallAnswer a = clear(3);
    ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    // The last day belongs to the range: F3, at 20:00 on May 31st, must be gone too. The opening
    // rows are dated June 1st and so do not show up in this count.
    EXPECT_EQ(count(u8("SELECT count(*) FROM Member_Account_FKJL WHERE substr(Date_Time, 1, 7) = '2024-05'")),
              0);
    EXPECT_EQ(count(u8("SELECT count(*) FROM Member_Account_FKJL WHERE DJ_ID IN ('F1', 'F4', 'B2')")), 3);
    // M1 carried -120.3 of balance and 49.7 of debt out of May, M2 99.8; both as of June 1st.
    const QList<QVariantList> rows = DirectDb(server.dbPath())
                                         .rows(u8("SELECT Member_ID, Date_Time, Member_Money, YS FROM "
                                                  "Member_Account_FKJL WHERE Fk_zt = 6 ORDER BY Member_ID"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][1].toString(), u8("2024-06-01 00:00:00"));
    // Only May's movement is carried, not the whole balance. F1's 500 from April is still there as
    // its own row, so carrying 379.7 would count it twice.
    EXPECT_NEAR(rows[0][2].toDouble(), -120.3, 1e-9);
    EXPECT_NEAR(rows[0][3].toDouble(), 49.7, 1e-9);
    // F2's 99.9 less the 0.1 refunded by F3; both fall in May, so M2's whole balance moves into
    // the opening row.
    EXPECT_NEAR(rows[1][2].toDouble(), 99.8, 1e-9);
    // The debt stays payable: one open record of 49.7.
    EXPECT_NEAR(
        value(u8("SELECT YS - SS - YH FROM Member_Account WHERE BZ = '期初结转;' AND hkzt = 0")).toDouble(),
        49.7, 1e-9);
    // The points log's totals run on: 70 at the opening, 60 after June's row.
    EXPECT_EQ(
        value(u8("SELECT Integral FROM Member_Integral WHERE Member_ID = 'M1' AND bz = '期初结转;'")).toInt(),
        70);
    // P1 lost 2 in May: its opening row holds -2 and the 8 left then; June's purchase stays.
    const QList<QVariantList> stock =
        DirectDb(server.dbPath())
            .rows(u8("SELECT sl, kc_sl, Date_Time FROM StockChange WHERE zt = 1 "
                     "AND p_id = 'P1' ORDER BY id"));
    // The seeded April row has zt 1 as well, so two rows match. Ordering by id puts the one added
    // by the clearing second, which is why the checks below read stock[1].
    ASSERT_EQ(stock.size(), 2);
    EXPECT_DOUBLE_EQ(stock[1][0].toDouble(), -2);
    EXPECT_DOUBLE_EQ(stock[1][1].toDouble(), 8);
    EXPECT_EQ(stock[1][2].toString(), u8("2024-06-01 00:00:00"));
    EXPECT_EQ(drifts(), QStringList());
}

// Kind 2 leaves opening rows that hold 479.5 and 99.8 of balance and 49.7 of debt. A shift figure
// that took them for takings would show up here as a sum other than zero.
TEST_F(server_initialization, TheOpeningRowsCountInNoShiftFigure)
{
    ASSERT_EQ(clear(2).result.toInteger(-1), 0);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const zd::CallAnswer a =
        server.call(u8("Select_Jbtj"), {today + u8(" 00:00:00"), today, u8("admin"), u8("01"), QCborValue()});
    ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    // The answer's message comes first in params, so the call's fifth argument, sent empty, comes
    // back at index 5 with the figures.
    const zd::DataPacket figures = zd::DataPacket::fromCbor(a.params.at(5));
    ASSERT_EQ(figures.rows.size(), 1);
    for (int i = 0; i < figures.fields.size(); ++i) {
        SCOPED_TRACE(figures.fields[i].name.toStdString());
        const QVariant v = figures.rows[0][i];
        // Counts of members are no takings; every sum is empty.
        if (figures.fields[i].name.compare(u8("xzhy"), Qt::CaseInsensitive) == 0)
            continue;
        const bool empty = v.isNull() || (v.metaType() == QMetaType::fromType<zd::Currency>()
                                              ? v.value<zd::Currency>() == zd::Currency()
                                              : v.toDouble() == 0);
        EXPECT_TRUE(empty) << v.toString().toStdString();
    }
}

// Each case has one thing wrong and is otherwise valid, so the expected message shows which rule
// refused it. The first case is refused although clear() still passes admin as the operator.
TEST_F(server_initialization, OnlyAdminClearsAndABadRangeClearsNothing)
{
    // Taken before the first login of the loop, so that the comparison at the end covers the
    // logins as well as the refused calls.
    const QByteArray before = zd::test::dumpThroughQueries(server);
    struct Case
    {
        const char* what;
        const char* operatorName;
        int zt;
        const char* from;
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        {"another operator, every right", "lina", 2, "2024-05-01", "2024-05-31",
         "只有系统管理员admin才能初始化数据库！"},
        {"from after to", "admin", 3, "2024-06-01", "2024-05-31", "开始日期不能晚于结束日期！"},
        {"no date", "admin", 3, "", "2024-05-31", "日期“”无效，应为yyyy-mm-dd！"},
        {"no such kind", "admin", 5, "2024-05-01", "2024-05-31", "未知的清除类别5！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zd::CallAnswer login =
            server.call(u8("czydl"), {u8(c.operatorName), SqlServer::kUser, 0, QString()});
        // Either code counts as logged in here. Without a successful login the call would run as
        // the previous operator, and the case would prove nothing.
        ASSERT_TRUE(login.result.toInteger(-1) == 0 || login.result.toInteger(-1) == 5);
        const zd::CallAnswer a = clear(c.zt, c.from, c.to);
        EXPECT_EQ(a.result.toInteger(-1), zd::ResultCode::Refused);
        EXPECT_EQ(a.params.at(0).toString(), u8(c.message));
    }
    // Returns to admin whatever the last case was, so the second dump does not depend on the order
    // of the cases.
    server.call(u8("czydl"), {u8("admin"), SqlServer::kUser, 0, QString()});
    EXPECT_EQ(zd::test::dumpThroughQueries(server), before);
    // A refused call must not leave a copy behind either, so the checks have to come before the
    // backup is made.
    EXPECT_EQ(backups(), QStringList());
}

// Runs the upgrade on the seeded shop. Only the end of the message is compared, so the account of
// what was done before it may vary.
TEST_F(server_initialization, TheUpgradeAnswersWhatItDidAndChecksTheFile)
{
    const zd::CallAnswer a = server.call(u8("Update_Date_Client"), {});
    ASSERT_EQ(a.result.toInteger(-1), 0) << a.params.at(0).toString().toStdString();
    EXPECT_TRUE(a.params.at(0).toString().endsWith(u8("完整性检查通过。")))
        << a.params.at(0).toString().toStdString();
}

} // namespace
