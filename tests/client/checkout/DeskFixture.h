/*
 * Puts a live checkout desk on top of the bill fixture, so that tests drive the real form against
 * seeded members and packages. Set-up inserts the rows, then builds and exposes the window; a test
 * next opens a member with show(), and can book or suspend bills through the server without
 * touching the form. Message and modal records are shared state, wiped after set-up and after each
 * opened member, so what a test reads there comes from its own steps.
 */
#pragma once

#include "tests/client/checkout/BillFixture.h"
#include "tests/client/members/MemberFixture.h"

#include "client/checkout/TF_Consumption.h"
#include "client/core/SysParameters.h"
#include "tests/fixtures/BillPackets.h"
#include "tests/fixtures/MemberQuery.h"

#include <QLabel>
#include <QTest>

namespace zd::test {

// The bill fixture with three members of card type 金卡: H01 with nothing on his card, H02 with
// 0.01, H03 with 500.00, three uses of S2 at 60 and two of P1 at 40 in packages; the desk shown.
class DeskTest : public BillTest
{
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        Str_Member = memberQueryText();
        const char* const rows[] = {
            "insert into Member (Member_ID,Member_Name,Member_Tel,Member_Money,Member_xfje,Member_Integral,"
            "Member_zt,Member_Card_Type,Member_Birthday,Member_Birthday_zt,Chain_ID,Chain_Name) values "
            "('H01','王芳','13800000001',0,100,10,0,'金卡','1990-03-15',0,'01','总店')",
            "insert into Member (Member_ID,Member_Name,Member_Tel,Member_Money,Member_xfje,Member_Integral,"
            "Member_zt,Member_Card_Type,Member_Birthday,Member_Birthday_zt,Chain_ID,Chain_Name) values "
            "('H02','李娜','13800000002',0.01,0,0,0,'金卡','',3,'01','总店')",
            "insert into Member (Member_ID,Member_Name,Member_Tel,Member_Money,Member_xfje,Member_Integral,"
            "Member_zt,Member_Card_Type,Member_Birthday,Member_Birthday_zt,Chain_ID,Chain_Name) values "
            "('H03','赵敏','13900000003',500,1000,200,0,'金卡','1985-12-30',0,'01','总店')",
            "insert into Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_SYCS,Package_lx,"
            "Member_Package_Yxts,Member_Package_Jrrq) values ('H03','S2',3,60,3,0,0,'2026-01-01 10:00:00')",
            "insert into Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_SYCS,Package_lx,"
            "Member_Package_Yxts,Member_Package_Jrrq) values ('H03','P1',2,40,2,1,30,'2026-01-01 10:00:00')",
        };
        QStringList statements;
        for (const char* row : rows)
            statements << QString::fromUtf8(row);
        exec(statements);
        // Built after the rows are inserted, so anything the desk reads while opening already
        // finds them.
        desk = std::make_unique<TF_Consumption>();
        desk->resize(1200, 700);
        desk->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.get()));
        MessageBox::clearRecords();
        ModalRun::clearRecords();
    }
    void TearDown() override
    {
        // The desk goes first, so the form is gone before the parameters and the base fixture
        // under it change.
        desk.reset();
        resetSysParameters();
        BillTest::TearDown();
    }

    // The member on the desk, as the search opens him.
    void show(const char* memberId)
    {
        FuzzySelect = true;
        desk->AdvEdit1->setText(QString::fromUtf8(memberId));
        desk->SpeedButton2Click();
        // A mismatch prints the messages collected so far, so the records may be cleared only
        // after this check. ASSERT leaves just this helper; the calling test runs on.
        ASSERT_EQ(desk->Label2->text(), memberId) << messageTexts().join('\n').toStdString();
        ModalRun::clearRecords();
        MessageBox::clearRecords();
    }

    // A bill booked through the server as the bill form books it; its number.
    QString saveBill(const BillInput& bill)
    {
        const QCborArray p = saveParams(bill);
        QString result, number;
        // Element 0 of the parameters is not passed; 1 to 5 follow in order. A failure is reported
        // with EXPECT, since ASSERT cannot be used in a function that returns a value.
        const int code =
            _Server->Update_Save_Consumption(result, number, p.at(1), p.at(2), p.at(3), p.at(4), p.at(5));
        EXPECT_EQ(code, 0) << result.toStdString();
        return number;
    }

    void suspendBill(const QString& memberId, const BillInput& bill)
    {
        const QCborArray p = tempSaveParams(memberId, U_Name, bill);
        QString result;
        // Member and user are passed directly; the array supplies only elements 2 to 4.
        const int code =
            _Server->Update_TempSave_Consumption(result, memberId, U_Name, p.at(2), p.at(3), p.at(4));
        ASSERT_EQ(code, 0) << result.toStdString();
    }

    // The index must lie within valueLabels.
    QString panel(int label) const { return desk->valueLabels.at(label)->text(); }

    std::unique_ptr<TF_Consumption> desk;
};

} // namespace zd::test
