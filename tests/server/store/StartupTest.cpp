/*
 * Runs prepareDatabase on temporary database files and checks what it leaves behind: the seed
 * rows, the status of expired members and the hashed passwords of users and members. Its
 * PrepareReport counts are compared with the rows that really changed. The main fixture has
 * already prepared the file once, so a call inside one of its tests is a repeated start on data
 * the test has altered. The second fixture leaves the file empty, so that creating the tables can
 * itself be part of a caller's transaction.
 */
#include "StoreTestSupport.h"

#include "server/store/MemberPasswords.h"
#include "server/store/Passwords.h"
#include "server/store/Schema.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"
#include "server/store/Upgrade.h"

namespace zd::store::test {
namespace {

const QString kToday = "2024-06-15";

class store_Startup : public TempDatabase
{
protected:
    // The base class has to open the file first, because db() dereferences the connection it
    // creates there.
    void SetUp() override
    {
        TempDatabase::SetUp();
        prepareDatabase(db(), kToday);
    }
    // Gives the single row of a result. No row and several rows both come back as an empty list,
    // so a comparison with expected values fails on a missing seed as well as on a doubled one.
    QVariantList row(const QString& sql)
    {
        const auto all = rows(db(), sql);
        return all.size() == 1 ? all.first() : QVariantList();
    }
};

TEST_F(store_Startup, FreshDatabaseHasItsSeeds)
{
    EXPECT_EQ(schemaVersion(db()), currentSchemaVersion());
    // The whole table is compared, so an extra chain would fail here just like a missing one.
    EXPECT_EQ(rows(db(), "SELECT Chain_ID, Chain_Name FROM Chain"),
              QList<QVariantList>({{QString("01"), QString("总店")}}));

    EXPECT_EQ(
        row("SELECT id, U_Name, U_Pass, Chain_ID, Chain_Name FROM Users"),
        QVariantList({QString("00001"), QString("admin"), QString(""), QString("01"), QString("总店")}));
    // Each rights column is a text with one digit per right, and the seeded admin has all of them
    // set. Report with length 8, for example, must read 11111111. A change to the number of rights
    // in a column has to be made here too.
    const struct
    {
        const char* column;
        int length;
    } rights[] = {{"M_Consume", 18}, {"Member", 11},         {"Report", 8},
                  {"Stock", 10},     {"Basic_Settings", 10}, {"System", 9}};
    for (const auto& r : rights)
        EXPECT_EQ(scalar(db(), QString("SELECT %1 FROM Users").arg(r.column)).toString(),
                  QString(r.length, '1'))
            << r.column;

    EXPECT_EQ(
        row("SELECT MemberBirthday_Remind, MemberMaturity_Remind, MemberReturn_Remind, MemberNursing_Remind, "
            "Stock, UseID, FuzzySelect, CreditCard, Telephone, SMS_TX, SelectTJ, xsw, ygtc, IC, IC_MM "
            "FROM Sys_Parameter"),
        QVariantList({7, 7, 7, 7, 1, 0, 0, 0, 0, 1, QString("111000"), 2, 0, 0, QString("")}));
    EXPECT_EQ(row("SELECT Services_Jf, Product_Jf, Package_JF, Member_Birthday, Double_zt, Double_Begin, "
                  "Double_End, "
                  "Double_Week FROM Jfsz"),
              QVariantList({0.0, 0.0, 0.0, 0, 0, QString(""), QString(""), QString("")}));
    EXPECT_EQ(
        row("SELECT net, hysr, hyjf, hyxf, dhjf, hysr_nr, hyjf_nr, hyxf_nr, dhjf_nr, SMS_Pass FROM SMS_SYS"),
        QVariantList({0, 0, 0, 0, 0, QString(""), QString(""), QString(""), QString(""), QString("")}));

    EXPECT_EQ(
        rows(db(), "SELECT id, Father_Num, Child_Num, NoteName, Services_Lb FROM Services_Lb"),
        QList<QVariantList>({{1, QString("0"), QString("00000001"), QString("所有项目"), QString("0")}}));
    EXPECT_EQ(
        rows(db(), "SELECT id, Father_Num, Child_Num, NoteName, Product_Lb FROM Product_Lb"),
        QList<QVariantList>({{1, QString("0"), QString("00000001"), QString("所有产品"), QString("0")}}));
    // ident_current + 1 gives the first real category the code 00000002.
    EXPECT_EQ(scalar(db(), "SELECT seq FROM sqlite_sequence WHERE name = 'Product_Lb'").toInt(), 1);
}

TEST_F(store_Startup, PreparingAgainChangesNothing)
{
    // Gives the next start something to do: a member whose card ended before kToday, a user with a
    // clear text password and a setting that differs from its seed.
    db().exec("INSERT INTO Member (Member_ID, Member_zt, Member_EndDate) VALUES ('00001', 0, '2024-01-01');"
              "INSERT INTO Users (id, U_Name, U_Pass) VALUES ('00002', 'anna', 'pw');"
              "UPDATE Sys_Parameter SET xsw = 3");
    // This run marks the member and hashes the password. The dump is taken only afterwards, so it
    // shows the settled state that later runs must not alter.
    prepareDatabase(db(), kToday);
    const QString once = dump(db());
    const PrepareReport again = prepareDatabase(db(), kToday);
    EXPECT_EQ(again.expiredMembers, 0);
    EXPECT_EQ(again.protectedPasswords, 0);
    EXPECT_EQ(dump(db()), once);
    // A new connection rules out that the result depends on state held by the old one. The upgrade
    // is then run alone, without the rest of the preparation.
    reopen();
    upgradeDatabase(db());
    EXPECT_EQ(dump(db()), once);
}

TEST_F(store_Startup, MissingSeedsComeBackAndOthersStayAsTheShopLeftThem)
{
    // Covers the ways a seed can be missing: an empty table, a Users table that has rows but no
    // admin, and a category table whose root is gone while its id is taken. Jfsz keeps its row
    // with a changed value, which must not be put back to 0.
    db().exec("DELETE FROM Users; DELETE FROM Sys_Parameter; DELETE FROM Chain;"
              "INSERT INTO Users (id, U_Name) VALUES ('00002', 'anna');"
              "UPDATE Jfsz SET Services_Jf = 10;"
              "DELETE FROM Services_Lb;"
              "INSERT INTO Services_Lb (id, Father_Num, Child_Num, NoteName) VALUES (1, '00000001', "
              "'00000002', 'Hair')");
    prepareDatabase(db(), kToday);

    // Admin returns beside anna, so the seed depends on that user being absent and not on the
    // table being empty.
    EXPECT_EQ(rows(db(), "SELECT U_Name FROM Users ORDER BY id"),
              QList<QVariantList>({{QString("admin")}, {QString("anna")}}));
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Sys_Parameter").toInt(), 1);
    EXPECT_EQ(scalar(db(), "SELECT Chain_ID FROM Chain").toString(), "01");
    EXPECT_EQ(rows(db(), "SELECT Services_Jf FROM Jfsz"), QList<QVariantList>({{10.0}}));
    // Id 1 belongs to another category now, so the root takes the next one.
    EXPECT_EQ(rows(db(), "SELECT id, Child_Num FROM Services_Lb ORDER BY id"),
              QList<QVariantList>({{1, QString("00000002")}, {2, QString("00000001")}}));
}

TEST_F(store_Startup, MarksOnlyUsableMembersWhoseCardEndedBeforeToday)
{
    // Only status 0 with a non-empty end date before 2024-06-15 turns into 2. A card is good
    // through its last day, with or without a time in the text: 2024-06-14 23:59:59 has ended,
    // 2024-06-15 00:00:00 has not. Status 1 and 2 stay as they are whatever the date.
    const struct
    {
        const char* endDate;
        int before;
        int after;
    } cases[] = {
        {"", 0, 0},           {"2024-06-14", 0, 2},
        {"2023-12-31", 0, 2}, {"2024-06-14 23:59:59", 0, 2},
        {"2024-06-15", 0, 0}, {"2024-06-15 00:00:00", 0, 0},
        {"2024-06-16", 0, 0}, {"2099-01-01", 0, 0},
        {"2024-06-14", 1, 1}, {"2024-06-14", 2, 2},
        {"2024-06-16", 1, 1},
    };
    int id = 0;
    for (const auto& c : cases)
        execute(db(), "INSERT INTO Member (Member_ID, Member_zt, Member_EndDate) VALUES (?, ?, ?)",
                {QString::number(++id), c.before, QString(c.endDate)});
    const PrepareReport report = prepareDatabase(db(), kToday);
    // Three of the eleven rows change. The member that already had status 2 is not counted again.
    EXPECT_EQ(report.expiredMembers, 3);
    // Numbering starts over so that each case finds the member inserted for it.
    id = 0;
    for (const auto& c : cases)
        EXPECT_EQ(
            queryValue(db(), "SELECT Member_zt FROM Member WHERE Member_ID = ?", {QString::number(++id)})
                .toInt(),
            c.after)
            << "end date '" << c.endDate << "', status " << c.before;
}

TEST_F(store_Startup, RefusesADayNotWrittenAsYearMonthDay)
{
    // This card ended long before every day tried below, so its status would change if a refused
    // day still got as far as the marking.
    db().exec("INSERT INTO Member (Member_ID, Member_EndDate) VALUES ('00001', '2024-01-01')");
    // The form must be exact and the day must exist: 2024-02-30 has the right shape but is not in
    // the calendar, and a time after the date is refused as well.
    for (const char* day : {"", "2024-6-15", "15.06.2024", "2024-02-30", "2024-06-15 10:00"})
        EXPECT_THROW(prepareDatabase(db(), day), StoreError) << day;
    EXPECT_EQ(scalar(db(), "SELECT Member_zt FROM Member").toInt(), 0);
}

TEST_F(store_Startup, ClearTextPasswordsAreReplacedByHashes)
{
    db().exec("UPDATE Users SET U_Pass = 'Abc1' WHERE U_Name = 'admin'");
    // Reads the column anew on each call, because the preparation replaces it in between. Admin is
    // the only user here, so the query needs no condition.
    const auto stored = [&] { return scalar(db(), "SELECT U_Pass FROM Users").toString(); };
    // Verification accepts hashes only. A stored clear text does not match even when the same text
    // is typed.
    EXPECT_FALSE(verifyPassword(stored(), "Abc1"));
    const PrepareReport report = prepareDatabase(db(), kToday);
    EXPECT_EQ(report.protectedPasswords, 1);
    EXPECT_TRUE(isPasswordHash(stored()));
    EXPECT_TRUE(verifyPassword(stored(), "Abc1"));
    EXPECT_FALSE(verifyPassword(stored(), "abc1"));
}

// An older shop's database keeps its members' passwords in clear text with no flag.
TEST_F(store_Startup, ClearMemberPasswordsAreHashedAndFlagged)
{
    // M1 and M4 have a password but no flag, M2 has a flag but no password, and M3 is already
    // consistent. The flag must end up following the password in each case.
    db().exec("INSERT INTO Member (Member_ID, Member_Pass, Member_HasPass) VALUES ('M1', 'Pa55', 0),"
              "('M2', '', 1), ('M3', '', 0), ('M4', ' 12 ', 0)");
    const PrepareReport report = prepareDatabase(db(), kToday);
    // Counts the hashed passwords of M1 and M4. Taking the wrong flag off M2 is not part of the
    // number.
    EXPECT_EQ(report.protectedMemberPasswords, 2);
    const auto stored = [&](const char* id) {
        return queryValue(db(), "SELECT Member_Pass FROM Member WHERE Member_ID = ?", {QString(id)})
            .toString();
    };
    EXPECT_TRUE(verifyPassword(stored("M1"), "Pa55"));
    EXPECT_FALSE(verifyPassword(stored("M1"), "pa55"));
    EXPECT_TRUE(verifyPassword(stored("M4"), " 12 ")) << "kept as it was stored";
    EXPECT_EQ(rows(db(), "SELECT Member_ID, Member_HasPass FROM Member ORDER BY Member_ID"),
              QList<QVariantList>(
                  {{QString("M1"), 1}, {QString("M2"), 0}, {QString("M3"), 0}, {QString("M4"), 1}}));

    const QString once = dump(db());
    EXPECT_EQ(prepareDatabase(db(), kToday).protectedMemberPasswords, 0);
    EXPECT_EQ(dump(db()), once) << "hashes are not hashed again";
}

TEST_F(store_Startup, MemberPasswordsAreWrittenOnlyAsHashesWithTheirFlag)
{
    db().exec("INSERT INTO Member (Member_ID) VALUES ('M1')");
    const auto state = [&] { return row("SELECT Member_Pass, Member_HasPass FROM Member"); };

    // The form is made first and stored in a second step. Storing sets the flag from the form, so
    // the caller never passes the flag itself.
    const QString form = memberPasswordForm(" 1234 ");
    ASSERT_TRUE(isPasswordHash(form));
    EXPECT_TRUE(verifyPassword(form, "1234")) << "the typed text is trimmed";
    EXPECT_TRUE(storeMemberPassword(db(), "m1", form)) << "member numbers ignore case";
    EXPECT_EQ(state(), QVariantList({form, 1}));
    EXPECT_EQ(storedMemberPassword(db(), "M1"), std::optional<QString>(form));

    // The refusal comes as an exception and the earlier hash and flag survive it.
    EXPECT_THROW(storeMemberPassword(db(), "M1", "1234"), StoreError);
    EXPECT_EQ(state(), QVariantList({form, 1})) << "clear text never lands";

    // Blank text gives an empty form instead of a hash of nothing. Storing that form is allowed:
    // it removes the password and sets the flag back to 0.
    EXPECT_EQ(memberPasswordForm("   "), "");
    EXPECT_TRUE(storeMemberPassword(db(), "M1", memberPasswordForm("")));
    EXPECT_EQ(state(), QVariantList({QString(""), 0}));

    // False means that no member has this number. Nothing is inserted for it, so the lookup that
    // follows finds nothing either.
    EXPECT_FALSE(storeMemberPassword(db(), "M9", form));
    EXPECT_EQ(storedMemberPassword(db(), "M9"), std::nullopt);
}

// Leaves the database unprepared, unlike store_Startup, so that the tables are first created
// inside the test's own transaction.
class store_StartupInMethod : public TempDatabase
{
};

TEST_F(store_StartupInMethod, PreparationJoinsTheCallersTransaction)
{
    {
        // Leaving the block without commit rolls back, which must also undo everything the
        // preparation wrote.
        Transaction tx(db());
        prepareDatabase(db(), kToday);
        EXPECT_EQ(scalar(db(), "SELECT U_Name FROM Users").toString(), "admin");
    }
    // Asks the schema table, because Users itself must be gone and selecting from it would fail.
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM sqlite_master WHERE name = 'Users'").toInt(), 0);
    {
        Transaction tx(db());
        prepareDatabase(db(), kToday);
        tx.commit();
    }
    EXPECT_EQ(scalar(db(), "SELECT U_Name FROM Users").toString(), "admin");
}

} // namespace
} // namespace zd::store::test
