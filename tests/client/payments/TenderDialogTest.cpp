#include "../ClientTestSupport.h"

#include "client/payments/ScanToPay.h"
#include "client/payments/TF_gz.h"
#include "client/payments/TF_sf.h"
#include "client/payments/TF_xfsf.h"
#include "client/payments/TF_xjsf.h"
#include "platform/ui/MoneyEdit.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zd::test;
using zd::Currency;
using zd::MessageBox;
using zd::MoneyEdit;
namespace T = TenderText;

namespace {

QString name(const QWidget* w)
{
    return w ? w->objectName() : QStringLiteral("<none>");
}

// Scans answered from a script, every request recorded.
class ScriptedScans : public ScanToPay
{
public:
    struct Call
    {
        PayChannel channel;
        Currency amount;
    };
    std::optional<CollectedScan> collect(PayChannel channel, Currency amount, QWidget*) override
    {
        calls.push_back({channel, amount});
        const bool ok = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        if (!ok)
            return std::nullopt;
        ++orders;
        return CollectedScan{channel, QStringLiteral("ORDER%1").arg(orders), amount};
    }
    std::vector<bool> answers;
    std::vector<Call> calls;
    int orders = 0;
};

class members_TenderDialog : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        // An operator holding every consumption right unless a test takes one away.
        U_Name = QStringLiteral("lina");
        Qx[Rights::M_Consume] = QStringLiteral("11111111");
    }
    void TearDown() override
    {
        setScanToPay(nullptr);
        ClientTest::TearDown();
    }

    // Shown and active, so keys and focus behave as for the cashier.
    template <typename Dialog> void open(Dialog& d)
    {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    // A key where the focus is.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }
    // Replaces a field's text as the cashier does: into the field, select all, type (an empty
    // text deletes the selection).
    static void type(QLineEdit* edit, const char* text)
    {
        edit->setFocus();
        edit->selectAll();
        if (*text)
            QTest::keyClicks(edit, QString::fromUtf8(text));
        else
            QTest::keyClick(edit, Qt::Key_Backspace);
    }
    ScriptedScans* installScans(std::vector<bool> answers)
    {
        auto scans = std::make_unique<ScriptedScans>();
        scans->answers = std::move(answers);
        ScriptedScans* raw = scans.get();
        setScanToPay(std::move(scans));
        return raw;
    }
    void switchScans(bool weChat, bool alipay)
    {
        home->write("SysSetup.ini", "MvPay", "Wx", weChat ? "1" : "0");
        home->write("SysSetup.ini", "MvPay", "Zfb", alipay ? "1" : "0");
    }
};

TEST_F(members_TenderDialog, CombinedDialogWalksItsFieldsAndNeverConfirmsOnEnter)
{
    TF_xfsf d;
    d.setReceivableInCash(money("100"));
    open(d);
    EXPECT_EQ(name(QApplication::focusWidget()), "AdvEdit10");

    const QStringList walk = {"AdvEdit9",    "AdvEdit1", "AdvEdit2",     "AdvEdit_Wx",
                              "AdvEdit_Zfb", "AdvEdit7", "confirmButton"};
    for (const QString& next : walk) {
        press(Qt::Key_Return);
        EXPECT_EQ(name(QApplication::focusWidget()), next);
    }
    EXPECT_TRUE(d.isVisible()) << "Enter in the discount only moves to the button";

    const std::pair<int, const char*> jumps[] = {{Qt::Key_F3, "AdvEdit9"},    {Qt::Key_F4, "AdvEdit1"},
                                                 {Qt::Key_F5, "AdvEdit2"},    {Qt::Key_F6, "AdvEdit_Wx"},
                                                 {Qt::Key_F7, "AdvEdit_Zfb"}, {Qt::Key_F2, "AdvEdit10"}};
    for (const auto& [key, target] : jumps) {
        press(key);
        EXPECT_EQ(name(QApplication::focusWidget()), target) << key;
    }

    for (MoneyEdit* result : {d.AdvEdit3, d.AdvEdit4, d.AdvEdit5, d.AdvEdit6, d.AdvEdit8}) {
        d.AdvEdit1->setFocus();
        result->setFocus();
        EXPECT_EQ(name(QApplication::focusWidget()), "AdvEdit10") << name(result).toStdString();
    }

    d.confirmButton->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted) << "Enter on the button presses it";
}

// The way every caller runs a dialog: modally, taking the split only after OK.
TEST_F(members_TenderDialog, ACallerRunsTheDialogModallyAndTakesTheSplitOnlyAfterOk)
{
    struct Case
    {
        const char* name;
        Qt::Key key;
        int result;
    };
    const Case cases[] = {{"=", Qt::Key_Equal, QDialog::Accepted},
                          {"Esc", Qt::Key_Escape, QDialog::Rejected}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TF_xfsf d;
        d.setReceivableInCash(money("88.8"));
        zd::ModalRun::setNextHandler([&](QDialog& shown) {
            auto* cash = shown.findChild<MoneyEdit*>("AdvEdit10");
            type(cash, "100");
            QTest::keyClick(cash, c.key);
        });
        ASSERT_EQ(zd::execModal(d), c.result);
        if (c.result != QDialog::Accepted)
            continue;
        const TenderSplit s = d.split();
        EXPECT_EQ(s.ys, money("88.8"));
        EXPECT_EQ(s.xj, money("100"));
        EXPECT_EQ(s.zl, money("11.2"));
        EXPECT_EQ(s.ssxj, money("88.8"));
        EXPECT_EQ(s.ss, money("88.8"));
    }
}

TEST_F(members_TenderDialog, EqualsConfirmsAndIsNeverTyped)
{
    struct Case
    {
        const char* typed; // into cash, then "="
        bool accepted;
        const char* message;
    };
    const Case cases[] = {{"150", true, nullptr}, {"80", false, T::kDebtQuestion}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MessageBox::clearRecords();
        TF_xfsf d;
        d.setReceivableInCash(money("100"));
        open(d);
        type(d.AdvEdit10, c.typed);
        press(Qt::Key_Equal);
        EXPECT_EQ(d.AdvEdit10->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(messageTexts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    }
}

TEST_F(members_TenderDialog, ResultsFollowThePresetAndEveryTypedAmount)
{
    // The bill proposes stored value up to the balance and the rest as cash.
    TF_xfsf d;
    d.setReceivable(money("100"));
    d.setAmount(TenderField::StoredValue, money("60"));
    d.setAmount(TenderField::Cash, money("40"));
    d.czkje = money("60");
    open(d);
    struct Step
    {
        QLineEdit* field;
        const char* typed;
        // received, discount, debt, change
        std::array<const char*, 4> shown;
    };
    const Step steps[] = {
        {nullptr, "", {"100.00", "0.00", "0.00", "0.00"}},
        {d.AdvEdit10, "50", {"100.00", "0.00", "0.00", "10.00"}},
        {d.AdvEdit7, "5", {"95.00", "5.00", "0.00", "15.00"}},
        {d.AdvEdit10, "20", {"80.00", "5.00", "15.00", "0.00"}},
        {d.AdvEdit10, "", {"60.00", "5.00", "35.00", "0.00"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        if (s.field)
            type(s.field, s.typed);
        const QStringList got = {d.AdvEdit4->text(), d.AdvEdit5->text(), d.AdvEdit6->text(),
                                 d.AdvEdit8->text()};
        EXPECT_EQ(got, (QStringList{s.shown[0], s.shown[1], s.shown[2], s.shown[3]}));
    }
    EXPECT_EQ(d.AdvEdit3->text(), "100.00");

    MessageBox::setNextAnswer(MessageBox::Yes);
    d.confirm();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.AdvEdit10->text(), "0.00") << "an empty field becomes 0";
    const TenderSplit s = d.split();
    EXPECT_EQ(s.ys, money("100"));
    EXPECT_EQ(s.ss, money("60"));
    EXPECT_EQ(s.yh, money("5"));
    EXPECT_EQ(s.czk, money("60"));
    EXPECT_EQ(s.qk, money("35"));
    EXPECT_TRUE(s.xj.isZero() && s.ssxj.isZero() && s.zl.isZero());
}

TEST_F(members_TenderDialog, RightsDecideTheDiscountAndTheDebt)
{
    struct Case
    {
        const char* name;
        QString rights;
        bool combined;
        bool discountTyped;
        QStringList messages; // for cash 80 of 100, with the question answered No
    };
    const QString debtQ = QString::fromUtf8(T::kDebtQuestion);
    const Case cases[] = {
        {"every right", "11111111", true, true, {debtQ}},
        {"no discount right", "11111110", true, false, {debtQ}},
        {"no debt right", "11111101", true, true, {QString::fromUtf8(T::kNoDebtRight)}},
        {"no right: the dialog without stored value asks nobody's right", "00000000", false, true, {debtQ}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Qx[Rights::M_Consume] = c.rights;
        MessageBox::clearRecords();
        std::unique_ptr<TenderDialog> d;
        if (c.combined)
            d = std::make_unique<TF_xfsf>();
        else
            d = std::make_unique<TF_sf>();
        d->setReceivable(money("100"));
        d->setAmount(TenderField::Cash, money("80"));
        open(*d);
        MoneyEdit* discount = d->editFor(TenderField::Discount);
        type(discount, "3");
        EXPECT_EQ(discount->text(), c.discountTyped ? "3" : "0.00");
        discount->setValue(Currency());

        d->editFor(TenderField::BankCard)->setFocus();
        if (c.messages == QStringList{debtQ})
            MessageBox::setNextAnswer(MessageBox::No);
        d->confirm();
        EXPECT_EQ(messageTexts(), c.messages);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(name(QApplication::focusWidget()), "AdvEdit10");
        EXPECT_EQ(MessageBox::pendingAnswers(), 0);
    }
}

TEST_F(members_TenderDialog, DebtAgreedTravelsWithItsCashAndRefundsForbidIt)
{
    TF_xfsf d;
    d.setReceivableInCash(money("100"));
    type(d.AdvEdit10, "80");
    MessageBox::setNextAnswer(MessageBox::Yes);
    d.confirm();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    const TenderSplit s = d.split();
    EXPECT_EQ(s.ss, money("80"));
    EXPECT_EQ(s.qk, money("20"));
    EXPECT_EQ(s.ssxj, money("80"));
    EXPECT_TRUE(s.zl.isZero());

    TF_sf refund;
    refund.setRefund(true);
    refund.setReceivableInCash(money("100"));
    refund.setAmount(TenderField::Cash, money("80"));
    MessageBox::clearRecords();
    refund.confirm();
    EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(T::kRefundShort)});
    EXPECT_NE(refund.result(), QDialog::Accepted);
}

TEST_F(members_TenderDialog, BalanceCheckHoldsOnlyWithTagZero)
{
    struct Case
    {
        int tag;
        const char* storedValue;
        bool accepted;
    };
    const Case cases[] = {{0, "50", true}, {0, "50.01", false}, {1, "50.01", true}, {1, "80", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedValue);
        MessageBox::clearRecords();
        TF_xfsf d;
        d.czkje = money("50");
        d.Tag = c.tag;
        d.setReceivable(money("100"));
        d.setAmount(TenderField::StoredValue, money(c.storedValue));
        d.setAmount(TenderField::Cash, money("100") - money(c.storedValue));
        open(d);
        d.confirm();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(T::kCardBalance)});
            EXPECT_EQ(name(QApplication::focusWidget()), "AdvEdit9");
            EXPECT_EQ(MessageBox::records().front().caption, "系统提示");
        } else {
            EXPECT_EQ(d.split().czk, money(c.storedValue));
        }
    }
}

TEST_F(members_TenderDialog, ACollectedScanIsKeptAndNeverTakenTwice)
{
    switchScans(true, true);
    ScriptedScans* scans = installScans({true, false, true});
    TF_xfsf d;
    d.setReceivableInCash(money("100"));
    d.setAmount(TenderField::WeChat, money("30"));
    d.setAmount(TenderField::Alipay, money("20"));
    d.setAmount(TenderField::Cash, money("50"));
    open(d);

    d.confirm(); // WeChat taken, Alipay fails
    ASSERT_EQ(scans->calls.size(), 2u);
    EXPECT_EQ(scans->calls[0].channel, PayChannel::WeChat);
    EXPECT_EQ(scans->calls[0].amount, money("30"));
    EXPECT_EQ(scans->calls[1].channel, PayChannel::Alipay);
    EXPECT_EQ(scans->calls[1].amount, money("20"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.AdvEdit_Wx->isReadOnly());
    EXPECT_FALSE(d.AdvEdit_Zfb->isReadOnly());
    type(d.AdvEdit_Wx, "99");
    EXPECT_EQ(d.AdvEdit_Wx->text(), "30.00") << "the collected amount cannot change";

    // Esc asks before dropping the collected WeChat amount; No keeps the dialog.
    MessageBox::clearRecords();
    MessageBox::setNextAnswer(MessageBox::No);
    press(Qt::Key_Escape);
    EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(kDropScansQuestion)});
    EXPECT_TRUE(d.isVisible());

    d.confirm(); // only Alipay again
    ASSERT_EQ(scans->calls.size(), 3u);
    EXPECT_EQ(scans->calls[2].channel, PayChannel::Alipay);
    ASSERT_EQ(d.result(), QDialog::Accepted);
    const TenderSplit s = d.split();
    const QList<CollectedScan> taken = {{PayChannel::WeChat, "ORDER1", money("30")},
                                        {PayChannel::Alipay, "ORDER2", money("20")}};
    EXPECT_EQ(s.scans, taken);
    EXPECT_EQ(s.wx, money("30"));
    EXPECT_EQ(s.zfb, money("20"));
}

TEST_F(members_TenderDialog, ScanSwitchesRefundsAndTheMissingLibrary)
{
    struct Case
    {
        const char* name;
        bool weChatOn;
        bool alipayOn;
        bool refund;
        bool withDouble;
        int calls;
        bool accepted;
        QStringList messages;
    };
    const Case cases[] = {
        {"switches off: recorded without a scan", false, false, false, true, 0, true, {}},
        {"only Alipay scanned", false, true, false, true, 1, true, {}},
        {"refunds take nothing by scanning", true, true, true, true, 0, true, {}},
        {"the scan dialog left without a payment", true, false, false, false, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearRecords();
        switchScans(c.weChatOn, c.alipayOn);
        ScriptedScans* scans = c.withDouble ? installScans({true, true}) : nullptr;
        if (!c.withDouble)
            setScanToPay(nullptr);
        TF_sf d;
        d.setRefund(c.refund);
        d.setReceivable(money("100"));
        d.setAmount(TenderField::WeChat, money("40"));
        d.setAmount(TenderField::Alipay, money("10"));
        d.setAmount(TenderField::Cash, money("50"));
        d.confirm();
        if (scans) {
            EXPECT_EQ(int(scans->calls.size()), c.calls);
        }
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(messageTexts(), c.messages);
        if (c.accepted) {
            EXPECT_EQ(d.split().wx, money("40"));
            EXPECT_EQ(int(d.split().scans.size()), c.calls);
        }
    }
}

TEST_F(members_TenderDialog, DialogWithoutStoredValueKeysAndRemark)
{
    TF_sf d;
    d.setReceivableInCash(money("100"));
    open(d);
    EXPECT_EQ(d.findChild<MoneyEdit*>("AdvEdit9"), nullptr) << "no stored-value field";

    const QStringList walk = {"AdvEdit1", "AdvEdit2", "AdvEdit_Wx", "AdvEdit_Zfb", "AdvEdit7"};
    for (const QString& next : walk) {
        press(Qt::Key_Return);
        EXPECT_EQ(name(QApplication::focusWidget()), next);
    }
    const std::pair<int, const char*> jumps[] = {{Qt::Key_F2, "AdvEdit10"},
                                                 {Qt::Key_F3, "AdvEdit1"},
                                                 {Qt::Key_F4, "AdvEdit2"},
                                                 {Qt::Key_F6, "AdvEdit_Zfb"}};
    for (const auto& [key, target] : jumps) {
        press(key);
        EXPECT_EQ(name(QApplication::focusWidget()), target) << key;
    }
    d.AdvEdit8->setFocus();
    EXPECT_EQ(name(QApplication::focusWidget()), "AdvEdit10") << "the change cannot be typed in";

    // F5 with a refusal: the message, then the focus in the WeChat field.
    type(d.AdvEdit1, "120");
    press(Qt::Key_F5);
    EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(T::kOverTendered)});
    EXPECT_EQ(name(QApplication::focusWidget()), "AdvEdit_Wx");
    EXPECT_TRUE(d.isVisible());

    type(d.AdvEdit1, "0");
    d.AdvEdit9->setText("首次办卡");
    d.AdvEdit7->setFocus();
    press(Qt::Key_Return);
    ASSERT_EQ(d.result(), QDialog::Accepted) << "Enter in the discount confirms";
    EXPECT_EQ(d.split().bz, "首次办卡");
    EXPECT_TRUE(d.split().czk.isZero());
}

TEST_F(members_TenderDialog, CashDialogRules)
{
    struct Case
    {
        const char* cash;
        const char* discount;
        int key; // pressed in cash
        bool accepted;
        const char* change;
        const char* message;
    };
    const Case cases[] = {
        {"99.99", "0", Qt::Key_Return, false, "0.00", T::kCashShort},
        {"100", "0", Qt::Key_Return, true, "0.00", nullptr},
        {"99.99", "0.01", Qt::Key_F5, true, "0.00", nullptr},
        {"150", "10", Qt::Key_F5, true, "60.00", nullptr},
        {"", "0", Qt::Key_F5, false, "0.00", T::kCashShort},
        {"150", "100.01", Qt::Key_Return, false, "150.00", T::kDiscountOverDue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cash) + "/" + c.discount);
        MessageBox::clearRecords();
        TF_xjsf d;
        d.setReceivableInCash(money("100"));
        open(d);
        type(d.AdvEdit1, c.discount);
        type(d.AdvEdit10, c.cash);
        EXPECT_EQ(d.AdvEdit8->text(), c.change);
        press(c.key);
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(messageTexts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        if (c.accepted) {
            const TenderSplit s = d.split();
            EXPECT_EQ(s.ys, money("100"));
            EXPECT_EQ(s.xj, money(c.cash));
            EXPECT_EQ(s.yh, money(c.discount));
            EXPECT_EQ(s.ss, money("100") - money(c.discount));
            EXPECT_EQ(s.ssxj, s.ss);
            EXPECT_EQ(s.zl, money(c.change));
        } else if (c.message == T::kCashShort) {
            EXPECT_EQ(name(QApplication::focusWidget()), "AdvEdit10");
            EXPECT_EQ(d.AdvEdit10->text(), *c.cash ? c.cash : "0.00") << "an empty cash text becomes 0";
        }
    }

    TF_xjsf d;
    d.setReceivable(money("100"));
    open(d);
    d.AdvEdit1->setFocus();
    press(Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(members_TenderDialog, OnAccountDialogRules)
{
    struct Case
    {
        const char* name;
        bool partial;
        QString tender;
        const char* paid;
        bool accepted;
        const char* message;
        const char* onAccount;
    };
    const Case cases[] = {
        {"all on account", false, "payCash", "", true, nullptr, "100.00"},
        {"thirty in cash", true, "payCash", "30", true, nullptr, "70.00"},
        {"stored value above the balance", true, "payStoredValue", "60", false, T::kCardBalance, "40.00"},
        {"stored value within it", true, "payStoredValue", "50", true, nullptr, "50.00"},
        {"more than the bill", true, "payBankCard", "120", false, T::kPaidOverBill, "0.00"},
        {"an empty part", true, "payVoucher", "", true, nullptr, "100.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearRecords();
        TF_gz d;
        d.setReceivable(money("100"));
        d.czkje = money("50");
        open(d);
        EXPECT_TRUE(d.allOnAccount->isChecked());
        EXPECT_FALSE(d.amountGroup->isEnabled());
        EXPECT_EQ(d.AdvEdit1->text(), "100.00");
        if (c.partial) {
            d.partOnAccount->click();
            EXPECT_TRUE(d.amountGroup->isEnabled());
            EXPECT_EQ(name(QApplication::focusWidget()), "AdvEdit10");
            d.findChild<QRadioButton*>(c.tender)->click();
            type(d.AdvEdit10, c.paid);
            EXPECT_EQ(d.AdvEdit1->text(), c.onAccount);
            press(Qt::Key_Return);
            EXPECT_EQ(name(QApplication::focusWidget()), "confirmButton");
        }
        press(Qt::Key_F5);
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(messageTexts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        if (!c.accepted) {
            EXPECT_EQ(name(QApplication::focusWidget()), "AdvEdit10");
            continue;
        }
        const TenderSplit s = d.split();
        const Currency paid = c.partial ? money(*c.paid ? c.paid : "0") : Currency();
        EXPECT_EQ(s.ys, money("100"));
        EXPECT_EQ(s.ss, paid);
        EXPECT_EQ(s.qk, money("100") - paid);
        const bool cash = c.partial && c.tender == "payCash";
        EXPECT_EQ(s.xj, cash ? paid : Currency());
        EXPECT_EQ(s.ssxj, cash ? paid : Currency()) << "the cash of a part paid now is kept";
        EXPECT_EQ(s.czk, c.tender == "payStoredValue" ? paid : Currency());
    }
}

} // namespace
