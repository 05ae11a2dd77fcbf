#pragma once

#include "../ClientTestSupport.h"

#include "client/payments/PaySettings.h"
#include "client/payments/ScanPayDialog.h"
#include "common/Scrambler.h"
#include "tests/fixtures/DirectDb.h"
#include "tests/fixtures/PaySimulatorProcess.h"

#include <QLineEdit>
#include <QProcess>
#include <QTest>

namespace zd::test {

inline constexpr char kTestWeChatKey[] = "wx-api-key-for-tests";

// An Alipay private key made by openssl in `folder`; empty when openssl failed.
inline QByteArray makePrivateKey(const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("openssl"), {"genpkey", "-algorithm", "EC", "-pkeyopt",
                                        "ec_paramgen_curve:prime256v1", "-out", "alipay.pem"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QFile f(folder + QStringLiteral("/alipay.pem"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The payment simulator, and the settings and secrets of both channels pointing the client at
// it: WeChat and Alipay switched on and scanned.
class PayService
{
public:
    PayService(SettingsHome& home, const QStringList& options) : m_home(home)
    {
        m_sim = std::make_unique<PaySimulatorProcess>(QStringList{"--wx-key", kTestWeChatKey} + options);
        m_ready = !testCertificates().caFile.isEmpty() && m_sim->waitReady();
        const auto set = [&](const char* key, const QString& value) {
            home.write("SysSetup.ini", "MvPay", QString::fromLatin1(key), value);
        };
        set("Service_Url", m_sim->url());
        set("Ca_File", testCertificates().caFile);
        set("Wx_APP_ID", jm(QStringLiteral("wx5a0c4e8f")));
        set("Wx_MCH_ID", jm(QStringLiteral("1900000109")));
        set("Wx_body", QStringLiteral("测试消费"));
        set("Zfb_Appid", jm(QStringLiteral("2021000000000001")));
        set("Zfb_subject", QStringLiteral("测试消费"));
        switchOn(true, true);
        QString error;
        m_ready = m_ready && PaySecrets::storeWeChatKey(QString::fromLatin1(kTestWeChatKey), &error) &&
                  PaySecrets::storePrivateKey(makePrivateKey(home.folder()), &error);
    }

    bool ready() const { return m_ready; }
    PaySimulatorProcess& sim() { return *m_sim; }

    // [MvPay] Wx and Zfb, and their "only record, do not scan" switches.
    void switchOn(bool weChat, bool alipay, bool weChatOnlyRecords = false, bool alipayOnlyRecords = false)
    {
        const auto flag = [&](const char* key, bool on) {
            m_home.write("SysSetup.ini", "MvPay", QString::fromLatin1(key), on ? "1" : "0");
        };
        flag("Wx", weChat);
        flag("Zfb", alipay);
        flag("WxZf", weChatOnlyRecords);
        flag("Zfbzf", alipayOnlyRecords);
    }

private:
    SettingsHome& m_home;
    std::unique_ptr<PaySimulatorProcess> m_sim;
    bool m_ready = false;
};

// The next scan dialog is answered as a scanner does: each code typed and Enter, as long as the
// dialog stays open; then it is closed without a payment if it is still open.
inline void answerScanWith(const QStringList& codes)
{
    ModalRun::setNextHandler([codes](QDialog& d) {
        auto& scan = static_cast<ScanPayDialog&>(d);
        for (const QString& code : codes) {
            if (!scan.isVisible())
                return;
            scan.AdvEdit4->setText(code);
            QTest::keyClick(scan.AdvEdit4, Qt::Key_Return);
        }
        if (scan.isVisible())
            scan.done(QDialog::Rejected);
    });
}

// The server's attempt log, oldest first: order, channel, amount, outcome, message, operator,
// bill or payment number, journal row.
inline QList<QVariantList> payAttempts(const QString& databaseFile)
{
    DirectDb db(databaseFile);
    return db.rows(
        QStringLiteral("SELECT Order_No, Channel, Amount, Outcome, Message, U_Name, DJ_ID, Journal_ID "
                       "FROM srv_pay_attempt ORDER BY id"));
}

} // namespace zd::test
