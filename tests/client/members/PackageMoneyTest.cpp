/*
 * Drives the package purchase, refund, debt repayment and journal windows through their own
 * methods and checks labels, totals, messages and the rows the server ends up with. A fresh server
 * is filled with the member fixture and one service package before a test starts. A dialog that
 * save() opens is answered by a handler, which has to be queued before the call. Message boxes and
 * modal runs are recorded in shared lists, so a test that repeats a step clears them in between.
 * Hooks, receipt routines and the operator name are globals too and are put back after use.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/core/ClientHooks.h"
#include "client/core/U_Print.h"
#include "client/members/MemberPackages.h"
#include "client/members/TF_Member_Money.h"
#include "client/members/TF_Member_Money_HK.h"
#include "client/members/TF_Member_Package_Money.h"
#include "client/members/TF_Member_Package_MoneyTF.h"
#include "client/payments/TF_xfsf.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MoneyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace zd::test;

namespace {

// The combined-payment dialog answered with `stored` from the card and the rest in cash.
void answerCombined(zd::Currency stored, zd::Currency* asked = nullptr)
{
    // The handler runs later, inside save(), so `stored` is copied and whatever `asked` points to
    // must still exist then. A failed ASSERT leaves the handler alone, not the test, which is why
    // callers also check the window's result.
    zd::ModalRun::setNextHandler([stored, asked](QDialog& shown) {
        auto* tender = qobject_cast<TF_xfsf*>(&shown);
        ASSERT_NE(tender, nullptr) << "the combined-payment dialog";
        // Taking the amount due from the dialog makes the two parts add up to it: with 450 due and
        // 300 stored, 150 goes in as cash.
        const zd::Currency due = tender->AdvEdit3->value();
        if (asked)
            *asked = due;
        tender->setAmount(TenderField::StoredValue, stored);
        tender->setAmount(TenderField::Cash, due - stored);
        tender->confirm();
    });
}

int combinedRuns()
{
    // Counts since the last clearRecords(), adding 1 for a matching record and 0 for another.
    int n = 0;
    for (const zd::ModalRun::Record& r : zd::ModalRun::records())
        n += r.className == QLatin1String("TF_xfsf");
    return n;
}

// A service package whose value (500) is not the sum of its items (10 × 40).
const char* const kShop[] = {
    "insert into Services (S_ID,S_Name,S_Price,S_ZT) values ('S1','面部护理',60,0)",
    "insert into Services (S_ID,S_Name,S_Price,S_ZT) values ('S2','肩颈按摩',120,0)",
    "insert into Package (Package_ID,Package_Name,Package_Value,Package_Price,Package_zt,Package_QX) "
    "values ('T1','十次护理',500,450,0,0)",
    "insert into Package_MX (Package_id,s_id,Package_cs,Package_dj,Package_zq,bz,Package_lx) "
    "values ('T1','S1',10,40,7,'',0)",
};

} // namespace

// Seeds the server and brings the shared hooks and record lists to a known state around a test.
class client_PackageMoney : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        exec(memberFixture());
        for (const char* sql : kShop)
            exec(u8(sql));
        // The records are static and would otherwise carry over from an earlier test into the
        // counts made here.
        zd::MessageBox::clearRecords();
        zd::ModalRun::clearRecords();
        // clientHooks() hands out shared state, so the editor hook is kept here for TearDown to
        // restore after a test has replaced it.
        m_editor = clientHooks().editPackageItem;
    }
    void TearDown() override
    {
        clientHooks().editPackageItem = m_editor;
        // The purchase test installs a lambda that holds a reference to a local list; resetting
        // the routines keeps it from being called once that list is gone.
        receipt58Routines() = Receipt58Routines();
        FreshServerTest::TearDown();
    }
    std::unique_ptr<TF_Member_Package_Money> purchase()
    {
        auto w = std::make_unique<TF_Member_Package_Money>();
        w->setPackageMember(u8("M01"), u8("王芳"), u8("金卡"), zd::Currency(500));
        w->show();
        return w;
    }
    void choose(TF_Member_Package_Money& w, const char* name)
    {
        // A name missing from the list gives index -1 and so no selection. Setting an index that
        // is already current emits no signal, so packageChosen() is called explicitly.
        w.AdvComboBox5->setCurrentIndex(w.AdvComboBox5->findText(u8(name)));
        w.packageChosen();
    }
    // The query must return text that parses as an amount, since the result is dereferenced at
    // once.
    zd::Currency money(const QString& sql) { return *zd::Currency::parse(serverText(sql)); }

    decltype(ClientHooks::editPackageItem) m_editor;
};

// The label starts from the package's own value and switches to the sum of the items once one of
// them is changed or deleted.
TEST_F(client_PackageMoney, AChosenPackageShowsItsValueUntilAnItemChanges)
{
    // The item editor stands in for the real one: a change doubles the current item's uses.
    clientHooks().editPackageItem = [](QWidget*, zd::ClientDataSet& rows, bool modify) {
        if (!modify)
            return false;
        rows.edit();
        rows.fieldByName(u"Package_CS").setAsInteger(rows.fieldByName(u"Package_CS").asInteger() * 2);
        // Reads back the count written just above, so the order matters: 10 uses become 20, and 20
        // × 40 gives 800.
        rows.fieldByName(u"ZJE").setAsFloat(rows.fieldByName(u"Package_CS").asInteger() *
                                            rows.fieldByName(u"Package_DJ").asFloat());
        rows.post();
        return true;
    };
    auto w = purchase();
    EXPECT_EQ(w->Label_Tczz->text(), u8("套餐总值0.00元"));
    EXPECT_EQ(w->AdvComboBox5->itemText(0), u8("自定义"));
    choose(*w, "十次护理");
    // The package's value (500), price (450) and item sum (400) all differ, so the label and the
    // price field show which figure each was filled from.
    EXPECT_EQ(w->Label_Tczz->text(), u8("套餐总值500元"));
    EXPECT_EQ(w->AdvEdit12->value(), zd::Currency(450));
    ASSERT_EQ(w->CDS_Tcxx->recordCount(), 1);

    w->modifyItem();
    // The item sum replaces both figures: the value goes from 500 to 800 and the price from 450 to
    // 800.
    EXPECT_EQ(w->Label_Tczz->text(), u8("套餐总值800元"));
    EXPECT_EQ(w->AdvEdit12->value(), zd::Currency(800));

    // The last item deleted: the package's items come back, and the totals are their sum.
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    w->deleteItem();
    ASSERT_EQ(w->CDS_Tcxx->recordCount(), 1);
    // 10 uses rather than the doubled 20 show that the original item was fetched again; the total
    // is now 10 × 40 = 400, not the package's value of 500.
    EXPECT_EQ(w->CDS_Tcxx->fieldByName(u"Package_CS").asInteger(), 10);
    EXPECT_EQ(w->Label_Tczz->text(), u8("套餐总值400元"));

    choose(*w, "自定义");
    EXPECT_TRUE(w->CDS_Tcxx->isEmpty());
    EXPECT_TRUE(w->AdvEdit12->value().isZero());
    // With no items and a zero price, save() must stop at the message, before the combined-payment
    // dialog.
    w->save();
    EXPECT_TRUE(messageTexts().contains(u8("请选择要交费的套餐！")))
        << messageTexts().join('\n').toStdString();
    EXPECT_EQ(combinedRuns(), 0);
}

// Buys the package with a split payment and checks the booking, the header text and the receipt,
// then buys it again at price 0.
TEST_F(client_PackageMoney, APurchaseBooksFirstAndReadsTheBalanceAfter)
{
    QStringList printed;
    receipt58Routines().tcjf = [&](const THycz_Tcjf& r, const zd::ClientDataSet& rows) {
        printed << r.jfje.toString() + u8("|") + r.tcje.toString() + u8("|") + r.czk.toString() + u8("|") +
                       QString::number(rows.recordCount());
    };
    home->write("Sys_Setup.ini", "Print", "CheckBox3", "1");
    home->write("Sys_Setup.ini", "Print", "AdvComboBox3", "3");

    auto w = purchase();
    choose(*w, "十次护理");
    zd::Currency asked;
    // Queued ahead of save(), with `asked` receiving the amount the dialog shows as due. Of the
    // 450, 300 comes off the card, so the balance drops from 500 to 200.
    answerCombined(zd::Currency(300), &asked);
    w->save();
    ASSERT_EQ(w->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(asked, zd::Currency(450));
    EXPECT_EQ(w->knje, zd::Currency(200)) << "the balance the server has after the purchase";
    EXPECT_EQ(
        serverText(u8("select cast(Package_SYCS as varchar) from Member_Package where Member_ID='M01'")),
        u8("10"));
    // The sale price is written with two decimals and the item total without, and both lines end
    // in a bare carriage return.
    EXPECT_EQ(w->header().fieldByName(u"NR").asString(),
              u8("套餐类型：十次护理;套餐售价：450.00\r护理次数：10;合计金额：400元\r"));
    // In order: the price paid, the item sum 10 × 40, the part taken from the card, and the number
    // of item rows. A single entry also means one receipt.
    EXPECT_EQ(printed, QStringList{u8("450|400|300|1")});

    // Price 0: no tender dialog, and nothing but zeros sent.
    zd::ModalRun::clearRecords();
    auto free = purchase();
    choose(*free, "十次护理");
    // Has to follow choose(), which fills in the package price of 450.
    free->AdvEdit12->setValue(0);
    free->save();
    ASSERT_EQ(free->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    // Relies on the records having been cleared after the first purchase, which ran the dialog
    // once.
    EXPECT_EQ(combinedRuns(), 0);
    for (const char* field : {"ys", "ss", "ssxj", "CZK", "XYK", "DJQ"})
        EXPECT_TRUE(free->header().fieldByName(QString::fromLatin1(field)).asCurrency().isZero()) << field;
    // The window was handed 500 again, but the server still holds the 200 left by the first
    // purchase, so the free one took nothing.
    EXPECT_EQ(money(u8("select Member_Money from Member where Member_ID='M01'")), zd::Currency(200));
}

// Refunds are reckoned on the uses left, not those bought: S2 has 3 of 5 left at 100 each, S1 has
// 4 of 4 at 40.
TEST_F(client_PackageMoney, TheRefundTotalFollowsTicksAndCounts)
{
    exec(u8("insert into Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_SYCS,Package_lx) "
            "values ('M01','S2',5,100,3,0)"));
    exec(u8("insert into Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_SYCS,Package_lx) "
            "values ('M01','S1',4,40,4,0)"));
    zd::ClientDataSet items;
    ASSERT_TRUE(loadRefundablePackages(u8("M01"), items));
    ASSERT_EQ(items.recordCount(), 2);
    TF_Member_Package_MoneyTF refund;
    refund.setPackageMember(u8("M01"), u8("王芳"), u8("金卡"), zd::Currency(500));
    refund.setItems(items);
    refund.show();
    EXPECT_EQ(refund.Label_Tfzz->text(), u8("退费总值0.00元"));
    // recNo() counts from 1 while tickItem() and setReturned() take an index from 0. A missing row
    // gives -1, which the next check catches.
    const int massage = refund.CDS_Tcxx->locate(u"S_ID", u8("S2")) ? refund.CDS_Tcxx->recNo() - 1 : -1;
    ASSERT_GE(massage, 0);
    // locate() moved the current row; going back to the first one gives the later recNo() check a
    // known starting point.
    refund.CDS_Tcxx->first();
    refund.tickItem(massage, true);
    // Ticking proposes the full remainder: 3 uses × 100 = 300, where the 5 bought would have made
    // 500.
    EXPECT_EQ(refund.Label_Tfzz->text(), u8("退费总值300元"));
    EXPECT_EQ(refund.AdvEdit12->text(), u8("300.00"));
    EXPECT_EQ(refund.CDS_Tcxx->recNo(), 1) << "the current row stays";
    refund.setReturned(massage, 1);
    EXPECT_EQ(refund.Label_Tfzz->text(), u8("退费总值100元"));

    // More than the uses left, or fewer than none, is refused before any tender.
    for (int count : {4, -1}) {
        zd::MessageBox::clearRecords();
        refund.setReturned(massage, count);
        refund.save();
        EXPECT_TRUE(messageTexts().join('\n').contains(u8("退回次数不能小于0或大于可用次数"))) << count;
        EXPECT_EQ(combinedRuns(), 0);
    }

    // A ticked item with nothing to return still goes; the server books nothing for it.
    refund.setReturned(massage, 0);
    // A computed zero reads 0元, unlike the 0.00元 the label shows before an item is ticked.
    EXPECT_EQ(refund.Label_Tfzz->text(), u8("退费总值0元"));
    refund.save();
    ASSERT_EQ(refund.result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(combinedRuns(), 0);
    EXPECT_EQ(serverText(u8("select cast(Package_SYCS as varchar) from Member_Package where S_id='S2'")),
              u8("3"));
    // The uses left stay at 3, yet one journal row with Fk_zt 5 is expected for the accepted
    // refund.
    EXPECT_EQ(serverText(u8("select cast(count(*) as varchar) from Member_Account_FKJL where Fk_zt=5")),
              u8("1"));
}

// A debt is YS less SS less YH: 200 - 50 - 0 = 150 for B1 and 80 - 0 - 10 = 70 for B0, together
// 220. The newer one is inserted first so that insertion order cannot pass for date order.
TEST_F(client_PackageMoney, TheRepaymentTotalFollowsTheTicks)
{
    exec(u8("insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,DJ_ID,BZ,Consumption_ZT) values "
            "('M01','2026-01-02 10:00:00',200,50,0,'B1','消费',2)"));
    exec(u8("insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,DJ_ID,BZ,Consumption_ZT) values "
            "('M01','2026-01-01 10:00:00',80,0,10,'B0','消费',2)"));
    zd::ClientDataSet debts;
    ASSERT_TRUE(loadMemberDebts(u8("M01"), debts));
    ASSERT_EQ(debts.recordCount(), 2);
    EXPECT_EQ(debts.fieldByName(u"DJ_ID").asString(), u8("B0")) << "oldest first";
    TF_Member_Money_HK hk;
    hk.setDebtMember(u8("M01"), u8("王芳"), u8("138"), u8("220.00元"));
    hk.setDebts(debts);
    hk.show();
    // The member's total debt of 220.00 was handed in above, but this label counts ticked rows and
    // so starts at zero.
    EXPECT_EQ(hk.Label_Hjje->text(), u8("0.00元"));
    hk.save();
    EXPECT_TRUE(messageTexts().contains(u8("请选择要还款的记录！")));
    hk.tickAll(true);
    EXPECT_EQ(hk.Label_Hjje->text(), u8("220.00元"));
    EXPECT_EQ(hk.hjje, zd::Currency(220));
    hk.tickAll(false);
    EXPECT_EQ(hk.Label_Hjje->text(), u8("0.00元"));
    // Index 1 is the second row, and with the oldest first that is B1, worth 150.
    hk.tickDebt(1, true);
    EXPECT_EQ(hk.hjje, zd::Currency(150));
}

TEST_F(client_PackageMoney, TheJournalKeepsToTheBranchAndTheKind)
{
    const QString today = QDate::currentDate().toString(u8("yyyy-MM-dd"));
    // Four rows over two branches; kind 3 occurs once in each, so the branch and kind filters can
    // be told apart.
    for (const auto& [branch, kind] :
         {std::pair{"01", 0}, std::pair{"02", 3}, std::pair{"01", 3}, std::pair{"01", 6}})
        exec(u8("insert into Member_Account_FKJL (Member_ID,Date_Time,SS,Fk_zt,Chain_ID,Consumption_ZT) "
                "values "
                "('M01','") +
             today + u8(" 10:00:00',10,") + QString::number(kind) + u8(",'") + u8(branch) + u8("',1)"));
    TF_Member_Money w;
    EXPECT_TRUE(w.CDS_Jfjl->isEmpty()) << "nothing is read before the first query";
    w.queryJournal();
    EXPECT_EQ(w.CDS_Jfjl->recordCount(), 4) << "admin sees every branch";
    EXPECT_TRUE(columnOf(*w.CDS_Jfjl, "Fk_nr").contains(u8("其它交费")));
    w.AdvComboBox3->setCurrentIndex(w.AdvComboBox3->findText(u8("会员还款")));
    w.queryJournal();
    EXPECT_EQ(sorted(columnOf(*w.CDS_Jfjl, "Fk_nr")), (QStringList{u8("会员还款"), u8("会员还款")}));

    // U_Name is a global the query reads, so it is restored directly after the call, before other
    // code can see the cashier.
    const QString admin = U_Name;
    U_Name = u8("cashier");
    w.queryJournal();
    U_Name = admin;
    // The kind filter is still set, so of its two rows the one in the cashier's branch remains.
    EXPECT_EQ(w.CDS_Jfjl->recordCount(), 1) << "another operator sees his branch only";

    // A search text that is nobody's card finds nothing, quotes and wildcards included.
    w.AdvEdit3->setText(u8("M0'%"));
    w.queryJournal();
    EXPECT_TRUE(w.CDS_Jfjl->isEmpty());
}

// The constructor's second argument hides the first two tabs and opens the third; without it the
// window starts on the first.
TEST_F(client_PackageMoney, TheReportSectionSeesTheJournalAlone)
{
    TF_Member_Money report(nullptr, true);
    EXPECT_FALSE(report.PageControl1->isTabVisible(0));
    EXPECT_FALSE(report.PageControl1->isTabVisible(1));
    EXPECT_EQ(report.PageControl1->currentIndex(), 2);

    TF_Member_Money whole;
    EXPECT_TRUE(whole.PageControl1->isTabVisible(0));
    EXPECT_EQ(whole.PageControl1->currentIndex(), 0);
    // Repayment only for a debt above 0.
    exec(u8("update Member set Member_YS=100,Member_SS=100 where Member_ID='M01'"));
    // M01 now has 100 due and 100 paid, so no debt, while M03 gets 50 due.
    exec(u8("update Member set Member_YS=50 where Member_ID='M03'"));
    whole.queryDebts();
    ASSERT_TRUE(whole.CDS_Hyhk->locate(u"Member_ID", u8("M01")));
    EXPECT_FALSE(whole.BitBtn1->isEnabled());
    // Called directly, past the disabled button, to show that repay() checks the debt itself.
    whole.repay();
    EXPECT_TRUE(messageTexts().contains(u8("该会员没有欠款不能还款！")));
    ASSERT_TRUE(whole.CDS_Hyhk->locate(u"Member_ID", u8("M03")));
    EXPECT_TRUE(whole.BitBtn1->isEnabled());
    // The box takes effect at the next queryDebts(), which then leaves out members without a debt.
    whole.CheckBox1->setChecked(true);
    whole.queryDebts();
    EXPECT_EQ(columnOf(*whole.CDS_Hyhk, "Member_ID"), QStringList{u8("M03")});
}
