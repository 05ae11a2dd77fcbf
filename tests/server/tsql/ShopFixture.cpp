/*
 * Builds a small shop database in memory for the translator's tests and gives them the means to
 * run SQL on it. shopCatalogue() describes the tables, createTableSql() turns each description
 * into SQLite DDL, and the ShopDb constructor runs that DDL and then the seed rows, so catalogue
 * and database come from one description. Tests then check that SQL compiles with prepares(), run
 * it with exec(), or fetch rows with query(), which renders each value to text through
 * renderValue(). The seed depends on the catalogue: many of its inserts name no columns and so
 * follow the column order given here.
 */
#include "tests/server/tsql/ShopFixture.h"

#include "server/tsql/TsqlFunctions.h"

#include <sqlite3.h>

#include <stdexcept>

namespace zd::tsql::test {

namespace {

// Bits that can be combined: Exact | Hidden is 2 | 4 = 6, and col() tests each one by itself. A
// new flag needs the next free power of two.
enum Flag
{
    None = 0,
    Identity = 1,
    Exact = 2,
    Hidden = 4,
    Nullable = 8
};

// The short helpers below all end up here, so a column property added to the flags has to be
// unpacked in this one place.
ColumnInfo col(const char* name, SqlType type, int size = 0, int flags = None)
{
    ColumnInfo c;
    c.name = QString::fromUtf8(name);
    c.type = type;
    // Known to the catalogue only: createTableSql() leaves it out, so SQLite stores longer text
    // without complaint.
    c.size = size;
    c.identity = flags & Identity;
    c.caseSensitive = flags & Exact;
    c.hidden = flags & Hidden;
    c.nullable = flags & Nullable;
    return c;
}

// The generated key. Seed inserts that leave it out get 1, 2, 3 in the order of their rows.
// Card_Type and Users have a text column called id instead, which the insert must fill.
ColumnInfo id()
{
    return col("id", SqlType::Int, 0, Identity);
}

// Text compares without regard to ASCII case unless Exact is passed, as createTableSql() picks the
// collation from that flag.
ColumnInfo v(const char* name, int size, int flags = None)
{
    return col(name, SqlType::VarChar, size, flags);
}

ColumnInfo i(const char* name, int flags = None)
{
    return col(name, SqlType::Int, 0, flags);
}

ColumnInfo b(const char* name)
{
    return col(name, SqlType::Bit);
}

// Money is stored as REAL, like Float; the two differ in the catalogue but not in SQLite.
ColumnInfo m(const char* name, int flags = None)
{
    return col(name, SqlType::Money, 0, flags);
}

ColumnInfo f(const char* name)
{
    return col(name, SqlType::Float);
}

ColumnInfo t(const char* name)
{
    return col(name, SqlType::Text);
}

// isPrivate is recorded in the catalogue only. createTableSql() does not look at it, so a private
// table is created like the others.
TableInfo table(const char* name, QList<ColumnInfo> columns, bool isPrivate = false)
{
    TableInfo ti;
    ti.name = QString::fromUtf8(name);
    ti.columns = std::move(columns);
    ti.isPrivate = isPrivate;
    return ti;
}

// Seed rows, written directly in SQLite so that the fixture does not depend on the translator.
const char* const kSeed[] = {
    "INSERT INTO Chain VALUES ('01','总店','','',''), ('02','分店','','','')",
    "INSERT INTO Staff VALUES ('001','张三','zs','美容师',0,'','01','总店'), "
    "('002','李四','ls','顾问',1,'','02','分店')",
    "INSERT INTO Staff_LB (Staff_LB) VALUES ('美容师'), ('顾问')",
    "INSERT INTO Card_Type VALUES ('01','金卡','jk',1000,800,0.8,0.9,'',0), "
    "('02','银卡','yk',500,450,0.9,0.95,'',1)",
    "INSERT INTO Package VALUES ('P01','美白套餐','mbtc',1200,999,0,'',365,'')",
    "INSERT INTO Package_MX (Package_id,s_id,Package_cs,Package_dj,Package_zq,bz,Package_lx) VALUES "
    "('P01','S01',10,80,30,'',0), ('P01','C01',2,40,0,'',1)",
    "INSERT INTO Users VALUES ('1','admin','$argon2id$hash','01')",
    "INSERT INTO Services_Lb (Father_Num,Child_Num,NoteName,Folder,FileType,Services_Lb) VALUES "
    "('0','00000001','所有项目',0,0,'0'), ('00000001','00000002','面部护理',0,0,'00000002'), "
    "('00000001','00000003','身体护理',0,0,'00000003')",
    "INSERT INTO Services VALUES ('S01','面部清洁','mbqj','00000002',0,88.5,60,'',7,30,0,0), "
    "('S02','全身按摩','qsam','00000003',0,199,90,'',0,15,1,10), "
    "('S03','停用项目','tyxm','00000002',1,50,30,'',0,0,0,0)",
    "INSERT INTO Product_Lb (Father_Num,Child_Num,NoteName,Folder,FileType,Product_Lb) VALUES "
    "('0','00000001','所有产品',0,0,'0'), ('00000001','00000002','护肤品',0,0,'00000002')",
    "INSERT INTO Product VALUES "
    "('C01','洗面奶','xmn','6901','00000002','支','100ml',20.5,45,0,0,'',0,0,20.5), "
    "('C02','面膜','mm','6902','00000002','盒','10片',35,78,0,0,'',0,0,35)",
    "INSERT INTO Stock (P_ID,Chain_ID,Chain_Name,P_SL,P_CBJ) VALUES ('C01','01','总店',10,20.5), "
    "('C02','01','总店',3.5,35.1234)",
    "INSERT INTO Member VALUES "
    "('00001','王芳','wf','女','1990-03-15',0,120,0,'13800000001','',500,300,250,20,300,'金卡','张三','','',"
    "'老会员','','abc123','2023-01-05 10:00:00','','','','','01','总店',NULL),"
    "('00002','Lily Chen','lc','女','05-20',1,0,1,'13800000002','2024-12-31',0,0,0,0,0,'银卡','无','','','',"
    "'','','2023-06-01 09:30:00','00001','王芳','','','01','总店','2023'),"
    "('00003','赵敏','zm','女','',3,50,2,'','2023-12-31',100.5,0.3,0.1,0.2,0.3,'金卡','无','','','','','',"
    "'2024-02-01 08:00:00','','','','','02','分店',NULL),"
    "('00010','bob','bob','男','1985-11-02',0,10,0,'13900000010','',0,0,0,0,0,'','无','','','','','Secret',"
    "'2024-03-01 12:00:00','','','','','01','总店',NULL)",
    "INSERT INTO Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_ZQ,BZ,U_Name,Package_SYCS,"
    "Package_lx,Member_Package_Yxts,Member_Package_Jrrq,Package_XFCS,xzzt,ygtc) VALUES "
    "('00001','S01',10,80,30,'','admin',6,0,365,'2024-01-10 10:00:00',0,0,''),"
    "('00001','C01',2,40,0,'','admin',1,1,0,'',0,0,''),"
    "('00002','S02',5,180,15,'导入','admin',5,0,0,'',0,0,''),"
    "('00001','S02',3,190,0,'','admin',0,0,0,'',0,0,'')",
    "INSERT INTO Member_Account "
    "(Member_ID,Date_Time,YS,SS,YH,DJ_ID,BZ,NR,U_Name,Chain_ID,Chain_Name,xj,czk,xyk,"
    "djq,wx,zfb,Consumption_ZT,Consumption_Integral,Temp_M_Name,Temp_M_Tel,hkzt,Member_Money) VALUES "
    "('00001','2024-03-01 "
    "10:15:00',200,150,20,'XF202403010001','','','admin','01','总店',150,0,0,0,0,0,2,2,'','',"
    "0,0),"
    "('00003','2024-03-02 "
    "11:00:00',0.3,0.1,0.2,'XF202403020001','','','admin','02','分店',0.1,0,0,0,0,0,2,0,'','',"
    "0,0),"
    "('无','2024-03-02 15:30:00',88.5,88.5,0,'XF202403020002','','','admin','01','总店',88.5,0,0,0,0,0,2,0,"
    "'散客甲','13700000000',0,0),"
    "('00001','2024-03-05 "
    "09:00:00',500,500,0,'JF202403050001','储值卡交费;','','admin','01','总店',500,0,0,0,0,0,"
    "1,0,'','',0,500)",
    "INSERT INTO Member_Consumption (Consumption_id,Member_ID,T_ID,T_Name,dj,sl,tcyg,zt,Date_Time,Chain_ID,"
    "Chain_Name,u_name,SYCS) VALUES "
    "('XF202403010001','00001','S01','面部清洁',88.5,1,'张三;',1,'2024-03-01 "
    "10:15:00','01','总店','admin',0),"
    "('XF202403010001','00001','C01','洗面奶',45,2,'',2,'2024-03-01 10:15:00','01','总店','admin',0),"
    "('XF202403010001','00001','S01','面部清洁',80,1,'张三;',3,'2024-03-01 10:15:00','01','总店','admin',6),"
    "('XF202403020002','无','S01','面部清洁',88.5,1,'',1,'2024-02-28 15:30:00','01','总店','admin',0)",
    "INSERT INTO Sys_Log (U_Name,rq,nr,Chain_ID) VALUES ('admin','2024-03-01 08:00:00','登录系统','01'), "
    "('admin','2024-03-02 08:00:00','删除会员','01')",
    "INSERT INTO Member_Photo (Member_ID,Member_Photo,Photo_Simple,Photo_Detailed) VALUES "
    "('00001',X'FFD8FF','正面','')",
    "INSERT INTO Member_Temp "
    "(Member_Name,Member_Name_Code,Member_Tel,Member_Add,Staff_Name,bz,Member_JoinDate,"
    "Chain_ID) VALUES ('潜在客户','qzkh','13600000000','','张三','','2024-03-01','01')",
    "INSERT INTO TempSave_Consumption (Member_ID,T_ID,T_Name,dj,sl,tcbz,zt,Date_Time,U_Name) VALUES "
    "('00001','S02','全身按摩',199,1,'李四;',1,'2024-03-06 14:00:00','admin')",
    "INSERT INTO StockChange (Date_Time,zt,ztsm,p_id,dj,sl,dzl,cb,u_name,kc_sl,Chain_ID,Chain_Name,DW_ID) "
    "VALUES "
    "('2024-03-01 10:15:00',6,'产品销售','C01',45,-2,0.9,20.5,'admin',8,'01','总店',''),"
    "('2024-02-01 09:00:00',2,'产品进货','C01',20.5,10,1,20.5,'admin',10,'01','总店','G01')",
    "INSERT INTO StaffTC (Staff_name,tcje,T_ID,Date_Time) VALUES ('张三',8.85,'S01','2024-03-01 10:15:00'), "
    "('张三',4.5,'C01','2024-03-01 10:15:00')",
    "INSERT INTO Sys_Parameter VALUES (7,1,0,'111000',2,0,0,0,'','')",
    "INSERT INTO Jfsz VALUES (10,10,0,0,0,'','','')",
    "INSERT INTO P_Unit VALUES ('支'), ('盒')",
    "INSERT INTO P_Specification VALUES ('100ml')",
};

} // namespace

// The order of the columns is part of the contract with the seed: Chain, Staff, Card_Type,
// Package, Users, Services, Product, Member, Sys_Parameter, Jfsz, P_Unit and P_Specification are
// filled by position. A column added or moved there needs the same change in the seed row, or the
// insert fails or puts values in the wrong columns. The order of the tables is free, since no
// foreign keys are declared.
Catalogue shopCatalogue()
{
    Catalogue c;
    c.addTable(table("Chain", {v("Chain_ID", 50), v("Chain_Name", 200), v("Chain_Tel", 50),
                               v("Chain_Address", 200), v("Chain_BZ", 200)}));
    c.addTable(
        table("Staff", {v("Staff_ID", 50), v("Staff_Name", 50), v("Staff_Name_Code", 100), v("Staff_LB", 50),
                        b("Staff_zt"), v("Staff_bz", 200), v("Chain_ID", 20), v("Chain_Name", 200)}));
    // Table and column share one name, as they do in Services_Lb, Product_Lb, Member_Photo, P_Unit
    // and P_Specification, so a bare name has to be resolved by its place in the statement.
    c.addTable(table("Staff_LB", {id(), v("Staff_LB", 50)}));
    c.addTable(table("Card_Type", {v("id", 20), v("Card_Name", 50), v("Card_Name_Code", 100), m("Card_Money"),
                                   m("Card_Price"), f("Services_DZL"), f("Product_DZL"), v("Card_BZ", 200),
                                   b("Card_zt")}));
    c.addTable(table("Package", {v("Package_ID", 20), v("Package_Name", 50), v("Package_Name_Code", 100),
                                 m("Package_Value"), m("Package_Price"), b("Package_zt"),
                                 v("Package_bz", 200), i("Package_QX"), t("Package_mx")}));
    // s_id points to either of two tables. In the seed, Package_lx 0 goes with S01 from Services
    // and 1 with C01 from Product; Member_Package pairs S_id and Package_lx the same way.
    c.addTable(table("Package_MX", {id(), v("Package_id", 20), v("s_id", 20), i("Package_cs"),
                                    m("Package_dj"), i("Package_zq"), v("bz", 100), i("Package_lx")}));
    // U_Pass is the one hidden column of the catalogue, and it compares exactly.
    c.addTable(
        table("Users", {v("id", 50), v("U_Name", 50), v("U_Pass", 50, Exact | Hidden), v("Chain_ID", 20)}));
    // A tree held in rows: Father_Num names the Child_Num of the parent. The seed has '00000001'
    // under '0', with '00000002' and '00000003' below it, and Services.Services_Lb holds one of
    // those last two. The numbers are text, so their leading zeros count.
    c.addTable(table("Services_Lb", {id(), v("Father_Num", 8), v("Child_Num", 8), v("NoteName", 100),
                                     i("Folder"), i("FileType"), v("Services_Lb", 8)}));
    c.addTable(table("Services", {v("S_ID", 50), v("S_Name", 50), v("S_Name_Code", 100), v("Services_Lb", 20),
                                  b("S_ZT"), m("S_Price"), i("S_Time"), v("S_Bz", 200), i("S_HF"),
                                  i("S_Hlzq"), b("S_Jfzt"), i("S_Jf")}));
    c.addTable(table("Product_Lb", {id(), v("Father_Num", 8), v("Child_Num", 8), v("NoteName", 100),
                                    i("Folder"), i("FileType"), v("Product_Lb", 8)}));
    c.addTable(table("Product", {v("P_ID", 20), v("P_Name", 50), v("P_Name_Code", 100), v("P_Tm", 20),
                                 v("Product_Lb", 20), v("P_Unit", 50), v("P_Specification", 50),
                                 m("P_P_Price"), m("P_S_Price"), b("P_ZT"), b("P_Set"), v("P_BZ", 300),
                                 b("P_Jfzt"), i("P_Jf"), m("ZJ_Price")}));
    // The seed has rows for chain 01 only, so a look-up for chain 02 finds no row rather than a
    // zero. P_SL can be a fraction, as in 3.5.
    c.addTable(table("Stock",
                     {id(), v("P_ID", 20), v("Chain_ID", 20), v("Chain_Name", 100), f("P_SL"), m("P_CBJ")}));
    // The seed inserts give all 30 values by position. Dates are plain text in several shapes:
    // Member_Birthday holds '1990-03-15', '05-20' and ''. Member_Pass compares exactly, so
    // 'Secret' does not match 'secret', while the name 'Lily Chen' does match 'lily chen'.
    // SrSMS_ZT is the one column here that may be NULL, and it is NULL for three of the four
    // members.
    c.addTable(table("Member", {v("Member_ID", 20),
                                v("Member_Name", 100),
                                v("Member_Name_Code", 100),
                                v("Member_XB", 20),
                                v("Member_Birthday", 20),
                                i("Member_Birthday_zt"),
                                i("Member_Integral"),
                                i("Member_zt"),
                                v("Member_Tel", 50),
                                v("Member_EndDate", 20),
                                m("Member_Money"),
                                m("Member_YS"),
                                m("Member_SS"),
                                m("Member_YH"),
                                m("Member_xfje"),
                                v("Member_Card_Type", 50),
                                v("Member_Staff", 50),
                                v("Member_Skin", 500),
                                v("Member_Nursing", 500),
                                t("Member_bz"),
                                v("Member_U_ID", 20),
                                v("Member_Pass", 20, Exact),
                                v("Member_JoinDate", 20),
                                v("jsr_id", 20),
                                v("jsr_name", 50),
                                v("OpenID", 50),
                                v("NickName", 50),
                                v("Chain_ID", 20),
                                v("Chain_Name", 100),
                                v("SrSMS_ZT", 4, Nullable)}));
    c.addTable(
        table("Member_Package",
              {id(), v("Member_ID", 20), v("S_id", 20), i("Package_CS"), m("Package_DJ"), i("Package_ZQ"),
               v("BZ", 100), v("U_Name", 50), i("Package_SYCS"), i("Package_lx"), i("Member_Package_Yxts"),
               v("Member_Package_Jrrq", 20), i("Package_XFCS"), b("xzzt"), v("ygtc", 200)}));
    // DJ_ID is matched by Consumption_id in Member_Consumption, and not one to one: XF202403010001
    // has three lines there, XF202403020001 none. The seed also has a row with YS 0.3, SS 0.1 and
    // YH 0.2; as doubles 0.1 + 0.2 is 0.30000000000000004, so a plain comparison of SS + YH with
    // YS fails. The row for member '无' has no partner in Member, and an inner join drops it.
    c.addTable(table("Member_Account", {id(),
                                        v("Member_ID", 20),
                                        v("Date_Time", 20),
                                        m("YS"),
                                        m("SS"),
                                        m("YH"),
                                        v("DJ_ID", 20),
                                        v("BZ", 100),
                                        t("NR"),
                                        v("U_Name", 50),
                                        v("Chain_ID", 20),
                                        v("Chain_Name", 100),
                                        m("xj"),
                                        m("czk"),
                                        m("xyk"),
                                        m("djq"),
                                        m("wx"),
                                        m("zfb"),
                                        i("Consumption_ZT"),
                                        i("Consumption_Integral"),
                                        v("Temp_M_Name", 20),
                                        v("Temp_M_Tel", 50),
                                        b("hkzt"),
                                        m("Member_Money")}));
    // Lines carry their own Date_Time. The line of XF202403020002 is dated 2024-02-28 and its
    // account row 2024-03-02, so a filter by month gives different results depending on the table
    // it is put on.
    c.addTable(table("Member_Consumption",
                     {id(), v("Consumption_id", 20), v("Member_ID", 20), v("T_ID", 20), v("T_Name", 100),
                      m("dj"), f("sl"), v("tcyg", 200), i("zt"), v("Date_Time", 20), v("Chain_ID", 20),
                      v("Chain_Name", 100), v("u_name", 50), i("SYCS")}));
    c.addTable(table("Sys_Log", {id(), v("U_Name", 50), v("rq", 20), t("nr"), v("Chain_ID", 20)}));
    // The photo itself is the only Blob column. It would get no NOT NULL even without the flag,
    // because createTableSql() has no default for blobs.
    c.addTable(
        table("Member_Photo", {id(), v("Member_ID", 20), col("Member_Photo", SqlType::Blob, 0, Nullable),
                               v("Photo_Simple", 40), t("Photo_Detailed")}));
    c.addTable(table("Member_Temp", {id(), v("Member_Name", 100), v("Member_Name_Code", 100),
                                     v("Member_Tel", 50), v("Member_Add", 200), v("Staff_Name", 50),
                                     v("bz", 200), v("Member_JoinDate", 20), v("Chain_ID", 20)}));
    // Has no seed rows, so it is empty until a test fills it; the same goes for U_Jbtj and
    // srv_session.
    c.addTable(table("Member_Remind", {id(), v("Member_id", 20), i("Remind_Type"), v("Remind_DateTime", 20),
                                       v("Remind_bz", 40), t("Remind_Content")}));
    c.addTable(table("TempSave_Consumption",
                     {id(), v("Member_ID", 20), v("T_ID", 20), v("T_Name", 100), m("dj"), f("sl"),
                      v("tcbz", 200), i("zt"), v("Date_Time", 20), v("U_Name", 50)}));
    // The seed puts the March row before the February one, so ordering by id (1, 2) is not
    // ordering by date.
    c.addTable(table("StockChange", {id(), v("Date_Time", 20), i("zt"), v("ztsm", 20), v("p_id", 20), m("dj"),
                                     f("sl"), f("dzl"), m("cb"), v("u_name", 50), f("kc_sl"),
                                     v("Chain_ID", 20), v("Chain_Name", 100), v("DW_ID", 20)}));
    // Refers to staff by name and not by Staff_ID, so a join goes through Staff.Staff_Name.
    c.addTable(table("StaffTC", {id(), v("Staff_name", 50), m("tcje"), v("T_ID", 20), v("Date_Time", 20)}));
    // XJ and CZK may be NULL and have no default: an insert that leaves them out stores NULL and
    // not 0, and a sum written with + then becomes NULL too.
    c.addTable(table("U_Jbtj", {id(), v("Rq_Begin", 20), v("Rq_End", 16), m("XJ", Nullable),
                                m("CZK", Nullable), v("U_Name", 50), v("Chain_ID", 20)}));
    // Has no key column and one seed row. Its column Stock has the same name as the table Stock.
    c.addTable(table("Sys_Parameter",
                     {i("MemberBirthday_Remind"), b("Stock"), b("UseID"), v("SelectTJ", 6), i("xsw"), b("IC"),
                      i("IC_LX"), i("IC_DK"), v("IC_MM", 100, Exact), t("jfbz_add")}));
    c.addTable(
        table("Jfsz", {m("Services_Jf"), m("Product_Jf"), m("Package_JF"), b("Member_Birthday"),
                       i("Double_zt"), v("Double_Begin", 20), v("Double_End", 20), v("Double_Week", 7)}));
    c.addTable(table("P_Unit", {v("P_Unit", 50)}));
    c.addTable(table("P_Specification", {v("P_Specification", 50)}));
    // The only private table; its columns are ordinary ones.
    c.addTable(table("srv_session", {v("AppID", 50), v("U_Name", 50)}, true));
    return c;
}

// Writes each column as quoted name, type, collation for text, and default. The table P_Unit
// becomes CREATE TABLE "P_Unit" ("P_Unit" TEXT COLLATE NOCASE NOT NULL DEFAULT ''). Quotes inside
// a name are not doubled, so names must not contain any.
QString createTableSql(const TableInfo& table)
{
    QStringList columns;
    for (const ColumnInfo& c : table.columns) {
        QString s = QLatin1Char('"') + c.name + QLatin1Char('"');
        if (c.identity) {
            // In SQLite this exact type makes the column an alias of the rowid, which is what
            // numbers the rows; AUTOINCREMENT also keeps the number of a deleted row from being
            // used again. Type, default and NOT NULL below do not apply, hence the continue.
            columns << s + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
            continue;
        }
        QString def;
        switch (c.type) {
        case SqlType::VarChar:
        case SqlType::Text:
        case SqlType::DateTime:
            // The collation sits on the column, so comparisons, ORDER BY and DISTINCT follow it
            // without being told. NOCASE folds only A to Z; other letters still have to match
            // exactly.
            s += c.caseSensitive ? QStringLiteral(" TEXT COLLATE BINARY")
                                 : QStringLiteral(" TEXT COLLATE NOCASE");
            def = QStringLiteral("''");
            break;
        case SqlType::Int:
        case SqlType::Bit:
            s += QStringLiteral(" INTEGER");
            def = QStringLiteral("0");
            break;
        case SqlType::Money:
        case SqlType::Float:
        case SqlType::Decimal:
            // REAL affinity turns whole numbers into doubles on the way in, so 200 is stored as
            // 200.0.
            s += QStringLiteral(" REAL");
            def = QStringLiteral("0");
            break;
        case SqlType::Blob:
            s += QStringLiteral(" BLOB");
            break;
        case SqlType::Unknown:
        case SqlType::Null:
            // Such a column gets a bare name with no type, and an empty def keeps it nullable.
            break;
        }
        // NOT NULL and the default go together, so an insert may leave out any column that is not
        // nullable and gets '' or 0. A nullable column gets neither and is NULL when left out.
        if (!c.nullable && !def.isEmpty())
            s += QStringLiteral(" NOT NULL DEFAULT ") + def;
        columns << s;
    }
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table.name, columns.join(QStringLiteral(", ")));
}

// Makes results comparable as strings, at the price of the type: integer 1 and text '1' both give
// "1", and a text "<null>" cannot be told from NULL. The statement must stand on a row, as it does
// after SQLITE_ROW in query().
QString renderValue(sqlite3*, void* statement, int column)
{
    auto* st = static_cast<sqlite3_stmt*>(statement);
    // Asked before any value is read, because SQLite leaves the type undefined once a read has
    // converted the value.
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL:
        return QStringLiteral("<null>");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT:
        // Twelve significant digits hide the rounding noise of doubles: 0.30000000000000004 gives
        // "0.3", and 200.0 gives "200" like the integer. Values from 1e12 upwards come out with an
        // exponent.
        return QString::number(sqlite3_column_double(st, column), 'g', 12);
    case SQLITE_BLOB: {
        // An empty blob has a null pointer and length 0, which makes an empty array and then x''.
        // The three bytes of the seeded photo give x'FFD8FF'.
        const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(st, column)),
                               sqlite3_column_bytes(st, column));
        return QStringLiteral("x'%1'").arg(QString::fromLatin1(bytes.toHex().toUpper()));
    }
    default:
        // Taken with its length, so text with a zero byte inside is not cut short.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                 sqlite3_column_bytes(st, column));
    }
}

// Opens, registers, creates and seeds in that order and throws on the first failure, so a test
// never starts on a half-built shop.
ShopDb::ShopDb() : catalogue_(shopCatalogue())
{
    // An in-memory database belongs to its connection: every ShopDb has its own, and changes made
    // by one test do not reach another object.
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK)
        throw std::runtime_error("cannot open an in-memory database");
    // SQLite functions are registered for one connection, so each ShopDb needs them before its
    // first statement that calls one.
    if (registerTsqlFunctions(db_) != SQLITE_OK)
        throw std::runtime_error("cannot register the tsql functions");
    QString error;
    for (const TableInfo& t : catalogue_.tables())
        if (!exec(createTableSql(t), &error))
            throw std::runtime_error(error.toStdString());
    // All tables exist by now, so the order of the seed matters only for the generated ids. The
    // failing statement is added to the message because SQLite's own text may not show which one
    // it was.
    for (const char* s : kSeed)
        if (!exec(QString::fromUtf8(s), &error))
            throw std::runtime_error((error + QStringLiteral(" in ") + QString::fromUtf8(s)).toStdString());
}

ShopDb::~ShopDb()
{
    // sqlite3_close refuses while a prepared statement is still open, which is why prepares() and
    // query() finalize theirs before they return.
    sqlite3_close(db_);
}

// Runs every statement in the text and stops at the first that fails; what earlier ones did stays
// unless the text opened a transaction. Result rows are dropped, and error may be null and is left
// alone on success.
bool ShopDb::exec(const QString& sql, QString* error)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    // SQLite may fail without a message, for instance when memory runs out, so the general text
    // for the code stands in.
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    // The message was allocated by SQLite and has to go back to it; freeing null does nothing.
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// Compiles without running, so syntax, table, column and function names are checked against the
// shop and no data changes. Only the first statement of the text is compiled; text that holds
// nothing but a comment passes as well.
bool ShopDb::prepares(const QString& sql, QString* error)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &st, nullptr);
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(st);
    return rc == SQLITE_OK;
}

bool ShopDb::query(const QString& sql, Rows* rows, QString* error, int* columns)
{
    return query(sql, {}, rows, error, columns);
}

bool ShopDb::query(const QString& sql, const QList<BoundValue>& values, Rows* rows, QString* error)
{
    return query(sql, values, rows, error, nullptr);
}

// The overloads above both end here. Returns true only when the statement ran to its end. After an
// error part way, rows keeps what was read before it, so the result has to be checked first.
bool ShopDb::query(const QString& sql, const QList<BoundValue>& values, Rows* rows, QString* error,
                   int* columns)
{
    // Callers may reuse one Rows object; without this the rows of the last query would be mixed
    // in. Unlike error and columns, rows must not be null.
    rows->clear();
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &st, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    // SQLite numbers parameters from 1, so values[0] goes to the first one. A value too many fails
    // with a range error; a parameter without a value stays NULL.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QByteArray utf8 = values[i].text.toUtf8();
        // The bytes die at the end of each round, long before the statement runs, so
        // SQLITE_TRANSIENT has SQLite take its own copy.
        const int rc = values[i].isText ? sqlite3_bind_text(st, int(i + 1), utf8.constData(),
                                                            int(utf8.size()), SQLITE_TRANSIENT)
                                        : sqlite3_bind_int64(st, int(i + 1), values[i].integer);
        if (rc != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_finalize(st);
            return false;
        }
    }
    const int n = sqlite3_column_count(st);
    // Set before the first step, so the width is known even when no row comes back.
    if (columns)
        *columns = n;
    int rc;
    // rc lives outside the loop because its last value tells a normal end (SQLITE_DONE) from an
    // error.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < n; ++c)
            row << renderValue(db_, st, c);
        rows->push_back(row);
    }
    // Read before the finalize, while the connection still holds the message of the failed step.
    if (rc != SQLITE_DONE && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

} // namespace zd::tsql::test
