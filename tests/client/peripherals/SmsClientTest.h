#pragma once

#include "client/core/TForm1.h"
#include "client/peripherals/Send_Hysr.h"
#include "client/peripherals/U_SMS.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/GbkText.h"
#include "platform/devices/SmsGateway.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/fixtures/SmsSimulatorProcess.h"

#include <QMutex>
#include <QStringList>

namespace zd::test {

// The gateway account of the tests: 55 tenths (five messages) on the simulator.
inline const QString kSmsAccount = QStringLiteral("店长");
inline const QString kSmsPassword = QStringLiteral("密码1");
// Numbers the simulator refuses.
inline const QString kFailingNumber1 = QStringLiteral("13900000001");
inline const QString kFailingNumber2 = QStringLiteral("13900000002");

// Every log line of the program while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler m_previous;
};

// A fresh server with "admin" logged in, the main window, the SMS gateway
// simulator and the settings that point the client at it with automatic login.
class SmsClientTest : public FreshServerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Sends a message the gateway takes, through SMS_Send_ts at once.
    static Thyxx_SMS notice(const QString& phone, const QString& templ);
    // SMS_Record: Tel, nr, M_Name, zt, U_Name, sl, bz of every row, oldest first.
    QList<QStringList> smsRecords();
    // The texts the simulator was asked to send, decoded from GBK.
    QStringList sentTexts() const;
    QStringList sentNumbers() const;
    // A member row; a null srSmsZt leaves SrSMS_ZT NULL.
    void addMember(const QString& id, const QString& name, const QString& tel, const QString& birthday,
                   int lunar, const QString& srSmsZt = QString());
    QVariant memberValue(const QString& id, const QString& column);

    std::unique_ptr<SmsSimulatorProcess> sim;
    std::unique_ptr<TForm1> form;
};

} // namespace zd::test
