/*
 * Checks that HourglassGuard shows the wait cursor while it is active and gives back exactly what
 * it put on Qt's stack of override cursors. Each test starts with a cross cursor at the bottom of
 * that stack and finishes by checking that nothing else is left, which reveals a missing restore
 * as well as a surplus one.
 */
#include "UiTestSupport.h"

#include "platform/ui/HourglassGuard.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using zd::HourglassGuard;

namespace {

// An empty stack counts as the arrow, so callers need no null check.
Qt::CursorShape currentShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

} // namespace

// A cross cursor underneath every guard shows a guard that restores once too often.
class ui_HourglassGuard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zd::test::resetUiState();
        QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    }
    void TearDown() override { zd::test::resetUiState(); }

    static void expectOnlyTheCrossLeft()
    {
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(currentShape(), Qt::CrossCursor);
        // Taking the cross away must empty the stack; a wait cursor left below it would show up
        // here.
        QGuiApplication::restoreOverrideCursor();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
};

TEST_F(ui_HourglassGuard, NestedGuardsRestoreWhenTheOutermostEnds)
{
    {
        HourglassGuard outer;
        EXPECT_TRUE(outer.active());
        EXPECT_EQ(currentShape(), Qt::WaitCursor);
        {
            HourglassGuard inner;
            EXPECT_EQ(currentShape(), Qt::WaitCursor);
        }
        EXPECT_EQ(currentShape(), Qt::WaitCursor);
    }
    expectOnlyTheCrossLeft();
}

TEST_F(ui_HourglassGuard, EarlyRestoreIsNotRepeatedByTheDestructor)
{
    {
        HourglassGuard outer;
        {
            HourglassGuard inner;
            // The second call must do nothing, or it would take away the cursor that the outer
            // guard still needs.
            inner.restore();
            inner.restore();
            EXPECT_FALSE(inner.active());
            EXPECT_EQ(currentShape(), Qt::WaitCursor);
        }
        EXPECT_EQ(currentShape(), Qt::WaitCursor);
    }
    expectOnlyTheCrossLeft();
}

TEST_F(ui_HourglassGuard, ExceptionRestoresEveryGuardItPassesThrough)
{
    auto longOperation = [] {
        // Unwinding destroys the inner guard first and then the outer one, before the exception
        // reaches the check.
        HourglassGuard outer;
        HourglassGuard inner;
        throw std::runtime_error("连接服务器失败！");
    };
    EXPECT_THROW(longOperation(), std::runtime_error);
    expectOnlyTheCrossLeft();
}

TEST_F(ui_HourglassGuard, GuardOffTheGuiThreadLeavesTheCursorAlone)
{
    bool active = true;
    std::thread worker([&] {
        HourglassGuard guard;
        active = guard.active();
    });
    // Joining first makes it sound to read the plain bool that the worker wrote.
    worker.join();
    EXPECT_FALSE(active);
    expectOnlyTheCrossLeft();
}
