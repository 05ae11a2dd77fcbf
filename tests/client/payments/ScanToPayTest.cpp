#include "PayServiceFixture.h"

#include "client/payments/ScanToPay.h"
#include "client/payments/ServiceCall.h"
#include "client/payments/TF_WxFk.h"
#include "client/payments/TF_ZfbFk.h"
#include "client/payments/TF_sf.h"
#include "platform/ui/MoneyEdit.h"

#include <QLabel>
#include <QTimer>

using namespace zd::test;
using zd::Currency;
using zd::MessageBox;
using zd::ModalRun;

namespace {

class payments_ScanToPay : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        service = std::make_unique<PayService>(*home, QStringList{"--script", "POOR=declined", "--script",
                                                                  "BUSY=error", "--script", "WAIT=pending",
                                                                  "--pending-queries", "1", "--script",
                                                                  "SLOW=slow", "--slow-ms", "600"});
        ASSERT_TRUE(service->ready()) << service->sim().log().toStdString();
        MessageBox::clearRecords();
        ModalRun::clearRecords();
    }
    void TearDown() override
    {
        service.reset();
        FreshServerTest::TearDown();
    }

    std::optional<CollectedScan> scan(PayChannel channel, Currency amount, const QStringList& codes)
    {
        answerScanWith(codes);
        return scanToPay().collect(channel, amount, nullptr);
    }
    QList<QVariantList> attempts() { return payAttempts(databaseFileOf(*server)); }
    QList<PayJournalEntry> requests() { return service->sim().journal(); }

    std::unique_ptr<PayService> service;
};

TEST_F(payments_ScanToPay, APaidCodeIsCollectedUnderTheDialogsOrderNumberAndLogged)
{
    const std::optional<CollectedScan> weChat =
        scan(PayChannel::WeChat, money("12.34"), {"  134567890123456789 "});
    ASSERT_TRUE(weChat) << messageTexts().join('\n').toStdString();
    EXPECT_TRUE(weChat->orderNo.startsWith(u"WFK")) << weChat->orderNo.toStdString();
    EXPECT_EQ(weChat->orderNo.size(), 3 + 14 + 4);
    EXPECT_EQ(weChat->amount, money("12.34"));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("支付成功！")});

    const std::optional<CollectedScan> alipay =
        scan(PayChannel::Alipay, money("0.015"), {"284567890123456789"});
    ASSERT_TRUE(alipay) << messageTexts().join('\n').toStdString();
    EXPECT_TRUE(alipay->orderNo.startsWith(u"ZFK"));

    const QList<PayJournalEntry> r = requests();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].code, u"134567890123456789") << "the code is sent trimmed";
    EXPECT_EQ(r[0].amountFen, u"1234");
    EXPECT_EQ(r[1].amountFen, u"2") << "0.015 yuan is rounded to 2 fen, not cut to 1";
    EXPECT_EQ(r[1].channel, u"zfb");

    const QList<QVariantList> log = attempts();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0][0].toString(), weChat->orderNo);
    EXPECT_EQ(log[0][1].toString(), u"wx");
    EXPECT_DOUBLE_EQ(log[0][2].toDouble(), 12.34);
    EXPECT_EQ(log[0][3].toString(), u"paid");
    EXPECT_EQ(log[0][5].toString(), u"admin");
    for (const QVariantList& row : log)
        for (const QVariant& v : row)
            EXPECT_FALSE(v.toString().contains(u"4567890123456789")) << "no pay code in the log";
}

TEST_F(payments_ScanToPay, EachOutcomeLeavesTheDialogAsTheCashierNeedsIt)
{
    struct Case
    {
        const char* name;
        QStringList codes;
        bool collected;
        int payRequests;
        int queries;
        int charges;
        QStringList messages;
        QStringList outcomes; // of the attempts in the log
    };
    const Case cases[] = {
        {"declined, then another code on the same order",
         {"POOR", "RICH"},
         true,
         2,
         0,
         1,
         {QStringLiteral("支付失败！\n付款码余额不足"), QStringLiteral("支付成功！")},
         {"declined", "paid"}},
        {"pending: asked again, never charged again",
         {"WAIT"},
         true,
         1,
         2,
         1,
         {QStringLiteral("支付成功！")},
         {"paid"}},
        {"the service refuses: nothing charged, the dialog stays",
         {"BUSY"},
         false,
         1,
         0,
         0,
         {QStringLiteral("支付失败！\n系统繁忙，请稍后再试")},
         {"error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearRecords();
        const int before = int(requests().size());
        const int chargesBefore = service->sim().charges();
        const int attemptsBefore = int(attempts().size());
        const std::optional<CollectedScan> got = scan(PayChannel::WeChat, money("30"), c.codes);
        EXPECT_EQ(got.has_value(), c.collected);
        EXPECT_EQ(messageTexts(), c.messages);
        const QList<PayJournalEntry> r = requests().mid(before);
        EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const PayJournalEntry& e) { return e.op == u"pay"; }),
                  c.payRequests);
        EXPECT_EQ(
            std::count_if(r.begin(), r.end(), [](const PayJournalEntry& e) { return e.op == u"query"; }),
            c.queries);
        for (const PayJournalEntry& e : r)
            EXPECT_EQ(e.orderNo, r.first().orderNo) << "one order number for the dialog's life";
        EXPECT_EQ(service->sim().charges() - chargesBefore, c.charges);
        QStringList outcomes;
        for (const QVariantList& row : attempts().mid(attemptsBefore))
            outcomes << row[3].toString();
        EXPECT_EQ(outcomes, c.outcomes);
    }
}

TEST_F(payments_ScanToPay, AnUnconfirmedPaymentIsAskedAgainOnSaveAndCannotBeScannedAgain)
{
    // Pending longer than the dialog asks by itself: the cashier decides when to ask again.
    ASSERT_TRUE(service->sim().control(QStringLiteral("pending-queries %1").arg(kAutoQueries)));
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<ScanPayDialog&>(d);
        dialog.AdvEdit4->setText(QStringLiteral("WAIT"));
        dialog.save();
        ASSERT_TRUE(dialog.unconfirmed());
        EXPECT_TRUE(dialog.AdvEdit4->isReadOnly()) << "a new code would charge twice";
        EXPECT_TRUE(messageTexts().last().startsWith(QStringLiteral("支付结果尚未确认！")));
        // Esc asks, and No keeps the dialog.
        MessageBox::setNextAnswer(MessageBox::No);
        dialog.reject();
        EXPECT_TRUE(dialog.isVisible());
        dialog.save();
    });
    const std::optional<CollectedScan> got = scanToPay().collect(PayChannel::WeChat, money("8"), nullptr);
    ASSERT_TRUE(got) << messageTexts().join('\n').toStdString();
    const QList<PayJournalEntry> r = requests();
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const PayJournalEntry& e) { return e.op == u"pay"; }), 1);
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const PayJournalEntry& e) { return e.op == u"query"; }),
              kAutoQueries + 1);
    EXPECT_EQ(service->sim().charges(), 1);
    EXPECT_EQ(attempts().last()[3].toString(), u"paid");
}

TEST_F(payments_ScanToPay, ASecondEnterWhileTheServiceAnswersMakesNoSecondCall)
{
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<ScanPayDialog&>(d);
        dialog.AdvEdit4->setText(QStringLiteral("SLOW"));
        // A scanner sends the code and Enter twice; the second comes while the first is asked.
        QTimer::singleShot(100, &dialog, [&dialog] {
            EXPECT_TRUE(dialog.busy());
            EXPECT_FALSE(dialog.AdvEdit4->isEnabled());
            QTest::keyClick(dialog.AdvEdit4, Qt::Key_Return);
            dialog.save();
            dialog.reject();
        });
        QTest::keyClick(dialog.AdvEdit4, Qt::Key_Return);
    });
    const std::optional<CollectedScan> got = scanToPay().collect(PayChannel::WeChat, money("5"), nullptr);
    ASSERT_TRUE(got) << "Esc while the service answers does not drop the payment";
    EXPECT_EQ(requests().size(), 1);
    EXPECT_EQ(attempts().size(), 1);
}

TEST_F(payments_ScanToPay, WhatNeverReachesTheService)
{
    struct Case
    {
        const char* name;
        PayChannel channel;
        bool onlyRecords;
        const char* amount;
        QStringList codes;
        bool collected;
        QStringList messages;
    };
    const Case cases[] = {
        {"WeChat only records", PayChannel::WeChat, true, "20", {}, true, {}},
        {"Alipay only records", PayChannel::Alipay, true, "20", {}, true, {}},
        {"a blank code",
         PayChannel::WeChat,
         false,
         "20",
         {"   "},
         false,
         {QStringLiteral("付款码不能为空！")}},
        {"an amount of 0", PayChannel::Alipay, false, "0", {"OK"}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearRecords();
        service->switchOn(true, true, c.onlyRecords, c.onlyRecords);
        ModalRun::setNextHandler([&c](QDialog& d) {
            auto& dialog = static_cast<ScanPayDialog&>(d);
            EXPECT_EQ(dialog.Label_Ts->isVisible(), c.onlyRecords);
            EXPECT_EQ(dialog.AdvEdit4->isVisible(), !c.onlyRecords);
            for (const QString& code : c.codes)
                dialog.AdvEdit4->setText(code);
            dialog.save();
            if (dialog.isVisible())
                dialog.done(QDialog::Rejected);
        });
        const std::optional<CollectedScan> got = scanToPay().collect(c.channel, money(c.amount), nullptr);
        EXPECT_EQ(got.has_value(), c.collected);
        if (got) {
            EXPECT_TRUE(got->orderNo.isEmpty()) << "nothing charged, no order to link";
        }
        EXPECT_EQ(messageTexts(), c.messages);
    }
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(attempts().isEmpty());
}

TEST_F(payments_ScanToPay, TheDialogsShowTheirChannelsTexts)
{
    const struct
    {
        std::function<ScanPayDialog*()> make;
        const char* caption;
        const char* prefix;
        const char* amount;
        const char* notice;
    } cases[] = {
        {[] { return new TF_WxFk; }, "微信付款", "WFK", "12.50元", "未启动微信扫码功能，请直接保存。"},
        {[] { return new TF_ZfbFk; }, "支付宝付款", "ZFK", "12.50", "未启动支付宝扫码功能，请直接保存。"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<ScanPayDialog> d(c.make());
        d->ssje = money("12.5");
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(d->Label_Ddh->text().startsWith(QString::fromUtf8(c.prefix)));
        EXPECT_EQ(d->Label_Ddh->text(), d->orderNo());
        EXPECT_EQ(d->Label_Je->text(), QString::fromUtf8(c.amount));
        EXPECT_EQ(d->Label_Ts->text(), QString::fromUtf8(c.notice));
        EXPECT_FALSE(d->Label_Ts->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), d->AdvEdit4);
    }
}

// Both channels in one tender dialog, through the real scan dialogs and the service.
TEST_F(payments_ScanToPay, ATenderWithWeChatAndAlipayScansBothAndKeepsTheirOrders)
{
    U_Name = QStringLiteral("admin");
    TF_sf tender;
    tender.setReceivable(money("100"));
    tender.setAmount(TenderField::Cash, money("50"));
    tender.setAmount(TenderField::WeChat, money("30"));
    tender.setAmount(TenderField::Alipay, money("20"));
    answerScanWith({"WX1"});
    answerScanWith({"ZFB1"});
    tender.confirm();
    ASSERT_EQ(tender.result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    const QList<CollectedScan> scans = tender.split().scans;
    ASSERT_EQ(scans.size(), 2);
    EXPECT_EQ(scans[0].channel, PayChannel::WeChat);
    EXPECT_EQ(scans[1].channel, PayChannel::Alipay);
    EXPECT_EQ(service->sim().charges(), 2);
    EXPECT_EQ(requests()[0].amountFen, u"3000");
    EXPECT_EQ(requests()[1].amountFen, u"2000");
}

} // namespace
