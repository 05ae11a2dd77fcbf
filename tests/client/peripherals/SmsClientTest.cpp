/*
 * Builds the SMS test setup around a gateway simulator process and gives the tests readers for
 * what reached the gateway and what the database recorded. SetUp starts the simulator before
 * writing the ini files, because its endpoint goes into them, and creates the main window last.
 * Tests can then compare the simulator's send journal with the rows of SMS_Record. Log capture
 * goes through a mutex-guarded list shared by the whole process, because Qt takes a plain function
 * as its message handler.
 */
#include "SmsClientTest.h"

#include "platform/ui/ModalRun.h"

namespace zd::test {

namespace {

QMutex g_logMutex;
QStringList g_logLines;

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_logMutex);
    // The list is shared, so a second capture would also empty the lines of one still alive;
    // captures must not overlap.
    g_logLines.clear();
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

void LogCapture::handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_logMutex);
    // Nothing is passed on to the previous handler, so messages are kept here instead of printed
    // until the destructor restores it.
    g_logLines << message;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_logMutex);
    return g_logLines;
}

void SmsClientTest::SetUp()
{
    FreshServerTest::SetUp();
    ASSERT_FALSE(testCertificates().caFile.isEmpty()) << "openssl made no certificates";

    sim = std::make_unique<SmsSimulatorProcess>(
        QStringList{"--account", kSmsAccount + ":" + kSmsPassword + ":55", "--ban", "赌博", "--fail",
                    kFailingNumber1, "--fail", kFailingNumber2});
    ASSERT_TRUE(sim->waitReady()) << sim->log().toStdString();
    home->write("SysSetup.ini", "SMS", "SMS_Name", kSmsAccount);
    home->write("SysSetup.ini", "SMS", "SMS_Pass", kSmsPassword);
    home->write("SysSetup.ini", "SMS", "Auto_dl", "1");
    home->write("Sys_Setup.ini", "SMS", "Net", sim->endpoint());
    home->write("Sys_Setup.ini", "SMS", "CAFile", testCertificates().caFile);
    setSmsValues({});
    form = std::make_unique<TForm1>();
}

void SmsClientTest::TearDown()
{
    // The birthday job must have ended before the form, the gateway login and the simulator are
    // taken down below.
    EXPECT_TRUE(waitUntil([] { return !birthdayJobRunning(); }, 60000));
    form.reset();
    SmsGateway::instance().logout();
    setSmsValues({});
    sim.reset();
    ModalRun::clearHandlers();
    FreshServerTest::TearDown();
}

// Builds the notice without sending it; the test passes it to SMS_Send_ts. Send_zt asks for the
// confirmation window, which an SMS_Send setting of 1 overrules.
Thyxx_SMS SmsClientTest::notice(const QString& phone, const QString& templ)
{
    Thyxx_SMS sms;
    sms.hykh = QStringLiteral("00001");
    sms.hymc = QStringLiteral("王芳");
    sms.lxdh = phone;
    sms.SMS_nr = templ;
    sms.Sms_lx = QString::fromUtf8(kSmsKindConsumption);
    sms.Send_zt = true;
    return sms;
}

QList<QStringList> SmsClientTest::smsRecords()
{
    ClientDataSet ds;
    EXPECT_TRUE(Select_SQL("select Tel,nr,M_Name,zt,U_Name,sl,bz from SMS_Record order by id", ds));
    QList<QStringList> rows;
    for (int i = 0; i < ds.recordCount(); ++i) {
        QStringList row;
        for (int c = 0; c < ds.fieldCount(); ++c) {
            row << ds.value(i, c).toString();
        }
        rows << row;
    }
    return rows;
}

QStringList SmsClientTest::sentTexts() const
{
    QStringList texts;
    for (const SmsJournalEntry& e : sim->journal("send")) {
        texts << fromGbk(e.fields.value(2));
    }
    return texts;
}

QStringList SmsClientTest::sentNumbers() const
{
    QStringList numbers;
    for (const SmsJournalEntry& e : sim->journal("send")) {
        numbers << QString::fromLatin1(e.fields.value(0));
    }
    return numbers;
}

void SmsClientTest::addMember(const QString& id, const QString& name, const QString& tel,
                              const QString& birthday, int lunar, const QString& srSmsZt)
{
    // A null srSmsZt and an empty one differ here: null becomes SQL NULL, an empty string becomes
    // a quoted empty text.
    exec(QStringLiteral(
             "insert into Member (Member_ID,Member_Name,Member_Tel,Member_Birthday,Member_Birthday_zt,"
             "Member_Integral,SrSMS_ZT) values (") +
         QuotedStr(id) + u',' + QuotedStr(name) + u',' + QuotedStr(tel) + u',' + QuotedStr(birthday) + u',' +
         QString::number(lunar) + QStringLiteral(",100,") +
         (srSmsZt.isNull() ? QStringLiteral("null") : QuotedStr(srSmsZt)) + u')');
}

QVariant SmsClientTest::memberValue(const QString& id, const QString& column)
{
    ClientDataSet ds;
    EXPECT_TRUE(Select_SQL(QStringLiteral("select ") + column +
                               QStringLiteral(" from Member where Member_ID=") + QuotedStr(id),
                           ds));
    return ds.isEmpty() ? QVariant() : ds.value(0, 0);
}

} // namespace zd::test
