// The splitter handles between the side panels and the timeline.
#include "controls/ResizeCanvas.h"
#include "controls/ResizeCanvasBodgeFix.h"
#include "mainwindow/frame/FormCanvas.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/tracks/lbSourceList.h"

// The handle's signals are emitted directly, so no mouse is needed. Each accepted DragDelta moves
// the border from where it now stands, and what the panel gains the timeline loses: -100 widens
// the panel from 516 to 616 and narrows the timeline from 754 to 654.
TEST_F(Window1Fixture, RightHandleMovesTheBorderWithinItsLimits) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    emit f.canvasNobbleHandleRight->DragDelta(-100);
    EXPECT_EQ(f.grpCanvasSideRight->geometry(), QRect(884, 50, 616, 766));
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(231, 50, 654, 150));
    EXPECT_EQ(f.grpCanvasMovies->width(), 654);
    // The handle, its graphic and the panel's children follow the panel.
    EXPECT_EQ(f.canvasNobbleHandleRight->x(), 880);
    EXPECT_EQ(f.canvasNobbleHandleRightGraphic->x(), 880);
    EXPECT_EQ(w->form().layout->rect("ListboxMarkers"), QRect(888, 139, 612, 677));
    EXPECT_FALSE(f.canvasTimelineScrollbar->isVisible());

    // Narrower than 315 for the panel, or 40 for the timeline: refused.
    emit f.canvasNobbleHandleRight->DragDelta(302);
    // 616 - 302 would leave 314, one pixel too few. The drag is refused as a whole, not clamped to
    // 315; the 301 below just fits.
    EXPECT_EQ(f.grpCanvasSideRight->width(), 616);
    emit f.canvasNobbleHandleRight->DragDelta(-615);
    // 654 - 615 would leave 39, one pixel under the timeline's limit.
    EXPECT_EQ(f.canvasTimeline1->width(), 654);
    emit f.canvasNobbleHandleRight->DragDelta(301);
    EXPECT_EQ(f.grpCanvasSideRight->width(), 315);

    // The release puts the handle back 4 pixels left of the panel and shows the scrollbar, hidden
    // during the drag, at the timeline's new width.
    emit f.canvasNobbleHandleRight->MouseUp(2, 100);
    EXPECT_EQ(f.canvasNobbleHandleRight->x(), f.grpCanvasSideRight->x() - 4);
    EXPECT_FALSE(f.canvasNobbleHandleRight->mMouseIsDown);
    EXPECT_TRUE(f.canvasTimelineScrollbar->isVisible());
    EXPECT_EQ(f.canvasTimelineScrollbar->width(), f.canvasTimeline1->width());
}

TEST_F(Window1Fixture, LeftHandleWidensTheTrackPanelButNeverNarrowsIt) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    emit f.canvasNobbleHandleLeft->MouseIsDownAnchor();
    EXPECT_EQ(f.canvasNobbleHandleLeft->anchorValue, 230);
    emit f.canvasNobbleHandleLeft->DragDelta(40);
    EXPECT_EQ(f.grpCanvasSourceList->width(), 270);
    EXPECT_EQ(f.lbSources->width(), 270);
    // The timeline's right edge stays at 985: 271 + 714 here, 231 + 754 before.
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(271, 50, 714, 150));
    EXPECT_EQ(f.grpCanvasMovies->geometry().x(), 271);
    // The panel's right edge never comes left of x 230.
    emit f.canvasNobbleHandleLeft->DragDelta(-41);
    // From the present 270, a step of -41 would give 229, one pixel past the limit.
    EXPECT_EQ(f.grpCanvasSourceList->width(), 270);
    emit f.canvasNobbleHandleLeft->MouseUp(4, 100);
    EXPECT_EQ(f.canvasNobbleHandleLeft->x(), 266);
    EXPECT_EQ(f.canvasNobbleHandleLeftGraphic->x(), 266);
}
