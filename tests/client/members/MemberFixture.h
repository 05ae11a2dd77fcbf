/*
 * Builds the SQL that seeds a test server for the member tests. A fixture passes the returned list
 * to exec in its SetUp, so its tests start from the same branch, card type, staff and member rows.
 * The lookup rows come first in the list and the six members last.
 */
#pragma once

#include "tests/client/ClientTestSupport.h"

#include <QStringList>

namespace zd::test {

// A few members of two branches: names with quotes and LIKE wildcards, the 29th of February,
// amounts either side of 100.5, and two near misses of "O'Neil 50%_[A]".
inline QStringList memberFixture()
{
    // Shared by the member rows, so each of them must give seventeen values in exactly this order;
    // a new column needs a value in every row.
    const QString head = QStringLiteral(
        "insert into Member (Member_ID,Member_Name,Member_Name_Code,Member_Tel,Member_Money,Member_xfje,"
        "Member_Integral,Member_zt,Member_Birthday,Member_Birthday_zt,Member_EndDate,Member_JoinDate,"
        "Member_Card_Type,Member_Staff,Chain_ID,Chain_Name,Member_bz) values ");
    // Read as a LIKE pattern, O'Neil 50%_[A] would also match M05, where % takes " x" and _ takes
    // "y", and M06. A search that escapes it finds M04 alone.
    const char* const rows[] = {
        "('M01','王芳','wf','13800000001',500,300,120,0,'1990-03-15',0,'2025-12-31','2024-01-05 10:00:00',"
        "'金卡','张三','01','总店','老会员')",
        "('M02','Lily Chen','lc','13800000002',0,0,0,1,'05-20',1,'2024-06-30','2024-03-10 09:30:00',"
        "'银卡','李四','01','总店','')",
        "('M03','赵敏','zm','13900000003',100.5,1000,50,2,'1985-12-25',0,'','2024-06-01 08:00:00',"
        "'金卡','李四','02','分店','VIP客户')",
        "('M04','O''Neil 50%_[A]','on','13700000004',100.49,99.99,51,0,'2000-02-29',0,'2026-01-31',"
        "'2024-02-29 12:00:00','银卡','张三','02','分店','会员O''Neil')",
        "('M05','O''Neil 50 xyA','onx','13700000005',0,150,0,0,'',3,'','2023-05-01 10:00:00',"
        "'银卡','王五','01','总店','')",
        "('M06','O''Neil 50%_A','ona','13700000006',0,200,0,0,'1992-07-01',0,'','2023-06-01 10:00:00',"
        "'银卡','王五','01','总店','')",
    };
    QStringList statements{
        QStringLiteral("insert into Chain (Chain_ID,Chain_Name) values ('02','分店')"),
        QStringLiteral("insert into Card_Type (id,Card_Name,Card_zt) values ('01','金卡',0)"),
        QStringLiteral("insert into Card_Type (id,Card_Name,Card_zt) values ('02','银卡',0)"),
        QStringLiteral(
            "insert into Staff (Staff_ID,Staff_Name,Staff_zt,Chain_ID) values ('S1','张三',0,'01')"),
        QStringLiteral(
            "insert into Staff (Staff_ID,Staff_Name,Staff_zt,Chain_ID) values ('S2','李四',0,'02')"),
    };
    // The rows are narrow literals holding Chinese text, so they are decoded as UTF-8; fromLatin1
    // would garble the names.
    for (const char* row : rows)
        statements << head + QString::fromUtf8(row);
    return statements;
}

} // namespace zd::test
