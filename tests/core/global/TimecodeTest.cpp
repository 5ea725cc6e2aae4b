#include "core/global/ModuleGlobal.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

using namespace ModuleGlobal;

TEST(Timecode, FieldsToSeconds) {
    struct Case {
        qint64 h, m, s, f, fmt;
        double expected;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " @" << c.fmt);
        EXPECT_EQ(secondsToHHMMSSFF(c.seconds, c.fmt).toStdString(), c.expected);
    }
}

TEST(Timecode, TextRoundTripsThroughFieldsAtEveryFormat) {
    for (qint64 fmt : {24, 25, 30, 1000}) {
        for (int frame = 0; frame < 3 * fmt; frame += (fmt == 1000 ? 37 : 1)) {
            const double seconds = RoundToFrame(frame / static_cast<double>(fmt) + 61.0, fmt);
            const QString text = secondsToHHMMSSFF(seconds, fmt);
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
    EXPECT_EQ(TimelineTickDisplay(65.5), QStringLiteral("01:05:13"));
    EXPECT_EQ(TimelineTickDisplay(3725.5), QStringLiteral("01:02:05:13"));
    view.frameRate = 1000;
    EXPECT_EQ(TimelineTickDisplay(12.345), QStringLiteral("00:12.345"));
    view.frameRate = 25;
    view.showOffset = true;
    view.offset = 3600.0;
    EXPECT_EQ(TimelineTickDisplay(65.5), QStringLiteral("01:01:05:13"));
    Services::setMainWindowView(nullptr);
}
