#include "SmsClientTest.h"

#include "client/core/ServerConnection.h"
#include "client/core/SysParameters.h"
#include "common/Calendar.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <thread>

using namespace zd::test;

namespace {

class BirthdayJobTest : public SmsClientTest
{
protected:
    void SetUp() override
    {
        SmsClientTest::SetUp();
        exec("update SMS_SYS set hysr=-1,hysr_nr='<会员姓名>生日快乐，积分<当前积分>'");
        SMS_dl();
        ASSERT_TRUE(zd::SmsGateway::instance().loggedIn());
    }

    // A run on its own thread, as the timer starts it, on the test's connection.
    static BirthdayJobResult runJob(const QDate& today, int days,
                                    const SmsCaller& caller = SmsCaller::forJob("admin"))
    {
        BirthdayJobResult result;
        std::thread job([&] { result = Send_Hysr({today, days, caller}); });
        job.join();
        return result;
    }

    // The member numbers the job's query selects.
    QStringList selected(const QDate& today, int days)
    {
        zd::ClientDataSet ds;
        EXPECT_TRUE(Select_SQL(birthdayQuery(today, days), ds));
        QStringList ids;
        for (int i = 0; i < ds.recordCount(); ++i) {
            ids << ds.record(i).asString("Member_ID");
        }
        return ids;
    }

    int sendsTo(const QString& number) const { return int(sentNumbers().count(number)); }
};

TEST_F(BirthdayJobTest, TheWindowRunsFromTodayToTodayPlusNDays)
{
    const QDate june5(2026, 6, 5);
    const QDate dec30(2026, 12, 30);
    addMember("S1", "今天", "13800000001", "1990-06-05", 0);
    addMember("S2", "明天", "13800000002", "1991-06-06", 0);
    addMember("S3", "年末", "13800000003", "1992-12-31", 0);
    addMember("S4", "年初", "13800000004", "1993-01-02", 0);
    addMember("S5", "已发", "13800000005", "1994-06-05", 0, "2026");
    addMember("S6", "去年", "13800000006", "1995-06-05", 0, "2025");
    addMember("S7", "没有生日", "13800000007", "", 0);
    // Lunar birthdays keep the lunar 'MM-DD' of the day they fall on this year.
    addMember("L1", "农历今天", "13800000011", FormatDate(june5, 1), 1);
    addMember("L2", "农历后天", "13800000012", FormatDate(june5.addDays(2), 1), 1);
    addMember("L3", "农历年末", "13800000013", FormatDate(dec30.addDays(1), 1), 1);
    const struct
    {
        QDate today;
        int days;
        QStringList ids;
    } cases[] = {
        {june5, 0, {"S1", "S6", "L1"}},
        {june5, 1, {"S1", "S2", "S6", "L1"}},
        {june5, 2, {"S1", "S2", "S6", "L1", "L2"}},
        // Across New Year the solar window finds nobody; the lunar one still finds its day.
        {dec30, 5, {"L3"}},
        {QDate(2027, 1, 1), 3, {"S4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString() + " +" + std::to_string(c.days));
        EXPECT_EQ(selected(c.today, c.days), c.ids);
    }
}

TEST_F(BirthdayJobTest, EachMemberWithAPhoneIsGreetedOnceAndMarked)
{
    const QDate today(2026, 6, 5);
    addMember("M1", "王芳", "13800000001", "1990-06-05", 0);
    addMember("M2", "无电话", "  ", "1991-06-06", 0, "2025");
    addMember("M3", "李娜", "13800000003", FormatDate(today.addDays(1), 1), 1);
    addMember("M4", "已发", "13800000004", "1992-06-06", 0, "2026");

    const BirthdayJobResult first = runJob(today, 3);
    EXPECT_EQ(first.selected, 3);
    EXPECT_EQ(first.sent, 2);
    EXPECT_EQ(first.skipped, 1);
    EXPECT_EQ(sentTexts(), (QStringList{"王芳生日快乐，积分100", "李娜生日快乐，积分100"}));
    EXPECT_EQ(memberValue("M1", "SrSMS_ZT").toString(), "2026");
    EXPECT_EQ(memberValue("M3", "SrSMS_ZT").toString(), "2026");
    // A blank phone is neither sent to nor marked.
    EXPECT_EQ(memberValue("M2", "SrSMS_ZT").toString(), "2025");
    const QList<QStringList> rows = smsRecords();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"13800000001", "王芳生日快乐，积分100", "", "发送完成！", "admin", "1",
                                    "生日提醒"}));

    // The next run finds only the member without a phone, and sends nothing.
    const BirthdayJobResult second = runJob(today, 3);
    EXPECT_EQ(second.selected, 1);
    EXPECT_EQ(second.sent, 0);
    EXPECT_EQ(sim->journal("send").size(), 2);
    // Nothing was shown.
    EXPECT_TRUE(zd::MessageBox::records().isEmpty());
    EXPECT_TRUE(zd::ModalRun::records().isEmpty());
}

TEST_F(BirthdayJobTest, ARefusedMessageLeavesTheMemberForALaterRun)
{
    const QDate today(2026, 6, 5);
    addMember("R1", "拒收", kFailingNumber1, "1990-06-05", 0);
    addMember("R2", "去年", "13800000002", "1990-06-05", 0, "2025");
    ASSERT_TRUE(sim->control("send-result 7020"));

    const BirthdayJobResult refused = runJob(today, 0);
    EXPECT_EQ(refused.refused, 2);
    EXPECT_EQ(refused.sent, 0);
    EXPECT_FALSE(memberValue("R1", "SrSMS_ZT").isValid());
    EXPECT_EQ(memberValue("R2", "SrSMS_ZT").toString(), "2025");
    const QList<QStringList> rows = smsRecords();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][3], "余额不足！");

    // The gateway takes messages again; the number it refuses stays refused.
    ASSERT_TRUE(sim->control("send-result off"));
    const BirthdayJobResult later = runJob(today, 0);
    EXPECT_EQ(later.selected, 2);
    EXPECT_EQ(later.sent, 1);
    EXPECT_EQ(later.refused, 1);
    EXPECT_FALSE(memberValue("R1", "SrSMS_ZT").isValid());
    EXPECT_EQ(memberValue("R2", "SrSMS_ZT").toString(), "2026");
    EXPECT_EQ(smsRecords().value(2).value(3), "部分号码或全部号码群发被拒绝！");

    // A template with a character the send button refuses: nothing shown, nothing sent or marked.
    exec("update SMS_SYS set hysr_nr='生日快乐#'");
    addMember("R3", "新会员", "13800000003", "1990-06-05", 0);
    const BirthdayJobResult forbidden = runJob(today, 0);
    EXPECT_EQ(forbidden.sent, 0);
    EXPECT_FALSE(memberValue("R3", "SrSMS_ZT").isValid());
    EXPECT_TRUE(zd::MessageBox::records().isEmpty());
}

TEST_F(BirthdayJobTest, TwoClientsRunningAtOnceSendOneMessagePerMember)
{
    const QDate today(2026, 6, 5);
    for (int i = 1; i <= 3; ++i) {
        addMember("T" + QString::number(i), "会员" + QString::number(i), "1380000000" + QString::number(i),
                  "1990-06-05", 0);
    }
    // A slow gateway keeps both runs going at the same time.
    ASSERT_TRUE(sim->control("delay 150"));

    // The second shop PC: its own connection with its own login.
    ServerConnection other;
    other.setParams("127.0.0.1", QString::number(server->port()), "marovi-second",
                    zd::kDefaultConnectionPassword);
    other.open();
    auto otherProxy = std::make_shared<TServerMethods1Client>(&other);
    QString text;
    const int login = otherProxy->czydl(text, "admin", "marovi-second", 0, QString());
    ASSERT_TRUE(login == 0 || login == 5) << text.toStdString();
    SmsCaller otherCaller;
    otherCaller.job = true;
    otherCaller.operatorName = "admin";
    otherCaller.server = [otherProxy] { return otherProxy; };

    BirthdayJobResult a;
    BirthdayJobResult b;
    std::thread ta([&] { a = Send_Hysr({today, 0, SmsCaller::forJob("admin")}); });
    std::thread tb([&] { b = Send_Hysr({today, 0, otherCaller}); });
    ta.join();
    tb.join();
    EXPECT_EQ(a.sent + b.sent, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(sendsTo("1380000000" + QString::number(i)), 1) << i;
    }
    EXPECT_EQ(smsRecords().size(), 3);
}

TEST_F(BirthdayJobTest, TheTimerWaitsForALoginAndNeverStartsASecondJob)
{
    addMember("W1", "王芳", "13800000001", zd::Clock::now().date().toString("yyyy-MM-dd"), 0);
    ASSERT_TRUE(sim->control("delay 150"));
    LogCapture log;
    U_Name.clear();
    armBirthdayTimer(true);
    ASSERT_TRUE(form->Timer5->isActive());
    emit form->Timer5->timeout();
    EXPECT_FALSE(form->Timer5->isActive());
    // Before a login the tick only waits.
    zd::Clock::delay(5000);
    EXPECT_FALSE(birthdayJobRunning());
    EXPECT_TRUE(sim->journal("send").isEmpty());

    U_Name = "admin";
    ASSERT_TRUE(waitUntil([] { return birthdayJobRunning(); }));
    // Ticks while it runs start nothing.
    emit form->Timer5->timeout();
    emit form->Timer5->timeout();
    ASSERT_TRUE(waitUntil([] { return !birthdayJobRunning(); }, 60000));
    EXPECT_EQ(sentNumbers(), QStringList{"13800000001"});
    EXPECT_EQ(log.lines().filter("birthday job:").size(), 1);
    // The job never re-armed its own timer, and its login text reached the status bar.
    EXPECT_FALSE(form->Timer5->isActive());
    EXPECT_TRUE(waitUntil([&] { return form->statusPanel(3).startsWith("短信用户登录成功"); }));
}

} // namespace
