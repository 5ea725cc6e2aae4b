// The transport's window-free arithmetic: step sizes per frame format,
// clamp-then-round of a step's target, the rate slider's snap, and the
// playhead's place on the timeline.
#include "mainwindow/transport/TransportMath.h"
#include "mainwindow/transport/PlayheadGeometry.h"

#include "core/global/ModuleGlobal.h"

#include <gtest/gtest.h>

TEST(TransportMath, StepIsSecondsPlusFramesOfTheFrameFormat) {
    const struct {
        qint64 seconds, frames, format;
        double step;
    } cases[] = {
        {0, 10, 25, 0.4}, {0, 10, 30, 1 / 3.0}, {0, 10, 24, 10 / 24.0}, {0, 10, 1000, 0.01},
        {0, 10, 60, 0.0}, {0, 10, 0, 0.0},      {1, 0, 25, 1.0},        {1, 0, 60, 1.0},
        {2, 5, 25, 2.2},  {0, 1, 30, 1 / 30.0}, {0, 1, 24, 1 / 24.0},   {3, 250, 1000, 3.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << "s " << c.frames << "f at " << c.format);
        EXPECT_NEAR(TransportMath::stepSeconds(c.seconds, c.frames, c.format), c.step, 1e-12);
    }
}

TEST(TransportMath, StepTargetIsClampedToTheClipThenRoundedToAFrame) {
    const struct {
        double t, step;
        bool forwards;
        double length;
        qint64 format;
        double target;
    } cases[] = {
        {0.0, 0.4, true, 10.0, 25, 0.4},
        {9.9, 0.4, true, 10.0, 25, 10.0},
        // A clip that ends between frames: clamped to its end, then rounded
        // up to the next frame, beyond the end.
        {10.0, 0.4, true, 10.03, 25, 10.04},
        {0.1, 1.0, false, 60.0, 30, 0.0},
        {5.0, 1 / 3.0, false, 60.0, 30, 4 + 20 / 30.0},
        {1.0, 0.01, true, 60.0, 1000, 1.01},
        {2.013, 0.0, true, 60.0, 30, 2.0},
        {2.02, 0.0, true, 60.0, 30, 2 + 1 / 30.0},
        {0.0, 10 / 24.0, true, 60.0, 24, 10 / 24.0},
        {3.0, 1.0, true, 0.0, 30, 0.0}, // no clip: everything lands on 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << (c.forwards ? " + " : " - ") << c.step << " in " << c.length
                                        << " at " << c.format);
        EXPECT_NEAR(TransportMath::stepTarget(c.t, c.step, c.forwards, c.length, c.format), c.target, 1e-9);
    }
}

TEST(TransportMath, RateSliderSnapsToWholeAndHalfRates) {
    const struct {
        int value;
        double rate;
    } cases[] = {
        {25, 0.25}, {29, 0.25}, {30, 0.5},  {50, 0.5},  {80, 0.5},  {81, 1.0},  {100, 1.0},
        {129, 1.0}, {130, 1.5}, {175, 1.5}, {180, 1.5}, {181, 2.0}, {229, 2.0}, {230, 2.5},
        {231, 2.5}, {279, 2.5}, {280, 2.5}, {281, 3.0}, {329, 3.0}, {330, 3.5}, {331, 3.5},
        {379, 3.5}, {380, 3.5}, {381, 4.0}, {400, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TransportMath::snappedRate(c.value), c.rate);
    }
    EXPECT_EQ(TransportMath::rateLabel(1.0), "1x");
    EXPECT_EQ(TransportMath::rateLabel(1.5), "1.5x");
    EXPECT_EQ(TransportMath::rateLabel(0.25), "0.25x");
    EXPECT_EQ(TransportMath::rateLabel(4.0), "4x");
}

TEST(PlayheadGeometry, PixelValuesFollowZoomScrollAndTheClip) {
    // W 754, L 100 s, zoom 1: 7.54 pixels per second.
    EXPECT_DOUBLE_EQ(PlayheadGeometry::pixelsPerSecond(true, 1.0, 754, 100.0), 7.54);
    EXPECT_DOUBLE_EQ(PlayheadGeometry::secondsPerPixel(true, 1.0, 754, 100.0), 100.0 / 754.0);
    EXPECT_DOUBLE_EQ(PlayheadGeometry::secondsPerPixel(true, 2.0, 754, 100.0), 100.0 / 754.0 / 2.0);
    const struct {
        double zoom;
        int width;
        double length;
        qint64 scroll;
        double seconds;
        qint64 x;
    } cases[] = {
        {1.0, 754, 100.0, 0, 0.0, 0},
        {1.0, 754, 100.0, 0, 50.0, 377},
        {1.0, 754, 100.0, 0, 99.99, 753},
        {1.0, 754, 100.0, 0, 100.0, 753}, // the right edge is drawn on the last column
        {1.0, 754, 100.0, 0, 250.0, 753},
        {1.0, 100, 10.0, 0, 10.99, 100 - 1},
        {1.0, 200, 20.0, 0, 10.99, 109}, // 10 pixels per second: cut toward zero
        {1.0, 200, 20.0, 100, 6.0, -40}, // left of the scrolled view: negative
        {2.0, 754, 100.0, 376, 60.0, 528},
        {2.0, 754, 100.0, 376, 25.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " width " << c.width << " scroll " << c.scroll
                                        << " at " << c.seconds);
        EXPECT_EQ(PlayheadGeometry::playheadPixel(true, c.zoom, c.width, c.length, c.scroll, c.seconds), c.x);
    }
}

TEST(PlayheadGeometry, NoPictureOrNoClipGivesZero) {
    EXPECT_EQ(PlayheadGeometry::pixelsPerSecond(false, 1.0, 754, 100.0), 0.0);
    EXPECT_EQ(PlayheadGeometry::secondsPerPixel(false, 1.0, 754, 100.0), 0.0);
    EXPECT_EQ(PlayheadGeometry::playheadPixel(false, 1.0, 754, 100.0, 0, 50.0), 0);
    EXPECT_EQ(PlayheadGeometry::pixelsPerSecond(true, 1.0, 754, 0.0), 0.0);
    EXPECT_EQ(PlayheadGeometry::playheadPixel(true, 1.0, 754, 0.0, 30, 50.0), 0);
    EXPECT_EQ(PlayheadGeometry::secondsPerPixel(true, 1.0, 0, 100.0), 0.0);
}

// The last frame is the one that begins before the end, at every format and
// for ends on a frame, between frames and a hair above a whole number of
// frames; a time past it, or past the end, goes to it, one before 0 to 0.
TEST(PlayheadFrameMath, TheLastFrameBeginsBeforeTheEndOfTheMedia) {
    const struct {
        double length;
        qint64 format;
        double last;
    } ends[] = {
        {75.4, 25, 75.36},       {75.4, 30, 75.0 + 11 / 30.0}, {75.4, 24, 75.375}, {75.4, 1000, 75.399},
        {10.0, 25, 9.96},        {10.03, 25, 10.0},           {10.0, 1000, 9.999}, {60.0, 30, 59 + 29 / 30.0},
        {0.01, 25, 0.0},         {1.0 / 24.0, 24, 0.0},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(testing::Message() << e.length << " s at " << e.format);
        const double last = TransportMath::lastFrame(e.length, e.format);
        EXPECT_NEAR(last, e.last, 1e-9);
        EXPECT_LT(last, e.length);
        EXPECT_EQ(ModuleGlobal::RoundToFrame(last, e.format), last) << "a marker made there stays there";
        EXPECT_EQ(TransportMath::framePlace(e.length, e.length, e.format), last);
        EXPECT_EQ(TransportMath::framePlace(e.length + 5.0, e.length, e.format), last);
    }
    EXPECT_EQ(TransportMath::framePlace(-0.3, 75.4, 25), 0.0);
    EXPECT_NEAR(TransportMath::framePlace(12.3456, 75.4, 24), 12 + 8 / 24.0, 1e-12);
    EXPECT_NEAR(TransportMath::framePlace(12.3456, 75.4, 1000), 12.346, 1e-12);
    // No media: nothing limits the top.
    EXPECT_NEAR(TransportMath::framePlace(80.01, 0.0, 25), 80.0, 1e-12);
}
