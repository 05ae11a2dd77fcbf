/*
 * Exercises Clock and ClockTimer in both modes. In fast mode a delay moves Clock::now() on and
 * fires the timers that fall due without really waiting, while timers outside a delay fire after a
 * compressed real wait; in real mode time passes normally with the event loop running. The mode
 * belongs to Clock as a whole and not to one timer, so the fixture resets the UI state before and
 * after each test.
 */
#include "UiTestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using zd::Clock;
using zd::ClockTimer;

class ui_Clock : public ::testing::Test
{
protected:
    void SetUp() override { zd::test::resetUiState(); }
    void TearDown() override { zd::test::resetUiState(); }
};

TEST_F(ui_Clock, FastDelayReturnsAtOnceWhileTimersFireInDueOrder)
{
    Clock::setFastMode(true);
    QStringList fired;
    Clock::singleShot(300, nullptr, [&] { fired << "300"; });
    Clock::singleShot(100, nullptr, [&] { fired << "100"; });
    Clock::singleShot(100, nullptr, [&] { fired << "100b"; });
    // Far enough past the wait that its compressed remainder cannot run out during one event pass.
    Clock::singleShot(60000, nullptr, [&] { fired << "60000"; });
    ClockTimer poll;
    // Ticks fall at 700 and 1400, both inside the 1500 wait; the second one stops the timer from
    // within its own handler.
    poll.setInterval(700);
    int ticks = 0;
    QObject::connect(&poll, &ClockTimer::timeout, [&] {
        fired << QString("tick%1").arg(++ticks);
        if (ticks == 2)
            poll.stop();
    });
    poll.start();

    const QDateTime before = Clock::now();
    QElapsedTimer real;
    real.start();
    Clock::delay(1500);

    EXPECT_LT(real.elapsed(), 1500) << "a fast delay must not really wait";
    EXPECT_GE(before.msecsTo(Clock::now()), 1500);
    // Timers with the same due time fire in the order they were started, so "100" comes before
    // "100b".
    EXPECT_EQ(fired, QStringList({"100", "100b", "300", "tick1", "tick2"}));
    EXPECT_FALSE(poll.isActive());

    // The sixth entry is the 60000 shot, which still has 58500 to go after the delay and arrives
    // here through its compressed wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired.size() == 6; }, 5000));
    EXPECT_EQ(fired.last(), "60000");
    QTest::qWait(20);
    EXPECT_EQ(fired.size(), 6) << "a stopped timer fired again";
}

TEST_F(ui_Clock, NestedFastDelaysMoveTheTimeOnByTheOuterWaitOnly)
{
    Clock::setFastMode(true);
    bool innerRan = false;
    // The inner delay starts at 100 and ends at 1100, inside the outer 1500. Adding both waits
    // would give about 2500, which the 2400 limit catches.
    Clock::singleShot(100, nullptr, [&] {
        Clock::delay(1000);
        innerRan = true;
    });
    const QDateTime before = Clock::now();
    Clock::delay(1500);
    EXPECT_TRUE(innerRan);
    const qint64 moved = before.msecsTo(Clock::now());
    EXPECT_GE(moved, 1500);
    EXPECT_LT(moved, 2400) << "the inner wait was counted twice";
}

TEST_F(ui_Clock, FastTimersFiringOutsideAWaitLeaveTheTimeAlone)
{
    // A poll running for a while in fast mode must not carry the date into tomorrow.
    Clock::setFastMode(true);
    const QDateTime before = Clock::now();
    bool fired = false;
    // Ten minutes of timer time must pass within 20 real seconds, yet Clock::now() may move by
    // less than one minute.
    Clock::singleShot(600 * 1000, nullptr, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 20000));
    EXPECT_LT(before.msecsTo(Clock::now()), 60 * 1000);
}

TEST_F(ui_Clock, TimerOfADestroyedReceiverNeverFires)
{
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "real");
        Clock::setFastMode(fast);
        bool fired = false;
        bool control = false;
        auto receiver = std::make_unique<QObject>();
        Clock::singleShot(10, receiver.get(), [&] { fired = true; });
        // The control shot is due after the one under test, so once it has run, the other has had
        // its chance to fire.
        Clock::singleShot(20, nullptr, [&] { control = true; });
        receiver.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return control; }, 5000));
        EXPECT_FALSE(fired);
    }
}

TEST_F(ui_Clock, RealDelayWaitsWithTheEventLoopRunning)
{
    bool eventRan = false;
    QTimer::singleShot(5, [&] { eventRan = true; });
    QElapsedTimer real;
    real.start();
    Clock::delay(40);
    EXPECT_GE(real.elapsed(), 40);
    EXPECT_TRUE(eventRan);
}

TEST_F(ui_Clock, ModeChangeCarriesPendingTimersOver)
{
    Clock::setFastMode(true);
    bool shot = false;
    Clock::singleShot(30, nullptr, [&] { shot = true; });
    // Switching the mode must neither fire the pending shot on the spot nor lose it.
    Clock::setFastMode(false);
    EXPECT_FALSE(shot);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shot; }, 5000));

    ClockTimer slow;
    slow.setSingleShot(true);
    int ticks = 0;
    QObject::connect(&slow, &ClockTimer::timeout, [&] { ++ticks; });
    // Started in real mode this would take a minute; after the switch it has to finish within five
    // seconds.
    slow.start(60000);
    Clock::setFastMode(true);
    EXPECT_TRUE(slow.isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 5000));
    EXPECT_FALSE(slow.isActive());
}

TEST_F(ui_Clock, SingleShotFromAWorkerThreadRunsOnTheGuiThread)
{
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "real");
        Clock::setFastMode(fast);
        std::atomic<QThread*> ranOn{nullptr};
        QObject receiver;
        QThread* worker = QThread::create(
            [&] { Clock::singleShot(50, &receiver, [&] { ranOn = QThread::currentThread(); }); });
        worker->start();
        // The worker has ended before the result is awaited, so its thread can no longer run the
        // callback. The wait also blocks the GUI thread, so singleShot must return without needing
        // that thread's event loop.
        worker->wait();
        delete worker;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ranOn.load() != nullptr; }, 5000));
        EXPECT_EQ(ranOn.load(), QCoreApplication::instance()->thread());
    }
}
