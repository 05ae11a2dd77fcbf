/*
 * Checks the popup windows a PopupNotice opens: where they are placed, what they show, and when
 * they go away. A window can close by its timeout, by its close button, by a newer notice when
 * cascading is off, or with the PopupNotice that opened it. QPointers watch the windows, since
 * they turn null once a window is really deleted.
 */
#include "UiTestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using zd::PopupNotice;

class ui_PopupNotice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zd::test::resetUiState();
        area = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void TearDown() override { zd::test::resetUiState(); }

    QRect area;
};

TEST_F(ui_PopupNotice, ShowsAtTheBottomRightAndClosesItselfAfterItsTime)
{
    zd::Clock::setFastMode(true);
    PopupNotice notice;
    notice.setTitle("来电提示");
    // Fast mode runs timers a thousand times faster than real time: a long timeout keeps a
    // loaded machine's pauses between showing and checking well inside it.
    notice.setTimeout(600000);
    // The carriage return becomes a line feed in the label, while the record further down keeps
    // the text as it was passed.
    QPointer<QWidget> window = notice.showPopup("会员：张三\r电话：13800138000");

    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    const QRect g = window->geometry();
    EXPECT_TRUE(area.contains(g)) << "outside the screen";
    // These bounds allow a small margin to the screen's edge, under 10 pixels.
    EXPECT_LT(area.right() - g.right(), 10);
    EXPECT_LT(area.bottom() - g.bottom(), 10);
    EXPECT_EQ(g.size(), notice.size());

    auto* text = window->findChild<QLabel*>("textLabel");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "会员：张三\n电话：13800138000");
    EXPECT_TRUE(text->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(window->findChild<QLabel*>("titleLabel")->text(), "来电提示");

    ASSERT_EQ(PopupNotice::records().size(), 1);
    EXPECT_EQ(PopupNotice::records()[0].title, "来电提示");
    EXPECT_EQ(PopupNotice::records()[0].text, "会员：张三\r电话：13800138000");

    // 4000 of 600000 ms have passed, so the window must still be there; the second delay takes the
    // total to 604000 ms, past the timeout.
    zd::Clock::delay(4000);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    zd::Clock::delay(600000);
    // The closed window is deleted through a deferred event, which has to be delivered before the
    // pointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(notice.windows().isEmpty());
}

TEST_F(ui_PopupNotice, CascadedNoticesStackUpwardsAndReuseAFreedPlace)
{
    PopupNotice notice;
    // With a timeout of 0 the windows stay until something else closes them, so the positions can
    // be compared without a race.
    notice.setTimeout(0);
    QWidget* first = notice.showPopup("一");
    QWidget* second = notice.showPopup("二");
    QWidget* third = notice.showPopup("三");
    EXPECT_EQ(first->x(), second->x());
    // Each new window lies wholly above the one before it, without overlap.
    EXPECT_LT(second->geometry().bottom(), first->geometry().top());
    EXPECT_LT(third->geometry().bottom(), second->geometry().top());
    EXPECT_TRUE(area.contains(third->geometry()));

    const QRect freed = second->geometry();
    QTest::mouseClick(second->findChild<QToolButton*>("closeButton"), Qt::LeftButton);
    EXPECT_EQ(notice.windows(), QList<QWidget*>({first, third}));

    QWidget* fourth = notice.showPopup("四");
    // The fourth notice takes the gap left by the second, not a new place above the third.
    EXPECT_EQ(fourth->geometry(), freed);
    EXPECT_EQ(notice.windows().size(), 3);
}

TEST_F(ui_PopupNotice, WithoutCascadeANewNoticeReplacesTheOpenOne)
{
    PopupNotice notice;
    notice.setTimeout(0);
    notice.setCascade(false);
    QPointer<QWidget> first = notice.showPopup("该会员有欠款[0.01]元，请即时回款！");
    const QRect place = first->geometry();
    QWidget* second = notice.showPopup("该会员有欠款[20.00]元，请即时回款！");
    // No events are processed in between: the old window is already deleted when showPopup
    // returns, so callers must not keep a plain pointer to it.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(notice.windows(), QList<QWidget*>({second}));
    EXPECT_EQ(second->geometry(), place);
    EXPECT_EQ(PopupNotice::records().size(), 2);
}

TEST_F(ui_PopupNotice, DestroyingTheNoticeClosesItsWindows)
{
    // Declared outside the block so that it outlives the notice and can show that its window was
    // deleted with it.
    QPointer<QWidget> window;
    {
        PopupNotice notice;
        notice.setTimeout(0);
        window = notice.showPopup("陌生人来电：075512345678");
        ASSERT_FALSE(window.isNull());
    }
    EXPECT_TRUE(window.isNull());
}
