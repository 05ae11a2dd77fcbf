#include "StoreTestSupport.h"

#include "server/store/Passwords.h"
#include "server/store/Schema.h"
#include "server/store/SessionFile.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"
#include "server/store/Upgrade.h"

namespace zd::store::test {
namespace {

// An older database as a previous server or the shop's old program left it: Member without
// most of its columns, with a column of its own and case-sensitive names; categories without
// their last three columns and with a sequence ahead of their rows; a settings row that must
// survive; most tables missing.
void buildOldShop(Connection& db, bool recordsVersion)
{
    db.exec(
        "CREATE TABLE Member (Member_ID TEXT PRIMARY KEY, Member_Name TEXT, Member_zt INTEGER, "
        "Member_EndDate TEXT, Member_Money REAL, Old_Note TEXT DEFAULT 'none');"
        "INSERT INTO Member VALUES ('00001', 'Anna', 0, '2024-01-01', 12.5, 'vip');"
        "INSERT INTO Member (Member_ID, Member_Name, Member_zt, Member_EndDate, Member_Money) "
        "VALUES ('00002', NULL, 1, '', 0);"
        "CREATE TABLE Services_Lb (id INTEGER PRIMARY KEY AUTOINCREMENT, Father_Num TEXT, Child_Num TEXT, "
        "NoteName TEXT);"
        "INSERT INTO Services_Lb VALUES (1, '0', '00000001', '所有项目');"
        "INSERT INTO Services_Lb VALUES (2, '00000001', '00000002', 'Hair');"
        "INSERT INTO Services_Lb VALUES (5, '00000001', '00000005', 'Nails');"
        "DELETE FROM Services_Lb WHERE id = 5;"
        "CREATE TABLE Sys_Parameter (xsw INTEGER, SelectTJ TEXT);"
        "INSERT INTO Sys_Parameter VALUES (3, '100000')");
    if (recordsVersion)
        db.exec("CREATE TABLE srv_schema (id INTEGER PRIMARY KEY, Version INTEGER, Updated TEXT);"
                "INSERT INTO srv_schema VALUES (1, 1, '2020-01-01 00:00:00')");
}

class store_Upgrade : public TempDatabase, public ::testing::WithParamInterface<bool>
{
};

TEST_P(store_Upgrade, OlderDatabaseComesUpToDateKeepingItsRows)
{
    buildOldShop(db(), GetParam());
    EXPECT_EQ(schemaVersion(db()), GetParam() ? 1 : 0);

    EXPECT_EQ(upgradeDatabase(db()), currentSchemaVersion());
    EXPECT_EQ(schemaVersion(db()), currentSchemaVersion());

    // Declared columns come first in declared order; the old column of its own is kept last.
    const TableSpec* member = findTable("Member");
    ASSERT_NE(member, nullptr);
    const auto info = rows(db(), "SELECT name FROM pragma_table_info('Member') ORDER BY cid");
    ASSERT_EQ(info.size(), member->info.columns.size() + 1);
    EXPECT_EQ(info.last().first().toString(), "Old_Note");

    EXPECT_EQ(rows(db(), "SELECT Member_ID, Member_Name, Member_zt, Member_EndDate, Member_Money, Old_Note, "
                         "Member_Tel, Member_Integral, SrSMS_ZT FROM Member ORDER BY Member_ID"),
              QList<QVariantList>({{QString("00001"), QString("Anna"), 0, QString("2024-01-01"), 12.5,
                                    QString("vip"), QString(""), 0, QVariant()},
                                   {QString("00002"), QString(""), 1, QString(""), 0.0, QString("none"),
                                    QString(""), 0, QVariant()}}));
    // The rebuilt names compare without regard to case, as declared.
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Member WHERE Member_Name = 'ANNA'").toInt(), 1);

    EXPECT_EQ(rows(db(), "SELECT id, Child_Num, NoteName, Folder, Services_Lb FROM Services_Lb ORDER BY id"),
              QList<QVariantList>({{1, QString("00000001"), QString("所有项目"), 0, QString("")},
                                   {2, QString("00000002"), QString("Hair"), 0, QString("")}}));
    // The sequence is not set back: id 5 was used once and is never handed out again.
    EXPECT_EQ(scalar(db(), "SELECT seq FROM sqlite_sequence WHERE name = 'Services_Lb'").toInt(), 5);
    db().exec("INSERT INTO Services_Lb (Child_Num) VALUES ('00000006')");
    EXPECT_EQ(scalar(db(), "SELECT max(id) FROM Services_Lb").toInt(), 6);

    EXPECT_EQ(rows(db(), "SELECT xsw, SelectTJ FROM Sys_Parameter"),
              QList<QVariantList>({{3, QString("100000")}}));
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Users WHERE U_Name = 'admin'").toInt(), 1);

    // Apart from the kept column, every table and index is now as declared.
    db().exec("ALTER TABLE Member DROP COLUMN Old_Note");
    expectMatchesDeclaration(db());
}

TEST_P(store_Upgrade, UpgradingTwiceChangesNothing)
{
    buildOldShop(db(), GetParam());
    upgradeDatabase(db());
    const QString once = dump(db());
    upgradeDatabase(db());
    EXPECT_EQ(dump(db()), once);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutVersion, store_Upgrade, ::testing::Bool());

class store_UpgradeMembers : public TempDatabase
{
};

// Members of a database from before the has-password flag: their passwords are hashed and the
// flag follows them as the upgrade adds it.
TEST_F(store_UpgradeMembers, PasswordsOfAnOlderDatabaseAreHashedAndFlagged)
{
    db().exec("CREATE TABLE Member (Member_ID TEXT PRIMARY KEY, Member_Pass TEXT);"
              "INSERT INTO Member VALUES ('M1', 'Pa55'), ('M2', '');"
              "CREATE TABLE srv_schema (id INTEGER PRIMARY KEY, Version INTEGER, Updated TEXT);"
              "INSERT INTO srv_schema VALUES (1, 2, '2020-01-01 00:00:00')");
    upgradeDatabase(db());
    EXPECT_EQ(rows(db(), "SELECT Member_ID, Member_HasPass FROM Member ORDER BY Member_ID"),
              QList<QVariantList>({{QString("M1"), 1}, {QString("M2"), 0}}));
    EXPECT_TRUE(verifyPassword(
        scalar(db(), "SELECT Member_Pass FROM Member WHERE Member_ID = 'M1'").toString(), "Pa55"));
}

class store_UpgradeStock : public TempDatabase
{
};

// Sale movements of a database from before Bill_ID: the bill number moves out of DW_ID, which
// keeps the supplier of purchases and returns.
TEST_F(store_UpgradeStock, SaleMovementsMoveTheirBillToItsOwnColumn)
{
    db().exec("CREATE TABLE StockChange (id INTEGER PRIMARY KEY AUTOINCREMENT, zt INTEGER, p_id TEXT, "
              "sl REAL, DW_ID TEXT);"
              "INSERT INTO StockChange (zt, p_id, sl, DW_ID) VALUES (2, 'P1', 10, 'GYS01'), "
              "(6, 'P1', -2, '01202401010001'), (7, 'P1', 2, '01202401010001'), (3, 'P1', -1, 'GYS01');"
              "CREATE TABLE srv_schema (id INTEGER PRIMARY KEY, Version INTEGER, Updated TEXT);"
              "INSERT INTO srv_schema VALUES (1, 3, '2020-01-01 00:00:00')");
    upgradeDatabase(db());
    EXPECT_EQ(rows(db(), "SELECT zt, DW_ID, Bill_ID FROM StockChange ORDER BY id"),
              QList<QVariantList>({{2, QString("GYS01"), QString("")},
                                   {6, QString(""), QString("01202401010001")},
                                   {7, QString(""), QString("01202401010001")},
                                   {3, QString("GYS01"), QString("")}}));
    upgradeDatabase(db());
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM StockChange WHERE Bill_ID = '01202401010001'").toInt(), 2);
}

// A gateway password an older program copied into the shared SMS settings goes; the rest stays.
TEST_F(store_UpgradeMembers, GatewayPasswordCopiesAreCleared)
{
    db().exec("CREATE TABLE SMS_SYS (net INTEGER, hyxf INTEGER, hyxf_nr TEXT, SMS_Pass TEXT);"
              "INSERT INTO SMS_SYS VALUES (1, 1, '谢谢光临', 'secret');"
              "CREATE TABLE srv_schema (id INTEGER PRIMARY KEY, Version INTEGER, Updated TEXT);"
              "INSERT INTO srv_schema VALUES (1, 3, '2020-01-01 00:00:00')");
    upgradeDatabase(db());
    EXPECT_EQ(rows(db(), "SELECT net, hyxf, hyxf_nr, SMS_Pass FROM SMS_SYS"),
              QList<QVariantList>({{1, 1, QString("谢谢光临"), QString("")}}));
}

class store_UpgradeStatistics : public TempDatabase
{
protected:
    static constexpr const char* kCover =
        "ix_Member_Member_ID_Member_Name_Member_Card_Type_Member_Tel_Member_Name_Code";
    QList<QVariantList> coverRows()
    {
        return rows(db(), QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl = 'Member' AND idx = '%1'")
                              .arg(QLatin1String(kCover)));
    }
    // The plan of the bill list's member join.
    QString memberJoinPlan()
    {
        QString plan;
        for (const QVariantList& row :
             rows(db(), "EXPLAIN QUERY PLAN SELECT b.Member_Name, b.Member_Tel FROM Member_Account a "
                        "LEFT JOIN Member b ON a.Member_ID = b.Member_ID"))
            plan += row.last().toString() + u'\n';
        return plan;
    }
};

// The member join reads the index holding the bill lists' columns, on a new file as on an
// upgraded one, and still after that index was dropped and made again (as a bulk load or a
// rebuild of the index does, which drops its statistics row); real statistics are left alone.
TEST_F(store_UpgradeStatistics, TheMemberCoverIsDescribedWheneverItIsMissing)
{
    upgradeDatabase(db());
    const QList<QVariantList> described{{QString("1048576 1 1 1 1 1")}};
    EXPECT_EQ(coverRows(), described);
    EXPECT_TRUE(memberJoinPlan().contains(QLatin1String(kCover))) << qPrintable(memberJoinPlan());

    db().exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(kCover)));
    EXPECT_TRUE(coverRows().isEmpty());
    upgradeDatabase(db());
    EXPECT_EQ(coverRows(), described);
    reopen();
    EXPECT_TRUE(memberJoinPlan().contains(QLatin1String(kCover))) << qPrintable(memberJoinPlan());

    db().exec(QStringLiteral("UPDATE sqlite_stat1 SET stat = '5000 1 1 1 1 1' WHERE idx = '%1'")
                  .arg(QLatin1String(kCover)));
    upgradeDatabase(db());
    EXPECT_EQ(coverRows(), QList<QVariantList>({{QString("5000 1 1 1 1 1")}}));
}

class store_UpgradeRefusal : public TempDatabase
{
};

TEST_F(store_UpgradeRefusal, NewerDatabaseIsLeftAlone)
{
    prepareDatabase(db(), "2024-06-15");
    execute(db(), "UPDATE srv_schema SET Version = ?", {currentSchemaVersion() + 1});
    db().exec("DROP TABLE Tel_Record");
    const QString before = dump(db());
    try {
        ensureSchema(db());
        FAIL() << "a newer database was touched";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("newer")) << e.what();
    }
    EXPECT_EQ(dump(db()), before);
}

TEST_F(store_UpgradeRefusal, FailedUpgradeChangesNothing)
{
    buildOldShop(db(), false);
    // Two categories with one code cannot take the unique key on Child_Num.
    db().exec(
        "INSERT INTO Services_Lb (Father_Num, Child_Num, NoteName) VALUES ('00000001', '00000002', 'Twin')");
    const QString before = dump(db());
    try {
        upgradeDatabase(db());
        FAIL() << "the upgrade went through";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("ux_Services_Lb_Child_Num")) << e.what();
    }
    EXPECT_EQ(dump(db()), before);
    EXPECT_EQ(schemaVersion(db()), 0);
}

class store_SessionMove : public TempDatabase
{
};

// Logins an older database kept in its own table move to the session file once; the table goes.
TEST_F(store_SessionMove, RecordedLoginsMoveToTheSessionFile)
{
    db().exec(
        "CREATE TABLE srv_session (AppID TEXT PRIMARY KEY, U_Name TEXT, Login_Time TEXT, Last_Seen TEXT);"
        "INSERT INTO srv_session VALUES ('marovi-AA', 'anna', '2024-06-15 09:00:00', '2024-06-15 09:10:00');"
        "INSERT INTO srv_session VALUES ('marovi-BB', 'admin', '2024-06-15 10:00:00', '2024-06-15 "
        "10:00:00')");
    Connection sessions = openSessionFile(path());
    execute(sessions, "INSERT INTO srv_session VALUES ('marovi-BB', 'bert', '2024-06-16 08:00:00', "
                      "'2024-06-16 08:00:00')");
    const QList<QVariantList> want = {{QString("marovi-AA"), QString("anna"), QString("2024-06-15 09:00:00"),
                                       QString("2024-06-15 09:10:00")},
                                      {QString("marovi-BB"), QString("bert"), QString("2024-06-16 08:00:00"),
                                       QString("2024-06-16 08:00:00")}};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        moveSessionsOutOf(db(), sessions);
        EXPECT_EQ(rows(sessions, "SELECT * FROM srv_session ORDER BY AppID"), want);
        EXPECT_TRUE(rows(db(), "SELECT name FROM sqlite_master WHERE name = 'srv_session'").isEmpty());
    }
}

} // namespace
} // namespace zd::store::test
