/*
 * Takes a bill paid partly by scan code through the real form and dialogs, and checks that a
 * refused save followed by a retry charges the customer once. The fixture adds a member row,
 * starts the payment service on the base fixture's home and clears the recorded dialogs. The test
 * queues answers for the dialogs before the calls that open them, then compares the service
 * journal, the saved payment row and the attempt log.
 */
#include "../payments/PayServiceFixture.h"
#include "BillFormFixture.h"

#include "client/checkout/PricedLineDialog.h"
#include "client/payments/ScanToPay.h"
#include "client/payments/TF_xfsf.h"

#include <QRadioButton>

using zd::Currency;
using zd::MessageBox;
using zd::ModalRun;
using zd::test::messageTexts;

namespace {

using Mode = TF_Consumption_Hyxf::PayMode;

// The bill against the payment service simulator, through the real scan dialog.
class client_ScanCheckout : public zd::test::BillFormTest
{
protected:
    void SetUp() override
    {
        BillFormTest::SetUp();
        exec("insert into Member "
             "(Member_ID,Member_Name,Member_Card_Type,Member_Tel,Member_Money,Member_Integral,"
             "Member_xfje,Member_zt) values ('M01','王芳','金卡','13800000001',500,100,1000,0)");
        // The script makes the simulator decline the code POOR.
        service = std::make_unique<zd::test::PayService>(*home, QStringList{"--script", "POOR=declined"});
        ASSERT_TRUE(service->ready()) << service->sim().log().toStdString();
        service->switchOn(true, false);
        ModalRun::clearRecords();
        MessageBox::clearRecords();
    }
    void TearDown() override
    {
        // The service was built on the base fixture's home, so it is released before the base
        // tears down.
        service.reset();
        setScanToPay(nullptr);
        BillFormTest::TearDown();
    }

    QVariant scalar(const QString& sql)
    {
        // Gives the first field of the first row. An empty result gives an invalid QVariant, which
        // toInt turns into 0; a failed select is reported but does not stop the test.
        zd::ClientDataSet ds;
        EXPECT_TRUE(Select_SQL(sql, ds)) << sql.toStdString();
        return ds.isEmpty() ? QVariant() : ds.record(0).value(0);
    }

    std::unique_ptr<zd::test::PayService> service;
};

TEST_F(client_ScanCheckout, APartScannedBillSavesOnceAndARetriedSaveDoesNotScanAgain)
{
    BillCustomer customer = zd::test::goldMember();
    customer.knje = Currency(500);
    TF_Consumption_Hyxf form(customer, &packages);
    // One facial at 68.00 and one cleanser at 40.00.
    addService(form, "S1", 1, "");
    form.AdvEdit1->setText(QStringLiteral("P1"));
    ModalRun::setNextHandler([](QDialog& d) { static_cast<PricedLineDialog&>(d).save(); });
    form.searchProducts();
    ASSERT_EQ(form.AdvEdit10->value(), Currency(108));
    form.PayModes[Mode::PayCombined]->setChecked(true);
    // 0 + 80 + 28 covers the bill of 108. The cast is unchecked, so the next modal dialog has to
    // be a TF_xfsf.
    const auto tender = [](QDialog& d) {
        auto& t = static_cast<TF_xfsf&>(d);
        t.AdvEdit9->setValue(Currency());
        t.AdvEdit10->setValue(Currency(80));
        t.AdvEdit_Wx->setValue(Currency(28));
        t.confirm();
    };

    // The first save is refused after the customer paid.
    exec({"update Sys_Parameter set Stock=0", "update Stock set P_SL=0 where P_ID='P1' and Chain_ID='01'"});
    ModalRun::setNextHandler(tender);
    // Two codes are queued: the first is declined and the second pays, which leaves two journal
    // entries but one charge.
    zd::test::answerScanWith({"POOR", "134567890123456789"});
    form.checkout();
    EXPECT_EQ(form.result(), 0);
    ASSERT_EQ(service->sim().charges(), 1) << messageTexts().join('\n').toStdString();

    exec("update Stock set P_SL=5 where P_ID='P1' and Chain_ID='01'");
    // Only the tender dialog is answered again; no scan code is queued for the retry.
    ModalRun::setNextHandler(tender);
    form.checkout();
    ASSERT_EQ(form.result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(service->sim().journal().size(), 2) << "the retried save asks the service nothing";
    EXPECT_EQ(ModalRun::pendingHandlers(), 0);
    EXPECT_EQ(scalar("select count(*) from Member_Account where Consumption_ZT=2").toInt(), 1);
    EXPECT_EQ(scalar("select wx from Member_Account_FKJL where Fk_zt=2").value<Currency>(), Currency(28));
    EXPECT_EQ(scalar("select xj from Member_Account_FKJL where Fk_zt=2").value<Currency>(), Currency(80));

    // The attempt points at the journal row of the bill it paid.
    const QString bill = form.outcome().billId;
    // In each attempt, field 3 is the outcome, 6 the bill and 7 the id of the payment row.
    const QList<QVariantList> log = zd::test::payAttempts(databaseFileOf(*server));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0][3].toString(), u"declined");
    EXPECT_EQ(log[0][7].toLongLong(), 0) << "the declined code paid nothing";
    EXPECT_EQ(log[1][3].toString(), u"paid");
    EXPECT_EQ(log[1][6].toString(), bill);
    EXPECT_EQ(log[1][7].toLongLong(),
              scalar("select id from Member_Account_FKJL where DJ_ID=" + QuotedStr(bill)).toLongLong());
}

} // namespace
