// The overview scrollbar on its own: the handle's limits under the mouse
// and the wheel, the glide of ScrollToPosition, and AutoResize.
#include "mainwindow/timeline/TimelineScrollbar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives a bare scrollbar widget with no window or track around it, so each expected number
// follows from the strip's width and the handle's start and width alone. Tests place the handle by
// writing its fields, then act through the mouse, wheel, glide or resize calls and read the same
// fields back. GoogleTest builds a new fixture for each test, so no handle position or running
// timer carries over from one test to the next.
class ScrollbarTest : public ::testing::Test {
protected:
    // The 754 px set here is built into the expected values below, such as 554 = 754 - 200 for a
    // 200 px handle at the right end. Changing the width means working those out again.
    void SetUp() override {
        bar.resize(754, 10);
        bar.Open();
    }
    // Writes the fields directly, so no limit is applied and nothing is reported. That lets a test
    // start from a state the mouse could not produce, such as a handle at 600 with width 300,
    // which ends at 900.
    void setHandle(qint64 start, qint64 width) {
        bar.ScrollStartPixelX = start;
        bar.XWidth = width;
    }
    // Hover, press, drag and release as the mouse sends them.
    void dragFrom(int from, std::initializer_list<int> to) {
        bar.MouseMove(from, 5);
        bar.MouseDown(from, 5);
        for (int x : to)
            bar.MouseDrag(x, 5);
        // The release happens where the last drag ended, or at the press point when the list is
        // empty. An initializer_list has no back(), hence the step back from end().
        bar.MouseUp(to.size() ? *(to.end() - 1) : from, 5);
    }
    TimelineScrollbar bar;
};

} // namespace

TEST_F(ScrollbarTest, OpenFillsTheStripWithTheHandle) {
    EXPECT_EQ(bar.XWidth, 754);
    EXPECT_EQ(bar.ScrollStartPixelX, 0);
    // Despite the name this is a ratio, strip width over handle width: 754 / 754 = 1.0 here, and
    // about 2 for a handle half as wide as the strip.
    EXPECT_EQ(bar.ScrollbarZoomLevelPercent(), 1.0);
    EXPECT_EQ(bar.ScrollStartPixelXPercent(), 0.0);
}

// The end zones reach from inside the handle out to the strip's edges, which is why a press well
// beside the handle still takes hold of one of its ends.
TEST_F(ScrollbarTest, HoverZonesCoverTheWholeStrip) {
    setHandle(200, 100); // left zone x < 217, right zone x > 287
    const struct {
        int x;
        bool left, middle, right;
    } rows[] = {
        {0, true, false, false},   {216, true, false, false}, {217, false, true, false},
        {287, false, true, false}, {288, false, false, true}, {753, false, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        bar.MouseMove(r.x, 3);
        EXPECT_EQ(bar.mHighlightLeftHandle, r.left);
        EXPECT_EQ(bar.mHighlightScrollHandle, r.middle);
        EXPECT_EQ(bar.mHighlightRightHandle, r.right);
    }
    // On a narrow handle the right end wins where the zones overlap.
    setHandle(100, 20);
    // The handle spans 100 to 120, so the left zone is x < 117 and the right zone x > 107. The
    // pointer at 110 lies in both.
    bar.MouseMove(110, 3);
    EXPECT_TRUE(bar.mHighlightRightHandle);
    bar.MouseExit();
    EXPECT_FALSE(bar.mHighlightLeftHandle || bar.mHighlightScrollHandle || bar.mHighlightRightHandle);
}

// In the first six rows the first move stays within the limits and the second passes one, so the
// limit is met in the middle of a drag. In the last two the grabbed end moves by the pointer's
// travel, not to the pointer: 50 to 100 shifts the start from 300 to 350 and cuts the width from
// 200 to 150.
TEST_F(ScrollbarTest, MouseDragsKeepTheHandleInsideTheStripAndWideEnough) {
    const struct {
        const char* name;
        qint64 start, width;
        int from;
        std::initializer_list<int> to;
        qint64 endStart, endWidth;
    } rows[] = {
        {"middle past the right end", 300, 200, 400, {500, 900}, 554, 200},
        {"middle past the left end", 300, 200, 400, {350, -200}, 0, 200},
        {"right end left below 40", 300, 200, 495, {400, 300}, 300, 40},
        {"right end past the strip", 300, 200, 495, {700, 900}, 300, 454},
        {"left end right below 40", 300, 200, 305, {400, 500}, 395, 40},
        {"left end past the strip's left edge", 300, 200, 305, {200, -100}, 0, 305},
        {"a press left of the handle grabs its left end", 300, 200, 50, {100}, 350, 150},
        {"a press right of the handle grabs its right end", 300, 200, 700, {650}, 300, 150},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        setHandle(r.start, r.width);
        // Created after the handle is placed and once per row, so the count covers this row's drag
        // alone.
        QSignalSpy reports(&bar, &TimelineScrollbar::MouseWasDragged);
        dragFrom(r.from, r.to);
        EXPECT_EQ(bar.ScrollStartPixelX, r.endStart);
        EXPECT_EQ(bar.XWidth, r.endWidth);
        // Every drag event reports, and the release clears the flags.
        EXPECT_EQ(reports.size(), static_cast<int>(r.to.size()));
        EXPECT_FALSE(bar.mDraggingHandleLeft || bar.mDraggingHandleRight || bar.mDraggingHandleScroll);
    }
}

TEST_F(ScrollbarTest, TheWheelDropsAStepThatWouldPassAnEnd) {
    setHandle(100, 300);
    QSignalSpy reports(&bar, &TimelineScrollbar::MouseWasDragged);
    // Set by hand because no mouse press comes first in this test.
    bar.mDraggingHandleScroll = true;
    // The second argument gives the direction: false moves the handle left, so 100 - 4 = 96, and
    // true moves it right.
    bar.GrabScrollAndMousewheel(4, false, true);
    EXPECT_EQ(bar.ScrollStartPixelX, 96);
    bar.GrabScrollAndMousewheel(97, false, true); // past the left end: dropped
    EXPECT_EQ(bar.ScrollStartPixelX, 96);
    bar.GrabScrollAndMousewheel(358, true, true); // exactly to the right end
    EXPECT_EQ(bar.ScrollStartPixelX, 454);
    bar.GrabScrollAndMousewheel(1, true, true);
    EXPECT_EQ(bar.ScrollStartPixelX, 454);
    // Four calls but two reports: the steps that would reach -1 and 455 are dropped whole, not
    // shortened, and send nothing.
    EXPECT_EQ(reports.size(), 2);
    // A handle found outside the strip becomes the whole strip again.
    bar.mDraggingHandleScroll = false;
    setHandle(600, 300);
    bar.GrabScrollAndMousewheel(0, true, false);
    EXPECT_EQ(bar.ScrollStartPixelX, 0);
    EXPECT_EQ(bar.XWidth, 754);
}

TEST_F(ScrollbarTest, ScrollToPositionAimsAtTheFractionOfTheFreeSpace) {
    setHandle(0, 377);
    const struct {
        double position;
        qint64 target;
    } rows[] = {{48, 180}, {50, 188}, {95, 358},  {96, 377},  {5, 18},
                {4.99, 0}, {3, 0},    {100, 377}, {140, 377}, {-10, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.position);
        bar.ScrollToPosition(r.position, 100.0);
        EXPECT_EQ(bar.XSmoothScrollTarget, r.target);
        EXPECT_TRUE(bar.TimerSmoothScroll.isActive());
        EXPECT_EQ(bar.ScrollStartPixelX, 0) << "nothing moves before the first tick";
    }
    // A track without length gives no target.
    bar.TimerSmoothScroll.stop();
    // 7 is a marker value: if it is still there after the call, the target was not written.
    bar.XSmoothScrollTarget = 7;
    bar.ScrollToPosition(10, 0);
    EXPECT_EQ(bar.XSmoothScrollTarget, 7);
    EXPECT_FALSE(bar.TimerSmoothScroll.isActive());
    // With the handle filling the strip every target is 0.
    setHandle(0, 754);
    bar.ScrollToPosition(60, 100);
    EXPECT_EQ(bar.XSmoothScrollTarget, 0);
}

// The step depends on the size of the remaining gap, not its sign: 20 px above 100, 10 above 50, 5
// above 25, otherwise 1. For 700 px that makes 30 steps of 20, 5 of 10, 5 of 5 and 25 of 1, which
// is 65 ticks.
TEST_F(ScrollbarTest, TheGlideSlowsDownNearItsTarget) {
    const struct {
        qint64 gap, step;
    } steps[] = {{101, 20}, {100, 10}, {51, 10}, {50, 5}, {26, 5}, {25, 1}, {1, 1}, {-101, 20}, {-3, 1}};
    for (const auto& s : steps)
        EXPECT_EQ(TimelineScrollbar::smoothScrollStep(s.gap), s.step) << s.gap;

    const struct {
        qint64 distance;
        int ticks;
    } glides[] = {{700, 65}, {120, 36}, {30, 26}};
    for (const auto& g : glides) {
        SCOPED_TRACE(g.distance);
        // A 40 px handle leaves 714 px of free space, enough for the longest glide of 700.
        setHandle(0, 40);
        bar.XSmoothScrollTarget = g.distance;
        bar.TimerSmoothScroll.start();
        QSignalSpy reports(&bar, &TimelineScrollbar::MouseWasDragged);
        int ticks = 0;
        // The ticks are called by hand, as no event loop runs here to fire the timer. The cap of
        // 1000 turns a glide that never arrives into a failed check instead of a hang.
        while (bar.TimerSmoothScroll.isActive() && ticks < 1000) {
            bar.TimerRun();
            ++ticks;
        }
        EXPECT_EQ(bar.ScrollStartPixelX, g.distance);
        // Every step reports; the tick that finds the target arrived only
        // switches the timer off.
        EXPECT_EQ(reports.size(), g.ticks);
        EXPECT_EQ(ticks, g.ticks + 1);
    }
}

TEST_F(ScrollbarTest, TheGlideRunsOnItsOwnTimer) {
    setHandle(0, 377);
    bar.ScrollToPosition(50, 100);
    // qWaitFor processes events while it waits, so here the timer itself makes the ticks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar.TimerSmoothScroll.isActive(); }, 10000));
    EXPECT_EQ(bar.ScrollStartPixelX, 188);
}

// Halving the strip halves start and width, cut to whole pixels: 377 becomes 188 and 188 becomes
// 94. The lost half pixel makes the ratio 377 / 188 = 2.005, hence the tolerance.
TEST_F(ScrollbarTest, AutoResizeScalesTheHandleAndShowsTheBar) {
    setHandle(188, 377);
    bar.hide();
    QSignalSpy reports(&bar, &TimelineScrollbar::MouseWasDragged);
    bar.AutoResize(377);
    EXPECT_EQ(bar.width(), 377);
    EXPECT_EQ(bar.XWidth, 188);
    EXPECT_EQ(bar.ScrollStartPixelX, 94);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(reports.size(), 0);
    EXPECT_NEAR(bar.ScrollbarZoomLevelPercent(), 2.0, 0.02);
}

TEST_F(ScrollbarTest, MouseEventsReachTheHandle) {
    setHandle(300, 200);
    bar.show();
    QSignalSpy reports(&bar, &TimelineScrollbar::MouseWasDragged);
    // For a move, Qt leaves the button empty and lists the held ones in buttons. That is the sole
    // difference between the hover and the drag sent below. sendEvent returns after delivery, so
    // the fields can be checked at once.
    auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(x, 5), bar.mapToGlobal(QPointF(x, 5)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    };
    send(QEvent::MouseMove, 400, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, 400, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, 450, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 450, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(bar.ScrollStartPixelX, 350);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_FALSE(bar.mDraggingHandleScroll);
}
