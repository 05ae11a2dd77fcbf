#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>

class QTimer;

namespace zd {

// The client's one source of time, waits and timers, so that tests can run them fast.
//
// Fast mode: a delay returns at once, and every timer that falls due within it fires first, in
// the order of its due time (ties in the order scheduled). Timers that fall due later fire from
// the event loop, a thousand times faster than real time but still in due order. now() moves on
// by the waits skipped. Timers belong to the GUI thread; calls from other threads are passed to it.
class Clock
{
public:
    static QDateTime now();

    // Waits ms milliseconds with the event loop running, then lets pending events run.
    static void delay(int ms);

    // Runs fn once after ms milliseconds on the GUI thread; never after receiver is destroyed.
    // A null receiver means no such condition.
    static void singleShot(int ms, const QObject* receiver, std::function<void()> fn);

    // Single shots pending when the mode changes keep their remaining time; running
    // ClockTimers restart with their full interval.
    static void setFastMode(bool on);
    static bool fastMode();
};

// A QTimer that takes its time from Clock.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    void setInterval(int ms);
    int interval() const { return interval_; }
    void setSingleShot(bool singleShot);
    bool isSingleShot() const { return singleShot_; }
    bool isActive() const;

public slots:
    void start();
    void start(int ms);
    void stop();

signals:
    void timeout();

private:
    friend class ClockScheduler;
    void fireFromScheduler();
    void restartForMode();

    int interval_ = 0;
    bool singleShot_ = false;
    QTimer* real_ = nullptr;
    bool fastActive_ = false;
    qint64 fastDue_ = 0;
    quint64 fastSeq_ = 0;
};

} // namespace zd
