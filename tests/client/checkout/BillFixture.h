/*
 * Gives the checkout tests a known set of services, products, cards and staff, and a client that
 * works as branch "01". SetUp starts the server through the base class, inserts the rows, sets the
 * branch globals and clears the message records, in that order. A test that needs to watch or
 * disturb the traffic then calls connectThrough, which connects again by way of a relay and logs
 * in anew. The inserted rows stay in use, so expected prices and stock hold on either connection.
 */
#pragma once

#include "tests/client/ClientTestSupport.h"
#include "tests/client/checkout/LossyLink.h"

#include <QStringList>

namespace zd::test {

// Services, products with stock at two branches, card types with promotions, staff of two
// branches and their categories' commission programs.
inline QStringList billFixture()
{
    // The rows cover contrasting cases. For the gold card, S1 has a fixed price of 68 instead of
    // 100, S2 a rate of 0.75, which on 80 gives the stored 60, and S3 stays at its full 200. P1
    // has five pieces at branch "01", while P2 has none there and nine at "02". S2 pays one staff
    // category 10 percent and another a fixed 15; P1 pays 5 percent to one category. Y03 belongs
    // to a category without a program, and Y04 works at the other branch. Tests rely on these
    // numbers, so change them together.
    const char* const rows[] = {
        "insert into Chain (Chain_ID,Chain_Name) values ('02','分店')",
        "insert into Services (S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price,S_Hlzq,S_Jfzt,S_Jf) values "
        "('S1','面部护理','mbhl','00000001',0,100,30,0,0)",
        "insert into Services (S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price,S_Hlzq,S_Jfzt,S_Jf) values "
        "('S2','肩颈按摩','jjam','00000001',0,80,7,1,5)",
        "insert into Services (S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price,S_Hlzq,S_Jfzt,S_Jf) values "
        "('S3','深层补水','scbs','00000001',0,200,0,0,0)",
        "insert into Product (P_ID,P_Name,P_Name_Code,P_Tm,Product_Lb,P_Unit,P_S_Price,P_ZT,P_Jfzt,P_Jf) "
        "values "
        "('P1','洁面乳','jmr','6901234567890','00000001','支',50,0,0,0)",
        "insert into Product (P_ID,P_Name,P_Name_Code,P_Tm,Product_Lb,P_Unit,P_S_Price,P_ZT,P_Jfzt,P_Jf) "
        "values "
        "('P2','爽肤水','sfs','6901234567891','00000001','瓶',120,0,0,0)",
        "insert into Stock (P_ID,Chain_ID,Chain_Name,P_SL,P_CBJ) values ('P1','01','总店',5,20)",
        "insert into Stock (P_ID,Chain_ID,Chain_Name,P_SL,P_CBJ) values ('P2','01','总店',0,60)",
        "insert into Stock (P_ID,Chain_ID,Chain_Name,P_SL,P_CBJ) values ('P2','02','分店',9,60)",
        "insert into Card_Type (id,Card_Name,Services_DZL,Product_DZL,Card_zt) values "
        "('01','金卡',0.9,0.8,0)",
        "insert into Card_Type (id,Card_Name,Services_DZL,Product_DZL,Card_zt) values ('02','银卡',1,1,0)",
        "insert into Promotions (T_ID,zt,C_ID,C_Name,Promotions_Type,Promotions_dzl,Promotions_Money,"
        "Promotions_bz,Promotions_zt,Date_Begin,Date_End) values ('S1',1,'01','金卡',2,1,68,"
        "'按固定售价优惠，优惠售价为68元',1,'','')",
        "insert into Promotions (T_ID,zt,C_ID,C_Name,Promotions_Type,Promotions_dzl,Promotions_Money,"
        "Promotions_bz,Promotions_zt,Date_Begin,Date_End) values ('S2',1,'01','金卡',1,0.75,60,"
        "'按折扣率优惠，折扣率为0.75折',1,'','')",
        "insert into Promotions (T_ID,zt,C_ID,C_Name,Promotions_Type,Promotions_dzl,Promotions_Money,"
        "Promotions_bz,Promotions_zt,Date_Begin,Date_End) values "
        "('S3',1,'01','金卡',0,1,200,'不优惠',1,'','')",
        "insert into Staff_LB (Staff_LB) values ('美容师')",
        "insert into Staff_LB (Staff_LB) values ('顾问')",
        "insert into Staff (Staff_ID,Staff_Name,Staff_Name_Code,Staff_LB,Staff_zt,Chain_ID) values "
        "('Y01','张丽','zl','美容师',0,'01')",
        "insert into Staff (Staff_ID,Staff_Name,Staff_Name_Code,Staff_LB,Staff_zt,Chain_ID) values "
        "('Y02','王静','wj','顾问',0,'01')",
        "insert into Staff (Staff_ID,Staff_Name,Staff_Name_Code,Staff_LB,Staff_zt,Chain_ID) values "
        "('Y03','李娜','ln','学徒',0,'01')",
        "insert into Staff (Staff_ID,Staff_Name,Staff_Name_Code,Staff_LB,Staff_zt,Chain_ID) values "
        "('Y04','赵敏','zm','美容师',0,'02')",
        "insert into Deduct_Program (T_ID,zt,Staff_Lb,Deduct_Type,Deduct_Proportion,Deduct_Money,Deduct_bz) "
        "values ('S2',1,'美容师',1,10,0,'按比例')",
        "insert into Deduct_Program (T_ID,zt,Staff_Lb,Deduct_Type,Deduct_Proportion,Deduct_Money,Deduct_bz) "
        "values ('S2',1,'顾问',2,0,15,'固定')",
        "insert into Deduct_Program (T_ID,zt,Staff_Lb,Deduct_Type,Deduct_Proportion,Deduct_Money,Deduct_bz) "
        "values ('P1',2,'顾问',1,5,0,'按比例')",
    };
    // The array order is kept, so the statements reach the server in the order written above.
    QStringList statements;
    // The literals contain Chinese text, so they have to be decoded as UTF-8.
    for (const char* row : rows)
        statements << QString::fromUtf8(row);
    return statements;
}

// A fresh server with the bill fixture, "admin" of branch "01" logged in.
class BillTest : public FreshServerTest
{
protected:
    void SetUp() override
    {
        // The base class must run first, because the inserts below need its server.
        FreshServerTest::SetUp();
        exec(billFixture());
        // Code and name match the branch in the stock rows. They are set after the login, so the
        // tests work with this branch whatever the login left in the globals.
        Chain_ID = QStringLiteral("01");
        Chain_Name = QStringLiteral("总店");
        // Drops messages recorded during setup, so that a test counts only its own.
        MessageBox::clearRecords();
    }

    // The connection goes through a relay that records the calls and can lose an answer.
    void connectThrough(LossyLink& link)
    {
        // Builds the connection afresh in the order identifier, server, login. The traffic runs
        // through the relay, so the link object has to outlive the calls made over it. The port is
        // passed as text, as Load_Server expects.
        GetGUID();
        ASSERT_TRUE(Load_Server(QStringLiteral("127.0.0.1"), QString::number(link.port())));
        ASSERT_TRUE(logIn(QStringLiteral("admin")));
        // The new login calls for setting the branch again, just as in SetUp.
        Chain_ID = QStringLiteral("01");
        Chain_Name = QStringLiteral("总店");
    }
};

} // namespace zd::test
