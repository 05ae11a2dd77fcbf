/*
 * Checks the declared database schema from two sides: the catalogue in memory and a real database
 * built from it. The declaration tests read shopCatalogue() and privateTables() without opening a
 * database, and compare table names, column rules and column order with lists written out here.
 * The database tests run ensureSchema first and then look at the result, including how text and
 * password columns compare. A deliberate change to a shop table may therefore need the matching
 * list changed too.
 */
#include "StoreTestSupport.h"

#include "server/store/Schema.h"
#include "server/store/Statement.h"
#include "server/store/Upgrade.h"

#include <QSet>

namespace zd::store::test {
namespace {

using zd::tsql::SqlType;

// Adds no schema of its own, so the test's call of ensureSchema is what builds the tables.
class store_Schema : public TempDatabase
{
};

TEST_F(store_Schema, FreshDatabaseMatchesDeclaration)
{
    // The call must come before the comparison, and its result must be the version the code
    // declares as current.
    EXPECT_EQ(ensureSchema(db()), currentSchemaVersion());
    expectMatchesDeclaration(db());
}

TEST(store_SchemaDeclaration, HoldsEveryShopTableAndKeepsPrivateOnesOut)
{
    // The order of this list does not matter, as it is compared as a set.
    const QStringList expected = {"Users",
                                  "Sys_Parameter",
                                  "Sys_Log",
                                  "Services_Lb",
                                  "Product_Lb",
                                  "Services",
                                  "Product",
                                  "Product_Tz",
                                  "P_Unit",
                                  "P_Specification",
                                  "Card_Type",
                                  "Staff",
                                  "Staff_LB",
                                  "Chain",
                                  "Bed",
                                  "Package",
                                  "Package_MX",
                                  "Promotions",
                                  "Deduct_Program",
                                  "Member",
                                  "Member_Account_FKJL",
                                  "Member_Package",
                                  "Member_Integral",
                                  "Member_Photo",
                                  "Member_Remind",
                                  "Member_Temp",
                                  "Jfsz",
                                  "WeChatUser",
                                  "Member_Account",
                                  "Member_Consumption",
                                  "TempSave_Consumption",
                                  "StaffTC",
                                  "Reservation",
                                  "SMS_SYS",
                                  "SMS_Record",
                                  "Tel_Record",
                                  "Stock",
                                  "StockChange",
                                  "Stock_Exchange",
                                  "ProvideBasic",
                                  "U_Jbtj"};
    QStringList names;
    for (const auto& t : shopCatalogue().tables()) {
        names.append(t.name);
        EXPECT_FALSE(t.isPrivate) << t.name.toStdString();
    }
    // Sets drop duplicates, so a table declared twice would pass this comparison; the sizes
    // compared next catch it.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), QSet<QString>(expected.begin(), expected.end()));
    EXPECT_EQ(names.size(), expected.size());

    for (const auto& t : privateTables()) {
        EXPECT_TRUE(t.info.isPrivate);
        // A private table must not be found under its name in the shop catalogue, which is a
        // stronger check than its flag alone.
        EXPECT_EQ(shopCatalogue().table(t.info.name), nullptr) << t.info.name.toStdString();
    }
    // The table is declared as "Member_Account", so finding it in small letters shows that the
    // lookup ignores case.
    EXPECT_NE(shopCatalogue().table("member_account"), nullptr);
}

// One expected column, compared field by field with the catalogue. The cases fill it by position,
// so the order of the four flags matters: swapping two of them would still compile. A size of 0
// stands for a type declared without a length, such as Money or Bit.
struct ColumnCase
{
    const char* table;
    const char* column;
    SqlType type;
    int size;
    bool identity, caseSensitive, hidden, nullable;
};

TEST(store_SchemaDeclaration, ColumnsCarryTheirTypesAndRules)
{
    // A sample that covers the types and flags, not the full list of columns. For example,
    // Member.Member_Pass is a VarChar of 20 that compares exactly, is hidden and may not be null.
    const ColumnCase cases[] = {
        {"Users", "U_Pass", SqlType::VarChar, 50, false, true, true, false},
        {"Users", "U_Name", SqlType::VarChar, 50, false, false, false, false},
        {"Member", "Member_Pass", SqlType::VarChar, 20, false, true, true, false},
        {"Member", "Member_HasPass", SqlType::Bit, 0, false, false, false, false},
        {"Member", "SrSMS_ZT", SqlType::VarChar, 4, false, false, false, true},
        {"Member", "Member_bz", SqlType::Text, 0, false, false, false, false},
        {"Member", "Member_Money", SqlType::Money, 0, false, false, false, false},
        {"Member", "Member_JoinDate", SqlType::VarChar, 20, false, false, false, false},
        {"Sys_Parameter", "IC_MM", SqlType::VarChar, 100, false, true, false, false},
        {"Sys_Parameter", "Stock", SqlType::Bit, 0, false, false, false, false},
        {"SMS_SYS", "SMS_Pass", SqlType::VarChar, 100, false, true, true, false},
        {"U_Jbtj", "XJ", SqlType::Money, 0, false, false, false, true},
        {"Services_Lb", "id", SqlType::Int, 0, true, false, false, false},
        {"Users", "id", SqlType::VarChar, 50, false, false, false, false},
        {"Member_Consumption", "SYCS", SqlType::Int, 0, false, false, false, false},
        {"Member_Photo", "Member_Photo", SqlType::Blob, 0, false, false, false, true},
        {"Stock", "P_SL", SqlType::Float, 0, false, false, false, false},
        {"Reservation", "Date_Time", SqlType::VarChar, 16, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const auto* table = shopCatalogue().table(c.table);
        // ASSERT leaves the test here, so the pointer is not followed when the table is missing;
        // the column below is treated the same way.
        ASSERT_NE(table, nullptr);
        const auto* column = table->column(c.column);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->type, c.type);
        EXPECT_EQ(column->size, c.size);
        EXPECT_EQ(column->identity, c.identity);
        EXPECT_EQ(column->caseSensitive, c.caseSensitive);
        EXPECT_EQ(column->hidden, c.hidden);
        EXPECT_EQ(column->nullable, c.nullable);
    }

    // Exactly the password and key columns compare exactly, only the hashes are hidden, and only
    // the flag that tells whether there is one is read-only.
    QStringList exact, hidden, readOnly;
    // Goes through every column of the shop tables, so a flag set on a column that the sample
    // above leaves out is found as well.
    for (const auto& t : shopCatalogue().tables())
        for (const auto& c : t.columns) {
            if (c.caseSensitive)
                exact.append(t.name + "." + c.name);
            if (c.hidden)
                hidden.append(t.name + "." + c.name);
            if (c.readOnly)
                readOnly.append(t.name + "." + c.name);
        }
    // The names were collected in catalogue order, so they are sorted to make the comparison
    // independent of it. IC_MM is in this list but not in the hidden one: it compares exactly, yet
    // stays visible.
    exact.sort();
    EXPECT_EQ(exact,
              QStringList({"Member.Member_Pass", "SMS_SYS.SMS_Pass", "Sys_Parameter.IC_MM", "Users.U_Pass"}));
    hidden.sort();
    EXPECT_EQ(hidden, QStringList({"Member.Member_Pass", "SMS_SYS.SMS_Pass", "Users.U_Pass"}));
    EXPECT_EQ(readOnly, QStringList({"Member.Member_HasPass"}));
}

// An INSERT without a column list fills the non-identity columns in this order.
TEST(store_SchemaDeclaration, KeepsTheColumnOrderOfTheBillTables)
{
    // Keeps the order of the declaration, which is what the checks below are about, so the names
    // must not be sorted here.
    const auto names = [](const char* table) {
        QStringList out;
        for (const auto& c : shopCatalogue().table(table)->columns)
            out.append(c.name);
        return out;
    };
    // Only the first eight columns are fixed here; columns after them may change without failing
    // this line.
    EXPECT_EQ(names("Member_Account").mid(0, 8),
              QStringList({"id", "Member_ID", "Date_Time", "YS", "SS", "YH", "DJ_ID", "BZ"}));
    // Takes everything from the thirteenth column to the end, so a column added behind "ygtc" or
    // an extra one before "Package_XFCS" fails it.
    EXPECT_EQ(names("Member_Package").mid(12), QStringList({"Package_XFCS", "xzzt", "ygtc"}));
    EXPECT_EQ(names("Sys_Log"), QStringList({"id", "U_Name", "rq", "nr", "Chain_ID"}));
}

// Puts one row with mixed case into each of four tables, so that a query in another case shows
// which rule its column follows.
class store_Collation : public TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        ensureSchema(db());
        // The tables have to exist before these rows go in, hence ensureSchema first.
        db().exec(
            "INSERT INTO Member (Member_ID, Member_Name, Member_Pass) VALUES ('A001', 'Anna', 'Secret');"
            "INSERT INTO Users (id, U_Name) VALUES ('7', 'Anna');"
            "INSERT INTO SMS_SYS (SMS_Pass) VALUES ('AbC');"
            "INSERT INTO Sys_Parameter (IC_MM) VALUES ('xYz')");
    }
};

TEST_F(store_Collation, TextIgnoresCaseButPasswordsCompareExactly)
{
    // Each table holds a single row, so a count of 1 means the text matched and 0 that it did not.
    // 'ANNA' finds 'Anna', but 'secret' does not find 'Secret'. The cases with the exact spelling
    // show that a 0 comes from the case and not from a missing row.
    const struct
    {
        const char* sql;
        int count;
    } cases[] = {
        {"SELECT count(*) FROM Member WHERE Member_Name = 'ANNA'", 1},
        {"SELECT count(*) FROM Member WHERE Member_ID = 'a001'", 1},
        {"SELECT count(*) FROM Member WHERE Member_Name IN ('anna')", 1},
        {"SELECT count(*) FROM Member WHERE Member_Pass = 'secret'", 0},
        {"SELECT count(*) FROM Member WHERE Member_Pass = 'Secret'", 1},
        {"SELECT count(*) FROM Users WHERE U_Name = 'aNNA'", 1},
        {"SELECT count(*) FROM SMS_SYS WHERE SMS_Pass = 'abc'", 0},
        {"SELECT count(*) FROM Sys_Parameter WHERE IC_MM = 'XYZ'", 0},
        {"SELECT count(*) FROM Sys_Parameter WHERE IC_MM = 'xYz'", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scalar(db(), c.sql).toInt(), c.count) << c.sql;
}

TEST_F(store_Collation, KeysThatDifferOnlyInCaseCollide)
{
    // Collides with 'A001' from the set-up, although the letters differ in case.
    EXPECT_THROW(db().exec("INSERT INTO Member (Member_ID) VALUES ('a001')"), StoreError);
    // The id '8' is new, so the refusal has to come from the name, which matches 'Anna' when case
    // is ignored.
    EXPECT_THROW(db().exec("INSERT INTO Users (id, U_Name) VALUES ('8', 'ANNA')"), StoreError);
    // The same form of INSERT with an unused key succeeds, so the first refusal was not due to the
    // columns left out.
    EXPECT_NO_THROW(db().exec("INSERT INTO Member (Member_ID) VALUES ('A002')"));
}

} // namespace
} // namespace zd::store::test
