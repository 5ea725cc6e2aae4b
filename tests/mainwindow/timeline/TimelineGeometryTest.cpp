// The timeline's geometry on the 754-px canvas of the built window: time to
// pixel and back, the scrollbar's view, the ruler and the waveform band,
// checked against worked examples.
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineFixture.h"
#include "mainwindow/timeline/TimelineLayout.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"
#include "model/Track.h"

namespace L = TimelineLayout;

namespace {
// Only the position is set, since the pixel calculation gets the track and the view as arguments.
Marker markerAt(double seconds) {
    Marker m;
    m.markerPositionSeconds = seconds;
    return m;
}
} // namespace

// The pixel is the time times the pixels per second, less the scroll offset, with the fraction
// dropped. At zoom 1 the 100 s clip spreads over 754 pixels, 7.54 a second, so 99 s is 746.46 and
// lands on 746. At zoom 2 it is 15.08 a second: 10 s is 150.8, less 754 is -603.2, which gives
// -603 where rounding down would give -604.
TEST_F(TimelineFixture, PixelsOfPlayheadAndMarkersFollowZoomAndScroll) {
    addTrackWithWaveform("Hundred", 100.0);
    Window1* w = openOnTrack();
    Timeline* t = canvas();
    ASSERT_EQ(t->width(), 754);
    Window1Transport& transport = w->transport();

    const struct {
        double zoom;
        qint64 scroll;
        double playhead;
        qint64 playheadX;
        double marker;
        qint64 markerX;
    } rows[] = {
        {1.0, 0, 50.0, 377, 33.3, 251}, // trunc(251.082)
        {1.0, 0, 100.0, 753, 0.0, 0},   // the clip's end is drawn on the last column
        {1.0, 0, 99.99, 753, 99.0, 746},
        {2.0, 376, 60.0, 528, 25.0, 1},  // trunc(904.8 - 376); trunc(377 - 376)
        {2.0, 754, 10.0, -603, 50.0, 0}, // left of the view: negative
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "zoom " << r.zoom << " scroll " << r.scroll);
        // Zoom and scroll are written straight to the canvas, so the rows need not be positions a
        // scrollbar handle can produce.
        t->ZoomLevel = r.zoom;
        t->XPositionScrollOffset = r.scroll;
        w->state().mPlayheadPositionInSeconds = r.playhead;
        EXPECT_EQ(transport.cPlayheadPositionInPixels(), r.playheadX);
        EXPECT_EQ(markerAt(r.marker).cMarkerPositionInPixels(timeline().loadedTrackInfo(),
                                                             timeline().viewGeometry()),
                  r.markerX);
    }
    // Both rates depend on the zoom, so it goes back to 1 before they are compared with 754 pixels
    // for 100 s.
    t->ZoomLevel = 1.0;
    t->XPositionScrollOffset = 0;
    EXPECT_DOUBLE_EQ(transport.cPixelsPerSecond(), 7.54);
    EXPECT_DOUBLE_EQ(transport.cSecondsPerPixel(), 100.0 / 754.0);
}

// A clip of 75.4 s on 754 pixels gives exactly 10 pixels a second, so 10.99 s is 109.9 and must
// show as 109, not 110. With a scroll of 100, 6 s is 60 - 100 = -40.
TEST_F(TimelineFixture, TenPixelsASecondTruncateTowardZero) {
    addTrackWithWaveform("Short", 75.4);
    Window1* w = openOnTrack();
    Timeline* t = canvas();
    w->state().mPlayheadPositionInSeconds = 10.99;
    EXPECT_EQ(w->transport().cPlayheadPositionInPixels(), 109);
    t->XPositionScrollOffset = 100;
    w->state().mPlayheadPositionInSeconds = 6.0;
    EXPECT_EQ(w->transport().cPlayheadPositionInPixels(), -40);
}

// With no picture the pixels per second are 0, so positions collapse to 0 even at zoom 2, while
// the clip's length is still known.
TEST_F(TimelineFixture, WithoutAWaveformPictureEveryPixelValueIsZero) {
    addTrackWithWaveform("Bare", 100.0, 25, false);
    Window1* w = openOnTrack();
    canvas()->ZoomLevel = 2.0;
    w->state().mPlayheadPositionInSeconds = 50.0;
    EXPECT_EQ(w->transport().cPixelsPerSecond(), 0.0);
    EXPECT_EQ(w->transport().cPlayheadPositionInPixels(), 0);
    EXPECT_EQ(markerAt(40.0).cMarkerPositionInPixels(timeline().loadedTrackInfo(), timeline().viewGeometry()),
              0);
    EXPECT_DOUBLE_EQ(w->transport().lengthOfClip(), 100.0);
}

// Zoom is the bar's width over the handle's, and the fraction is the handle's start over the free
// space beside it. For a handle of 251 at 100 the zoom is 754 / 251, the free space 503 and the
// greatest scroll 754 x 754 / 251 - 754 = 1511 truncated. The offset is then 1511 x 100 / 503 =
// 300.4, cut to 300. A handle as wide as the bar leaves no free space, and its fraction must be 0.
TEST_F(TimelineFixture, ScrollbarHandleBecomesZoomAndScrollOffset) {
    addTrackWithWaveform("Hundred", 100.0);
    openOnTrack();
    TimelineScrollbar* bar = scrollbar();
    ASSERT_EQ(bar->width(), 754);
    const struct {
        qint64 handleWidth, handleStart;
        double zoom, fraction;
        qint64 maxScroll, scroll;
    } rows[] = {
        {377, 188, 2.0, 188.0 / 377.0, 754, 376},
        {377, 377, 2.0, 1.0, 754, 754},
        {40, 357, 18.85, 0.5, 13458, 6729},
        {251, 100, 754.0 / 251.0, 100.0 / 503.0, 1511, 300},
        {754, 0, 1.0, 0.0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "handle " << r.handleWidth << " at " << r.handleStart);
        bar->XWidth = r.handleWidth;
        bar->ScrollStartPixelX = r.handleStart;
        EXPECT_DOUBLE_EQ(bar->ScrollbarZoomLevelPercent(), r.zoom);
        EXPECT_DOUBLE_EQ(bar->ScrollStartPixelXPercent(), r.fraction);
        timeline().canvasTimelineScrollbar_MouseWasDragged(bar->ScrollbarZoomLevelPercent(),
                                                           bar->ScrollStartPixelXPercent());
        EXPECT_DOUBLE_EQ(canvas()->ZoomLevel, r.zoom);
        EXPECT_EQ(canvas()->MaximumScrollXPos(), r.maxScroll);
        EXPECT_EQ(canvas()->XPositionScrollOffset, r.scroll);
    }
    // Zoom 1 leaves no room to scroll, whatever the fraction.
    for (double fraction : {0.0, 0.3, 1.0}) {
        timeline().canvasTimelineScrollbar_MouseWasDragged(1.0, fraction);
        EXPECT_EQ(canvas()->XPositionScrollOffset, 0);
    }
}

// The dragged time goes to the nearest frame, not the one before. At 25 frames a second 31.366 s
// is frame 784.15, so 784 / 25 = 31.36. At 30 it is frame 940.98, so 941 / 30, which is 31 s and
// 11 frames.
TEST_F(TimelineFixture, DragTimeIsRoundedToTheTracksFrames) {
    const struct {
        qint64 frameRate;
        double expected;
    } rows[] = {{25, 31.36}, {30, 31.0 + 11.0 / 30.0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.frameRate);
        addTrackWithWaveform("Hundred", 100.0, r.frameRate);
        Window1* w = openOnTrack();
        // At zoom 2 the greatest scroll is 754, so this fraction gives an offset of 376. The drag
        // to x 100 then stands for pixel 376 + 100 - 3 = 473 of the 1508.
        timeline().canvasTimelineScrollbar_MouseWasDragged(2.0, 376.0 / 754.0);
        ASSERT_EQ(canvas()->XPositionScrollOffset, 376);
        // A press that hits nothing leaves the pointer offset as it was.
        canvas()->XPointerOffset = 3;
        ASSERT_TRUE(press(700, 5));
        drag(100, 60);
        // 100 / 1508 x 473 = 31.366048 s, on a frame.
        EXPECT_NEAR(w->state().mPlayheadPositionInSeconds, r.expected, 1e-9);
        release(100, 60, 400);
        // Opening a window loads the first track, so the old row must go or the second round would
        // run at 25 frames again.
        destroyWindow();
        ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
    }
}

TEST_F(TimelineFixture, RulerLabelsAndWaveformBandFollowTheView) {
    ModuleGlobal::mPreferences->pShowOffset = false;
    addTrackWithWaveform("Hundred", 100.0, 25);
    Window1* w = openOnTrack();
    // This value holds for zoom 1 only. Zooming to 2 halves the seconds per pixel, so the later
    // label asks for it afresh.
    const double spp = w->transport().cSecondsPerPixel();
    EXPECT_EQ(ModuleGlobal::TimelineTickDisplay(L::rulerTime(100, 0, spp)), "00:13:07"); // 13.2626 s
    timeline().canvasTimelineScrollbar_MouseWasDragged(2.0, 1.0);
    ASSERT_EQ(canvas()->XPositionScrollOffset, 754);
    EXPECT_EQ(ModuleGlobal::TimelineTickDisplay(L::rulerTime(100, 754, w->transport().cSecondsPerPixel())),
              "00:56:16"); // 56.6313 s
    // The picture is stretched to zoom times the canvas width, 1508, and shifted left by the
    // scroll. The band runs from y 37 to 150.
    EXPECT_EQ(L::waveformTarget(2.0, 754, 754), QRectF(-754, 37, 1508, 113));
}

// Ticks stand every 20 pixels from 0 and every fifth is labelled, as long as x is below the width.
// Width 700 therefore ends at 680 with 7 labels, while 701 gains both a tick and a label at 700.
// In these rows the even widths give 65 and the odd ones 35.
TEST(TimelineLayoutTest, RulerTicksAndTheWaveformsTransparency) {
    const struct {
        int width;
        int ticks, labels, lastTick, transparency;
    } rows[] = {{754, 38, 8, 740, 65}, {701, 36, 8, 700, 35}, {700, 35, 7, 680, 65}, {1, 1, 1, 0, 35}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.width);
        const QList<L::RulerTick> ticks = L::rulerTicks(r.width);
        EXPECT_EQ(ticks.size(), r.ticks);
        EXPECT_EQ(
            std::count_if(ticks.cbegin(), ticks.cend(), [](const L::RulerTick& t) { return t.labelled; }),
            r.labels);
        EXPECT_EQ(ticks.last().x, r.lastTick);
        EXPECT_EQ(L::waveformTransparency(r.width), r.transparency);
    }
}

TEST(TimelineLayoutTest, WaveformHalfByLtcStripe) {
    EXPECT_EQ(L::waveformSource(600, 300, ModuleGlobal::LTCStripeNone), QRect(0, 0, 600, 150));
    EXPECT_EQ(L::waveformSource(600, 300, ModuleGlobal::LTCStripeIsRight), QRect(0, 0, 600, 150));
    // An odd height is halved rounding down, so 301 gives rows 150 to 299 and the last row is left
    // out.
    EXPECT_EQ(L::waveformSource(600, 301, ModuleGlobal::LTCStripeIsLeft), QRect(0, 150, 600, 150));
}

// The wedge starts one pixel right of the marker and is 2 s x 10 = 20 pixels long, so its tip is
// at x 121.
TEST(TimelineLayoutTest, MarkerFiguresLanesAndWedges) {
    // Fade 2 s at 10 px a second for a marker at x 100.
    EXPECT_EQ(L::fadeWedge(100, 2.0, 10.0),
              QPolygonF({QPointF(101, 33), QPointF(101, 150), QPointF(121, 91)}));
    // The frame reaches one pixel past the stem on either side, and both end at y 150.
    EXPECT_EQ(L::stemFrame(100), QRect(98, 28, 4, 122));
    EXPECT_EQ(L::stemRect(100), QRect(99, 28, 2, 122));
    const L::HeadFigure circle = L::headFigure("Circle", 100, 21);
    EXPECT_EQ(circle.kind, L::HeadFigure::Oval);
    EXPECT_EQ(circle.box, QRectF(95, 21, 10, 10));
    EXPECT_EQ(L::headFigure("Square", 100, 21).kind, L::HeadFigure::Rectangle);
    EXPECT_EQ(L::headFigure("Triangle", 100, 21).polygon,
              QPolygonF({QPointF(95, 21), QPointF(105, 21), QPointF(100, 31)}));
    // Any other name draws the pointer.
    for (const char* shape : {"SquarePoint", "Hexagon", "circle"})
        EXPECT_EQ(L::headFigure(shape, 100, 21).polygon.size(), 6) << shape;
    // Lanes are 26 pixels apart from y 151, so lane 2 starts at 151 + 52 = 203, with its head 5
    // pixels lower.
    EXPECT_EQ(L::laneTop(0), 151);
    EXPECT_EQ(L::laneTop(2), 203);
    EXPECT_EQ(L::laneHeadTop(2), 208);
    EXPECT_EQ(L::playheadFigure(10).boundingRect(), QRectF(5, 0, 10, 10));
}
