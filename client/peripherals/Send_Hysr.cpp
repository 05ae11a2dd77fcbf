/*
 * Greets members on their birthday by text message, in the background. armBirthdayTimer() hooks a
 * helper object to Timer5; its tick waits until an operator name is set, gathers what the job
 * needs on the main thread and starts a worker that calls Send_Hysr(). For a member with a phone
 * the worker claims the row, sends, and gives the claim back on refusal, with SrSMS_ZT as the mark
 * jobs share. g_running spans the worker's life and keeps the timer from starting a second one
 * meanwhile.
 */
#include "client/peripherals/Send_Hysr.h"

#include "client/core/SysParameters.h"
#include "client/core/TForm1.h"
#include "client/core/U_Public.h"
#include "common/Calendar.h"
#include "platform/ui/Clock.h"

#include <QThread>

#include <atomic>

namespace {

// The pause after each message.
constexpr int kPauseMs = 5000;
// How often a tick that came before the login looks again.
constexpr int kLoginPollMs = 1000;

// Set on the main thread before the worker is created and cleared by the worker as its last step,
// hence atomic.
std::atomic<bool> g_running{false};

// The number of changed rows tells who won the claim: one for the first job, none for a later one.
// The null test is needed because in SQL a null column does not satisfy <>.
QString claimSql(const QString& memberId, const QString& year)
{
    return QStringLiteral("update Member set SrSMS_ZT=") + QuotedStr(year) +
           QStringLiteral(" where Member_ID=") + QuotedStr(memberId) +
           QStringLiteral(" and (SrSMS_ZT is null or SrSMS_ZT<>") + QuotedStr(year) + u')';
}

// Gives a claim back: the column as it was, unless someone has changed it since.
QString releaseSql(const QString& memberId, const QString& year, const QVariant& before)
{
    // A column that was null must go back to null, not to an empty string.
    const QString previous = before.isValid() ? QuotedStr(before.toString()) : QStringLiteral("null");
    return QStringLiteral("update Member set SrSMS_ZT=") + previous + QStringLiteral(" where Member_ID=") +
           QuotedStr(memberId) + QStringLiteral(" and SrSMS_ZT=") + QuotedStr(year);
}

// Timer5's handler on the main window.
class BirthdayTimer : public QObject
{
public:
    explicit BirthdayTimer(TForm1* form) : QObject(form), m_form(form), m_loginWait(new zd::ClockTimer(this))
    {
        setObjectName(QStringLiteral("BirthdayTimer"));
        m_loginWait->setInterval(kLoginPollMs);
        connect(form->Timer5, &zd::ClockTimer::timeout, this, &BirthdayTimer::Timer5Timer);
        connect(m_loginWait, &zd::ClockTimer::timeout, this, &BirthdayTimer::startWhenLoggedIn);
    }

    static BirthdayTimer* of(TForm1* form)
    {
        // The class has no meta object of its own, so the object name is what finds the existing
        // helper and prevents a second connection to Timer5.
        auto* timer =
            form->findChild<BirthdayTimer*>(QStringLiteral("BirthdayTimer"), Qt::FindDirectChildrenOnly);
        return timer ? timer : new BirthdayTimer(form);
    }

    void Timer5Timer()
    {
        // Stopping the timer in its own tick makes it fire once per arming.
        m_form->Timer5->stop();
        startWhenLoggedIn();
    }

private:
    // The job's writes need an operator admitted on the connection.
    void startWhenLoggedIn()
    {
        if (U_Name.isEmpty()) {
            m_loginWait->start();
            return;
        }
        // Without the stop the one-second poll would go on and start another run as soon as the
        // last one ended.
        m_loginWait->stop();
        // Test and set in one step; a true result means a worker is still busy.
        if (g_running.exchange(true)) {
            return;
        }
        BirthdayJob job;
        // The globals are read here, on the main thread; the worker gets its own copy of the job.
        job.today = zd::Clock::now().date();
        job.days = MemberBirthday_Remind;
        job.caller = SmsCaller::forJob(U_Name);
        QThread* thread = QThread::create([job] {
            if (smsValues().hysr_SMS) {
                Send_Hysr(job);
            }
            g_running = false;
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }

    TForm1* m_form;
    zd::ClockTimer* m_loginWait;
};

} // namespace

QString birthdayQuery(const QDate& today, int days)
{
    // Both ends count: with today 10 March and days 3 the solar half takes '03-10' to '03-13'. The
    // lunar half converts the same two dates through FormatDate.
    const QDate last = today.addDays(days);
    const QString year = today.toString(QStringLiteral("yyyy"));
    const auto members = [&](int kind, const char* label, const QString& from, const QString& to) {
        return QStringLiteral("select Member_ID,Member_Name,Member_Tel,'生日提醒' as lx,") +
               QuotedStr(QString::fromUtf8(label)) +
               QStringLiteral(
                   "+right(Member_Birthday,5) as Remind_bz,Member_Money,Member_xfje,Member_Integral,"
                   "SrSMS_ZT from Member where Member_Birthday_zt=") +
               QString::number(kind) +
               QStringLiteral(" and Member_Birthday<>'' and right(Member_Birthday,5)>=") + QuotedStr(from) +
               QStringLiteral(" and right(Member_Birthday,5)<=") + QuotedStr(to) +
               QStringLiteral(" and (SrSMS_ZT<>") + QuotedStr(year) + QStringLiteral(" or SrSMS_ZT is null)");
    };
    return members(0, "公历", today.toString(QStringLiteral("MM-dd")),
                   last.toString(QStringLiteral("MM-dd"))) +
           QStringLiteral(" union all ") + members(1, "农历", FormatDate(today, 1), FormatDate(last, 1));
}

BirthdayJobResult Send_Hysr(const BirthdayJob& job)
{
    BirthdayJobResult result;
    // A failed query returns a result of zeros, the same as a day without birthdays.
    const std::optional<zd::DataPacket> members = smsJobQuery(job.caller, birthdayQuery(job.today, job.days));
    if (!members) {
        return result;
    }
    const QString year = job.today.toString(QStringLiteral("yyyy"));
    const int id = members->fieldIndex("Member_ID");
    const int name = members->fieldIndex("Member_Name");
    const int tel = members->fieldIndex("Member_Tel");
    const int remind = members->fieldIndex("Remind_bz");
    const int points = members->fieldIndex("Member_Integral");
    const int greeted = members->fieldIndex("SrSMS_ZT");
    result.selected = int(members->rows.size());
    for (const zd::PacketRow& row : members->rows) {
        // Read afresh for each member, so a template or account changed during a long run applies
        // from the next row on.
        const SmsValues sms = smsValues();
        const QString phone = row.value(tel).toString().trimmed();
        // A blank template sends nothing, so nobody is claimed for it.
        if (phone.isEmpty() || sms.SMS_Name.isEmpty() || sms.SMS_Pass.isEmpty() ||
            sms.hysr_nr.trimmed().isEmpty()) {
            ++result.skipped;
            continue;
        }
        const QString memberId = row.value(id).toString();
        // Claimed before sending; anything but one changed row means that the claim was not won,
        // and the member is passed over.
        if (smsJobExec(job.caller, claimSql(memberId, year)) != 1) {
            ++result.skipped;
            continue;
        }
        Thyxx_SMS notice;
        notice.hykh = memberId;
        notice.hymc = row.value(name).toString();
        notice.lxdh = phone;
        notice.dqjf = row.value(points).toInt();
        notice.hysr = row.value(remind).toString();
        notice.SMS_nr = sms.hysr_nr;
        notice.Sms_lx = QString::fromUtf8(kSmsKindBirthday);
        notice.Send_zt = false;
        if (SMS_Send_ts(notice, job.caller)) {
            ++result.sent;
        } else {
            ++result.refused;
            smsJobExec(job.caller, releaseSql(memberId, year, row.value(greeted)));
        }
        // Reached after sent and refused messages alike; skipped rows cost no pause.
        zd::Clock::delay(kPauseMs);
    }
    // Each row raised exactly one counter, so sent, refused and skipped add up to selected.
    qCInfo(lcSms) << "birthday job:" << result.selected << "found," << result.sent << "sent,"
                  << result.refused << "refused," << result.skipped << "skipped";
    return result;
}

void armBirthdayTimer(bool on)
{
    if (!Form1) {
        return;
    }
    // The helper has to exist before the timer starts, or the tick would have no handler.
    BirthdayTimer::of(Form1);
    if (on) {
        Form1->Timer5->start();
    } else {
        Form1->Timer5->stop();
    }
}

bool birthdayJobRunning()
{
    return g_running;
}
