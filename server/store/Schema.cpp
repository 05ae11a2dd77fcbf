/*
 * Describes the tables of the shop database as data and turns the descriptions into SQLite DDL.
 * Small column helpers and a chained builder fill two lists, one of shop tables and one of the
 * server's private tables, built on first use and then shared for the life of the program. The
 * lookup, the catalogue and the CREATE statements all read those lists, so a column is declared in
 * one place. A separate numbered list of steps holds the changes to existing databases that the
 * descriptions cannot express, and its last entry gives the schema version.
 */
#include "server/store/Schema.h"

#include "server/store/MemberPasswords.h"
#include "server/store/Statement.h"

#include <QHash>

namespace zd::store {

using zd::tsql::ColumnInfo;
using zd::tsql::SqlType;
using zd::tsql::TableInfo;

namespace {

// Flags not set here keep ColumnInfo's own defaults until a wrapper below sets them. fromLatin1
// turns each byte into one character, so names must be ASCII literals; a UTF-8 name would come out
// garbled.
ColumnInfo column(const char* name, SqlType type, int size = 0)
{
    ColumnInfo c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.size = size;
    return c;
}

// The size is recorded in the ColumnInfo, but columnDefinition never looks at it and SQLite gets a
// TEXT column without a length. Code that relies on a limit has to check it itself.
ColumnInfo V(const char* name, int size)
{
    return column(name, SqlType::VarChar, size);
}
ColumnInfo T(const char* name)
{
    return column(name, SqlType::Text);
}
ColumnInfo I(const char* name)
{
    return column(name, SqlType::Int);
}
ColumnInfo B(const char* name)
{
    return column(name, SqlType::Bit);
}
ColumnInfo M(const char* name)
{
    return column(name, SqlType::Money);
}
ColumnInfo F(const char* name)
{
    return column(name, SqlType::Float);
}
// Time stamps 'yyyy-mm-dd hh:mm:ss' and dates 'yyyy-mm-dd' are text, so they compare as text.
ColumnInfo TS(const char* name)
{
    return V(name, 20);
}
// The result has the same type and size as TS. The two names only tell the reader which form the
// column holds; nothing here checks the text.
ColumnInfo D(const char* name)
{
    return V(name, 20);
}

// An identity column becomes SQLite's own row number and already carries PRIMARY KEY, so a table
// that uses it must not call key() as well: SQLite refuses a second primary key. Such a table
// states its natural key with unique(), as Services_Lb does with Child_Num.
ColumnInfo Id(const char* name = "id")
{
    ColumnInfo c = column(name, SqlType::Int);
    c.identity = true;
    return c;
}

// The wrappers take and return the column by value, so they nest: hidden(exact(V("U_Pass", 50)))
// yields one column with both flags set. This one switches the collation from NOCASE to BINARY, so
// that 'Ab' and 'aB' are different values in comparisons, keys and indexes.
ColumnInfo exact(ColumnInfo c)
{
    c.caseSensitive = true;
    return c;
}

// Changes the description only: the DDL of a hidden column is the same as that of any other, so
// the flag takes effect only where code reading the ColumnInfo respects it.
ColumnInfo hidden(ColumnInfo c)
{
    c.hidden = true;
    return c;
}

// Like hidden, this leaves no trace in the table SQLite creates; the database itself would accept
// a write to the column.
ColumnInfo readOnly(ColumnInfo c)
{
    c.readOnly = true;
    return c;
}

// Unlike the two flags above, this one changes the DDL: it drops NOT NULL and the default, so a
// column left out of an INSERT holds NULL rather than '' or 0.
ColumnInfo nullable(ColumnInfo c)
{
    c.nullable = true;
    return c;
}

// Collects one TableSpec through chained calls. key() replaces the primary key, while index(),
// unique() and seed() append and can be repeated. The conversion operator lets a finished chain be
// streamed straight into a QList<TableSpec>, which takes a copy and stays independent of the
// temporary builder.
class Table
{
public:
    // The column names later given to key(), index(), unique() and seed() are plain strings that
    // are not checked against this list, so a renamed column has to be changed in each of them.
    Table(const char* name, QList<ColumnInfo> columns, bool isPrivate = false)
    {
        spec_.info.name = QString::fromLatin1(name);
        spec_.info.columns = std::move(columns);
        spec_.info.isPrivate = isPrivate;
    }
    Table& key(QStringList columns)
    {
        spec_.primaryKey = std::move(columns);
        return *this;
    }
    Table& index(QStringList columns)
    {
        spec_.indexes.append(IndexSpec{std::move(columns), false});
        return *this;
    }
    Table& unique(QStringList columns)
    {
        spec_.indexes.append(IndexSpec{std::move(columns), true});
        return *this;
    }
    // In the tables below each match column is also given a value, and an empty match goes with
    // tables that have no key at all, such as Sys_Parameter and Jfsz.
    Table& seed(QStringList match, QList<QPair<QString, QVariant>> values)
    {
        spec_.seeds.append(SeedRow{std::move(match), std::move(values)});
        return *this;
    }
    operator TableSpec() const { return spec_; }

private:
    TableSpec spec_;
};

// Used in the seeds of both Users and Chain, so that the first operator's branch number and name
// agree with the branch row they refer to.
const QString kHeadOffice = QStringLiteral("01");
const QString kHeadOfficeName = QStringLiteral("总店");

// The DDL declares no foreign keys: links such as Stock.P_ID are plain values, and the code that
// writes the rows has to keep them matching. Text compares without regard to ASCII case unless
// wrapped in exact(), and that covers keys too: with U_Name unique, 'Admin' cannot stand beside
// 'admin'. The order of columns in an index matters as well, since SQLite searches an index from
// its leading columns on.
QList<TableSpec> buildShopTables()
{
    QList<TableSpec> t;

    // Operators: U_Pass holds "" (no password) or an argon2id hash, never the clear text.
    t << Table("Users", {V("id", 50), V("U_Name", 50), hidden(exact(V("U_Pass", 50))), V("Chain_ID", 20),
                         V("Chain_Name", 200), V("M_Consume", 50), V("Member", 50), V("Report", 50),
                         V("Stock", 50), V("Basic_Settings", 50), V("System", 50)})
             .key({"id"})
             .unique({"U_Name"})
             .seed({"U_Name"}, {{"id", "00001"},
                                {"U_Name", "admin"},
                                {"U_Pass", ""},
                                {"Chain_ID", kHeadOffice},
                                {"Chain_Name", kHeadOfficeName},
                                {"M_Consume", QString(18, '1')},
                                {"Member", QString(11, '1')},
                                {"Report", QString(8, '1')},
                                {"Stock", QString(10, '1')},
                                {"Basic_Settings", QString(10, '1')},
                                {"System", QString(9, '1')}});

    // Reminders a week ahead, zero-stock sales allowed (a new shop has booked no stock yet),
    // two decimals, searches by card number, name and initials, SMS confirmed before sending.
    t << Table("Sys_Parameter", {I("MemberBirthday_Remind"),
                                 I("MemberMaturity_Remind"),
                                 I("MemberReturn_Remind"),
                                 I("MemberNursing_Remind"),
                                 B("Stock"),
                                 B("UseID"),
                                 B("SavePhoto"),
                                 B("FuzzySelect"),
                                 B("CreditCard"),
                                 B("MemberClear"),
                                 B("Telephone"),
                                 B("SMS_TX"),
                                 V("SelectTJ", 6),
                                 I("xsw"),
                                 I("ygtc"),
                                 B("IC"),
                                 I("IC_LX"),
                                 I("IC_DK"),
                                 exact(V("IC_MM", 100)),
                                 T("jfbz_add"),
                                 T("jfbz_dec")})
             .seed({}, {{"MemberBirthday_Remind", 7},
                        {"MemberMaturity_Remind", 7},
                        {"MemberReturn_Remind", 7},
                        {"MemberNursing_Remind", 7},
                        {"Stock", 1},
                        {"SMS_TX", 1},
                        {"SelectTJ", "111000"},
                        {"xsw", 2}});

    // The index on rq lets a period of the log be read in time order without scanning or sorting
    // the whole table.
    t << Table("Sys_Log", {Id(), V("U_Name", 50), TS("rq"), T("nr"), V("Chain_ID", 20)}).index({"rq"});

    // The root category: code 00000001 under "0", and '0' in its own-name column so that the
    // stock windows can tell it from the real categories.
    t << Table("Services_Lb", {Id(), V("Father_Num", 8), V("Child_Num", 8), V("NoteName", 100), I("Folder"),
                               I("FileType"), V("Services_Lb", 8)})
             .index({"Father_Num"})
             .unique({"Child_Num"})
             .seed({"Child_Num"}, {{"id", 1},
                                   {"Father_Num", "0"},
                                   {"Child_Num", "00000001"},
                                   {"NoteName", "所有项目"},
                                   {"Services_Lb", "0"}});
    // Code 00000001 is also the root in Services_Lb; uniqueness holds per table, so the two trees
    // do not clash. Once the row with id 1 is in, AUTOINCREMENT numbers the next category 2.
    t << Table("Product_Lb", {Id(), V("Father_Num", 8), V("Child_Num", 8), V("NoteName", 100), I("Folder"),
                              I("FileType"), V("Product_Lb", 8)})
             .index({"Father_Num"})
             .unique({"Child_Num"})
             .seed({"Child_Num"}, {{"id", 1},
                                   {"Father_Num", "0"},
                                   {"Child_Num", "00000001"},
                                   {"NoteName", "所有产品"},
                                   {"Product_Lb", "0"}});

    t << Table("Services",
               {V("S_ID", 50), V("S_Name", 50), V("S_Name_Code", 100), V("Services_Lb", 20), B("S_ZT"),
                M("S_Price"), I("S_Time"), V("S_Bz", 200), I("S_HF"), I("S_Hlzq"), B("S_Jfzt"), I("S_Jf")})
             .key({"S_ID"})
             .index({"Services_Lb"});
    // P_Tm is indexed but not unique. The column is NOT NULL with '' as its default, and a unique
    // index treats '' as a value like any other, so it would allow just one product without a
    // P_Tm.
    t << Table("Product",
               {V("P_ID", 20), V("P_Name", 50), V("P_Name_Code", 100), V("P_Tm", 20), V("Product_Lb", 20),
                V("P_Unit", 50), V("P_Specification", 50), M("P_P_Price"), M("P_S_Price"), B("P_ZT"),
                B("P_Set"), V("P_BZ", 300), B("P_Jfzt"), I("P_Jf"), M("ZJ_Price")})
             .key({"P_ID"})
             .index({"Product_Lb"})
             .index({"P_Tm"});
    // One t_p_id can have several rows, hence the plain index. p_id has none, so a search by p_id
    // alone reads the whole table.
    t << Table("Product_Tz", {Id(), V("t_p_id", 20), V("p_id", 20), F("sl")}).index({"t_p_id"});
    // The editor inserts every unit it sees; the key turns repeats into ignored failures.
    t << Table("P_Unit", {V("P_Unit", 50)}).key({"P_Unit"});
    t << Table("P_Specification", {V("P_Specification", 50)}).key({"P_Specification"});

    // The unique name follows the NOCASE collation, so 'vip' is refused beside 'VIP'. An empty
    // name counts as a value too: a second card type named '' would also be refused.
    t << Table("Card_Type",
               {V("id", 20), V("Card_Name", 50), V("Card_Name_Code", 100), M("Card_Money"), M("Card_Price"),
                F("Services_DZL"), F("Product_DZL"), V("Card_BZ", 200), B("Card_zt")})
             .key({"id"})
             .unique({"Card_Name"});
    // Staff_Name has a plain index, so two members of staff can share a name; the key is Staff_ID
    // alone.
    t << Table("Staff", {V("Staff_ID", 50), V("Staff_Name", 50), V("Staff_Name_Code", 100), V("Staff_LB", 50),
                         B("Staff_zt"), V("Staff_bz", 200), V("Chain_ID", 20), V("Chain_Name", 200)})
             .key({"Staff_ID"})
             .index({"Chain_ID"})
             .index({"Staff_Name"});
    t << Table("Staff_LB", {Id(), V("Staff_LB", 50)}).unique({"Staff_LB"});
    t << Table("Chain", {V("Chain_ID", 50), V("Chain_Name", 200), V("Chain_Tel", 50), V("Chain_Address", 200),
                         V("Chain_BZ", 200)})
             .key({"Chain_ID"})
             .seed({"Chain_ID"}, {{"Chain_ID", kHeadOffice}, {"Chain_Name", kHeadOfficeName}});
    // No key on the bed code: changing a code may leave duplicates for a while.
    t << Table("Bed", {Id(), V("Bed_id", 20), V("Bed_bz", 200), V("Chain_ID", 20)});

    t << Table("Package",
               {V("Package_ID", 20), V("Package_Name", 50), V("Package_Name_Code", 100), M("Package_Value"),
                M("Package_Price"), B("Package_zt"), V("Package_bz", 200), I("Package_QX"), T("Package_mx")})
             .key({"Package_ID"});
    // A package has as many rows here as it has lines, so Package_id is indexed without being
    // unique.
    t << Table("Package_MX", {Id(), V("Package_id", 20), V("s_id", 20), I("Package_cs"), M("Package_dj"),
                              I("Package_zq"), V("bz", 100), I("Package_lx")})
             .index({"Package_id"});
    // At most one row for T_ID, zt and C_ID together: the same T_ID may come back under another zt
    // or C_ID, but a repeat of all three is refused. As T_ID leads, a search by T_ID alone can use
    // this index too.
    t << Table("Promotions",
               {Id(), V("T_ID", 20), I("zt"), V("C_ID", 20), V("C_Name", 50), I("Promotions_Type"),
                F("Promotions_dzl"), M("Promotions_Money"), V("Promotions_bz", 200), I("Promotions_zt"),
                D("Date_Begin"), D("Date_End"), TS("Promotions_RQ")})
             .unique({"T_ID", "zt", "C_ID"});
    // Here zt leads the unique index, so a search should fix zt first and then T_ID; T_ID alone
    // does not match its leading column. The same zt and T_ID may appear once for each Staff_Lb.
    t << Table("Deduct_Program",
               {Id(), V("T_ID", 20), I("zt"), V("Staff_Lb", 50), I("Deduct_Type"), F("Deduct_Proportion"),
                M("Deduct_Money"), V("Deduct_bz", 200), I("Deduct_zt")})
             .unique({"zt", "T_ID", "Staff_Lb"});

    // Member_Pass holds "" (no password) or an argon2id hash, never the clear text; generic SQL
    // reads whether there is one from Member_HasPass, which only the server writes with it.
    // SrSMS_ZT is NULL until a birthday SMS.
    t << Table("Member", {V("Member_ID", 20),
                          V("Member_Name", 100),
                          V("Member_Name_Code", 100),
                          V("Member_XB", 20),
                          V("Member_Birthday", 20),
                          I("Member_Birthday_zt"),
                          I("Member_Integral"),
                          I("Member_zt"),
                          V("Member_Tel", 50),
                          D("Member_EndDate"),
                          M("Member_Money"),
                          M("Member_YS"),
                          M("Member_SS"),
                          M("Member_YH"),
                          M("Member_xfje"),
                          V("Member_Card_Type", 50),
                          V("Member_Staff", 50),
                          V("Member_Skin", 500),
                          V("Member_Nursing", 500),
                          T("Member_bz"),
                          V("Member_U_ID", 20),
                          hidden(exact(V("Member_Pass", 20))),
                          TS("Member_JoinDate"),
                          V("jsr_id", 20),
                          V("jsr_name", 50),
                          V("OpenID", 50),
                          V("NickName", 50),
                          V("Chain_ID", 20),
                          V("Chain_Name", 100),
                          nullable(V("SrSMS_ZT", 4)),
                          readOnly(B("Member_HasPass"))})
             .key({"Member_ID"})
             .index({"Chain_ID", "Member_zt"})
             .index({"Member_Card_Type"})
             .index({"OpenID"})
             .index({"Member_JoinDate"})
             .index({"Member_ID", "Member_Name", "Member_Card_Type", "Member_Tel", "Member_Name_Code"});
    // Columns compared for equality come before Date_Time in these indexes, so that a period for
    // one operator, kind or branch is a single unbroken stretch. The long index that starts with
    // Member_ID also carries columns such as SS and BZ, so a query needing only indexed columns is
    // answered without visiting the table rows. DJ_ID is not unique: several rows may name the
    // same number.
    t << Table("Member_Account_FKJL", {Id(),
                                       V("Member_ID", 20),
                                       TS("Date_Time"),
                                       M("YS"),
                                       M("SS"),
                                       M("YH"),
                                       V("DJ_ID", 20),
                                       V("BZ", 100),
                                       T("NR"),
                                       V("U_Name", 50),
                                       V("Chain_ID", 20),
                                       V("Chain_Name", 100),
                                       I("Fk_zt"),
                                       I("Consumption_ZT"),
                                       M("xj"),
                                       M("czk"),
                                       M("xyk"),
                                       M("djq"),
                                       M("wx"),
                                       M("zfb"),
                                       M("Member_Money")})
             .index({"Date_Time"})
             .index({"U_Name", "Date_Time"})
             .index({"Member_ID", "Date_Time", "Fk_zt", "Consumption_ZT", "Chain_ID", "SS", "BZ"})
             .index({"DJ_ID"})
             .index({"Fk_zt", "Date_Time"})
             .index({"Chain_ID", "Fk_zt", "Date_Time"});
    // The index is not unique, so a member can hold the same S_id in several rows, told apart by
    // id. Member_Consumption.Package_ID refers to such a row, so an id must not be handed out
    // again after a delete; AUTOINCREMENT sees to that.
    t << Table("Member_Package",
               {Id(), V("Member_ID", 20), V("S_id", 20), I("Package_CS"), M("Package_DJ"), I("Package_ZQ"),
                V("BZ", 100), V("U_Name", 50), I("Package_SYCS"), I("Package_lx"), I("Member_Package_Yxts"),
                TS("Member_Package_Jrrq"), I("Package_XFCS"), B("xzzt"), V("ygtc", 200)})
             .index({"Member_ID", "S_id"});
    t << Table("Member_Integral", {Id(), V("Member_ID", 20), TS("Date_Time"), I("Integral_Add"),
                                   I("Integral_Dec"), I("Integral"), V("U_Name", 50), V("bz", 200)})
             .index({"Member_ID"});
    // The id keeps the album order: rows come back in insertion order.
    t << Table("Member_Photo", {Id(), V("Member_ID", 20), nullable(column("Member_Photo", SqlType::Blob)),
                                V("Photo_Simple", 40), T("Photo_Detailed")})
             .index({"Member_ID"});
    t << Table("Member_Remind", {Id(), V("Member_id", 20), I("Remind_Type"), V("Remind_DateTime", 20),
                                 V("Remind_bz", 40), T("Remind_Content")})
             .index({"Member_id"});
    // The index serves one branch's rows by joining date. A search by date across all branches
    // does not match its leading column.
    t << Table("Member_Temp", {Id(), V("Member_Name", 100), V("Member_Name_Code", 100), V("Member_Tel", 50),
                               V("Member_Add", 200), V("Staff_Name", 50), V("bz", 200), D("Member_JoinDate"),
                               V("Chain_ID", 20)})
             .index({"Chain_ID", "Member_JoinDate"});
    // Rates of 0 earn no points, so a new shop gives none until its points rules are set.
    t << Table("Jfsz", {M("Services_Jf"), M("Product_Jf"), M("Package_JF"), B("Member_Birthday"),
                        I("Double_zt"), D("Double_Begin"), D("Double_End"), V("Double_Week", 7)})
             .seed({}, {{"Double_zt", 0}});
    // OpenID is the key here, while Member.OpenID has only a plain index: that column defaults to
    // '', which many members may hold at once.
    t << Table("WeChatUser", {V("OpenID", 50), V("nickname", 100), V("nicknamejm", 100), V("sex", 10),
                              V("address", 200), TS("subscribe_time"), V("remark", 200),
                              V("subscribe_scene", 50), B("usehyxx"), V("Hyxx_mc", 100)})
             .key({"OpenID"});

    // Two of the indexes differ only by the branch: {Consumption_ZT, Date_Time} serves a period
    // over all branches, {Chain_ID, Consumption_ZT, Date_Time} the same period in one branch.
    // Neither replaces the other, since a query without a branch lacks the leading column of the
    // second.
    t << Table("Member_Account", {Id(),
                                  V("Member_ID", 20),
                                  TS("Date_Time"),
                                  M("YS"),
                                  M("SS"),
                                  M("YH"),
                                  V("DJ_ID", 20),
                                  V("BZ", 100),
                                  T("NR"),
                                  V("U_Name", 50),
                                  V("Chain_ID", 20),
                                  V("Chain_Name", 100),
                                  M("xj"),
                                  M("czk"),
                                  M("xyk"),
                                  M("djq"),
                                  M("wx"),
                                  M("zfb"),
                                  I("Consumption_ZT"),
                                  I("Consumption_Integral"),
                                  V("Temp_M_Name", 20),
                                  V("Temp_M_Tel", 50),
                                  V("Temp_M_Add", 100),
                                  B("hkzt"),
                                  M("Member_Money")})
             .index({"Member_ID", "Consumption_ZT"})
             .index({"DJ_ID"})
             .index({"Date_Time"})
             .index({"Consumption_ZT", "Date_Time"})
             .index({"Chain_ID", "Consumption_ZT", "Date_Time"});
    // SYCS: uses left after the line, read by the receipt; Package_ID: the package row a
    // package line used, so that a void can give the uses back.
    t << Table("Member_Consumption",
               {Id(), V("Consumption_id", 20), V("Member_ID", 20), V("T_ID", 20), V("T_Name", 100), M("dj"),
                F("sl"), V("tcyg", 200), I("zt"), TS("Date_Time"), V("Chain_ID", 20), V("Chain_Name", 100),
                V("u_name", 50), I("SYCS"), I("Package_ID")})
             .index({"Consumption_id"})
             .index({"Member_ID"})
             .index({"Date_Time"})
             .index({"T_ID", "zt"})
             .index({"Chain_ID"})
             .index({"u_name", "Date_Time"})
             .index({"T_ID", "Chain_ID", "Date_Time"})
             .index({"Chain_ID", "Date_Time"})
             .index({"Member_ID", "Date_Time", "Chain_ID", "dj", "sl"})
             .index({"T_ID", "T_Name", "Chain_Name", "zt", "Date_Time", "Chain_ID", "dj", "sl"});
    t << Table("TempSave_Consumption", {Id(), V("Member_ID", 20), V("T_ID", 20), V("T_Name", 100), M("dj"),
                                        F("sl"), V("tcbz", 200), I("zt"), TS("Date_Time"), V("U_Name", 50)})
             .index({"Member_ID"});
    // DJ_ID ties a commission to its bill or payment for voids; kind tells what was sold.
    t << Table("StaffTC", {Id(), V("Staff_name", 50), M("tcje"), V("tcbz", 300), V("T_ID", 20),
                           V("T_Name", 100), M("dj"), F("sl"), V("Member_ID", 20), V("U_Name", 50),
                           TS("Date_Time"), V("DJ_ID", 20), I("kind"), V("Chain_ID", 20)})
             .index({"Staff_name"})
             .index({"Date_Time"})
             .index({"DJ_ID"})
             .index({"Staff_name", "Date_Time", "kind", "sl", "dj", "tcje"});
    t << Table("Reservation", {Id(), V("Member_ID", 20), V("Date_Time", 16), V("s_id", 20),
                               V("Staff_Name", 50), V("Bed_ID", 20), V("Reservation_bz", 200)})
             .index({"Member_ID", "Date_Time"});

    // Every notice off and every template empty: nothing is sent until the shop sets it up.
    t << Table("SMS_SYS", {I("net"), B("hysr"), B("hyjf"), B("hyxf"), B("dhjf"), T("hysr_nr"), T("hyjf_nr"),
                           T("hyxf_nr"), T("dhjf_nr"), hidden(exact(V("SMS_Pass", 100)))})
             .seed({}, {{"net", 0}});
    t << Table("SMS_Record", {Id(), TS("Date_Time"), T("Tel"), T("nr"), V("M_Name", 100), V("zt", 200),
                              V("U_Name", 50), I("sl"), V("bz", 50)})
             .index({"Date_Time"});
    t << Table("Tel_Record", {Id(), TS("Date_Time"), V("M_id", 20), V("M_Name", 100), V("Tel_HM", 40)})
             .index({"Date_Time"});

    // At most one row per product and branch, so a booking has to update the row when there is one
    // and may insert only the first.
    t << Table("Stock", {Id(), V("P_ID", 20), V("Chain_ID", 20), V("Chain_Name", 100), F("P_SL"), M("P_CBJ")})
             .unique({"P_ID", "Chain_ID"});
    // Bill_ID and DW_ID are separate columns with an index each: a sale movement names its bill in
    // the first, and the second is for the supplier. Schema step 4 moves the bill numbers of older
    // rows across, so a bill is to be looked up by Bill_ID.
    t << Table("StockChange", {Id(), TS("Date_Time"), I("zt"), V("ztsm", 20), V("p_id", 20), M("dj"), F("sl"),
                               F("dzl"), M("cb"), V("u_name", 50), F("kc_sl"), V("Chain_ID", 20),
                               V("Chain_Name", 100), V("DW_ID", 20), V("Bill_ID", 20)})
             .index({"p_id", "Chain_ID", "zt"})
             .index({"Date_Time"})
             .index({"Chain_ID", "Date_Time"})
             .index({"DW_ID"})
             .index({"Bill_ID"})
             .index({"zt", "Date_Time"});
    t << Table("Stock_Exchange",
               {Id(), V("p_id", 20), V("Chain_ID_C", 20), V("Chain_Name_C", 100), V("Chain_ID_R", 20),
                V("Chain_Name_R", 100), F("sl"), V("U_Name", 50), B("zt"), TS("rq")})
             .index({"rq"});
    t << Table("ProvideBasic",
               {V("Provide_id", 20), V("Provide_Name", 100), V("Provide_NameShort", 100),
                V("Provide_Linkman", 50), V("Provide_Tel", 50), V("Provide_Address", 200), M("Provide_Money"),
                V("Provide_BZ", 200), B("Provide_Stop"), M("Provide_Qcje")})
             .key({"Provide_id"});
    // The handover stores the sums as they come, NULL when a shift took no money of a kind.
    t << Table("U_Jbtj", {Id(), TS("Rq_Begin"), V("Rq_End", 16), nullable(M("XJ")), nullable(M("CZK")),
                          nullable(M("XYK")), nullable(M("DJQ")), nullable(M("wx")), nullable(M("zfb")),
                          V("U_Name", 50), V("Chain_ID", 20)})
             .index({"Chain_ID", "Rq_End"});
    return t;
}

QList<TableSpec> buildPrivateTables()
{
    // Each Table here passes true as its last argument, which marks the description as private.
    // The lists are kept apart as well, and shopCatalogue is filled from the shop list alone, so a
    // new srv_ table belongs here.
    QList<TableSpec> t;
    // Bill and record numbers: one counter per kind and day.
    t << Table("srv_sequence", {V("Name", 20), D("Day"), I("Value")}, true).key({"Name", "Day"});
    t << Table("srv_wechat_log", {Id(), TS("Date_Time"), T("Log_Text")}, true).index({"Date_Time"});
    t << Table("srv_schema", {I("id"), I("Version"), TS("Updated")}, true).key({"id"});
    // The answers of dedicated calls by their request ids, so that a repeated call is answered
    // again instead of booked again; Answer holds the var parameters as CBOR.
    t << Table("srv_request",
               {exact(V("Request_ID", 36)), exact(V("AppID", 50)), V("Method", 50), I("Result"),
                column("Answer", SqlType::Blob), TS("Stored_At")},
               true)
             .key({"Request_ID"})
             .index({"Stored_At"});
    // Every scan-to-pay attempt, so that an answer lost between the service and the desk can be
    // reconciled; the journal row it paid once the bill or payment is saved. Never the pay code.
    t << Table("srv_pay_attempt",
               {Id(), exact(V("Order_No", 32)), V("Channel", 8), M("Amount"), V("Outcome", 16),
                V("Message", 200), V("U_Name", 50), V("Chain_ID", 20), exact(V("AppID", 50)), TS("Created"),
                TS("Updated"), exact(V("Request_ID", 36)), V("DJ_ID", 20), I("Journal_ID")},
               true)
             .index({"Order_No"})
             .index({"Journal_ID"});
    // The bills and payment records each debt repayment paid into (its journal row's DJ_ID), so
    // that a bill with a repayment is never voided.
    t << Table("srv_repaid_bill",
               {Id(), V("Payment_No", 20), V("Member_ID", 20), I("Account_ID"), V("DJ_ID", 20), M("Amount")},
               true)
             .index({"DJ_ID"})
             .index({"Payment_No"});
    return t;
}

} // namespace

// A unique index on U_Name of Users is called ux_Users_U_Name. The table is part of the name
// because SQLite keeps index names unique across the whole database. Since the columns are part of
// it too, widening an index gives it a new name, and the old one stays in existing databases until
// a step drops it, as step 12 does.
QString IndexSpec::name(const QString& table) const
{
    return (unique ? QStringLiteral("ux_") : QStringLiteral("ix_")) + table + QLatin1Char('_') +
           columns.join(QLatin1Char('_'));
}

// The list is built once, on the first call, and never changed afterwards. allTables and findTable
// hand out pointers into it, so it must stay unmodified.
const QList<TableSpec>& shopTables()
{
    static const QList<TableSpec> tables = buildShopTables();
    return tables;
}

const QList<TableSpec>& privateTables()
{
    static const QList<TableSpec> tables = buildPrivateTables();
    return tables;
}

// Shop tables come first, then the private ones. The returned list is the caller's own, but the
// pointers lead into the two static lists: they stay valid while the program runs and must not be
// deleted.
QList<const TableSpec*> allTables()
{
    QList<const TableSpec*> all;
    for (const auto& t : shopTables())
        all.append(&t);
    for (const auto& t : privateTables())
        all.append(&t);
    return all;
}

const TableSpec* findTable(const QString& name)
{
    // Names are stored in lower case and the search folds its argument the same way, so "MEMBER"
    // finds Member. Two tables whose names differ only in case would share one entry, and the
    // later would win. An unknown name gives nullptr, which the caller has to test for.
    static const QHash<QString, const TableSpec*> byName = [] {
        QHash<QString, const TableSpec*> h;
        for (const TableSpec* t : allTables())
            h.insert(t->info.name.toLower(), t);
        return h;
    }();
    return byName.value(name.toLower(), nullptr);
}

// Unlike findTable, which also finds the private tables, the catalogue knows the shop tables
// alone, so a name such as srv_request is unknown to whatever resolves names through it.
const zd::tsql::Catalogue& shopCatalogue()
{
    static const zd::tsql::Catalogue catalogue = [] {
        zd::tsql::Catalogue c;
        for (const auto& t : shopTables())
            c.addTable(t.info);
        return c;
    }();
    return catalogue;
}

// Follows the SQL rule for quoted identifiers: an inner quote is doubled, so a"b becomes "a""b".
// It is for names only; a text value needs single quotes or a bound parameter.
QString quoteName(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// These types must stay the ones that reach the default branch of columnDefinition. If a type were
// TEXT there but missing here, its column would get the default 0 instead of ''.
static bool isTextType(SqlType type)
{
    return type == SqlType::VarChar || type == SqlType::Text || type == SqlType::DateTime ||
           type == SqlType::Unknown || type == SqlType::Null;
}

QString columnDefault(const ColumnInfo& c)
{
    // Comes first because it holds for every type. columnDefinition never reaches this branch,
    // since it asks for a default only when the column is not nullable.
    if (c.nullable)
        return QStringLiteral("NULL");
    // An empty blob literal, so that the default has the column's own storage type rather than
    // being text.
    if (c.type == SqlType::Blob)
        return QStringLiteral("x''");
    return isTextType(c.type) ? QStringLiteral("''") : QStringLiteral("0");
}

// Builds the text for one column. V("U_Name", 50) gives "U_Name" TEXT COLLATE NOCASE NOT NULL
// DEFAULT '', and I("zt") gives "zt" INTEGER NOT NULL DEFAULT 0.
QString columnDefinition(const ColumnInfo& c)
{
    // SQLite accepts AUTOINCREMENT only on a column typed exactly INTEGER PRIMARY KEY, so identity
    // columns leave before the general path could add a collation or a default. AUTOINCREMENT also
    // keeps the ids of deleted rows from being used again.
    if (c.identity)
        return quoteName(c.name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    QString type;
    switch (c.type) {
    case SqlType::Int:
    case SqlType::Bit:
        type = QStringLiteral("INTEGER");
        break;
    case SqlType::Money:
    case SqlType::Float:
    case SqlType::Decimal:
        type = QStringLiteral("REAL");
        break;
    case SqlType::Blob:
        type = QStringLiteral("BLOB");
        break;
    default:
        // The collation belongs to the column, so comparisons and indexes on it follow without
        // naming it again. NOCASE folds the letters A to Z only; other scripts compare exactly.
        type =
            c.caseSensitive ? QStringLiteral("TEXT COLLATE BINARY") : QStringLiteral("TEXT COLLATE NOCASE");
        break;
    }
    QString def = quoteName(c.name) + QLatin1Char(' ') + type;
    // With a default, an INSERT may leave the column out, and SQLite can add the column to a table
    // that already has rows, which it refuses for NOT NULL without one. An INSERT that passes NULL
    // explicitly still fails.
    if (!c.nullable)
        def += QStringLiteral(" NOT NULL DEFAULT ") + columnDefault(c);
    return def;
}

// The statement has no IF NOT EXISTS, so it fails when the table is already there; the caller has
// to know that it is missing. Indexes and seeds are not part of it.
QString createTableSql(const TableSpec& table, const QStringList& extraColumns)
{
    QStringList parts;
    for (const auto& c : table.info.columns)
        parts.append(columnDefinition(c));
    // Extra columns are taken as finished SQL, with no quoting added. They go in before the
    // PRIMARY KEY clause because SQLite expects table constraints after the last column.
    parts += extraColumns;
    if (!table.primaryKey.isEmpty()) {
        QStringList keys;
        for (const auto& k : table.primaryKey)
            keys.append(quoteName(k));
        parts.append(QStringLiteral("PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return QStringLiteral("CREATE TABLE ") + quoteName(table.info.name) + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Fails when an index of that name exists, and for a unique index also when the rows already hold
// duplicates, so such data has to be put right first. The indexed columns take over their table's
// collation, so uniqueness ignores case except for exact() columns.
QString createIndexSql(const TableSpec& table, const IndexSpec& index)
{
    QStringList cols;
    for (const auto& c : index.columns)
        cols.append(quoteName(c));
    return (index.unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ")) +
           quoteName(index.name(table.info.name)) + QStringLiteral(" ON ") + quoteName(table.info.name) +
           QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
}

const QList<SchemaStep>& schemaSteps()
{
    // The steps must stay in rising order, because currentSchemaVersion takes the number of the
    // last one; a new step goes at the end with the next number. A null action means the step has
    // no code of its own: the tables, columns and indexes it names stand in the descriptions
    // above.
    static const QList<SchemaStep> steps = {
        {1, "the shop's tables, the server's private tables and the indexes of the client's filters",
         nullptr},
        {2, "the stored answers of dedicated calls by request id", nullptr},
        {3, "the members' has-password flag, and their clear-text passwords hashed",
         [](Connection& db) { protectMemberPasswords(db); }},
        {4, "sale movements linked to their bill by StockChange.Bill_ID; DW_ID keeps the supplier only",
         [](Connection& db) {
             // SQLite evaluates both right-hand sides on the old row, so DW_ID 'B17' with Bill_ID
             // '' ends as Bill_ID 'B17' and DW_ID ''. The test for an empty Bill_ID makes a second
             // run harmless: without it, the emptied DW_ID would overwrite the bill number. The
             // Bill_ID column must exist before this runs.
             execute(db, QStringLiteral("UPDATE StockChange SET Bill_ID = DW_ID, DW_ID = '' "
                                        "WHERE zt IN (6, 7) AND Bill_ID = ''"));
         }},
        // Every client reads SMS_SYS, before its login too: the gateway password is kept beside
        // each client only, and copies an older program left here go.
        {5, "the gateway password copies cleared from the SMS settings",
         [](Connection& db) { execute(db, QStringLiteral("UPDATE SMS_SYS SET SMS_Pass = ''")); }},
        {6, "the log of scan-to-pay attempts", nullptr},
        {7, "the bill lines by operator and time and the members by joining time, for the shift figures",
         nullptr},
        {8, "the movement ledger indexed by branch and time for a branch's movement query", nullptr},
        {9, "the bills each debt repayment paid into", nullptr},
        {10, "the bill lines by item, branch and time, for the return-visit and care-cycle reminders",
         nullptr},
        {11,
         "the journals by kind, branch and time, the bill lines by member and time and by branch and "
         "time, and the commission rows by staff and time, for the reports",
         nullptr},
        // The wider indexes serve every query of the narrower ones they replace.
        {12,
         "the payments journal by member, the bill lines by member and time and the commission rows by "
         "staff and time widened by the columns the reports read, and the bill lines by item, so that "
         "the rankings group in index order",
         [](Connection& db) {
             // The old names are written out because the descriptions no longer produce them. The
             // wider index has a longer name that goes on with _Date_Time_Fk_zt, so this drop does
             // not touch it, and IF EXISTS lets the step pass on a database that never had the
             // narrow one.
             execute(db, QStringLiteral("DROP INDEX IF EXISTS ix_Member_Account_FKJL_Member_ID"));
             // The wider index begins with the same Member_ID and Date_Time, then adds Chain_ID,
             // dj and sl. The separate index on Member_ID alone is kept.
             execute(db, QStringLiteral("DROP INDEX IF EXISTS ix_Member_Consumption_Member_ID_Date_Time"));
             // Its replacement starts with the same two columns and goes on with kind, sl, dj and
             // tcje.
             execute(db, QStringLiteral("DROP INDEX IF EXISTS ix_StaffTC_Staff_name_Date_Time"));
         }},
        // Its statistics row is written by every schema check (ensureSchema), not by this step:
        // dropping the index drops the row.
        {13, "the members by number with the columns the bill lists read, for their join on the member",
         nullptr},
    };
    return steps;
}

int currentSchemaVersion()
{
    // Gives 13 with the list above. The list must never be empty, as last() needs an element.
    return schemaSteps().last().version;
}

} // namespace zd::store
