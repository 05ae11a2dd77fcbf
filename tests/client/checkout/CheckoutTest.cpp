/*
 * Takes bills from the open form through checkout into the test server's database and reads the
 * booked rows back. A checkout asks about a zero total, collects the tender by dialog or scan,
 * saves under a request id and then prints the receipt and offers the notice; suspending stores
 * the lines instead. A refused, cancelled or failed step leaves the form open with result 0 and
 * its lines in place, so the same form can be tried again. Answers to dialogs and message boxes
 * are queued before the call that asks. Receipt routines, notice settings and the scanner are
 * global and are reset after each test.
 */
#include "BillFormFixture.h"
#include "LossyLink.h"

#include "client/checkout/TF_Consumption_Hyxf.h"
#include "client/checkout/TF_Consumption_tccp.h"
#include "client/checkout/TF_Consumption_xfcp.h"
#include "client/checkout/TF_Consumption_xftc.h"
#include "client/core/U_Print.h"
#include "client/masterdata/SchemeEditor.h"
#include "client/masterdata/SchemeRowDialog.h"
#include "client/masterdata/SchemeWindow.h"
#include "client/payments/ScanToPay.h"
#include "client/payments/TF_gz.h"
#include "client/payments/TF_xfsf.h"
#include "client/payments/TF_xjsf.h"
#include "client/peripherals/TF_Send_SMS.h"
#include "client/peripherals/U_SMS.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using zd::Currency;
using zd::MessageBox;
using zd::ModalRun;
using zd::test::messageTexts;

namespace {

using Mode = TF_Consumption_Hyxf::PayMode;

// Adds a member with a card and one package to the fixture, and helpers that open a bill, fill it
// and query the database. The member exists twice, as a database row and as the BillCustomer given
// to the form, and some tests let the two differ on purpose.
class client_Checkout : public zd::test::BillFormTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the inserts need its database. The records are
        // cleared at the end so that tests can compare the complete list of messages.
        BillFormTest::SetUp();
        exec({"insert into Member (Member_ID,Member_Name,Member_Card_Type,Member_Tel,Member_Money,"
              "Member_Integral,Member_xfje,Member_zt) values "
              "('M01','王芳','金卡','13800000001',500,100,1000,0)",
              "insert into Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_SYCS,Package_lx) "
              "values ('M01','S3',10,150,4,0)"});
        // The database assigns this key. The form's package row must carry the same one, or the
        // uses ticked on the form would not reach this package.
        packageRow = scalar("select id from Member_Package where Member_ID='M01'").toLongLong();
        ModalRun::clearRecords();
        MessageBox::clearRecords();
    }
    void TearDown() override
    {
        // The routines and the scanner installed by tests refer to local variables of the test
        // body, which are gone by now. They are dropped here so that no later bill can call them.
        receipt58Routines() = Receipt58Routines();
        setSmsValues(SmsValues());
        setScanToPay(nullptr);
        BillFormTest::TearDown();
    }

    // The figures repeat the row inserted in SetUp. Only the balance can be varied, and a test
    // that passes another one has to bring the database into line itself if the server is to
    // agree.
    BillCustomer member(Currency balance = Currency(500)) const
    {
        BillCustomer c = zd::test::goldMember();
        c.knje = balance;
        c.ljxf = Currency(1000);
        c.hyjf = 100;
        c.lxdh = QStringLiteral("13800000001");
        return c;
    }
    // The forms share one packages data set, which is emptied and filled again here. Opening a
    // second form therefore resets the package ticks of one opened before. A walk-in gets no
    // package rows.
    std::unique_ptr<TF_Consumption_Hyxf> open(const BillCustomer& customer)
    {
        packages.emptyDataSet();
        if (!customer.walkIn())
            zd::test::addPackageItem(packages, packageRow, "S3", "深层补水", 0, 4);
        return std::make_unique<TF_Consumption_Hyxf>(customer, &packages);
    }
    // One facial at the gold price 68.00 and one cleanser at 40.00: 108.00.
    static void addFacialAndCleanser(TF_Consumption_Hyxf& form)
    {
        addService(form, "S1", 1, "");
        form.AdvEdit1->setText(QStringLiteral("P1"));
        // Searching for P1 gives a single hit, which opens the line dialog at once, so the handler
        // is queued before the search.
        ModalRun::setNextHandler([](QDialog& d) { static_cast<PricedLineDialog&>(d).save(); });
        form.searchProducts();
        ASSERT_EQ(form.AdvEdit10->value(), Currency(108));
    }
    // The package item ticked with that many uses.
    void tickPackage(TF_Consumption_Hyxf& form, int uses)
    {
        // The form ticks the current record, so the row must be found first. The assertion leaves
        // only this helper; the calling test goes on.
        ASSERT_TRUE(packages.locate(u"ID", packageRow));
        ModalRun::setNextHandler([uses](QDialog& d) {
            auto& dialog = static_cast<TF_Consumption_xftc&>(d);
            dialog.AdvEdit5->setValue(uses);
            dialog.save();
        });
        form.tickPackage(true);
    }
    static void choose(TF_Consumption_Hyxf& form, Mode mode) { form.PayModes[mode]->setChecked(true); }

    // Returns the first column of the first row, or a null QVariant when there is none, which
    // reads as 0 or as an empty string. A failing query is reported but does not stop the test.
    QVariant scalar(const QString& sql)
    {
        zd::ClientDataSet ds;
        EXPECT_TRUE(Select_SQL(sql, ds)) << sql.toStdString() << messageTexts().join('\n').toStdString();
        return ds.isEmpty() ? QVariant() : ds.record(0).value(0);
    }
    // Money columns come back as money, which QVariant does not turn into a number.
    Currency money(const QString& sql)
    {
        zd::ClientDataSet ds;
        EXPECT_TRUE(Select_SQL(sql, ds)) << sql.toStdString() << messageTexts().join('\n').toStdString();
        return ds.isEmpty() ? Currency() : ds.record(0).asCurrency(ds.fieldDefs()[0].name);
    }
    int count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        return scalar("select count(*) from " + table + " where " + where).toInt();
    }
    // Counts the member account rows in state 2 only, the state in which the tests find a booked
    // bill.
    int bills() { return count(QStringLiteral("Member_Account"), QStringLiteral("Consumption_ZT=2")); }
    Currency balance() { return money("select Member_Money from Member where Member_ID='M01'"); }

    qint64 packageRow = 0;
};

// The name under which the link counts, loses and lists the save requests.
const QString kSave = QStringLiteral("Update_Save_Consumption");

// Every pay code the cashier scans is taken and recorded.
class RecordedScans : public ScanToPay
{
public:
    explicit RecordedScans(QList<CollectedScan>& scans) : m_scans(scans) {}
    std::optional<CollectedScan> collect(PayChannel channel, Currency amount, QWidget*) override
    {
        m_scans << CollectedScan{channel, QStringLiteral("ORDER%1").arg(m_scans.size() + 1), amount};
        return m_scans.last();
    }

private:
    QList<CollectedScan>& m_scans;
};

// The customer walked away from the pay code.
class CancelledScans : public ScanToPay
{
public:
    std::optional<CollectedScan> collect(PayChannel, Currency, QWidget*) override { return std::nullopt; }
};

TEST_F(client_Checkout, AZeroBillIsAskedAboutBeforeAnyTender)
{
    auto form = open(member());
    choose(*form, Mode::PayCombined);
    // No answer is queued, so the box falls back to its default button No and the checkout ends
    // there, before the tender dialog.
    form->checkout();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("本单消费为0元，确定要保存吗?")});
    EXPECT_EQ(MessageBox::records()[0].caption, QStringLiteral("系统提示"));
    EXPECT_EQ(MessageBox::records()[0].buttons, MessageBox::Yes | MessageBox::No);
    EXPECT_EQ(MessageBox::records()[0].defaultButton, MessageBox::No);
    EXPECT_TRUE(ModalRun::records().isEmpty());
    // 0 is the result of a form that has not been accepted; the tests use it as the sign that the
    // bill is still open.
    EXPECT_EQ(form->result(), 0);
    EXPECT_EQ(bills(), 0);

    // Yes: the combined payment of nothing opens no dialog and books 0 in every tender.
    MessageBox::setNextAnswer(MessageBox::Yes);
    form->checkout();
    EXPECT_TRUE(ModalRun::records().isEmpty());
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(bills(), 1);
    // One sum over the nine amount columns is enough to show that no tender was booked.
    EXPECT_EQ(money("select YS+SS+YH+xj+czk+xyk+djq+wx+zfb from Member_Account where Consumption_ZT=2"),
              Currency());
    EXPECT_EQ(form->outcome().billId, scalar("select DJ_ID from Member_Account").toString());
    EXPECT_FALSE(form->outcome().suspended);

    // Nothing to put on account either: no dialog, nothing owed.
    auto onAccount = open(member());
    choose(*onAccount, Mode::PayOnAccount);
    MessageBox::setNextAnswer(MessageBox::Yes);
    onAccount->checkout();
    EXPECT_TRUE(ModalRun::records().isEmpty());
    ASSERT_EQ(onAccount->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(bills(), 2);
    EXPECT_EQ(money("select sum(YS+SS+YH+xj+czk+xyk+djq+wx+zfb) from Member_Account where Consumption_ZT=2"),
              Currency());
}

// The balance the form holds is refused before anything is asked; the one the server holds
// when another desk spent it meanwhile is refused there, and the form stays for a second F5.
TEST_F(client_Checkout, StoredValueIsRefusedAboveTheBalanceAndARefusedSaveCanBeRepeated)
{
    zd::test::LossyLink link(server->port());
    connectThrough(link);
    auto form = open(member());
    EXPECT_EQ(form->payMode(), Mode::PayStoredValue) << "a balance above 0 chooses the card";
    addFacialAndCleanser(*form);
    // An amount above the 500 the form holds. This check is local, which is why no save request
    // has reached the link.
    form->AdvEdit10->setValue(Currency::fromRaw(5000100));
    form->show();
    // The focus is moved to a button first; otherwise finding it in the total afterwards would
    // prove nothing.
    form->Button1->setFocus();
    form->checkout();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("卡内金额不足，请选择其它付款方式！")});
    EXPECT_EQ(MessageBox::records()[0].caption, QStringLiteral("系统提示"));
    EXPECT_EQ(form->focusWidget(), form->AdvEdit10) << "back to the total";
    EXPECT_EQ(form->result(), 0);
    EXPECT_TRUE(link.requestsOf(kSave).isEmpty());

    // The form still believes in a balance of 500, so 108 passes its own check and the refusal has
    // to come from the server, which now has 50.
    exec("update Member set Member_Money=50 where Member_ID='M01'");
    form->AdvEdit10->setValue(Currency(108));
    MessageBox::clearRecords();
    form->checkout();
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts()[0].contains(QStringLiteral("卡内金额不足")))
        << messageTexts()[0].toStdString();
    EXPECT_EQ(form->result(), 0);
    EXPECT_EQ(bills(), 0);
    EXPECT_EQ(form->CDS_Services_Xf->recordCount(), 1);
    EXPECT_EQ(form->CDS_Product_Xf->recordCount(), 1);

    exec("update Member set Member_Money=500 where Member_ID='M01'");
    form->checkout();
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(bills(), 1);
    // Charged once in spite of the two attempts: 500 - 108 = 392.
    EXPECT_EQ(balance(), Currency(392));
    EXPECT_EQ(form->outcome().czk, Currency(108));
    const QStringList ids = link.requestsOf(kSave);
    ASSERT_EQ(ids.size(), 2);
    EXPECT_FALSE(ids[0].isEmpty());
    // An unchanged bill has to keep its id over a refused save, since the id is how the server
    // recognises a bill it already knows.
    EXPECT_EQ(ids[1], ids[0]) << "the same bill again";
}

// The answer of a booked save is lost on the way: the cashier sees the link error, presses F5
// again and the server answers the same bill number without booking twice.
TEST_F(client_Checkout, AnF5AfterALostAnswerBooksOnce)
{
    zd::test::LossyLink link(server->port());
    connectThrough(link);
    auto form = open(member());
    addFacialAndCleanser(*form);
    // Set only now, just before the checkout, so that the answer of the first save is the one
    // lost. The request itself still reaches the server.
    link.loseNextAnswerOf(kSave);
    form->checkout();
    EXPECT_EQ(form->result(), 0);
    ASSERT_FALSE(messageTexts().isEmpty());
    EXPECT_TRUE(messageTexts().last().startsWith(QStringLiteral("本地提示：")))
        << messageTexts().last().toStdString();
    EXPECT_EQ(bills(), 1) << "the server booked it";

    form->checkout();
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(bills(), 1);
    // 392 means the card was charged by the first save only; a second booking would have left 284.
    EXPECT_EQ(balance(), Currency(392));
    EXPECT_EQ(form->outcome().billId,
              scalar("select DJ_ID from Member_Account where Consumption_ZT=2").toString());
    const QStringList ids = link.requestsOf(kSave);
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[1], ids[0]);
}

// Another tender or another mode is another bill to the server: it gets its own request id and
// starts from zero, so the discount of a refused cash attempt is gone.
TEST_F(client_Checkout, AChangedBillGetsANewRequestId)
{
    zd::test::LossyLink link(server->port());
    connectThrough(link);
    auto form = open(member());
    choose(*form, Mode::PayCash);
    addFacialAndCleanser(*form);
    // With these two rows the server refuses to sell P1. That gives a refused save at will, and
    // putting the stock back to 5 later lets the same bill through.
    exec({"update Sys_Parameter set Stock=0", "update Stock set P_SL=0 where P_ID='P1' and Chain_ID='01'"});
    ModalRun::setNextHandler([](QDialog& d) {
        auto& cash = static_cast<TF_xjsf&>(d);
        cash.AdvEdit1->setValue(Currency(5));
        cash.confirm();
    });
    form->checkout();
    EXPECT_EQ(form->result(), 0);
    // The head record still holds the discount of 5.00 from the refused cash attempt, which is
    // what the next mode must not inherit.
    EXPECT_EQ(form->CDS_Dj->fieldByName(u"yh").asCurrency(), Currency(5));

    choose(*form, Mode::PayBankCard);
    form->checkout();
    EXPECT_EQ(form->result(), 0);
    EXPECT_EQ(form->CDS_Dj->fieldByName(u"yh").asCurrency(), Currency());
    // The full 108.00 is on the bank card, not the 103.00 that would remain if the cash discount
    // had survived.
    EXPECT_EQ(form->CDS_Dj->fieldByName(u"Xyk").asCurrency(), Currency(108));

    // A line more is another bill again; the same bill once more keeps its id.
    addService(*form, "S3", 1, "");
    form->checkout();
    exec("update Stock set P_SL=5 where P_ID='P1' and Chain_ID='01'");
    form->checkout();
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(bills(), 1);
    // S3 adds 200.00 to the 108.00.
    EXPECT_EQ(money("select xyk from Member_Account where Consumption_ZT=2"), Currency(308));
    const QStringList ids = link.requestsOf(kSave);
    ASSERT_EQ(ids.size(), 4);
    EXPECT_NE(ids[1], ids[0]);
    EXPECT_NE(ids[2], ids[1]);
    // Four saves and three ids: cash, bank card, bank card with S3, and the last one again once
    // the stock is back.
    EXPECT_EQ(ids[3], ids[2]);
}

// The customer paid by pay code and the save was refused: pressing F5 again books the bill
// without taking the money a second time.
TEST_F(client_Checkout, AScannedPaymentIsNotScannedAgainAfterARefusedSave)
{
    // This switch makes the form scan a WeChat payment. Without it the amount is booked with no
    // scan at all, as the unscanned cases of the payment mode table show.
    home->write("SysSetup.ini", "MvPay", "Wx", "1");
    QList<CollectedScan> scans;
    setScanToPay(std::make_unique<RecordedScans>(scans));
    auto form = open(member());
    addFacialAndCleanser(*form);
    choose(*form, Mode::PayWeChat);
    // The refusal comes from the server and therefore after the scan, so the money has been taken
    // while the bill is not booked.
    exec({"update Sys_Parameter set Stock=0", "update Stock set P_SL=0 where P_ID='P1' and Chain_ID='01'"});
    form->checkout();
    EXPECT_EQ(form->result(), 0);
    ASSERT_EQ(scans.size(), 1);
    EXPECT_EQ(scans[0].amount, Currency(108));

    exec("update Stock set P_SL=5 where P_ID='P1' and Chain_ID='01'");
    form->checkout();
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    // Still one scan after two checkouts, yet the booked bill carries the 108.00 as WeChat.
    EXPECT_EQ(scans.size(), 1);
    EXPECT_EQ(money("select wx from Member_Account where Consumption_ZT=2"), Currency(108));
}

TEST_F(client_Checkout, ACombinedPaymentKeepsItsScannedPartAfterARefusedSave)
{
    home->write("SysSetup.ini", "MvPay", "Wx", "1");
    QList<CollectedScan> scans;
    setScanToPay(std::make_unique<RecordedScans>(scans));
    auto form = open(member());
    addFacialAndCleanser(*form);
    choose(*form, Mode::PayCombined);
    // 80.00 cash and 28.00 by WeChat, as the cashier types it each time.
    const auto tender = [](QDialog& d) {
        auto& t = static_cast<TF_xfsf&>(d);
        // The dialog proposes the whole 108.00 from the card, because the balance covers it. That
        // is cleared first so that 80 + 28 makes up the bill exactly.
        t.AdvEdit9->setValue(Currency());
        t.AdvEdit10->setValue(Currency(80));
        t.AdvEdit_Wx->setValue(Currency(28));
        t.confirm();
    };
    exec({"update Sys_Parameter set Stock=0", "update Stock set P_SL=0 where P_ID='P1' and Chain_ID='01'"});
    ModalRun::setNextHandler(tender);
    form->checkout();
    EXPECT_EQ(form->result(), 0);
    ASSERT_EQ(scans.size(), 1);
    EXPECT_EQ(scans[0].amount, Currency(28));

    exec("update Stock set P_SL=5 where P_ID='P1' and Chain_ID='01'");
    // The tender dialog opens afresh and is filled in again with the same amounts; only the
    // scanned 28.00 is carried over from the first attempt.
    ModalRun::setNextHandler(tender);
    form->checkout();
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(scans.size(), 1) << "the customer is not charged twice";
    EXPECT_EQ(money("select wx from Member_Account where Consumption_ZT=2"), Currency(28));
    EXPECT_EQ(money("select xj from Member_Account where Consumption_ZT=2"), Currency(80));

    // Another amount is another payment: it is scanned.
    auto second = open(member());
    addFacialAndCleanser(*second);
    choose(*second, Mode::PayCombined);
    // The amounts are the same as before. The new scan comes from the new form, which has
    // collected nothing yet.
    ModalRun::setNextHandler(tender);
    second->checkout();
    ASSERT_EQ(second->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(scans.size(), 2) << "a new bill scans its own code";
}

TEST_F(client_Checkout, TheReceiptThenTheNoticeAfterTheSave)
{
    // CheckBox6 shows the receipt box on the form, and value 3 in AdvComboBox6 sends the receipt
    // to the routines replaced below.
    home->write("Sys_Setup.ini", "Print", "CheckBox6", "1");
    home->write("Sys_Setup.ini", "Print", "AdvComboBox6", "3");
    SmsValues sms;
    sms.hyxf_SMS = true;
    sms.hyxf_nr =
        QStringLiteral("<会员姓名>消费<消费金额>元，累计<累计消费>元，余额<卡内余额>元，积分<当前积分>，"
                       "<项目名称>共<消费次数>次，剩余<剩余次数>次，欠<欠款金额>元");
    setSmsValues(sms);
    QStringList calls;
    THyxx_Print receipt;
    // Receipt and notice write to the same list, so their order can be checked as well as their
    // content.
    receipt58Routines().consumption = [&](const THyxx_Print& r) {
        calls << QStringLiteral("receipt");
        receipt = r;
    };
    // This handler is bound to the dialog's class name. It waits for the notice window and leaves
    // the next-dialog handler free for the package and tender dialogs.
    ModalRun::setHandlerFor(QStringLiteral("TF_Send_SMS"), [&](QDialog& d) {
        auto& window = static_cast<TF_Send_SMS&>(d);
        calls << QStringLiteral("notice ") + window.Edit_Tel->text() + QStringLiteral(" ") +
                     window.Memo1->toPlainText();
        d.reject();
    });

    auto form = open(member());
    addService(*form, "S1", 1, "");
    tickPackage(*form, 2);
    form->AdvEdit4->setText(QStringLiteral("下次周五"));
    // 40.00 from the card, 10.00 cash and 8.00 off: 10.00 left owing.
    choose(*form, Mode::PayCombined);
    ModalRun::setNextHandler([](QDialog& d) {
        auto& tender = static_cast<TF_xfsf&>(d);
        tender.AdvEdit9->setValue(Currency(40));
        tender.AdvEdit10->setValue(Currency(10));
        tender.AdvEdit7->setValue(Currency(8));
        // Only 58.00 of the 68.00 is covered, so a Yes is queued right before confirm to let the
        // bill go through with 10.00 owing.
        MessageBox::setNextAnswer(MessageBox::Yes);
        tender.confirm();
    });
    form->checkout();
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    const QString billId = scalar("select DJ_ID from Member_Account where Consumption_ZT=2").toString();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], QStringLiteral("receipt"));
    // 68.00 less 8.00 off spent after 1000.00, 40.00 of 500.00 from the card, 6 points on 100,
    // 10.00 owed; the package has 2 uses left after this bill.
    EXPECT_EQ(calls[1], QStringLiteral("notice 13800000001 王芳消费68元，累计1060元，余额460元，积分106，"
                                       "深层补水;面部护理共3次，剩余2次，欠10元"));
    EXPECT_EQ(receipt.ID, billId);
    EXPECT_EQ(receipt.hykh, QStringLiteral("M01"));
    EXPECT_EQ(receipt.hyxm, QStringLiteral("王芳"));
    EXPECT_EQ(receipt.hyjf, 106);
    EXPECT_EQ(receipt.bcjf, 6);
    EXPECT_EQ(receipt.knje, Currency(460));
    EXPECT_EQ(receipt.xfje, Currency(68));
    EXPECT_EQ(receipt.czk, Currency(40));
    EXPECT_EQ(receipt.xj, Currency(10));
    EXPECT_EQ(receipt.qk, Currency(10));
    EXPECT_EQ(receipt.bz, QStringLiteral("下次周五"));
    EXPECT_EQ(receipt.U_Name, QStringLiteral("admin"));
    const BillOutcome& outcome = form->outcome();
    EXPECT_EQ(outcome.billId, billId);
    // ys is the full 68.00; the discount of 8.00 is kept beside it and not taken off.
    EXPECT_EQ(outcome.ys, Currency(68));
    EXPECT_EQ(outcome.yh, Currency(8));
    EXPECT_EQ(outcome.czk, Currency(40));
    EXPECT_EQ(outcome.points, 6);

    // The receipt box unticked and the notice switched off: the save alone.
    calls.clear();
    // Default values have the notice switched off. The balance of 460 given to the next form
    // matches what the first bill left on the card.
    setSmsValues(SmsValues());
    auto next = open(member(Currency(460)));
    addService(*next, "S1", 1, "");
    next->CheckBox1->setChecked(false);
    choose(*next, Mode::PayBankCard);
    next->checkout();
    ASSERT_EQ(next->result(), QDialog::Accepted);
    EXPECT_TRUE(calls.isEmpty()) << calls.join('\n').toStdString();
    EXPECT_EQ(bills(), 2);
}

// The receipt of a cash bill shows the cash handed over and the change, though the bill keeps
// only the net cash; with the box hidden nothing prints, ticked or not.
TEST_F(client_Checkout, ACashReceiptShowsTheCashHandedAndTheChange)
{
    QList<THyxx_Print> printed;
    receipt58Routines().consumption = [&](const THyxx_Print& r) { printed << r; };
    home->write("Sys_Setup.ini", "Print", "AdvComboBox6", "3");
    // The shown round runs first and has to print, the hidden one must not. A single receipt at
    // the end proves both, although the box is ticked each time.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        home->write("Sys_Setup.ini", "Print", "CheckBox6", shown ? "1" : "0");
        auto form = open(member());
        addFacialAndCleanser(*form);
        form->CheckBox1->setChecked(true);
        choose(*form, Mode::PayCash);
        ModalRun::setNextHandler([](QDialog& d) {
            auto& cash = static_cast<TF_xjsf&>(d);
            cash.AdvEdit10->setValue(Currency(120));
            cash.confirm();
        });
        form->checkout();
        ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    }
    // The newest bill keeps 108.00 cash, while the receipt gets the 120.00 handed over and 12.00
    // change.
    EXPECT_EQ(money("select xj from Member_Account where Consumption_ZT=2 order by id desc"), Currency(108));
    ASSERT_EQ(printed.size(), 1);
    const THyxx_Print& r = printed[0];
    EXPECT_EQ(r.xfje, Currency(108));
    EXPECT_EQ(r.xj, Currency(120));
    EXPECT_EQ(r.zl, Currency(12));
    EXPECT_EQ(r.qk, Currency());
    EXPECT_EQ(r.czk, Currency());
    EXPECT_EQ(r.knje, Currency(500));
    EXPECT_EQ(r.hyklx, QStringLiteral("金卡"));
    EXPECT_EQ(r.lxdh, QStringLiteral("13800000001"));
    // 6 points for the facial of 68.00 and 4 for the cleanser of 40.00, which bring the member's
    // 100 to 110.
    EXPECT_EQ(r.bcjf, 10);
    EXPECT_EQ(r.hyjf, 110);
    EXPECT_FALSE(r.xfrq.isEmpty());
}

// A suspended bill keeps its lines and package ticks and nothing else; no money moves.
TEST_F(client_Checkout, SuspendingWritesTheLinesAndBooksNothing)
{
    auto form = open(member());
    addFacialAndCleanser(*form);
    // A line with staff is included on purpose: the commission it has on the form must not reach
    // StaffTC when the bill is only suspended.
    addService(*form, "S2", 2, "Y01");
    tickPackage(*form, 2);
    choose(*form, Mode::PaySuspend);
    form->checkout();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("是否确定要临时保存本单据吗?")});
    EXPECT_EQ(MessageBox::records()[0].caption, QStringLiteral("系统提示"));
    EXPECT_EQ(MessageBox::records()[0].defaultButton, MessageBox::No);
    // Without a queued answer the question falls back to No, and nothing may have been written.
    EXPECT_EQ(count(QStringLiteral("TempSave_Consumption")), 0);

    MessageBox::setNextAnswer(MessageBox::Yes);
    form->checkout();
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_TRUE(form->outcome().suspended);
    zd::ClientDataSet rows;
    ASSERT_TRUE(Select_SQL("select T_ID,zt,sl,dj,U_Name from TempSave_Consumption where Member_ID='M01' "
                           "order by zt,T_ID",
                           rows));
    QStringList got;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const zd::RecordRef row = rows.record(r);
        got << row.asString(u"T_ID") + QStringLiteral(" ") + QString::number(row.asInteger(u"zt")) +
                   QStringLiteral(" ") + QString::number(row.asInteger(u"sl")) + QStringLiteral(" ") +
                   row.asCurrency(u"dj").toString() + QStringLiteral(" ") + row.asString(u"U_Name");
    }
    // Each entry is article, kind, quantity, unit price and user. Kind 1 is a service, 2 a product
    // and 3 a package item, and the rows are sorted by kind and then article.
    EXPECT_EQ(got, QStringList({"S1 1 1 68 admin", "S2 1 2 60 admin", "P1 2 1 40 admin", "S3 3 2 60 admin"}));
    EXPECT_EQ(bills(), 0);
    EXPECT_EQ(count(QStringLiteral("StaffTC")), 0);
    EXPECT_EQ(count(QStringLiteral("StockChange")), 0);
    EXPECT_EQ(balance(), Currency(500));
    // The two uses ticked on the form are not taken from the package; it still has its 4.
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package where Member_ID='M01'").toInt(), 4);
}

// A first tick whose count dialog was cancelled stays ticked at 0 uses; the bill goes through
// without it, saved or suspended, and the package keeps its uses.
TEST_F(client_Checkout, APackageTickLeftAtNoUsesBooksNothing)
{
    // Stored value books a real bill and the suspend round only writes lines, so both ways out of
    // the form are covered for the same empty tick.
    for (const Mode mode : {Mode::PayStoredValue, Mode::PaySuspend}) {
        SCOPED_TRACE(int(mode));
        auto form = open(member());
        addFacialAndCleanser(*form);
        ASSERT_TRUE(packages.locate(u"ID", packageRow));
        ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
        form->tickPackage(true);
        ASSERT_TRUE(packages.fieldByName(u"xzzt").asBoolean());
        // Makes sure the tick really is the odd one meant here, set but with no uses, before the
        // checkout is tried.
        ASSERT_EQ(packages.fieldByName(u"Package_XFCS").asInteger(), 0);
        choose(*form, mode);
        MessageBox::clearRecords();
        if (mode == Mode::PaySuspend)
            MessageBox::setNextAnswer(MessageBox::Yes);
        form->checkout();
        ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
        EXPECT_EQ(scalar("select Package_SYCS from Member_Package where Member_ID='M01'").toInt(), 4);
        EXPECT_EQ(count(QStringLiteral("TempSave_Consumption"), QStringLiteral("T_ID='S3'")), 0);
        EXPECT_EQ(count(QStringLiteral("Member_Consumption"), QStringLiteral("T_ID='S3'")), 0);
    }
    EXPECT_EQ(bills(), 1);
    // Only the suspend round writes to this table; a third row would be the package item with 0
    // uses.
    EXPECT_EQ(count(QStringLiteral("TempSave_Consumption")), 2) << "the facial and the cleanser";
    EXPECT_EQ(balance(), Currency(500 - 108));
}

// A bill that could not be suspended stays on the form as it was, and F5 may try again.
TEST_F(client_Checkout, AFailedSuspendKeepsTheBillOpen)
{
    auto form = open(member());
    addFacialAndCleanser(*form);
    choose(*form, Mode::PaySuspend);
    // Renaming the member makes the server refuse the suspend, as M01 is no longer found. Renaming
    // it back below is all that is needed for the second try.
    exec("update Member set Member_ID='M99' where Member_ID='M01'");
    MessageBox::setNextAnswer(MessageBox::Yes);
    form->checkout();
    // The question comes first and the server's refusal second.
    ASSERT_EQ(messageTexts().size(), 2);
    EXPECT_EQ(messageTexts()[1], QStringLiteral("服务器返回提示！会员“M01”不存在！"));
    // No override cursor may be left on the application after the failure, or the wait cursor
    // would stay over the open form.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->result(), 0);
    EXPECT_FALSE(form->outcome().suspended);
    EXPECT_EQ(form->CDS_Services_Xf->recordCount(), 1);
    EXPECT_EQ(form->CDS_Product_Xf->recordCount(), 1);
    EXPECT_EQ(form->AdvEdit10->value(), Currency(108));
    EXPECT_EQ(count(QStringLiteral("TempSave_Consumption")), 0);

    exec("update Member set Member_ID='M01' where Member_ID='M99'");
    MessageBox::setNextAnswer(MessageBox::Yes);
    form->checkout();
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("TempSave_Consumption"), QStringLiteral("Member_ID='M01'")), 2);
}

// The link is gone when F5 is pressed: the call layer says so, the bill stays, and once the
// server is back the same F5 books it.
TEST_F(client_Checkout, ALostLinkKeepsTheBillForTheNextF5)
{
    // Held by pointer so that the link can be destroyed in the middle of the test, which is what
    // cuts the connection.
    auto link = std::make_unique<zd::test::LossyLink>(server->port());
    connectThrough(*link);
    auto form = open(member());
    addFacialAndCleanser(*form);
    choose(*form, Mode::PayBankCard);
    link.reset();
    form->checkout();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("本地提示：\n连接服务器失败！")});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->result(), 0);
    EXPECT_EQ(form->CDS_Services_Xf->recordCount(), 1);

    // The client now talks to the server directly and logs in anew. The branch is set again before
    // the retry, while the form keeps the bill it had.
    connectTo(*server);
    ASSERT_TRUE(zd::test::logIn(QStringLiteral("admin")));
    Chain_ID = QStringLiteral("01");
    Chain_Name = QStringLiteral("总店");
    // The failed call booked nothing, so the single bill counted afterwards comes from the second
    // checkout.
    EXPECT_EQ(bills(), 0);
    form->checkout();
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(bills(), 1);
    EXPECT_EQ(money("select xyk from Member_Account where Consumption_ZT=2"), Currency(108));
}

// Cancelling the tender dialog or the scan ends the checkout quietly: nothing is sent, the bill
// stays, and the next F5 opens the dialog afresh.
TEST_F(client_Checkout, ACancelledTenderStopsTheCheckoutWithoutAMessage)
{
    zd::test::LossyLink link(server->port());
    connectThrough(link);
    // With the Alipay scan switched on, this mode goes through the scanner, which here returns
    // nothing, instead of booking the amount directly.
    home->write("SysSetup.ini", "MvPay", "Zfb", "1");
    setScanToPay(std::make_unique<CancelledScans>());
    // A scan is not a modal dialog, so the Alipay row expects 0 dialogs while the other modes
    // expect one for each attempt.
    struct Case
    {
        const char* name;
        Mode mode;
        int dialogs; // tender dialogs opened by one F5
    };
    const Case cases[] = {{"cash", Mode::PayCash, 1},
                          {"combined", Mode::PayCombined, 1},
                          {"on account", Mode::PayOnAccount, 1},
                          {"Alipay scan", Mode::PayAlipay, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = open(member());
        addFacialAndCleanser(*form);
        choose(*form, c.mode);
        ModalRun::clearRecords();
        MessageBox::clearRecords();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (c.dialogs)
                ModalRun::setNextHandler([](QDialog& d) {
                    // Whatever was typed in a cancelled attempt is not there the next time.
                    if (auto* cash = qobject_cast<TF_xjsf*>(&d)) {
                        EXPECT_EQ(cash->AdvEdit10->value(), Currency(108));
                        EXPECT_EQ(cash->AdvEdit1->value(), Currency());
                        // The discount is typed in both attempts. If it survived the cancel, the
                        // check above would fail on the second one.
                        cash->AdvEdit1->setValue(Currency(5));
                    }
                    d.reject();
                });
            form->checkout();
        }
        EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
        // One dialog for each of the two attempts shows that the second F5 asks again and does not
        // reuse the cancelled tender.
        EXPECT_EQ(ModalRun::records().size(), 2 * c.dialogs);
        EXPECT_EQ(form->result(), 0);
        EXPECT_EQ(form->CDS_Services_Xf->recordCount(), 1);
        EXPECT_EQ(form->CDS_Product_Xf->recordCount(), 1);
    }
    // Checked once for all modes: no save request left the client in any of the attempts.
    EXPECT_TRUE(link.requestsOf(kSave).isEmpty());
    EXPECT_EQ(bills(), 0);
}

// A walk-in bill has no card, no account and nothing to suspend; the guest's details go with it
// only when "保存为意向会员" is ticked, while the receipt always names the guest.
TEST_F(client_Checkout, AWalkInBillSendsTheGuestOnlyWhenAsked)
{
    home->write("Sys_Setup.ini", "Print", "CheckBox6", "1");
    home->write("Sys_Setup.ini", "Print", "AdvComboBox6", "3");
    QStringList printed;
    receipt58Routines().consumption = [&](const THyxx_Print& r) {
        printed << r.hykh + QStringLiteral(" ") + r.hyxm;
    };
    // The ticked round comes first, so the prospect count must be 1 after both rounds; a guest
    // stored without being asked would make it 2.
    for (const bool asked : {true, false}) {
        auto form = open(BillCustomer());
        for (Mode mode : {Mode::PayStoredValue, Mode::PayOnAccount, Mode::PaySuspend})
            EXPECT_FALSE(form->PayModes[mode]->isEnabled()) << form->PayModes[mode]->text().toStdString();
        // With stored value, on account and suspend disabled, a walk-in bill starts on cash.
        EXPECT_EQ(form->payMode(), Mode::PayCash);
        addService(*form, "S1", 1, "");
        form->Edit_Gkxm->setText(QStringLiteral("李女士"));
        form->Edit_Lxdh->setText(QStringLiteral("13900000000"));
        form->Edit_Lxdz->setText(QStringLiteral("东门路8号"));
        form->Edit_Bzxx->setText(QStringLiteral("朋友介绍"));
        form->CheckBox_Yxhy->setChecked(asked);
        // Only the whole points are booked.
        form->AdvEdit3->setValue(Currency::fromDouble(7.9));
        ModalRun::setNextHandler([](QDialog& d) { static_cast<TF_xjsf&>(d).confirm(); });
        form->checkout();
        ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
        const zd::ClientDataSet& head = *form->CDS_Dj;
        ASSERT_EQ(head.recordCount(), 1);
        EXPECT_EQ(head.fieldByName(u"Member_ID").asString(), QStringLiteral("无"));
        // The 7.9 typed above is cut to 7, not rounded to 8.
        EXPECT_EQ(head.fieldByName(u"Consumption_Integral").asInteger(), 7);
        QStringList guest;
        for (const char16_t* field : {u"Temp_M_Name", u"Temp_M_Tel", u"Temp_M_Add", u"Temp_M_Bz"})
            guest << head.fieldByName(field).asString();
        EXPECT_EQ(guest, asked ? QStringList({"李女士", "13900000000", "东门路8号", "朋友介绍"})
                               : QStringList({"", "", "", ""}));
        EXPECT_EQ(scalar("select Temp_M_Name from Member_Account where Consumption_ZT=2 order by id desc")
                      .toString(),
                  asked ? QStringLiteral("李女士") : QString());
        EXPECT_EQ(count(QStringLiteral("Member_Temp")), 1) << "a prospect only from the first";
    }
    // Both receipts name the guest, also the one whose bill was sent with empty guest fields.
    EXPECT_EQ(printed, QStringList({"无 李女士", "无 李女士"}));
    // Two bills at the list price of 100.00; the gold price of 68.00 does not apply to a walk-in.
    EXPECT_EQ(money("select sum(xj) from Member_Account where Member_ID='无'"), Currency(200));
}

// Each payment mode with its tender dialog, read back from the bill row and the member's balance.
TEST_F(client_Checkout, EachPaymentModeBooksItsTenders)
{
    // One row is one bill: the mode, the starting balance, the total, what happens in the dialog
    // and the nine amounts expected in the database. An empty tender means that the mode opens no
    // dialog.
    struct Case
    {
        const char* name;
        Mode mode;
        double balance; // on the card and in the form
        double total;   // typed over the lines' 108.00, when not 0
        std::function<void(QDialog&)> tender;
        double ys, ss, yh, xj, czk, xyk, djq, wx, zfb;
    };
    // Builds a handler for the combined dialog. It first checks the proposal, which takes as much
    // as the card holds and the rest in cash: a total of 150 with 100 on the card proposes 100
    // stored and 50 cash. Then it types the tenders of the case over it.
    const auto xfsf = [](double cash, double stored, double bank, double weChat, double presetCash,
                         double presetStored, double balance) {
        return [=](QDialog& d) {
            auto& t = static_cast<TF_xfsf&>(d);
            EXPECT_EQ(t.AdvEdit3->value(), Currency::fromDouble(presetCash + presetStored));
            EXPECT_EQ(t.czkje, Currency::fromDouble(balance));
            EXPECT_EQ(t.Tag, 0);
            EXPECT_EQ(t.AdvEdit10->value(), Currency::fromDouble(presetCash));
            EXPECT_EQ(t.AdvEdit9->value(), Currency::fromDouble(presetStored));
            // The sums of the proposal are there before anything is typed.
            EXPECT_EQ(t.AdvEdit4->value(), Currency::fromDouble(presetCash + presetStored));
            EXPECT_EQ(t.AdvEdit6->value(), Currency());
            t.AdvEdit10->setValue(Currency::fromDouble(cash));
            t.AdvEdit9->setValue(Currency::fromDouble(stored));
            t.AdvEdit1->setValue(Currency::fromDouble(bank));
            t.AdvEdit_Wx->setValue(Currency::fromDouble(weChat));
            t.confirm();
        };
    };
    // The member pointer picks the radio button for the part paid now. It is used only when
    // partial is true, so the row that puts everything on account can pass null.
    const auto gz = [](bool partial, QRadioButton* TF_gz::*tender, double paid) {
        return [=](QDialog& d) {
            auto& t = static_cast<TF_gz&>(d);
            EXPECT_EQ(t.xfje, Currency(108));
            EXPECT_EQ(t.AdvEdit1->value(), Currency(108));
            EXPECT_EQ(t.czkje, Currency(500));
            if (partial) {
                t.partOnAccount->setChecked(true);
                (t.*tender)->setChecked(true);
                t.AdvEdit10->setValue(Currency::fromDouble(paid));
            }
            t.confirm();
        };
    };
    // The cash dialog proposes the full total as cash. A discount lowers what is due, so 100
    // handed over with 8 off settles 108 without change.
    const auto cash = [](double handed, double discount) {
        return [=](QDialog& d) {
            auto& t = static_cast<TF_xjsf&>(d);
            EXPECT_EQ(t.AdvEdit3->value(), Currency(108));
            EXPECT_EQ(t.AdvEdit10->value(), Currency(108));
            t.AdvEdit10->setValue(Currency::fromDouble(handed));
            t.AdvEdit1->setValue(Currency::fromDouble(discount));
            t.confirm();
        };
    };
    // Change is taken out of the cash booked: in the combined case 40 + 50 + 28 is 118 for a bill
    // of 108, so 10 goes back and 30 stays as cash. For bills on account ys stays at 108 while ss
    // holds only the part paid now, and the difference is owed.
    const Case cases[] = {
        {"cash with change", Mode::PayCash, 500, 0, cash(120, 0), 108, 108, 0, 108, 0, 0, 0, 0, 0},
        {"cash with a discount", Mode::PayCash, 500, 0, cash(100, 8), 108, 100, 8, 100, 0, 0, 0, 0, 0},
        {"stored value", Mode::PayStoredValue, 500, 0, {}, 108, 108, 0, 0, 108, 0, 0, 0, 0},
        {"stored value to the last cent", Mode::PayStoredValue, 108, 0, {}, 108, 108, 0, 0, 108, 0, 0, 0, 0},
        {"bank card", Mode::PayBankCard, 500, 0, {}, 108, 108, 0, 0, 0, 108, 0, 0, 0},
        {"voucher", Mode::PayVoucher, 500, 0, {}, 108, 108, 0, 0, 0, 0, 108, 0, 0},
        {"WeChat unscanned", Mode::PayWeChat, 500, 0, {}, 108, 108, 0, 0, 0, 0, 0, 108, 0},
        {"Alipay unscanned", Mode::PayAlipay, 500, 0, {}, 108, 108, 0, 0, 0, 0, 0, 0, 108},
        {"combined as proposed", Mode::PayCombined, 500, 0, xfsf(0, 108, 0, 0, 0, 108, 500), 108, 108, 0, 0,
         108, 0, 0, 0, 0},
        {"combined without a balance", Mode::PayCombined, 0, 0, xfsf(108, 0, 0, 0, 108, 0, 0), 108, 108, 0,
         108, 0, 0, 0, 0, 0},
        {"combined over a small balance", Mode::PayCombined, 100, 150, xfsf(50, 100, 0, 0, 50, 100, 100), 150,
         150, 0, 50, 100, 0, 0, 0, 0},
        {"combined with change", Mode::PayCombined, 500, 0, xfsf(40, 0, 50, 28, 0, 108, 500), 108, 108, 0, 30,
         0, 50, 0, 28, 0},
        {"all on account", Mode::PayOnAccount, 500, 0, gz(false, nullptr, 0), 108, 0, 0, 0, 0, 0, 0, 0, 0},
        {"part on account in cash", Mode::PayOnAccount, 500, 0, gz(true, &TF_gz::payCash, 30), 108, 30, 0, 30,
         0, 0, 0, 0, 0},
        {"part on account from the card", Mode::PayOnAccount, 500, 0, gz(true, &TF_gz::payStoredValue, 40),
         108, 40, 0, 0, 40, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Card and stock are put back for each row, because the bills before it have spent the
        // money and sold the cleanser.
        exec({"update Member set Member_Money=" + QString::number(c.balance) + " where Member_ID='M01'",
              "update Stock set P_SL=5 where P_ID='P1' and Chain_ID='01'"});
        auto form = open(member(Currency::fromDouble(c.balance)));
        addFacialAndCleanser(*form);
        if (c.total != 0)
            form->AdvEdit10->setValue(Currency::fromDouble(c.total));
        choose(*form, c.mode);
        ModalRun::clearRecords();
        if (c.tender)
            ModalRun::setNextHandler(c.tender);
        form->checkout();
        ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
        // A mode without a tender dialog must not open one, so the number of dialogs is checked as
        // well as the amounts.
        EXPECT_EQ(ModalRun::records().size(), c.tender ? 1 : 0);
        zd::ClientDataSet row;
        ASSERT_TRUE(Select_SQL("select top 1 YS,SS,YH,xj,czk,xyk,djq,wx,zfb from Member_Account "
                               "where Consumption_ZT=2 order by id desc",
                               row));
        // Has to stay in the order of the columns in the select above, as the two are compared by
        // position.
        const double want[] = {c.ys, c.ss, c.yh, c.xj, c.czk, c.xyk, c.djq, c.wx, c.zfb};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(row.record(0).asCurrency(row.fieldDefs()[i].name), Currency::fromDouble(want[i]))
                << row.fieldDefs()[i].name.toStdString();
        // Only the part booked as czk may leave the card, so for the other tenders the balance
        // must be unchanged.
        EXPECT_EQ(balance(), Currency::fromDouble(c.balance - c.czk));
        EXPECT_EQ(form->outcome().czk, Currency::fromDouble(c.czk));
    }
}

// What the master-data windows set is what the desk charges and books: a card-type price for a
// service and a percentage for a staff category.
TEST_F(client_Checkout, TheSchemesOfMasterDataPriceTheLineAndBookTheCommission)
{
    // Shows the state before a scheme exists: for this service the staff member has no commission,
    // the hint is shown and the add button is disabled. isHidden asks for the label's own state,
    // so it does not depend on the dialog being on screen.
    const auto staffHasNoCommission = [](QDialog& d) {
        auto& dialog = static_cast<TF_Consumption_xfhl&>(d);
        dialog.Staff->AdvEditBtn1->setText(QStringLiteral("Y01"));
        dialog.Staff->pickStaff();
        EXPECT_FALSE(dialog.Staff->Label_Wtc->isHidden());
        EXPECT_FALSE(dialog.Staff->BitBtn1->isEnabled());
        dialog.reject();
    };
    {
        auto form = open(member());
        form->AdvEdit2->setText(QStringLiteral("S3"));
        form->searchServices();
        ModalRun::setNextHandler(staffHasNoCommission);
        form->pickService();
        EXPECT_TRUE(form->CDS_Services_Xf->isEmpty());
    }

    // Per card type: the gold card pays 150.00 for S3; per staff category: 10 % for beauticians.
    const auto perTarget = [](const SchemeConfig& config, const char* target, int type, const char* value) {
        std::unique_ptr<SchemeWindow> w(config.promotions ? newPromotionsWindow(nullptr)
                                                          : newDeductProgramWindow(nullptr));
        w->Edit1->setText(QStringLiteral("S3"));
        ASSERT_TRUE(w->query());
        ModalRun::setNextHandler([&](QDialog& d) {
            auto& e = static_cast<SchemeEditor&>(d);
            e.RadioButton2->setChecked(true);
            ASSERT_TRUE(e.CDS_Rows->locate(config.targetField, QString::fromUtf8(target)));
            ModalRun::setNextHandler([&](QDialog& r) {
                auto& row = static_cast<SchemeRowDialog&>(r);
                row.ComboBox1->setCurrentIndex(type);
                // Setting the index in code does not emit activated, which Qt sends only for a
                // choice by the user, so the signal is raised by hand.
                emit row.ComboBox1->activated(type);
                row.Edit1->setText(QString::fromUtf8(value));
                row.save();
            });
            e.editRow();
            EXPECT_TRUE(e.save()) << messageTexts().join('\n').toStdString();
        });
        EXPECT_TRUE(w->setScheme());
    };
    // The index selects the kind of value: 2 is a fixed price in the promotion scheme, 1 a
    // percentage in the commission scheme. Both are saved before the next form is opened.
    perTarget(promotionScheme(), "金卡", 2, "150");
    perTarget(commissionScheme(), "美容师", 1, "10");

    auto form = open(member());
    addService(*form, "S3", 2, "Y01");
    ASSERT_EQ(form->CDS_Services_Xf->recordCount(), 1);
    EXPECT_EQ(form->CDS_Services_Xf->record(0).asCurrency(u"dj"), Currency(150));
    ASSERT_EQ(form->CDS_Ygtc->recordCount(), 1);
    // 10% of 150 is 15. The quantity of 2 does not double it on this row.
    EXPECT_EQ(form->CDS_Ygtc->record(0).asCurrency(u"tcje"), Currency(15)) << "10% of the unit price";
    // Two uses of the member's package of S3 (150.00 a use) by the same beautician.
    ASSERT_TRUE(packages.locate(u"ID", packageRow));
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<TF_Consumption_xftc&>(d);
        dialog.AdvEdit5->setValue(2);
        dialog.Staff->AdvEditBtn1->setText(QStringLiteral("Y01"));
        dialog.Staff->pickStaff();
        dialog.Staff->addStaff();
        dialog.save();
    });
    form->tickPackage(true);
    // The package use gets a commission row of its own beside that of the service line, even
    // though service and beautician are the same.
    ASSERT_EQ(form->CDS_Ygtc->recordCount(), 2);
    choose(*form, Mode::PayCash);
    ModalRun::setNextHandler([](QDialog& d) { static_cast<TF_xjsf&>(d).confirm(); });
    form->checkout();
    ASSERT_EQ(form->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    // The zt=1 and kind=1 conditions pick the service line and its commission, keeping the package
    // item of the same service out of the result.
    EXPECT_EQ(money("select dj from Member_Consumption where T_ID='S3' and zt=1 order by id desc"),
              Currency(150));
    EXPECT_EQ(money("select tcje from StaffTC where Staff_name='张丽' and T_ID='S3' and kind=1"),
              Currency(15));
}

} // namespace
