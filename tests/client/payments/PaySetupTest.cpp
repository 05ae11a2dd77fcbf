#include "PayServiceFixture.h"

#include "client/payments/TF_PaySetup.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTabWidget>

#include <sys/stat.h>

using namespace zd::test;
using zd::Currency;
using zd::MessageBox;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

int modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class payments_PaySetup : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        keyFile = home->filePath("shop_key.pem");
        QFile f(keyFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray pem = makePrivateKey(home->folder());
        ASSERT_FALSE(pem.isEmpty());
        f.write(pem);
        f.close();
        home->write("SysSetup.ini", "MvPay", "Note", "kept");
        MessageBox::clearRecords();
    }

    // Both channels on and scanned, every field filled as a new shop would.
    static void fillAll(TF_PaySetup& w, const QString& keyFile)
    {
        w.CheckBox_Zfb->setChecked(true);
        w.AdvEdit_ZfbAppID->setText(QStringLiteral(" 2021000000000001 "));
        w.AdvEdit_ZfbSpbt->setText(QStringLiteral("美容消费"));
        w.AdvEdit_Zfbsswj->setText(keyFile);
        w.CheckBox_Wx->setChecked(true);
        w.AdvEdit_APP_ID->setText(QStringLiteral("wx5a0c4e8f"));
        w.AdvEdit_Wxspbt->setText(QStringLiteral("美容消费"));
        w.AdvEdit_MCH_ID->setText(QStringLiteral("1900000109"));
        w.AdvEdit_KEYID->setText(QString::fromLatin1(kTestWeChatKey));
    }

    QString settingsFile() const { return home->filePath("SysSetup.ini"); }
    QString keyFile;
};

TEST_F(payments_PaySetup, AFailedCheckWritesNothing)
{
    const QString missing = home->filePath("missing.pem");
    const QString notAKey = home->filePath("notakey.pem");
    {
        QFile f(notAKey);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("-----BEGIN PRIVATE KEY-----\nnonsense\n-----END PRIVATE KEY-----\n");
    }
    struct Case
    {
        const char* name;
        std::function<void(TF_PaySetup&)> spoil;
        const char* message;
        int page;
        const char* focus;
    };
    const Case cases[] = {
        {"App ID", [](TF_PaySetup& w) { w.AdvEdit_ZfbAppID->setText("  "); }, "支付宝App ID不能为空！", 0,
         "AdvEdit_ZfbAppID"},
        {"Alipay title", [](TF_PaySetup& w) { w.AdvEdit_ZfbSpbt->clear(); }, "商品标题不能为空！", 0,
         "AdvEdit_ZfbSpbt"},
        {"key file", [](TF_PaySetup& w) { w.AdvEdit_Zfbsswj->clear(); }, "请选择私钥文件！", 0,
         "Button_Zfbsswj"},
        {"unreadable key file", [&](TF_PaySetup& w) { w.AdvEdit_Zfbsswj->setText(missing); },
         "私钥文件无法读取！", 0, "Button_Zfbsswj"},
        {"not a key", [&](TF_PaySetup& w) { w.AdvEdit_Zfbsswj->setText(notAKey); },
         "私钥文件不是有效的私钥！", 0, "Button_Zfbsswj"},
        {"App ID too long", [](TF_PaySetup& w) { w.AdvEdit_ZfbAppID->setText(QString(61, u'1')); },
         "支付宝App ID不能超过60个字符，也不能含有控制字符！", 0, "AdvEdit_ZfbAppID"},
        {"公众号ID", [](TF_PaySetup& w) { w.AdvEdit_APP_ID->clear(); }, "公众号ID不能为空！", 1,
         "AdvEdit_APP_ID"},
        {"WeChat title", [](TF_PaySetup& w) { w.AdvEdit_Wxspbt->clear(); }, "商品标题不能为空！", 1,
         "AdvEdit_Wxspbt"},
        {"商户号", [](TF_PaySetup& w) { w.AdvEdit_MCH_ID->clear(); }, "商户号不能为空！", 1,
         "AdvEdit_MCH_ID"},
        {"key, none stored", [](TF_PaySetup& w) { w.AdvEdit_KEYID->clear(); }, "密钥不能为空！", 1,
         "AdvEdit_KEYID"},
        {"商户号 with a control character",
         [](TF_PaySetup& w) {
             w.AdvEdit_MCH_ID->setText(QStringLiteral("1900\x01"
                                                      "0109"));
         },
         "商户号不能超过60个字符，也不能含有控制字符！", 1, "AdvEdit_MCH_ID"},
        {"no printer",
         [](TF_PaySetup& w) {
             w.CheckBox_dyxp->setChecked(true);
             w.AdvComboBox_Dyj->setCurrentIndex(-1);
         },
         "请选择打印机！", 2, "AdvComboBox_Dyj"},
    };
    const QByteArray before = bytesOf(settingsFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearRecords();
        TF_PaySetup w;
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        fillAll(w, keyFile);
        c.spoil(w);
        EXPECT_FALSE(w.save());
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(w.PageControl1->currentIndex(), c.page);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
        EXPECT_EQ(bytesOf(settingsFile()), before) << "the settings file is unchanged";
        EXPECT_FALSE(QFile::exists(PaySecrets::keyFilePath()));
        EXPECT_FALSE(QFile::exists(PaySecrets::privateKeyPath()));
    }
}

TEST_F(payments_PaySetup, SavedSecretsStayOutOfTheSettingsAndAreNotShownAgain)
{
    {
        TF_PaySetup w;
        fillAll(w, keyFile);
        w.CheckBox_dyxp->setChecked(true);
        w.AdvComboBox_Dyj->addItem(QStringLiteral("Receipt on socket://127.0.0.1:9100"));
        w.AdvComboBox_Dyj->setCurrentIndex(w.AdvComboBox_Dyj->count() - 1);
        ASSERT_TRUE(w.save()) << messageTexts().join('\n').toStdString();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("保存完成！")});
    }
    const QString settings = QString::fromUtf8(bytesOf(settingsFile()));
    EXPECT_FALSE(settings.contains(QString::fromLatin1(kTestWeChatKey)));
    EXPECT_FALSE(settings.contains(u"Wx_KEYID"));
    EXPECT_FALSE(settings.contains(u"2021000000000001")) << "identifiers are stored scrambled";
    EXPECT_EQ(home->read("SysSetup.ini", "MvPay", "Zfb_Appid"), jm(QStringLiteral("2021000000000001")));
    EXPECT_EQ(home->read("SysSetup.ini", "MvPay", "Note"), u"kept");
    EXPECT_EQ(modeOf(PaySecrets::keyFilePath()), 0600);
    EXPECT_EQ(modeOf(PaySecrets::privateKeyPath()), 0600);
    EXPECT_EQ(bytesOf(PaySecrets::privateKeyPath()), bytesOf(keyFile));
    EXPECT_EQ(PaySecrets::weChatKey().value_or(QByteArray()), QByteArray(kTestWeChatKey));
    EXPECT_EQ(home->read("SysSetup.ini", "MvPay", "Print_Name"), u"socket://127.0.0.1:9100");

    // Reopened: the identifiers are back, the key is not; an empty key field keeps the stored one.
    TF_PaySetup again;
    EXPECT_EQ(again.AdvEdit_ZfbAppID->text(), u"2021000000000001");
    EXPECT_EQ(again.AdvEdit_MCH_ID->text(), u"1900000109");
    EXPECT_TRUE(again.AdvEdit_KEYID->text().isEmpty());
    EXPECT_FALSE(again.AdvEdit_KEYID->placeholderText().isEmpty());
    // The printer list offers the printers the settings name, so the stored one is chosen again.
    EXPECT_EQ(again.AdvComboBox_Dyj->currentText(), u"socket://127.0.0.1:9100");
    MessageBox::clearRecords();
    ASSERT_TRUE(again.saveSettings()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(PaySecrets::weChatKey().value_or(QByteArray()), QByteArray(kTestWeChatKey));
}

TEST_F(payments_PaySetup, AChannelThatOnlyRecordsKeepsItsStoredValues)
{
    home->write("SysSetup.ini", "MvPay", "Zfb_Appid", jm(QStringLiteral("OLDAPP")));
    TF_PaySetup w;
    w.CheckBox_Zfb->setChecked(true);
    w.CheckBox_Zfbzf->setChecked(true);
    EXPECT_TRUE(w.AdvEdit_ZfbAppID->text().isEmpty()) << "not loaded while Alipay is off";
    ASSERT_TRUE(w.saveSettings()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(home->read("SysSetup.ini", "MvPay", "Zfb_Appid"), jm(QStringLiteral("OLDAPP")));
    EXPECT_EQ(home->read("SysSetup.ini", "MvPay", "Zfbzf"), u"1");
    EXPECT_FALSE(QFile::exists(PaySecrets::privateKeyPath()));
}

TEST_F(payments_PaySetup, TheTestPaymentSavesThenPaysTheTrimmedCodeAsAdmin)
{
    PayService service(*home, {"--script", "POOR=declined"});
    ASSERT_TRUE(service.ready());
    TF_PaySetup w;
    fillAll(w, keyFile);
    struct Case
    {
        const char* name;
        PayChannel channel;
        const char* amount;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"no amount", PayChannel::WeChat, "0", "X", "请输入正确的测试金额！"},
        {"no code", PayChannel::Alipay, "0.01", "  ", "请输入或扫描支付码！"},
        {"paid", PayChannel::WeChat, "0.01", "  134567890123456789 ", "支付成功！"},
        {"declined", PayChannel::Alipay, "0.01", "POOR", "支付失败！\n付款码余额不足"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearRecords();
        const bool weChat = c.channel == PayChannel::WeChat;
        (weChat ? w.AdvEdit_WxCsje : w.AdvEdit_ZfbCsje)
            ->setValue(*Currency::parse(QString::fromLatin1(c.amount)));
        (weChat ? w.AdvEdit_WxCsm : w.AdvEdit_ZfbCsm)->setText(QString::fromLatin1(c.code));
        w.testPay(c.channel);
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
    }
    const QList<PayJournalEntry> r = service.sim().journal();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].code, u"134567890123456789");
    EXPECT_TRUE(r[0].orderNo.startsWith(u"FB"));
    EXPECT_EQ(r[0].amountFen, u"1");
    EXPECT_EQ(r[1].channel, u"zfb");
    const QList<QVariantList> log = payAttempts(databaseFileOf(*server));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0][3].toString(), u"paid");
    EXPECT_EQ(log[1][3].toString(), u"declined");
    EXPECT_EQ(w.result(), 0) << "the window stays open";
}

} // namespace

namespace {

TEST_F(payments_PaySetup, AKeyKeptInTheSharedSettingsMovesToItsOwnFileAtTheNextSave)
{
    home->write("SysSetup.ini", "MvPay", "Wx_KEYID", jm(QStringLiteral("older-key")));
    ASSERT_TRUE(PaySecrets::hasWeChatKey());
    TF_PaySetup w;
    fillAll(w, keyFile);
    w.AdvEdit_KEYID->clear();
    ASSERT_TRUE(w.saveSettings()) << messageTexts().join('\n').toStdString();
    EXPECT_FALSE(QString::fromUtf8(bytesOf(settingsFile())).contains(u"Wx_KEYID"));
    EXPECT_EQ(PaySecrets::weChatKey().value_or(QByteArray()), QByteArray("older-key"));
    EXPECT_EQ(modeOf(PaySecrets::keyFilePath()), 0600);
}

} // namespace
