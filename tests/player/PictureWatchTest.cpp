// When a player whose picture stands behind its place is brought back,
// given the lags and late drops its looks see, every 40 ms of its clock.
#include "player/PictureWatch.h"

#include <gtest/gtest.h>
#include <functional>

namespace {
constexpr qint64 kMs = 1'000'000; // ns
constexpr qint64 kLookNs = 40 * kMs;
// The film's frames: 25 a second.
constexpr qint64 kFrameNs = 40 * kMs;

// The frames a decoder that keeps up with the film has made by t.
quint64 allFrames(qint64 t) {
    return static_cast<quint64>(t / kFrameNs);
}

// Looks from fromNs up to toNs: the lag, the late drops and the frames made
// so far at each.
void lookOver(PictureWatch& watch, qint64 fromNs, qint64 toNs, const std::function<qint64(qint64)>& lag,
              const std::function<quint64(qint64)>& drops,
              const std::function<quint64(qint64)>& made = allFrames) {
    for (qint64 t = fromNs; t <= toNs; t += kLookNs)
        watch.look(t, lag(t), drops(t), made(t));
}
} // namespace

// Only a lag that keeps growing while the pipeline drops late frames, and
// is well larger than a bring-back costs, is brought back: a lag the
// dropping keeps in bounds, one closing by itself (a decoder past damage it
// concealed), a picture that stands while nothing is dropped (a decoder
// stalled on damage), a lag under two seconds and one under twice a seek's
// cost are left to the pipeline.
TEST(PictureWatch, BringsBackOnlyALagTheDroppingCannotClose) {
    const auto dropping = [](qint64 t) { return static_cast<quint64>(t / (100 * kMs)); };
    const auto noDrops = [](qint64) { return quint64{0}; };
    const auto aTenth = [](qint64 t) { return allFrames(t) / 10; };
    const struct {
        const char* name;
        std::function<qint64(qint64)> lag;
        std::function<quint64(qint64)> drops;
        qint64 cost;
        bool bringsBack;
        std::function<quint64(qint64)> made = allFrames;
    } cases[] = {
        {"growing half as fast as the clock, dropping", [](qint64 t) { return 1000 * kMs + t / 2; }, dropping,
         300 * kMs, true},
        {"growing, nothing dropped", [](qint64 t) { return 1000 * kMs + t / 2; }, noDrops, 300 * kMs, false},
        {"growing, dropping, under two seconds", [](qint64 t) { return 100 * kMs + t / 2; }, dropping, 300 * kMs,
         false},
        {"kept between 0.5 and 1.5 s by the dropping", [](qint64 t) { return 500 * kMs + (t % (1000 * kMs)); },
         dropping, 300 * kMs, false},
        {"closing by itself", [](qint64 t) { return 3000 * kMs - t * 3 / 4; }, dropping, 300 * kMs, false},
        {"growing, but less than twice what a bring-back costs", [](qint64 t) { return 1000 * kMs + t / 2; },
         dropping, 1500 * kMs, false},
        {"growing, more than twice what a bring-back costs", [](qint64 t) { return 1000 * kMs + t / 2; }, dropping,
         1200 * kMs, true},
        {"growing, dropping, the decoder making a tenth of the frames: ten times the cost",
         [](qint64 t) { return 1000 * kMs + t / 2; }, dropping, 300 * kMs, false, aTenth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureWatch watch;
        lookOver(watch, 0, PictureWatch::kWindowNs, c.lag, c.drops, c.made);
        EXPECT_EQ(watch.bringsBack(PictureWatch::kWindowNs, c.cost, kFrameNs), c.bringsBack)
            << "lag " << watch.lag() / kMs << " ms";
    }
}

// A picture back in step starts the watch over: it is behind again for a
// whole window before it is brought back.
TEST(PictureWatch, APictureBackInStepIsWatchedAnew) {
    PictureWatch watch;
    const auto drops = [](qint64 t) { return static_cast<quint64>(t / (100 * kMs)); };
    lookOver(watch, 0, 2000 * kMs, [](qint64 t) { return 100 * kMs + t / 2; }, drops);
    watch.look(2040 * kMs, 0, drops(2040 * kMs), allFrames(2040 * kMs));
    lookOver(watch, 2080 * kMs, 4000 * kMs, [](qint64 t) { return t / 2; }, drops);
    EXPECT_FALSE(watch.bringsBack(4000 * kMs, 0, kFrameNs));
    lookOver(watch, 4040 * kMs, 5200 * kMs, [](qint64 t) { return t / 2; }, drops);
    EXPECT_TRUE(watch.bringsBack(5200 * kMs, 0, kFrameNs));
}

// A bring-back that put the picture in step sooner than the lag it removed
// gained. One that cost more (still behind once the lag it removed has
// passed) makes the next wait twice as long as the one before, and after a
// few the run is left to its pipeline until it is asked anew.
TEST(PictureWatch, ABringBackThatDidNotGainHoldsTheNextBack) {
    const auto drops = [](qint64 t) { return static_cast<quint64>(t / (100 * kMs)); };
    PictureWatch watch;
    qint64 now = 0;
    qint64 behindFrom = 0;
    // One look more, the picture behind and falling further back; true
    // when that look brings it back.
    const auto lookBehind = [&] {
        now += kLookNs;
        watch.look(now, 500 * kMs + (now - behindFrom) / 4, drops(now), allFrames(now));
        return watch.bringsBack(now, 0, kFrameNs);
    };
    const auto firstBringBack = [&](qint64 within) {
        const qint64 from = now;
        while (now - from < within)
            if (lookBehind())
                return now;
        return qint64{-1};
    };
    qint64 at = firstBringBack(10'000 * kMs);
    ASSERT_GE(at, 0);
    const qint64 firstRemoved = watch.lag();
    watch.broughtBack(at);
    // In step well within the lag it removed: it gained.
    now += firstRemoved / 4;
    watch.look(now, 0, drops(now), allFrames(now));
    EXPECT_EQ(watch.lastJudged(), 1);
    EXPECT_EQ(watch.failed(), 0);
    behindFrom = now;

    for (int lost = 1; lost <= PictureWatch::kMostFailed; ++lost) {
        SCOPED_TRACE(lost);
        at = firstBringBack(60'000 * kMs);
        ASSERT_GE(at, 0);
        const qint64 removed = watch.lag();
        watch.broughtBack(at);
        behindFrom = now;
        // Still behind once it has cost more than the lag it removed.
        (void)firstBringBack(removed + PictureWatch::kWindowNs / 2);
        EXPECT_EQ(watch.lastJudged(), -1);
        EXPECT_EQ(watch.failed(), lost);
        const qint64 next = firstBringBack(60'000 * kMs);
        if (lost < PictureWatch::kMostFailed) {
            ASSERT_GE(next, 0);
            EXPECT_GE(next - at, PictureWatch::kApartNs << lost);
        } else {
            EXPECT_LT(next, 0) << "brought back again after too many losses";
        }
    }
    watch.reset();
    behindFrom = now;
    EXPECT_GE(firstBringBack(10'000 * kMs), 0) << "a run asked for anew";
}
