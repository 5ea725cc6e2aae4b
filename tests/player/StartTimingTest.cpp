// When a paused player starts to play on its time line, and the base time
// that puts its place on the clock then.
#include "player/StartTiming.h"

#include <gtest/gtest.h>

namespace {
constexpr qint64 kMs = 1'000'000; // ns
using StartTiming::OnLine;
} // namespace

// Now at 10 s of the clock with a lead of 250 ms: a place the line reaches
// up to 60 ms ago, or up to twice the lead and 120 ms on, starts on it; one
// passed longer ago seeks further ahead three times in a row, then starts
// late; one far ahead seeks to the line, unless the film waits at its start
// for the line to reach it.
TEST(StartTiming, StartsOnTheLineOnlyNearItsPlace) {
    constexpr qint64 now = 10'000 * kMs;
    constexpr qint64 lead = 250 * kMs;
    const struct {
        qint64 at;
        int lateStarts;
        bool waitsForItsStart;
        OnLine move;
    } cases[] = {
        {now, 0, false, OnLine::Start},
        {now - 60 * kMs, 0, false, OnLine::Start},
        {now - 61 * kMs, 0, false, OnLine::TooLate},
        {now - 5000 * kMs, 2, false, OnLine::TooLate},
        {now - 5000 * kMs, 3, false, OnLine::Start},
        {now - 61 * kMs, 0, true, OnLine::TooLate},
        {now + 620 * kMs, 0, false, OnLine::Start},
        {now + 621 * kMs, 0, false, OnLine::FarAhead},
        {now + 60'000 * kMs, 0, false, OnLine::FarAhead},
        {now + 60'000 * kMs, 0, true, OnLine::Start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "place comes at " << (c.at - now) / kMs << " ms, " << c.lateStarts
                                        << " late starts, waits for its start " << c.waitsForItsStart);
        EXPECT_EQ(StartTiming::onLine(now, c.at, lead, c.lateStarts, c.waitsForItsStart), c.move);
    }
}

// The base time runs ahead of the place's time by the pipeline's lag and by
// how far into its segment the place lies, at the segment's rate (a place
// held on a frame begun before it); it never falls before the clock's start.
TEST(StartTiming, BaseTimeCountsTheLagAndTheWayIntoTheSegment) {
    constexpr qint64 lag = 150 * kMs;
    const struct {
        qint64 at;
        double place, segmentPlace, rate;
        qint64 base;
    } cases[] = {
        {10'000 * kMs, 5.0, 5.0, 1.0, 9'850 * kMs},
        {10'000 * kMs, 5.02, 5.0, 1.0, 9'830 * kMs},
        {10'000 * kMs, 5.04, 5.0, 2.0, 9'830 * kMs},
        {10'000 * kMs, 5.04, 5.0, 0.5, 9'770 * kMs},
        {100 * kMs, 5.0, 5.0, 1.0, 0},
        {200 * kMs, 5.1, 5.0, 1.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "place " << c.place << " of a segment from " << c.segmentPlace
                                        << " at rate " << c.rate << ", due at " << c.at / kMs << " ms");
        EXPECT_EQ(StartTiming::baseTime(c.at, c.place, c.segmentPlace, c.rate, lag), c.base);
    }
}

// Only seeks made for the line that land too late count as late starts:
// three in a row, then the player starts late. A place it stood on before
// it joined the line is no try, however late; joining anew starts the
// count afresh.
TEST(StartTiming, CountsOnlySeeksMadeForTheLine) {
    constexpr qint64 now = 10'000 * kMs;
    constexpr qint64 lead = 250 * kMs;
    constexpr qint64 late = now - 500 * kMs;
    StartTiming::LineStarts starts;
    for (int i = 0; i < 5; ++i) {
        const auto before = starts.decide(now, late, lead, false);
        EXPECT_EQ(before.move, OnLine::TooLate);
        EXPECT_FALSE(before.missedLead);
    }
    starts.sought();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "seek " << i + 1 << " for the line");
        const auto sought = starts.decide(now, late, lead, false);
        EXPECT_EQ(sought.move, OnLine::TooLate);
        EXPECT_TRUE(sought.missedLead);
    }
    const auto fourth = starts.decide(now, late, lead, false);
    EXPECT_EQ(fourth.move, OnLine::Start);
    EXPECT_FALSE(fourth.missedLead);
    EXPECT_EQ(starts.decide(now, now, lead, false).move, OnLine::Start);

    starts.reset();
    const auto joined = starts.decide(now, late, lead, false);
    EXPECT_EQ(joined.move, OnLine::TooLate);
    EXPECT_FALSE(joined.missedLead);
}

// A running player's picture, 25 fps frames given to the decoder from 10 s:
// the picture played last holds the place until the next frame's time has
// passed by more than a frame. While no picture of the run has played, the
// picture shown holds the run's first place, and is just as late once the
// frames after that place are due and none has played (a sink that plays
// nothing). A film that begins after the run's place, or a place past the
// last frame given, waits without being behind.
TEST(StartTiming, APictureStandsBehindOnceTheNextFramesTimeHasPassedByAFrame) {
    constexpr qint64 frame = 40 * kMs;
    const auto frames = [](qint64 first, qint64 last) {
        return [first, last](qint64 ns) -> qint64 {
            const qint64 at = ns <= first ? first : first + ((ns - first + frame - 1) / frame) * frame;
            return at <= last ? at : -1;
        };
    };
    const auto fromTen = frames(10'000 * kMs, 20'000 * kMs);
    const struct {
        const char* what;
        qint64 played;
        qint64 runPlace;
        std::function<qint64(qint64)> after;
        qint64 place;
        bool behind;
    } cases[] = {
        {"the picture of the place", 12'000 * kMs, 12'000 * kMs, fromTen, 12'030 * kMs, false},
        {"the next frame just due", 12'000 * kMs, 12'000 * kMs, fromTen, 12'080 * kMs, false},
        {"the next frame a frame late", 12'000 * kMs, 11'000 * kMs, fromTen, 12'081 * kMs, true},
        {"an old picture, long after", 12'000 * kMs, 11'000 * kMs, fromTen, 14'000 * kMs, true},
        {"none played yet, at the run's start", -1, 12'000 * kMs, fromTen, 12'010 * kMs, false},
        {"none played, the next frame a frame late", -1, 12'000 * kMs, fromTen, 12'081 * kMs, true},
        {"none played, seconds into the run", -1, 12'000 * kMs, fromTen, 15'000 * kMs, true},
        {"a film that begins later, before its first frame", -1, 0, fromTen, 9'990 * kMs, false},
        {"a film that begins later, its first frame just due", -1, 0, fromTen, 10'010 * kMs, false},
        {"the last picture, past the last frame", 20'000 * kMs, 19'000 * kMs, fromTen, 25'000 * kMs, false},
        {"none played, the run past the last frame", -1, 21'000 * kMs, fromTen, 25'000 * kMs, false},
        {"no frame given to the decoder", -1, 12'000 * kMs, frames(0, -1), 15'000 * kMs, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StartTiming::standsBehind(c.played, c.runPlace, c.after, c.place), c.behind);
    }
}
