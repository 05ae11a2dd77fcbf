#pragma once

#include <QObject>
#include <QString>
#include <memory>

class TForm1;
namespace zd {
class CallerIdBox;
}

// The caller-ID box: its device is "Sys_Setup.ini" [Telephone] Device, by default /dev/ttyACM0.
QString callerIdDevice();

// A number shorter than this matches no member: a fragment would announce a stranger as the first
// member whose phone happens to contain it.
inline constexpr int kShortestCallerNumber = 5;

// The members whose phone contains the number.
QString callerMemberSql(const QString& number);
// The call log row of one call.
QString telRecordSql(const QString& time, const QString& memberId, const QString& memberName,
                     const QString& number);

// When caller ID is on (the system parameter Telephone): starts the box and the main window's
// one-second poll (Timer4). Nothing when it is off or there is no main window.
void Set_Telephone();

// The poll of the main window's Timer4, a child of the main window, holding the box and its line
// count. A box that is missing at the start or fails later is looked for again at the next tick.
class CallerIdPoll : public QObject
{
    Q_OBJECT
public:
    // The main window's poll, made on first use.
    static CallerIdPoll* of(TForm1* form);
    ~CallerIdPoll() override;

    // Opens the box, starts it and counts its lines; then the timer runs.
    void start();
    // Timer4's tick: the timer is off while it runs and on again on every way out. Each call the
    // box holds is logged, announced and, when it is a member's and the member desk is in front
    // with no modal window open, looked up on the desk.
    void poll();
    // One call from that number.
    void takeCall(const QString& number);
    // The lines of the box as last counted.
    int lines() const { return m_lines; }

private:
    explicit CallerIdPoll(TForm1* form);
    bool openBox();

    TForm1* m_form;
    std::unique_ptr<zd::CallerIdBox> m_box;
    int m_lines = 0;
};
