// The splitter handles of the side panels and the slide of the track panel.
#include "controls/IconListShowHide.h"
#include "controls/ResizeCanvas.h"
#include "controls/ResizeCanvasBodgeFix.h"
#include "mainwindow/frame/FormCanvas.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/tracks/Container_SourceListButtons.h"
#include "mainwindow/tracks/TracksFixture.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

// A mouse event at a window position, delivered to a handle in its own
// coordinates as the desktop would while the handle moves under the pointer.
void mouseAt(QWidget* handle, QEvent::Type type, const QPoint& windowPos) {
    // Worked out anew for each event: once the handle has moved, the same window position is a
    // different local one.
    const QPoint local = handle->mapFrom(handle->window(), windowPos);
    // As Qt reports it, a move has no button that caused it, only buttons held down, while a
    // release names its button but no longer counts it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, handle->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
}

} // namespace

// The helpers read through the fixture's window, so a test has to call openWindow() before using
// them.
class SidePanels : public TracksFixture {
protected:
    Window1Form& form() { return window->form(); }
    int trackPanelWidth() { return form().grpCanvasSourceList->width(); }
    int markerPanelWidth() { return form().grpCanvasSideRight->width(); }
};

// Steps count from the pointer's last position, even when the last one was refused. From 235 the
// move by -10 would give 225, below the least width of 230, and the next move by +3 gives 238,
// although the pointer is still 7 pixels left of where it went down.
TEST_F(SidePanels, LeftHandleLosesARefusedStep) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    emit f.canvasNobbleHandleLeft->DragDelta(5);
    ASSERT_EQ(trackPanelWidth(), 235);
    // The pointer goes down on the handle at window x 231 and moves 10 left:
    // refused; then 3 right: the panel grows by those 3 only.
    const int y = 300;
    mouseAt(f.canvasNobbleHandleLeft, QEvent::MouseButtonPress, {231, y});
    mouseAt(f.canvasNobbleHandleLeft, QEvent::MouseMove, {221, y});
    EXPECT_EQ(trackPanelWidth(), 235);
    mouseAt(f.canvasNobbleHandleLeft, QEvent::MouseMove, {224, y});
    EXPECT_EQ(trackPanelWidth(), 238);
    // The left edge follows the panel at 238 + 1 and the right edge stays at 985, so the width
    // falls by the 8 pixels the panel has gained since the start.
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(239, 50, 746, 150));
    EXPECT_EQ(f.grpCanvasMovies->geometry(), QRect(239, 219, 746, 597));
    EXPECT_EQ(f.canvasNobbleHandleLeftGraphic->x(), 234);
    // During a drag the timeline is marked as resizing and its scrollbar is hidden; the release
    // below ends both and fits the scrollbar to the new width.
    EXPECT_TRUE(f.canvasTimeline1->TimeLineIsResizing);
    EXPECT_FALSE(f.canvasTimelineScrollbar->isVisible());
    mouseAt(f.canvasNobbleHandleLeft, QEvent::MouseButtonRelease, {224, y});
    EXPECT_EQ(f.canvasNobbleHandleLeft->x(), 234);
    EXPECT_EQ(f.canvasNobbleHandleLeftGraphic->x(), 234);
    EXPECT_FALSE(f.canvasNobbleHandleLeft->mMouseIsDown);
    EXPECT_FALSE(f.canvasTimeline1->TimeLineIsResizing);
    EXPECT_TRUE(f.canvasTimelineScrollbar->isVisible());
    EXPECT_EQ(f.canvasTimelineScrollbar->geometry(), QRect(239, 205, 746, 10));
}

// Unlike on the left, a refused step is not forgotten: the handle stays where it was, and the next
// step is measured against it. Counted from the last pointer position, the move from 1190 to 1185
// would be -5 and widen the panel to 325.
TEST_F(SidePanels, RightHandleCatchesUpAfterARefusedStep) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    // A step to the right narrows this panel: 516 - 196 = 320. Its left edge is then at 1500 - 320
    // = 1180, with the handle 4 pixels before it.
    emit f.canvasNobbleHandleRight->DragDelta(196);
    ASSERT_EQ(markerPanelWidth(), 320);
    ASSERT_EQ(f.canvasNobbleHandleRight->x(), 1176);
    const int y = 300;
    mouseAt(f.canvasNobbleHandleRight, QEvent::MouseButtonPress, {1180, y});
    // 10 to the right would leave 310: refused.
    mouseAt(f.canvasNobbleHandleRight, QEvent::MouseMove, {1190, y});
    EXPECT_EQ(markerPanelWidth(), 320);
    // Back by 5: the step still holds the refused pixels and lands on 315.
    mouseAt(f.canvasNobbleHandleRight, QEvent::MouseMove, {1185, y});
    EXPECT_EQ(markerPanelWidth(), 315);
    EXPECT_EQ(f.grpCanvasSideRight->geometry(), QRect(1185, 50, 315, 766));
    EXPECT_EQ(f.canvasNobbleHandleRight->x(), 1181);
    EXPECT_EQ(f.canvasNobbleHandleRightGraphic->x(), 1181);
    // The middle column keeps its left edge and grows.
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(231, 50, 955, 150));
    EXPECT_EQ(f.grpCanvasMovies->geometry(), QRect(231, 219, 955, 597));
    mouseAt(f.canvasNobbleHandleRight, QEvent::MouseButtonRelease, {1185, y});
    EXPECT_EQ(f.canvasNobbleHandleRight->x(), 1181);
    EXPECT_EQ(f.canvasTimelineScrollbar->width(), 955);
}

// The steps build on each other, so their order matters: each refused step must leave the width as
// it was for the next one.
TEST_F(SidePanels, LimitsOfTheMiddleColumn) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    // Left: at least 40 pixels between the timeline and the marker panel.
    emit f.canvasNobbleHandleLeft->DragDelta(714);
    EXPECT_EQ(trackPanelWidth(), 230);
    // One pixel less than the refused step: the timeline keeps 754 - 713 = 41 pixels, and the
    // panel gets 230 + 713 = 943.
    emit f.canvasNobbleHandleLeft->DragDelta(713);
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(944, 50, 41, 150));
    emit f.canvasNobbleHandleLeft->DragDelta(1);
    EXPECT_EQ(trackPanelWidth(), 943);
    // Narrowing back is allowed down to the start width only.
    emit f.canvasNobbleHandleLeft->DragDelta(-713);
    EXPECT_EQ(trackPanelWidth(), 230);
    emit f.canvasNobbleHandleLeft->DragDelta(-1);
    EXPECT_EQ(trackPanelWidth(), 230);
    // Right: the timeline keeps 40 pixels.
    emit f.canvasNobbleHandleRight->DragDelta(-714);
    EXPECT_EQ(f.canvasTimeline1->width(), 40);
    emit f.canvasNobbleHandleRight->DragDelta(-1);
    EXPECT_EQ(f.canvasTimeline1->width(), 40);
    // The panel has grown to 516 + 714 = 1230 and begins at 1500 - 1230 = 270; the refused last
    // pixel has not moved it.
    EXPECT_EQ(f.grpCanvasSideRight->geometry(), QRect(270, 50, 1230, 766));
}

// The width stays at 516, yet the resizing state begins as with any other step, and without a
// MouseUp it stays on.
TEST_F(SidePanels, AZeroStepOfTheRightHandleIsAStepAllTheSame) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    f.canvasTimelineScrollbar->show();
    emit f.canvasNobbleHandleRight->DragDelta(0);
    EXPECT_EQ(markerPanelWidth(), 516);
    EXPECT_FALSE(f.canvasTimelineScrollbar->isVisible());
    EXPECT_TRUE(f.canvasTimeline1->TimeLineIsResizing);
}

// The scrollbar starts hidden, and MouseUp alone, with no DragDelta before it, has to show it and
// give it the timeline's width.
TEST_F(SidePanels, AClickWithoutMovementRefitsTheScrollbar) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    ASSERT_FALSE(f.canvasTimelineScrollbar->isVisible());
    emit f.canvasNobbleHandleRight->MouseUp(3, 10);
    EXPECT_TRUE(f.canvasTimelineScrollbar->isVisible());
    EXPECT_EQ(f.canvasTimelineScrollbar->width(), f.canvasTimeline1->width());
}

// The release position decides about the hover: 8 still counts as on the handle, while 9 and -1
// are beside it. The pressed state ends in either case.
TEST_F(SidePanels, ReleaseBesideTheHandleEndsTheHover) {
    Window1* w = openWindow();
    ResizeCanvasBodgeFix* handle = w->form().canvasNobbleHandleLeft;
    const struct {
        int x;
        bool hoverKept;
    } cases[] = {{4, true}, {8, true}, {-1, false}, {9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // Both flags are set again for each case, since the release before has cleared at least
        // one of them.
        handle->mMouseIsHover = true;
        handle->mMouseIsDown = true;
        emit handle->MouseUp(c.x, 10);
        EXPECT_FALSE(handle->mMouseIsDown);
        EXPECT_EQ(handle->mMouseIsHover, c.hoverKept);
    }
}

// The timers are fired by hand, and each tick moves the panel by one pixel, so places can be
// checked after an exact number of ticks.
TEST_F(SidePanels, TheTrackPanelSlidesOutAndBackAndCanTurnMidway) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    auto tick = [](ModeTimer* t) { t->fire(); };
    QTest::mousePress(f.IconListShowHide1, Qt::LeftButton);
    ASSERT_TRUE(f.IconListShowHide1->mHighlight);
    ASSERT_TRUE(f.IconListShowHide1->statusIsHidden);
    for (int i = 0; i < 100; ++i)
        tick(f.TimerSourcesHide);
    EXPECT_EQ(f.grpCanvasSourceList->x(), -100);
    // The timeline's left edge goes along with the panel, 231 - 100 = 131, and its width grows by
    // the same 100.
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(131, 50, 854, 150));
    EXPECT_EQ(f.lbSources->x(), -100);
    EXPECT_TRUE(f.canvasTimeline1->TimeLineIsResizing);
    // Turn back half-way: the button stays pressed until the slide ends.
    QTest::mouseRelease(f.IconListShowHide1, Qt::LeftButton);
    QTest::mousePress(f.IconListShowHide1, Qt::LeftButton);
    EXPECT_FALSE(f.IconListShowHide1->statusIsHidden);
    // The timer of the old direction has to stop, or the two would pull the panel opposite ways.
    EXPECT_EQ(f.TimerSourcesHide->runMode(), ModeTimer::Off);
    int ticks = 0;
    // The limit of 1000 keeps a slide that never ends from hanging the test; the count is checked
    // afterwards.
    while (f.TimerSourcesShow->isRunning() && ticks < 1000) {
        EXPECT_TRUE(f.IconListShowHide1->mHighlight);
        tick(f.TimerSourcesShow);
        ++ticks;
    }
    // The way back is as long as the part already slid out, not the panel's full width of 230.
    EXPECT_EQ(ticks, 100);
    EXPECT_FALSE(f.IconListShowHide1->mHighlight);
    EXPECT_EQ(f.grpCanvasSourceList->x(), 0);
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(231, 50, 754, 150));
    EXPECT_EQ(f.grpCanvasMovies->geometry(), QRect(231, 219, 754, 597));
    EXPECT_FALSE(f.canvasTimeline1->TimeLineIsResizing);
    EXPECT_TRUE(f.canvasTimelineScrollbar->isVisible());
}

// The distance comes from the panel's present width, 230 + 70 = 300, and not from its starting
// width, which would leave 70 pixels in view.
TEST_F(SidePanels, AWidenedPanelSlidesOutByItsWholeWidth) {
    addMediaTrack("T", 1, mediaFile("film.mov"));
    Window1* w = openWindow();
    Window1Form& f = w->form();
    emit f.canvasNobbleHandleLeft->DragDelta(70);
    // Ends the drag before the slide starts, as letting go of the handle would.
    emit f.canvasNobbleHandleLeft->MouseUp(4, 10);
    emit f.IconListShowHide1->Pressed();
    int ticks = 0;
    while (f.TimerSourcesHide->isRunning() && ticks < 1000) {
        f.TimerSourcesHide->fire();
        ++ticks;
    }
    EXPECT_EQ(ticks, 300);
    EXPECT_EQ(f.grpCanvasSourceList->geometry(), QRect(-300, 50, 300, 766));
    // The drag took 70 pixels from the timeline and the slide gives it 300: 754 - 70 + 300 = 984.
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(1, 50, 984, 150));
    EXPECT_EQ(f.grpCanvasMovies->geometry(), QRect(1, 219, 984, 597));
    // The film followed the movie area on every tick.
    EXPECT_EQ(primary()->view()->geometry(), QRect(1, 240, 984, 554));
    EXPECT_EQ(f.canvasTimelineScrollbar->width(), 984);
    // The buttons leave together with the panel and keep to its lower edge: 50 + 766 - 30 = 786.
    EXPECT_EQ(f.Container_SourceListButtons1->geometry(), QRect(-300, 786, 300, 30));
}
