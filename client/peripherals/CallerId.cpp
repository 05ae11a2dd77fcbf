/*
 * Polls the caller-ID box on the main window's timer and turns each call into a log row, a popup
 * and, for a known member, a lookup on the desk. Set_Telephone starts the poll object, which lives
 * as a named child of the main window. A tick opens the box if none is held, asks its lines in
 * turn and passes each number to takeCall. A line answering -1 drops the box, and the next tick
 * tries to open it again.
 */
#include "client/peripherals/CallerId.h"

#include "client/core/ClientHooks.h"
#include "client/core/DM.h"
#include "client/core/SysParameters.h"
#include "client/core/TForm1.h"
#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"
#include "platform/devices/CallerIdBox.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/PopupNotice.h"

#include <QApplication>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

// The signalling type the shop's boxes are started in.
constexpr int kBoxType = 1;

// Starts the timer again however the poll ends.
class TimerRestart
{
public:
    // With the timer stopped, no further tick can enter poll() should events be processed while
    // one is still running.
    explicit TimerRestart(zd::ClockTimer* timer) : m_timer(timer) { m_timer->stop(); }
    ~TimerRestart() { m_timer->start(); }
    TimerRestart(const TimerRestart&) = delete;
    TimerRestart& operator=(const TimerRestart&) = delete;

private:
    zd::ClockTimer* m_timer;
};

} // namespace

QString callerIdDevice()
{
    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
    return ini.readString(u"Telephone"_s, u"Device"_s, u"/dev/ttyACM0"_s);
}

QString callerMemberSql(const QString& number)
{
    return u"select Member_ID,Member_Name from Member where "_s + containsSql(u"Member_Tel"_s, number);
}

QString telRecordSql(const QString& time, const QString& memberId, const QString& memberName,
                     const QString& number)
{
    return u"insert into Tel_Record(Date_Time,M_id,M_Name,Tel_HM) values("_s + QuotedStr(time) + u","_s +
           QuotedStr(memberId) + u","_s + QuotedStr(memberName) + u","_s + QuotedStr(number) + u")"_s;
}

void Set_Telephone()
{
    if (!Telephone || !Form1) {
        return;
    }
    CallerIdPoll::of(Form1)->start();
}

CallerIdPoll* CallerIdPoll::of(TForm1* form)
{
    // The object name set in the constructor is the key here. If the two differed, each start
    // would add another poll to Timer4 and calls would be logged more than once.
    if (auto* poll = form->findChild<CallerIdPoll*>(u"CallerIdPoll"_s, Qt::FindDirectChildrenOnly)) {
        return poll;
    }
    return new CallerIdPoll(form);
}

CallerIdPoll::CallerIdPoll(TForm1* form) : QObject(form), m_form(form)
{
    setObjectName(u"CallerIdPoll"_s);
    connect(m_form->Timer4, &zd::ClockTimer::timeout, this, &CallerIdPoll::poll);
}

// Defined here because the header only forward-declares CallerIdBox, and unique_ptr needs the
// complete type to delete it.
CallerIdPoll::~CallerIdPoll() = default;

void CallerIdPoll::start()
{
    // The result is ignored on purpose of the retry: the timer must run even without a box, since
    // poll() is what looks for it again.
    openBox();
    m_form->Timer4->start();
}

bool CallerIdPoll::openBox()
{
    // A box already held is kept, so init runs once per opening, while the line count is refreshed
    // each time and is 0 without a box.
    if (!m_box) {
        m_box = zd::CallerIdBox::openSerial(callerIdDevice(), nullptr);
        if (m_box) {
            m_box->init(kBoxType);
        }
    }
    m_lines = m_box ? m_box->lineCount() : 0;
    return bool(m_box);
}

void CallerIdPoll::poll()
{
    const TimerRestart restart(m_form->Timer4);
    if (!openBox()) {
        return;
    }
    for (int line = 0; line < m_lines; ++line) {
        QString number;
        const int result = m_box->receiveCid(line, &number);
        // The loop must end here, as m_box is now empty and the next line would be read through a
        // null pointer.
        if (result == -1) {
            m_box.reset();
            return;
        }
        if (result != 0) {
            takeCall(number);
        }
    }
}

void CallerIdPoll::takeCall(const QString& number)
{
    QString memberId;
    QString memberName;
    zd::ClientDataSet found;
    // A four-digit number skips the query and is treated as a stranger; five digits are enough. If
    // several members match, the first row is taken.
    if (number.trimmed().size() >= kShortestCallerNumber &&
        Select_SQL(callerMemberSql(number.trimmed()), found) && !found.isEmpty()) {
        found.first();
        memberId = found.fieldByName(u"Member_ID").asString();
        memberName = found.fieldByName(u"Member_Name").asString();
    }
    // Strangers are logged too, with empty member fields. The number is stored as received,
    // although the query used it trimmed.
    Exec_SQL(telRecordSql(zd::Clock::now().toString(QString::fromLatin1(kDateTimeFormat)), memberId,
                          memberName, number));

    QString text;
    if (!memberId.isEmpty()) {
        text = u"会员："_s + memberName + u'\r' + u"电话："_s + number;
        // A modal window (a bill, a member editor) works on the desk's member; it is left alone.
        auto* desk = dynamic_cast<MemberDesk*>(m_form->F_Consumption1);
        if (desk && desk->searchBox() && m_form->currentSection() == TForm1::Consumption &&
            !QApplication::activeModalWidget()) {
            // memberLookup takes no argument, so the ID has to be in the search box first.
            desk->searchBox()->setText(memberId);
            desk->memberLookup();
        }
    } else {
        text = u"陌生人来电："_s + number;
    }
    if (DM) {
        DM->MSNPopUp1->showPopup(text);
    }
}
