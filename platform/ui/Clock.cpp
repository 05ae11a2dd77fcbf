/*
 * Supplies the time, waits and timers, either from Qt's real timers or from a simulated timeline.
 * In fast mode ClockScheduler keeps pending work in a map sorted by due time; Clock::delay fires
 * what falls due and moves the timeline at once, while a single real timer, the pump, works off
 * the rest from the event loop. Clock::now adds the time skipped by waits. ClockTimer holds a real
 * QTimer and, in fast mode, the key of its entry in the map, and switchMode carries timers from
 * one side to the other.
 */
#include "platform/ui/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <map>
#include <utility>

namespace zd {

namespace {

// In fast mode a second of timer time passes in a millisecond of real time.
constexpr qint64 kCompression = 1000;

// False as well when there is no application object yet.
bool onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runOnGuiThread(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

} // namespace

// The timers of fast mode, on their own timeline tau (milliseconds). Touched on the GUI thread
// only; the skipped time that now() reads is atomic.
class ClockScheduler
{
public:
    using Key = std::pair<qint64, quint64>;

    struct Entry
    {
        QPointer<QObject> receiver;
        // Tells a receiver that has been destroyed from one that was never given; the QPointer is
        // null in both cases.
        bool hasReceiver = false;
        std::function<void()> fn;
        // Set for a ClockTimer's entry, which has no fn; a single shot has fn and no timer.
        ClockTimer* timer = nullptr;
    };

    static ClockScheduler& instance()
    {
        static ClockScheduler s;
        return s;
    }

    std::atomic<bool> fast{false};
    std::atomic<qint64> skippedMs{0};

    // The key is due time and running number, so the map sorts ties by order of scheduling. At tau
    // 500, a 200 ms timer gets due time 700.
    Key schedule(int ms, Entry entry)
    {
        const Key key{tau_ + qMax(0, ms), nextSeq_++};
        entries_.emplace(key, std::move(entry));
        armPump();
        return key;
    }

    void cancel(const Key& key)
    {
        entries_.erase(key);
        armPump();
    }

    // Callbacks may add entries while the loop runs, and those due by the target fire too. From
    // tau 0, delay(1000) fires a repeating 400 ms timer at 400 and 800 and leaves its next entry
    // at 1200.
    void delay(int ms)
    {
        const qint64 target = tau_ + qMax(0, ms);
        ++delayDepth_;
        // Lowers the depth when a callback throws, too; otherwise later pump jumps would count as
        // skipped time.
        struct DepthGuard
        {
            int& depth;
            ~DepthGuard() { --depth; }
        } guard{delayDepth_};
        while (!entries_.empty() && entries_.begin()->first.first <= target)
            fireFirst();
        advanceTo(target);
        // The pump was timed from the old position; what is left is now nearer.
        armPump();
    }

    void registerTimer(ClockTimer* t)
    {
        QMutexLocker lock(&timersMutex_);
        timers_.insert(t);
    }

    void unregisterTimer(ClockTimer* t)
    {
        QMutexLocker lock(&timersMutex_);
        timers_.remove(t);
    }

    // Moves what is pending to the other mode.
    void switchMode(bool toFast)
    {
        if (toFast == fast.load())
            return;
        if (!toFast) {
            std::map<Key, Entry> pending;
            // Emptied in one step, so timers restarted below find no old entries.
            pending.swap(entries_);
            fast = false;
            for (auto& [key, entry] : pending) {
                // ClockTimers are restarted in the loop at the end.
                if (entry.timer)
                    continue;
                // An entry due at 1500 with tau at 1200 gets 300 ms of real time. If its receiver
                // is gone, context is null and the entry is dropped.
                const qint64 left = qMax<qint64>(0, key.first - tau_);
                QObject* context = entry.hasReceiver ? entry.receiver.data() : QCoreApplication::instance();
                if (context)
                    QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, context,
                                       std::move(entry.fn));
            }
            tau_ = 0;
            // From here now() gives the real time again, without the waits skipped so far.
            skippedMs = 0;
            armPump();
        } else {
            // Single shots already handed to QTimer stay there and run in real time.
            fast = true;
        }
        QList<ClockTimer*> timers;
        {
            // Copied so that the lock is not held while the timers restart.
            QMutexLocker lock(&timersMutex_);
            timers = timers_.values();
        }
        for (ClockTimer* t : timers)
            t->restartForMode();
    }

private:
    void advanceTo(qint64 t)
    {
        // A delay inside a callback may already have moved tau past this point; time never goes
        // back here.
        if (t <= tau_)
            return;
        // Only waits move now(); the pump's jumps are compressed real time, not skipped time.
        if (delayDepth_ > 0)
            skippedMs += t - tau_;
        tau_ = t;
    }

    void fireFirst()
    {
        auto it = entries_.begin();
        const qint64 due = it->first.first;
        Entry entry = std::move(it->second);
        // Removed before it runs, so the callback is free to schedule, cancel or wait. Time moves
        // first, so anything it schedules counts from the due time.
        entries_.erase(it);
        advanceTo(due);
        if (entry.hasReceiver && !entry.receiver)
            return;
        if (entry.timer)
            entry.timer->fireFromScheduler();
        else if (entry.fn)
            entry.fn();
    }

    void armPump()
    {
        if (!onGuiThread())
            return;
        // The application owns the pump; the QPointer turns null when it is destroyed, and a new
        // pump is then made.
        if (!pump_) {
            pump_ = new QTimer(QCoreApplication::instance());
            pump_->setSingleShot(true);
            pump_->setTimerType(Qt::PreciseTimer);
            QObject::connect(pump_, &QTimer::timeout, [this] {
                if (!entries_.empty())
                    fireFirst();
                armPump();
            });
        }
        if (entries_.empty()) {
            pump_->stop();
            return;
        }
        // Rounded up to whole milliseconds: 1 and 1000 both wait 1 ms, 2500 waits 3 ms, and
        // something already due waits 0.
        const qint64 wait = qMax<qint64>(0, entries_.begin()->first.first - tau_);
        pump_->start(int((wait + kCompression - 1) / kCompression));
    }

    std::map<Key, Entry> entries_;
    qint64 tau_ = 0;
    quint64 nextSeq_ = 0;
    int delayDepth_ = 0;
    QPointer<QTimer> pump_;
    QMutex timersMutex_;
    QSet<ClockTimer*> timers_;
};

QDateTime Clock::now()
{
    return QDateTime::currentDateTime().addMSecs(ClockScheduler::instance().skippedMs.load());
}

void Clock::delay(int ms)
{
    ClockScheduler& s = ClockScheduler::instance();
    if (s.fast) {
        // Another thread may not touch the map, so its wait just adds to the skipped time and
        // fires no timers.
        if (onGuiThread())
            s.delay(ms);
        else
            s.skippedMs += qMax(0, ms);
        QCoreApplication::processEvents();
        return;
    }
    if (ms > 0) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
}

void Clock::singleShot(int ms, const QObject* receiver, std::function<void()> fn)
{
    if (!fn)
        return;
    ClockScheduler& s = ClockScheduler::instance();
    QObject* target = const_cast<QObject*>(receiver);
    if (s.fast) {
        ClockScheduler::Entry entry;
        entry.receiver = target;
        entry.hasReceiver = receiver != nullptr;
        entry.fn = std::move(fn);
        if (onGuiThread()) {
            s.schedule(ms, std::move(entry));
        } else {
            // The ms count from the moment the GUI thread handles this call. The lambda is mutable
            // so that the entry can be moved out of it.
            runOnGuiThread([ms, entry = std::move(entry)]() mutable {
                ClockScheduler::instance().schedule(ms, std::move(entry));
            });
        }
        return;
    }
    // QTimer needs a context object; the application stands in for a missing receiver.
    QObject* context = target ? target : QCoreApplication::instance();
    if (!context)
        return;
    QTimer::singleShot(std::chrono::milliseconds(qMax(0, ms)), Qt::PreciseTimer, context, std::move(fn));
}

void Clock::setFastMode(bool on)
{
    ClockScheduler::instance().switchMode(on);
}

bool Clock::fastMode()
{
    return ClockScheduler::instance().fast;
}

ClockTimer::ClockTimer(QObject* parent) : QObject(parent), real_(new QTimer(this))
{
    connect(real_, &QTimer::timeout, this, &ClockTimer::timeout);
    ClockScheduler::instance().registerTimer(this);
}

ClockTimer::~ClockTimer()
{
    stop();
    ClockScheduler::instance().unregisterTimer(this);
}

void ClockTimer::setInterval(int ms)
{
    interval_ = qMax(0, ms);
    // A running timer begins again with the whole new interval.
    if (isActive())
        start();
}

void ClockTimer::setSingleShot(bool singleShot)
{
    singleShot_ = singleShot;
    real_->setSingleShot(singleShot);
}

bool ClockTimer::isActive() const
{
    return fastActive_ || real_->isActive();
}

void ClockTimer::start(int ms)
{
    interval_ = qMax(0, ms);
    start();
}

void ClockTimer::start()
{
    // Ends a run in progress first, so a timer has at most one entry in the map and its stored key
    // belongs to that entry.
    stop();
    ClockScheduler& s = ClockScheduler::instance();
    if (s.fast) {
        ClockScheduler::Entry entry;
        entry.receiver = this;
        entry.hasReceiver = true;
        entry.timer = this;
        const ClockScheduler::Key key = s.schedule(interval_, std::move(entry));
        fastDue_ = key.first;
        fastSeq_ = key.second;
        fastActive_ = true;
    } else {
        real_->start(interval_);
    }
}

void ClockTimer::stop()
{
    real_->stop();
    if (fastActive_) {
        fastActive_ = false;
        ClockScheduler::instance().cancel({fastDue_, fastSeq_});
    }
}

void ClockTimer::fireFromScheduler()
{
    // The entry has already left the map, so stop() inside start() must not try to cancel it.
    fastActive_ = false;
    // Rescheduled before the signal, so a slot that stops the timer really stops it.
    if (!singleShot_)
        start();
    emit timeout();
}

void ClockTimer::restartForMode()
{
    const bool wasActive = isActive();
    real_->stop();
    // Cleared without a cancel: switchMode has emptied the map on the way to real time, and on the
    // way to fast mode there was no entry.
    fastActive_ = false;
    if (wasActive)
        start();
}

} // namespace zd
