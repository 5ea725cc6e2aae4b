/*
 * Tests the conversion of seconds to timecode text and of timecode fields to seconds, the rounding
 * of a time to a whole frame, and the clamp to kTimeLimitSeconds. The format is a number: 1000
 * gives milliseconds after a dot with three digits, the frame rates give frames after a colon with
 * two. The earlier tests pass it as an argument; the last two let the code take it from a
 * FakeMainWindow, which has to be registered in Services before the call and unregistered before
 * it goes out of scope.
 */
#include "core/global/ModuleGlobal.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace ModuleGlobal;

TEST(Timecode, FieldsToSeconds) {
    struct Case {
        qint64 h, m, s, f, fmt;
        double expected;
    };
    // Fields beyond their usual range are summed, not refused: 75 minutes are 4500 seconds, and 30
    // frames at 25 are 1.2 seconds.
    const Case cases[] = {
        {1, 2, 3, 12, 25, 3723.48}, {0, 0, 1, 500, 1000, 1.5}, {0, 0, 0, 12, 30, 0.4},
        {0, 0, 7, 12, 50, 7.0},     {0, 75, 0, 0, 25, 4500.0}, {0, 0, 0, 30, 25, 1.2},
        {0, 0, 0, 1, 24, 1.0 / 24}, {0, 0, 0, 0, 1000, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << ":" << c.f << " @" << c.fmt);
        EXPECT_NEAR(HHMMSSFFToSeconds(c.h, c.m, c.s, c.f, c.fmt), c.expected, 1e-12);
    }
}

TEST(Timecode, SecondsToText) {
    struct Case {
        double seconds;
        qint64 fmt;
        const char* expected;
    };
    // Rounding to the nearest frame carries upwards: 59.99 at 25 leaves 24.75 frames, which become
    // 25 and turn the text into 00:01:00:00. The row 10.02 pins the order of the arithmetic. In
    // doubles, 10.02 minus 10 is a little under 0.02, so times 25 it stays below one half and
    // gives frame 0. Multiplying the whole time by 25 first would land on 250.5 and round to frame
    // 1.
    const Case cases[] = {
        {3725.5, 25, "01:02:05:13"},   {0.02, 25, "00:00:00:01"},     {12.345, 1000, "00:00:12.345"},
        {7.0, 50, "00:00:07:00"},      {59.99, 25, "00:01:00:00"},    {3599.99, 25, "01:00:00:00"},
        {0.9996, 1000, "00:00:01.000"}, {10.02, 25, "00:00:10:00"},   {1.5, 30, "00:00:01:15"},
        {360000.0, 25, "100:00:00:00"}, {86399.99, 30, "24:00:00:00"}, {0.0, 24, "00:00:00:00"},
        // The full-frame carry at every format: never "…:24" at 24 fps or ".1000".
        {0.999, 24, "00:00:01:00"},    {0.99, 30, "00:00:01:00"},     {0.9999, 1000, "00:00:01.000"},
        {23.0 / 24.0, 24, "00:00:00:23"},
        // Negative times: a minus sign and the magnitude.
        {-1.5, 25, "-00:00:01:13"},    {-0.04, 25, "-00:00:00:01"},   {-3725.5, 1000, "-01:02:05.500"},
        // Hours grow past two digits up to the time limit; milliseconds keep three.
        {1e9, 25, "277777:46:40:00"},  {-1e9, 1000, "-277777:46:40.000"}, {60.005, 1000, "00:01:00.005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " @" << c.fmt);
        EXPECT_EQ(secondsToHHMMSSFF(c.seconds, c.fmt).toStdString(), c.expected);
    }
}

TEST(Timecode, ATimeThatRoundsToZeroHasNoMinusSign) {
    struct Case {
        double seconds;
        qint64 fmt;
        const char* expected;
    };
    // The sign depends on the rounded time, not on the input: -0.019 at 25 is -0.475 frames and
    // becomes a plain zero, while -0.02 is half a frame, rounds away from zero and keeps its
    // minus.
    const Case cases[] = {
        {-0.01, 25, "00:00:00:00"},   {-0.019, 25, "00:00:00:00"}, {-0.0004, 1000, "00:00:00.000"},
        {-0.0, 30, "00:00:00:00"},    {-0.001, 7, "00:00:00:00"},  {-0.02, 25, "-00:00:00:01"},
        {-0.0005, 1000, "-00:00:00.001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " @" << c.fmt);
        EXPECT_EQ(secondsToHHMMSSFF(c.seconds, c.fmt).toStdString(), c.expected);
    }
}

TEST(Timecode, EveryDoubleGivesADefinedTimeWithinTheLimit) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limit is a whole second, so it is a frame boundary at every format.
    ASSERT_EQ(kTimeLimitSeconds, std::floor(kTimeLimitSeconds));
    struct Case {
        double in;
        double clamped;
    };
    const Case cases[] = {
        {1e308, kTimeLimitSeconds},  {-1e308, -kTimeLimitSeconds}, {inf, kTimeLimitSeconds},
        {-inf, -kTimeLimitSeconds},  {nan, 0.0},                   {kTimeLimitSeconds + 1.0, kTimeLimitSeconds},
        {12.5, 12.5},                {-3.25, -3.25},               {std::numeric_limits<double>::max(), kTimeLimitSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in);
        EXPECT_EQ(clampTime(c.in), c.clamped);
        // Format 0 has no frame length to divide by, yet the results must still be finite and
        // within the limit.
        for (qint64 fmt : {24, 25, 30, 1000, 50, 0}) {
            SCOPED_TRACE(fmt);
            // The text is the clamped time's text, each field in range.
            EXPECT_EQ(secondsToHHMMSSFF(c.in, fmt), secondsToHHMMSSFF(c.clamped, fmt));
            const double rounded = RoundToFrame(c.in, fmt);
            EXPECT_TRUE(std::isfinite(rounded));
            EXPECT_LE(std::fabs(rounded), kTimeLimitSeconds);
            // Rounding moves a time by at most half a frame, about 0.021 seconds at 24, the
            // coarsest of the frame rates here.
            EXPECT_NEAR(rounded, c.clamped, 0.05);
        }
    }
    EXPECT_EQ(secondsToHHMMSSFF(nan, 25), QStringLiteral("00:00:00:00"));
    EXPECT_EQ(secondsToHHMMSSFF(1e308, 25), secondsToHHMMSSFF(kTimeLimitSeconds, 25));
    const QString top = secondsToHHMMSSFF(1e308, 25);
    // An oversized double forced into an integer can come out negative, which would show as a
    // minus sign here.
    EXPECT_FALSE(top.startsWith(QLatin1Char('-'))) << top.toStdString();
    EXPECT_TRUE(top.endsWith(QLatin1String(":00"))) << top.toStdString();
    EXPECT_EQ(secondsToHHMMSSFF(-1e308, 1000), QLatin1Char('-') + secondsToHHMMSSFF(1e308, 1000));
    EXPECT_EQ(RoundToFrame(1e308, 25), kTimeLimitSeconds);
    EXPECT_EQ(RoundToFrame(-inf, 30), -kTimeLimitSeconds);
    EXPECT_EQ(RoundToFrame(nan, 25), 0.0);
}

TEST(Timecode, FieldsToSecondsNeverOverflow) {
    // The largest qint64 times 3600 does not fit in a qint64; as a double it is about 3.3e22,
    // finite and with its sign intact.
    const qint64 big = std::numeric_limits<qint64>::max();
    EXPECT_TRUE(std::isfinite(HHMMSSFFToSeconds(big, big, 0, 0, 25)));
    EXPECT_GT(HHMMSSFFToSeconds(big, 0, 0, 0, 25), 0.0);
    EXPECT_LT(HHMMSSFFToSeconds(-big, 0, 0, 0, 25), 0.0);
}

TEST(Timecode, TextRoundTripsThroughFieldsAtEveryFormat) {
    for (qint64 fmt : {24, 25, 30, 1000}) {
        // Covers three seconds of frames; at 1000 a step of 37 keeps that to 82 samples. The 61
        // seconds added below make the minutes field nonzero.
        for (int frame = 0; frame < 3 * fmt; frame += (fmt == 1000 ? 37 : 1)) {
            const double seconds = RoundToFrame(frame / static_cast<double>(fmt) + 61.0, fmt);
            const QString text = secondsToHHMMSSFF(seconds, fmt);
            // The fixed positions hold because the times stay far below 100 hours, where the hours
            // field would grow to three digits.
            const qint64 h = text.mid(0, 2).toLongLong(), m = text.mid(3, 2).toLongLong(),
                         s = text.mid(6, 2).toLongLong();
            const qint64 f = fmt == 1000 ? text.right(3).toLongLong() : text.right(2).toLongLong();
            SCOPED_TRACE(text.toStdString());
            EXPECT_LT(f, fmt);
            EXPECT_NEAR(HHMMSSFFToSeconds(h, m, s, f, fmt), seconds, 1e-9);
        }
    }
}

TEST(Timecode, RoundToFrameFollowsTheDoubleSteps) {
    struct Case {
        double in;
        qint64 fmt;
        double expected;
        // True where the result must equal the literal as a double. Equality does not tell -0.0
        // from 0.0, so the row for -0.01 accepts either zero.
        bool exact;
    };
    const Case cases[] = {
        {0.999, 25, 1.0, true},       {1.5, 30, 1.5, true},     {-0.01, 25, 0.0, true},
        {-0.03, 25, -0.04, false},    {3.0005, 1000, 3.001, false}, {3.0004, 1000, 3.0, true},
        {10.02, 25, 10.0, true},      {0.02, 25, 0.04, true},   {12.3456, 30, 12.333333333333334, false},
        {2.0, 24, 2.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " @" << c.fmt);
        if (c.exact)
            EXPECT_EQ(RoundToFrame(c.in, c.fmt), c.expected);
        else
            EXPECT_NEAR(RoundToFrame(c.in, c.fmt), c.expected, 1e-12);
    }
}

TEST(Timecode, RoundToFrameUsesTheLoadedTrack) {
    FakeMainWindow view;
    Services::setMainWindowView(&view);
    view.frameRate = 25;
    EXPECT_EQ(RoundToFrame(0.999), 1.0);
    view.frameRate = 1000;
    EXPECT_NEAR(RoundToFrame(0.999), 0.999, 1e-12);
    Services::setMainWindowView(nullptr);
}

TEST(Timecode, RulerLabelsDropLeadingZeroHours) {
    FakeMainWindow view;
    Services::setMainWindowView(&view);
    view.frameRate = 25;
    // 65.5 seconds are 00:01:05:13 in full; only a zero hours field goes. Zero minutes stay, as
    // the label for 12.345 shows.
    EXPECT_EQ(TimelineTickDisplay(65.5), QStringLiteral("01:05:13"));
    EXPECT_EQ(TimelineTickDisplay(3725.5), QStringLiteral("01:02:05:13"));
    view.frameRate = 1000;
    EXPECT_EQ(TimelineTickDisplay(12.345), QStringLiteral("00:12.345"));
    view.frameRate = 25;
    view.showOffset = true;
    view.offset = 3600.0;
    // The offset is added before the hours are judged: 65.5 plus 3600 is 3665.5, so the hours
    // field is 01 and stays.
    EXPECT_EQ(TimelineTickDisplay(65.5), QStringLiteral("01:01:05:13"));
    Services::setMainWindowView(nullptr);
}
