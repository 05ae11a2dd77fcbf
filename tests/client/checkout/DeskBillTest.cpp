/*
 * Drives the checkout desk through its own click handlers and checks how member bills, walk-in
 * bills and quick package uses are opened, saved, suspended, voided and reprinted. A typical test
 * shows a member, registers answers for the coming dialogs and message boxes, triggers a handler,
 * and then compares the panel, the desk's datasets, the recorded messages and the rows on the
 * server. Answers must be registered before the click, because the dialog runs inside that call.
 * Server rows are read back by SQL, apart from the desk's copies, so a test can tell what was
 * booked from what is merely displayed. User name, rights, MemberClear, DM and the receipt hooks
 * are state outside the test bodies, so the order in which a test changes them matters.
 */
#include "tests/client/checkout/DeskFixture.h"

#include "client/checkout/StaffCommission.h"
#include "client/checkout/TF_Consumption_Hyxf.h"
#include "client/checkout/TF_Consumption_tccp.h"
#include "client/checkout/TF_Consumption_xfhl.h"
#include "client/checkout/TF_Consumption_xftc.h"
#include "client/core/DM.h"
#include "client/core/U_Print.h"
#include "client/members/TF_M_Pass.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/NumberEdit.h"
#include "tests/fixtures/MemberPassword.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace zd::test;

namespace {

// The form's checked pay mode, by its caption.
QString checkedMode(const TF_Consumption_Hyxf& form)
{
    // Returns at the first checked button; the caption serves as the mode's identity, so a renamed
    // button breaks the comparisons in the tests.
    for (const QRadioButton* mode : form.PayModes)
        if (mode->isChecked())
            return mode->text();
    // With no button checked the result is an empty string, which fails a comparison with a
    // caption instead of crashing.
    return {};
}

} // namespace

// Adds two ways of entering the bill form: openBill inspects it and discards it, while
// billWithOneService prepares a line and leaves the ending to the callback. Both work through the
// modal handler, so the form exists for the callback alone; copy out anything needed afterwards.
class client_DeskBills : public DeskTest
{
protected:
    // Opens the member's bill and hands the form to `look` before it is closed unsaved.
    void openBill(const std::function<void(TF_Consumption_Hyxf&)>& look)
    {
        // Stays false when no dialog opened or a different one did; the check after the click then
        // fails and prints the desk's messages as the likely reason.
        bool seen = false;
        // Capturing by reference works here because the handler runs during Button5Click, while
        // `seen` and `look` are still alive.
        zd::ModalRun::setNextHandler([&](QDialog& d) {
            auto* form = qobject_cast<TF_Consumption_Hyxf*>(&d);
            if (!form) {
                // An unexpected dialog has to be ended as well, otherwise its modal run would have
                // nobody to close it.
                d.reject();
                return;
            }
            seen = true;
            look(*form);
            form->reject();
        });
        desk->Button5Click();
        EXPECT_TRUE(seen) << messageTexts().join('\n').toStdString();
    }
    // Opens the member's bill, puts one S1 on it and hands the form to `checkout`.
    void billWithOneService(const std::function<void(TF_Consumption_Hyxf&)>& checkout)
    {
        // Unlike openBill this helper has no `seen` check, so a caller must prove for itself that
        // the callback ran, for example by testing a bill number it sets there.
        zd::ModalRun::setNextHandler([checkout](QDialog& d) {
            auto* form = qobject_cast<TF_Consumption_Hyxf*>(&d);
            if (!form) {
                d.reject();
                return;
            }
            form->AdvEdit2->setText(QStringLiteral("S1"));
            form->searchServices();
            // The line dialog is opened by pickService from inside the outer handler, so its
            // answer is registered here, after the bill form's own handler has been taken and
            // right before the call that needs it.
            zd::ModalRun::setNextHandler(
                [](QDialog& line) { static_cast<TF_Consumption_xfhl&>(line).save(); });
            // Must follow searchServices, which looks up the code typed above and so provides the
            // service to pick.
            form->pickService();
            checkout(*form);
        });
        desk->Button5Click();
    }
};

// The two cases sit on either side of the limit: 0.00 leaves cash checked, and a single cent is
// enough to switch to the stored value card.
TEST_F(client_DeskBills, TheBalancePreselectsStoredValueFromOneCent)
{
    const struct
    {
        const char* id;
        const char* mode;
        const char* balance;
    } cases[] = {{"H01", "现金", "0.00元"}, {"H02", "储值卡", "0.01元"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        show(c.id);
        // The balance comes fresh from the server, not from the panel.
        exec(u8("update Member set Member_xfje=Member_xfje where Member_ID='") + c.id + u8("'"));
        // customer() is compared with literals for the member's data, but with panel(8) for lxdh,
        // so form and panel must agree on that field.
        openBill([&](TF_Consumption_Hyxf& form) {
            EXPECT_EQ(checkedMode(form), u8(c.mode));
            EXPECT_EQ(form.customer().memberId, c.id);
            EXPECT_EQ(form.customer().balanceText, u8(c.balance));
            EXPECT_EQ(form.customer().cardType, u8("金卡"));
            EXPECT_EQ(form.customer().lxdh, panel(8));
            EXPECT_TRUE(form.CDS_Tcxx_Xf->isEmpty()) << "he has no packages";
        });
    }
}

// Separates what a suspended bill keeps (sold prices, quantities, ticked package uses) from what
// is read anew (list prices) and what is dropped (staff and commission rows).
TEST_F(client_DeskBills, ASuspendedBillResumesAtCurrentListPricesWithoutStaff)
{
    BillInput bill;
    bill.services = {{1, u8("S1"), u8("面部护理"), 90, 1, u8("张丽;")},
                     {2, u8("S2"), u8("肩颈按摩"), 75, 2, u8("王静;")}};
    bill.products = {{3, u8("P1"), u8("洁面乳"), 45, 1, u8("王静;")}};
    bill.packages = {{1, u8("S2"), u8("肩颈按摩"), 0, 60, 2}};
    // A fatal assertion inside a helper returns from that helper only; this wrapper stops the test
    // too, so nothing below runs without a suspended bill.
    ASSERT_NO_FATAL_FAILURE(suspendBill(u8("H03"), bill));
    // The list price moves to 110 after the bill was suspended at 90, so the two price fields
    // checked below cannot be confused.
    exec(u8("update Services set S_Price=110 where S_ID='S1'"));
    // Whichever page is in front, the suspended bill comes back.
    desk->PageControl1->setCurrentIndex(TF_Consumption::PageJfgl);
    show("H03");
    // The history has not been loaded at this point, so the form cannot have got the suspended
    // bill from the marker row in that list.
    ASSERT_FALSE(desk->CDS_Hyxf->active());
    openBill([&](TF_Consumption_Hyxf& form) {
        EXPECT_EQ(checkedMode(form), u8("储值卡"));
        const zd::ClientDataSet& services = *form.CDS_Services_Xf;
        ASSERT_EQ(services.recordCount(), 2);
        EXPECT_EQ(columnOf(services, "T_ID"), (QStringList{"S1", "S2"}));
        EXPECT_EQ(services.record(0).asCurrency(u"S_Price"), zd::Currency(110)) << "today's list price";
        EXPECT_EQ(services.record(0).asCurrency(u"dj"), zd::Currency(90)) << "the saved price";
        // The saved price times the quantity: 75 * 2 = 150.
        EXPECT_EQ(services.record(1).asCurrency(u"ZJE"), zd::Currency(150));
        // S2 earns 5 points a piece, its amount none.
        EXPECT_EQ(services.record(1).asCurrency(u"zjf"), zd::Currency(10));
        EXPECT_EQ(services.record(1).asCurrency(u"tje"), zd::Currency(150));
        EXPECT_EQ(services.record(0).asCurrency(u"zjf"), zd::Currency());
        // The restored rows need distinct IDs, or the two lines could not be told apart by that
        // field.
        EXPECT_NE(services.record(0).asInteger(u"ID"), services.record(1).asInteger(u"ID"));
        EXPECT_EQ(columnOf(services, "tcbz"), (QStringList{"", ""}));
        ASSERT_EQ(form.CDS_Product_Xf->recordCount(), 1);
        EXPECT_EQ(form.CDS_Product_Xf->record(0).asCurrency(u"P_S_Price"), zd::Currency(50));
        EXPECT_EQ(form.CDS_Product_Xf->record(0).asCurrency(u"dj"), zd::Currency(45));
        EXPECT_EQ(form.CDS_Product_Xf->record(0).asString(u"tcbz"), "");
        EXPECT_TRUE(form.CDS_Ygtc->isEmpty()) << "no commission rows come back";
        const zd::ClientDataSet& packages = *form.CDS_Tcxx_Xf;
        ASSERT_EQ(packages.recordCount(), 2);
        // locate moves the dataset's cursor, hence the const_cast; the fieldByName calls that
        // follow read the row it stopped on.
        ASSERT_TRUE(const_cast<zd::ClientDataSet&>(packages).locate(u"S_ID", u8("S2")));
        EXPECT_TRUE(packages.fieldByName(u"xzzt").asBoolean());
        EXPECT_EQ(packages.fieldByName(u"Package_XFCS").asInteger(), 2);
        // Two uses are marked, yet three remain: suspending reserves nothing, and the count goes
        // down when a use is booked.
        EXPECT_EQ(packages.fieldByName(u"Package_SYCS").asInteger(), 3);
        EXPECT_EQ(packages.fieldByName(u"Lx").asString(), u8("服务"));
        ASSERT_TRUE(const_cast<zd::ClientDataSet&>(packages).locate(u"S_ID", u8("P1")));
        EXPECT_FALSE(packages.fieldByName(u"xzzt").asBoolean());
        EXPECT_EQ(packages.fieldByName(u"Lx").asString(), u8("产品"));
        // The total uses the saved prices: 90 + 75 * 2 + 45 = 285. The new list price of 110 does
        // not enter it, and the two package uses add nothing.
        EXPECT_EQ(form.Label_Hjje->text(), u8("285.00元"));
    });
    EXPECT_EQ(zd::ModalRun::records().size(), 1) << "no package dialog opened on its own";
}

// Puts a saved bill and a suspended one into the same history list and checks that the popup menu
// treats the two kinds of row in opposite ways.
TEST_F(client_DeskBills, TheMarkerRowOffersOnlyDroppingTheSuspendedBill)
{
    BillInput suspended;
    suspended.services = {{1, u8("S1"), u8("面部护理"), 90, 1, u8("张丽;")}};
    ASSERT_NO_FATAL_FAILURE(suspendBill(u8("H03"), suspended));
    BillInput bill;
    bill.header.memberId = u8("H03");
    bill.header.ys = bill.header.ss = bill.header.czk = 50;
    bill.products = {{2, u8("P1"), u8("洁面乳"), 50, 1, QString()}};
    // The order is suspend, save, suspend again: saving removes the member's suspended bill, so
    // the second suspendBill is what makes the marker row appear beside the saved bill.
    const QString number = saveBill(bill);
    suspendBill(u8("H03"), suspended); // the save dropped it
    show("H03");
    // The saved bill comes first with an empty NR and the marker second; the row numbers used
    // below depend on this order.
    ASSERT_EQ(columnOf(*desk->CDS_Hyxf, "NR"), (QStringList{"", "临时保存"}));
    QAction* add = desk->PopupMenu2->actions().first();
    const struct
    {
        int row; // -1: no row
        bool add, drop, voids, reprint;
    } cases[] = {{1, false, true, false, false}, {0, true, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The table counts rows from 0 and setRecNo from 1, so row 1, the marker, becomes record
        // 2. The cursor has to move before the popup handler runs, as that handler sets the
        // actions for the current row.
        desk->CDS_Hyxf->setRecNo(c.row + 1);
        desk->PopupMenu2Popup();
        EXPECT_EQ(add->isEnabled(), c.add);
        EXPECT_EQ(desk->N1->isEnabled(), c.drop);
        EXPECT_EQ(desk->N2->isEnabled(), c.voids);
        EXPECT_EQ(desk->N26->isEnabled(), c.reprint);
    }
    // The marker's lines are the suspended ones with their staff.
    desk->CDS_Hyxf->setRecNo(2);
    // The detail dataset follows the history cursor, so moving between records 2 and 1 swaps the
    // suspended line for the saved one without an explicit reload.
    EXPECT_EQ(columnOf(*desk->CDS_Hyxf_Mx, "tcyg"), QStringList{"张丽;"});
    desk->CDS_Hyxf->setRecNo(1);
    EXPECT_EQ(columnOf(*desk->CDS_Hyxf_Mx, "T_ID"), QStringList{"P1"});
    EXPECT_EQ(desk->CDS_Hyxf->fieldByName(u"DJ_ID").asString(), number);

    // Dropping it: No keeps it, Yes removes it on the server and from the list.
    desk->CDS_Hyxf->setRecNo(2);
    // The answer must be in place before the click, since the question is asked and answered
    // within N1Click.
    zd::MessageBox::setNextAnswer(zd::MessageBox::No);
    desk->N1Click();
    EXPECT_EQ(serverText(u8("select count(*) from TempSave_Consumption where Member_ID='H03'")), "1");
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    desk->N1Click();
    // Both entries are the question, one for No and one for Yes; dropping a suspended bill ends
    // without a completion message, whereas a void reports one.
    EXPECT_EQ(messageTexts(), (QStringList{"确定要删除该单据吗?", "确定要删除该单据吗?"}));
    EXPECT_EQ(serverText(u8("select count(*) from TempSave_Consumption where Member_ID='H03'")), "0");
    EXPECT_EQ(columnOf(*desk->CDS_Hyxf, "NR"), QStringList{""});

    // With the history closed there is no current row, and the popup must disable dropping and
    // voiding instead of reading a field.
    desk->CDS_Hyxf->close();
    desk->PopupMenu2Popup();
    EXPECT_FALSE(desk->N1->isEnabled());
    EXPECT_FALSE(desk->N2->isEnabled());
}

// Follows one bill through the desk's totals and back: 90 paid from the card moves the balance
// from 500 to 410 and the spending from 1000 to 1090, and 9 points turn 200 into 209.
TEST_F(client_DeskBills, ASavedBillUpdatesThePanelAndItsVoidTakesItBack)
{
    show("H03");
    EXPECT_EQ(panel(5), u8("500.00元"));
    BillInput bill;
    bill.header.memberId = u8("H03");
    bill.header.ys = 100;
    bill.header.yh = 10;
    bill.header.ss = bill.header.czk = 90;
    bill.header.points = 9;
    bill.services = {{1, u8("S1"), u8("面部护理"), 100, 1, QString()}};
    BillOutcome outcome;
    // The bill is stored first because billEnded reloads the history from the server and must find
    // this number there.
    outcome.billId = saveBill(bill);
    // The outcome repeats the header's figures by hand, since billEnded is called directly here
    // and no form has filled one in.
    outcome.ys = zd::Currency(100);
    outcome.yh = zd::Currency(10);
    outcome.czk = zd::Currency(90);
    outcome.points = 9;
    // The second argument is the balance before the bill: 500 - 90 gives the 410 expected on the
    // panel.
    desk->billEnded(outcome, zd::Currency(500));
    EXPECT_EQ(panel(5), u8("410.00元"));
    EXPECT_EQ(panel(6), u8("1090.00元"));
    EXPECT_EQ(panel(4), u8("209分"));
    ASSERT_EQ(desk->CDS_Hyxf->recordCount(), 1) << "the history was reloaded";
    EXPECT_EQ(desk->CDS_Hyxf->fieldByName(u"DJ_ID").asString(), outcome.billId);

    // A suspended bill changes none of the three.
    BillOutcome suspended;
    suspended.suspended = true;
    // The balance of 1 passed here is deliberately wrong; if a suspended outcome touched the
    // panel, 410 would change visibly.
    desk->billEnded(suspended, zd::Currency(1));
    EXPECT_EQ(panel(5), u8("410.00元"));
    EXPECT_EQ(panel(6), u8("1090.00元"));

    // Void: No does nothing; without right 9 the no-right dialog; Yes reverses it.
    zd::MessageBox::setNextAnswer(zd::MessageBox::No);
    desk->N2Click();
    EXPECT_EQ(desk->CDS_Hyxf->recordCount(), 1);
    U_Name = u8("clerk");
    // The rights string is read by position: the ninth character is 0, which denies voiding while
    // the eight before it are granted.
    Qx[Rights::M_Consume] = u8("111111110");
    desk->N2Click();
    ASSERT_EQ(zd::ModalRun::records().size(), 1);
    EXPECT_EQ(zd::ModalRun::records().first().className, "TF_Popedom");
    U_Name = u8("admin");
    Qx[Rights::M_Consume].clear();
    // Clears the questions recorded so far, so that the exact list below holds just the question
    // and the completion message of the successful void.
    zd::MessageBox::clearRecords();
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    desk->N2Click();
    EXPECT_EQ(messageTexts(), (QStringList{"确定要作废本单据吗?", "本单作废完成！"}));
    EXPECT_EQ(zd::MessageBox::records().first().caption, u8("系统提示"));
    // The void adds back the 90 and takes off the 9 points: 410 + 90 = 500, 1090 - 90 = 1000, 209
    // - 9 = 200.
    EXPECT_EQ(panel(5), u8("500.00元"));
    EXPECT_EQ(panel(6), u8("1000.00元"));
    EXPECT_EQ(panel(4), u8("200分"));
    EXPECT_TRUE(desk->CDS_Hyxf->isEmpty());
    EXPECT_TRUE(desk->CDS_Hyjf->active() && desk->CDS_Hyqk->active() && DM->CDS_Tcxx_Xf->active())
        << "payments, points and packages reloaded";
    EXPECT_EQ(serverText(u8("select Member_xfje from Member where Member_ID='H03'")), "1000");

    // With MemberClear the desk is cleared after a bill.
    MemberClear = true;
    // The same outcome is passed again just to reach the end of billEnded; what counts is that the
    // member is no longer selected afterwards.
    desk->billEnded(outcome, zd::Currency(500));
    EXPECT_FALSE(desk->memberSelected());
}

// Goes through the real form, so billEnded receives the outcome that checkout produced and not one
// assembled by the test.
TEST_F(client_DeskBills, ABillPaidAtTheDeskShowsOnThePanelAndInTheHistory)
{
    show("H03");
    QString billId;
    zd::Currency total;
    billWithOneService([&](TF_Consumption_Hyxf& form) {
        // Number and total are copied out inside the callback, because the form is not available
        // once the click has returned.
        total = form.AdvEdit10->value();
        // Stored value is preselected for his balance: no tender dialog.
        form.checkout();
        billId = form.outcome().billId;
    });
    ASSERT_FALSE(billId.isEmpty()) << messageTexts().join('\n').toStdString();
    // A total of zero would let the balance checks below pass without any payment having been
    // made.
    ASSERT_GT(total, zd::Currency());
    EXPECT_EQ(panel(5), (zd::Currency(500) - total).format2() + u8("元"));
    EXPECT_EQ(panel(6), (zd::Currency(1000) + total).format2() + u8("元"));
    ASSERT_TRUE(desk->CDS_Hyxf->active());
    EXPECT_EQ(desk->CDS_Hyxf->fieldByName(u"DJ_ID").asString(), billId);
    EXPECT_EQ(serverText(u8("select Member_Money from Member where Member_ID='H03'")),
              (zd::Currency(500) - total).toString());
}

// Covers leaving the form after a save that did not go through: the desk must not keep its old 500
// nor subtract the bill, but take the server's value.
TEST_F(client_DeskBills, ABillLeftAfterAFailedSaveReadsTheMemberAgain)
{
    show("H03");
    desk->PageControl1->setCurrentIndex(TF_Consumption::PageHyxf);
    bool unsettled = false;
    billWithOneService([&](TF_Consumption_Hyxf& form) {
        // Another desk spends the card meanwhile: the server refuses the stored value.
        exec(u8("update Member set Member_Money=1 where Member_ID='H03'"));
        form.checkout();
        // QDialog uses 0 both for its initial result and for Rejected, so this shows that the
        // failed checkout did not accept the form; the form is then closed by reject.
        EXPECT_EQ(form.result(), 0);
        unsettled = form.outcome().unsettled;
        form.reject();
    });
    EXPECT_TRUE(unsettled);
    EXPECT_EQ(panel(5), u8("1.00元")) << "the panel shows what the server holds";
    EXPECT_TRUE(desk->CDS_Hyxf->active());
}

// First checks the limits of the walk-in form, then saves a walk-in bill separately and voids it
// from the walk-in list.
TEST_F(client_DeskBills, AWalkInBillOffersNeitherDebtNorSuspendNorStoredValue)
{
    bool seen = false;
    zd::ModalRun::setNextHandler([&](QDialog& d) {
        auto& form = static_cast<TF_Consumption_Hyxf&>(d);
        seen = true;
        EXPECT_EQ(form.windowTitle(), u8("散客消费"));
        EXPECT_TRUE(form.customer().walkIn());
        EXPECT_EQ(form.Label_Hyxm->text(), u8("散客"));
        QStringList disabled;
        for (const QRadioButton* mode : form.PayModes)
            if (!mode->isEnabled())
                disabled << mode->text();
        // The list is built in the order of PayModes, so the comparison also fixes the order of
        // these three buttons.
        EXPECT_EQ(disabled, (QStringList{"储值卡", "挂账", "临时保存"}));
        EXPECT_EQ(form.PageControl1->tabText(2), u8("散客信息登记"));
        form.reject();
    });
    desk->Button16Click();
    EXPECT_TRUE(seen);

    BillInput bill;
    // Walk-in bills carry 无 in place of a member number, and the guest's name is held in a header
    // field of its own.
    bill.header.memberId = u8("无");
    bill.header.ys = bill.header.ss = bill.header.ssxj = 80;
    bill.header.guestName = u8("路人");
    bill.services = {{1, u8("S2"), u8("肩颈按摩"), 80, 1, QString()}};
    const QString number = saveBill(bill);
    // Loads the walk-in list after the save, so its current row is the new bill, the one that
    // N29Click voids.
    desk->SpeedButton26Click();
    ASSERT_EQ(columnOf(*desk->CDS_TempXf, "DJ_ID"), QStringList{number});
    EXPECT_EQ(columnOf(*desk->CDS_TempXf_Mx, "T_ID"), QStringList{"S2"});
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    desk->N29Click();
    EXPECT_EQ(messageTexts(), (QStringList{"确定要作废本单据吗?", "本单作废完成！"}));
    EXPECT_TRUE(desk->CDS_TempXf->isEmpty());
    // Voiding removes the account row from the server, not merely the line from the desk's list.
    EXPECT_EQ(serverText(u8("select count(*) from Member_Account where DJ_ID='") + number + u8("'")), "0");
}

// Fixture for booking a package use straight from the desk. A test locates a row in items(),
// registers the matching dialog answer and calls Button6Click, which works on the current row.
class client_DeskQuickUse : public DeskTest
{
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        desk->PageControl1->setCurrentIndex(TF_Consumption::PageTcxf);
        show("H03");
        // When a fatal check fails in SetUp, gtest skips the test body, so the tests may rely on
        // both package rows, S2 and P1, being loaded.
        ASSERT_EQ(DM->CDS_Tcxx_Xf->recordCount(), 2);
    }
    // The package service dialog answered with the count and one staff member.
    void answerService(int count, const char* staff)
    {
        // The handler runs after this helper has returned, so count and staff are captured by
        // value; references would dangle. The pointer itself must outlive the click, which string
        // literals do.
        zd::ModalRun::setNextHandler([count, staff](QDialog& d) {
            auto* dialog = qobject_cast<TF_Consumption_xftc*>(&d);
            // A fatal assertion in a lambda leaves only the lambda, so a wrong dialog is reported
            // here but the calling test carries on.
            ASSERT_TRUE(dialog) << d.metaObject()->className();
            dialog->AdvEdit5->setValue(count);
            // Passing a null staff pointer books the use without a commission row.
            if (staff) {
                dialog->Staff->appendRow(QString::fromUtf8(staff), QString(), zd::Currency(10),
                                         zd::Currency(), 1);
            }
            dialog->save();
        });
    }
    void answerProduct(int count)
    {
        // P1 is a product and opens another dialog class than S2, so the answer must suit the
        // located row; the product dialog is given no staff.
        zd::ModalRun::setNextHandler([count](QDialog& d) {
            auto* dialog = qobject_cast<TF_Consumption_tccp*>(&d);
            ASSERT_TRUE(dialog) << d.metaObject()->className();
            dialog->AdvEdit6->setValue(count);
            dialog->save();
        });
    }
    // This is the dataset shared through DM, not a copy: locating a row here chooses what the next
    // Button6Click consumes.
    zd::ClientDataSet& items() { return *DM->CDS_Tcxx_Xf; }
    QString usesOnServer(const char* code)
    {
        return serverText(u8("select Package_SYCS from Member_Package where Member_ID='H03' and S_id='") +
                          code + u8("'"));
    }
};

// Books 2 of 3 uses and expects 1 left on both desk and server, then shows that answering No
// leaves the other row as it was.
TEST_F(client_DeskQuickUse, TwoOfThreeUsesLeaveOne)
{
    ASSERT_TRUE(items().locate(u"S_ID", u8("S2")));
    EXPECT_EQ(items().fieldByName(u"jzrq").asString(), u8("无"));
    answerService(2, "张丽");
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    desk->Button6Click();
    EXPECT_EQ(messageTexts(), QStringList{"确定要保存消费吗?"});
    EXPECT_EQ(items().fieldByName(u"Package_SYCS").asInteger(), 1);
    EXPECT_EQ(items().fieldByName(u"zje").asCurrency(), zd::Currency(60));
    // After a booking the row's pending count, tick and staff text are reset, so the next use
    // starts clean and cannot send them again.
    EXPECT_EQ(items().fieldByName(u"Package_XFCS").asInteger(), 0);
    EXPECT_FALSE(items().fieldByName(u"xzzt").asBoolean());
    EXPECT_EQ(items().fieldByName(u"ygtc").asString(), "");
    EXPECT_EQ(usesOnServer("S2"), "1");
    EXPECT_EQ(usesOnServer("P1"), "2");
    EXPECT_EQ(serverText(u8("select Staff_name from StaffTC where Member_ID='H03'")), u8("张丽"));
    // A package use takes nothing from the stored value: the balance stays at 500.
    EXPECT_EQ(serverText(u8("select Member_Money from Member where Member_ID='H03'")), "500");

    // No to the question undoes the tick and books nothing.
    ASSERT_TRUE(items().locate(u"S_ID", u8("P1")));
    EXPECT_TRUE(items().fieldByName(u"jzrq").asString().startsWith(u8("2026-01-31")));
    answerProduct(1);
    zd::MessageBox::setNextAnswer(zd::MessageBox::No);
    desk->Button6Click();
    EXPECT_FALSE(items().fieldByName(u"xzzt").asBoolean());
    EXPECT_EQ(items().fieldByName(u"Package_XFCS").asInteger(), 0);
    EXPECT_EQ(usesOnServer("P1"), "2");
}

// The desk believes 3 uses remain while the server has 1, so asking for 2 is refused. The row's
// pending state must then be cleared, or the next booking would carry it along.
TEST_F(client_DeskQuickUse, AFailedUseIsResetAndTheNextSendsOnlyItsOwnRow)
{
    // Another desk used two of the three meanwhile: this desk still shows three.
    exec(u8("update Member_Package set Package_SYCS=1 where Member_ID='H03' and S_id='S2'"));
    ASSERT_TRUE(items().locate(u"S_ID", u8("S2")));
    answerService(2, "张丽");
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    desk->Button6Click();
    EXPECT_EQ(zd::MessageBox::records().size(), 2) << "the question and the server's refusal";
    EXPECT_FALSE(items().fieldByName(u"xzzt").asBoolean());
    EXPECT_EQ(items().fieldByName(u"Package_XFCS").asInteger(), 0);
    EXPECT_EQ(items().fieldByName(u"ygtc").asString(), "");
    EXPECT_TRUE(desk->CDS_Ygtc->isEmpty());
    EXPECT_EQ(usesOnServer("S2"), "1");

    ASSERT_TRUE(items().locate(u"S_ID", u8("P1")));
    answerProduct(1);
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    desk->Button6Click();
    // P1 goes from 2 to 1, while S2 keeps the single use that the refused request left untouched.
    EXPECT_EQ(usesOnServer("P1"), "1");
    EXPECT_EQ(usesOnServer("S2"), "1") << "the failed row was not consumed with it";
    // The staff member entered for the refused use must not end up on the P1 bill, which was
    // booked without staff.
    EXPECT_EQ(serverText(u8("select count(*) from StaffTC")), "0");
    EXPECT_EQ(serverText(u8("select count(*) from Member_Consumption where Member_ID='H03'")), "1");
}

// The answer of a booked quick use is lost: the cashier takes the same use again and the server
// answers the stored bill; the use is booked once, and the next use is a bill of its own.
TEST_F(client_DeskQuickUse, ALostAnswerRetriedBooksOnce)
{
    LossyLink link(server->port());
    // From here on the desk talks to the server through the link, which can drop an answer after
    // the server has processed the request.
    ASSERT_NO_FATAL_FAILURE(connectThrough(link));
    home->write("Sys_Setup.ini", "Print", "CheckBox6", "1");
    home->write("Sys_Setup.ini", "Print", "AdvComboBox6", "3");
    QList<THyxx_Print> printed;
    // Collects the receipts in a local list, so the test can check both how many were issued and
    // what they contain.
    receipt58Routines().consumption = [&printed](const THyxx_Print& r) { printed << r; };
    const QString save = QStringLiteral("Update_Save_Consumption");
    const auto useS2 = [&] {
        ASSERT_TRUE(items().locate(u"S_ID", u8("S2")));
        answerService(2, "张丽");
        zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
        desk->Button6Click();
    };

    link.loseNextAnswerOf(save);
    useS2();
    ASSERT_FALSE(messageTexts().isEmpty());
    EXPECT_TRUE(messageTexts().last().startsWith(u8("本地提示："))) << messageTexts().last().toStdString();
    EXPECT_EQ(usesOnServer("S2"), "1") << "the server booked it";
    // Without an answer the desk cannot know the bill number, so no receipt may come out yet,
    // although the server has booked the use.
    EXPECT_TRUE(printed.isEmpty());

    // The first attempt already reduced 3 uses to 1, so a second booking of 2 could not succeed;
    // the repeat works because it is recognised as the same request.
    useS2();
    // The hook refers to the local list, so it is removed before the fatal checks below can end
    // the test.
    receipt58Routines() = Receipt58Routines();
    EXPECT_EQ(usesOnServer("S2"), "1");
    EXPECT_EQ(serverText(u8("select count(*) from Member_Account where Member_ID='H03'")), "1");
    EXPECT_EQ(serverText(u8("select count(*) from StaffTC")), "1");
    EXPECT_EQ(items().fieldByName(u"Package_SYCS").asInteger(), 1);
    ASSERT_EQ(printed.size(), 1);
    // The receipt of the repeat carries the number of the bill stored the first time, not a new
    // one.
    EXPECT_EQ(printed[0].ID, serverText(u8("select DJ_ID from Member_Account where Member_ID='H03'")));
    EXPECT_EQ(printed[0].xfje, zd::Currency());
    EXPECT_EQ(printed[0].czk, zd::Currency());
    EXPECT_EQ(printed[0].knje, zd::Currency(500));
    EXPECT_EQ(printed[0].hyjf, 200);
    QStringList ids = link.requestsOf(save);
    ASSERT_EQ(ids.size(), 2);
    EXPECT_FALSE(ids[0].isEmpty());
    // The repeat must send the identical, non-empty request id; that is how the server finds the
    // stored bill instead of booking again.
    EXPECT_EQ(ids[1], ids[0]);

    ASSERT_TRUE(items().locate(u"S_ID", u8("P1")));
    answerProduct(1);
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    desk->Button6Click();
    EXPECT_EQ(usesOnServer("P1"), "1");
    ids = link.requestsOf(save);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_NE(ids[2], ids[0]) << "another use is another bill";
}

// The quick use books through the same save as the bill form: its packets must carry the
// form's fields in the form's order.
TEST_F(client_DeskQuickUse, EachCheckStopsBeforeTheDialog)
{
    const struct
    {
        const char* status; // 0 usable
        bool empty;
        const char* message;
    } cases[] = {{"1", false, "该会员已被禁用或到期，请重新选择！"},
                 {"0", true, "该会员没有可用的服务项目！"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        exec(u8("update Member set Member_zt=") + c.status + u8(" where Member_ID='H03'"));
        show("H03");
        // Emptied after show, which loads the member's packages and would otherwise fill the
        // dataset again.
        if (c.empty)
            items().emptyDataSet();
        desk->Button6Click();
        EXPECT_EQ(messageTexts(), QStringList{u8(c.message)});
        EXPECT_EQ(zd::MessageBox::records().first().caption, u8("系统提示"));
        EXPECT_TRUE(zd::ModalRun::records().isEmpty());
        // focusWidget on the desk names the child that was last given the focus, so the check does
        // not need an active window.
        EXPECT_EQ(desk->focusWidget(), desk->AdvEdit1);
    }
    // Takes the member off the desk, which leads to the third message, the one for no selection.
    desk->SpeedButton8Click();
    zd::MessageBox::clearRecords();
    desk->Button6Click();
    EXPECT_EQ(messageTexts(), QStringList{"请先选择会员！"});
}

// Checks where each receipt field comes from: the bill row supplies amounts and number, the panel
// supplies the points, and the balance is read again.
TEST_F(client_DeskBills, ReprintsTakeThePanelAndTheRow)
{
    home->write("Sys_Setup.ini", "Print", "CheckBox6", "1");
    home->write("Sys_Setup.ini", "Print", "AdvComboBox6", "3");
    QList<THyxx_Print> printed;
    receipt58Routines().consumption = [&printed](const THyxx_Print& r) { printed << r; };
    show("H03");
    BillInput bill;
    bill.header.memberId = u8("H03");
    bill.header.ys = 100;
    bill.header.yh = 10;
    // The figures must add up: 100 less 10 discount is 90, paid as 60 from the card and 30 in
    // cash.
    bill.header.ss = 90;
    bill.header.czk = 60;
    bill.header.ssxj = 30;
    bill.header.points = 9;
    bill.header.remark = u8("老客");
    bill.services = {{1, u8("S1"), u8("面部护理"), 100, 1, QString()}};
    const QString number = saveBill(bill);
    BillInput walkIn;
    walkIn.header.memberId = u8("无");
    walkIn.header.ys = walkIn.header.ss = walkIn.header.ssxj = 80;
    walkIn.header.guestName = u8("路人");
    walkIn.services = {{1, u8("S2"), u8("肩颈按摩"), 80, 1, QString()}};
    const QString walkInNumber = saveBill(walkIn);
    // saveBill writes past the desk, so both lists are loaded here to give the two reprint
    // handlers a current row.
    desk->Open_hyxf();
    desk->SpeedButton26Click();

    desk->N26Click();
    desk->N31Click();
    receipt58Routines() = Receipt58Routines();
    ASSERT_EQ(printed.size(), 2);
    const THyxx_Print& member = printed.at(0);
    EXPECT_EQ(member.hykh, u8("H03"));
    EXPECT_EQ(member.hyxm, u8("赵敏"));
    EXPECT_EQ(member.hyklx, u8("金卡"));
    EXPECT_EQ(member.lxdh, u8("13900000003"));
    // The bill earned 9 points, but nothing refreshed the panel after saveBill, so the reprint
    // still shows 200.
    EXPECT_EQ(member.hyjf, 200) << "the desk's points";
    // 500 less the 60 taken from the card; the 30 in cash does not touch the balance.
    EXPECT_EQ(member.knje, zd::Currency(440)) << "the balance read now";
    EXPECT_EQ(member.xfje, zd::Currency(90));
    EXPECT_EQ(member.bcjf, 9);
    EXPECT_EQ(member.xj, zd::Currency(30));
    EXPECT_EQ(member.czk, zd::Currency(60));
    EXPECT_EQ(member.qk, zd::Currency());
    EXPECT_EQ(member.ID, number);
    EXPECT_EQ(member.U_Name, u8("admin"));
    EXPECT_EQ(member.xfrq, desk->CDS_Hyxf->fieldByName(u"Date_Time").asString());
    EXPECT_EQ(member.bz, desk->CDS_Hyxf->fieldByName(u"NR").asString());
    const THyxx_Print& guest = printed.at(1);
    EXPECT_EQ(guest.hykh, u8("无"));
    EXPECT_EQ(guest.hyklx, u8("无"));
    EXPECT_EQ(guest.hyxm, u8("路人"));
    EXPECT_EQ(guest.xfje, zd::Currency(80));
    EXPECT_EQ(guest.xj, zd::Currency(80));
    // A walk-in has no card, so balance and points are zero, not those of the member still shown
    // on the desk.
    EXPECT_EQ(guest.knje, zd::Currency());
    EXPECT_EQ(guest.hyjf, 0);
    EXPECT_EQ(guest.ID, walkInNumber);
}

TEST_F(client_DeskBills, TheRightThenThePasswordComeBeforeTheBill)
{
    // Set before show, because the desk takes over the member's password flag while loading him.
    ASSERT_TRUE(setMemberPassword(*server, u8("H03"), u8("Ab1-pw")));
    show("H03");
    ASSERT_EQ(desk->Pass, "1");
    U_Name = u8("clerk");
    // The third character is 0 and denies opening a bill. The single recorded dialog proves that
    // this is checked before the password is asked for.
    Qx[Rights::M_Consume] = u8("110");
    desk->Button5Click();
    ASSERT_EQ(zd::ModalRun::records().size(), 1);
    EXPECT_EQ(zd::ModalRun::records().first().className, "TF_Popedom");

    // The user is still clerk; with the entry cleared, the right no longer stands in the way and
    // the password prompt is reached.
    Qx[Rights::M_Consume].clear();
    const struct
    {
        const char* typed; // nullptr: the prompt is cancelled
        bool opens;
    } cases[] = {{nullptr, false}, {"Ab1-pw", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "cancelled");
        zd::ModalRun::clearRecords();
        const char* typed = c.typed;
        zd::ModalRun::setNextHandler([typed](QDialog& d) {
            auto* prompt = qobject_cast<TF_M_Pass*>(&d);
            ASSERT_TRUE(prompt) << d.metaObject()->className();
            EXPECT_EQ(prompt->memberId(), u8("H03"));
            if (!typed) {
                prompt->reject();
                return;
            }
            prompt->Edit1->setText(QString::fromUtf8(typed));
            prompt->confirm();
        });
        // Queued behind the prompt's handler, so the first dialog gets the password and the
        // second, the bill form, is rejected. It is registered only when the form should open, so
        // a cancelled prompt leaves no unused handler behind.
        if (c.opens)
            zd::ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
        desk->Button5Click();
        QStringList runs;
        for (const zd::ModalRun::Record& r : zd::ModalRun::records())
            runs << r.className;
        // The recorded order shows the prompt ahead of the form, and after a cancelled prompt the
        // form does not appear.
        EXPECT_EQ(runs,
                  c.opens ? (QStringList{"TF_M_Pass", "TF_Consumption_Hyxf"}) : QStringList{"TF_M_Pass"});
    }
}
