// Whether a run of pictures was shown on its clock, judged from each
// picture's lag (the clock's place when the view took it, less its start)
// and its frame's length: a player behind its clock fails, whatever a busy
// machine does to one picture.
#include "player/support/PictureTiming.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// The film's frames: 25 a second.
constexpr double kFrame = 0.040;

// `count` pictures in a row of a film at 25 frames a second from 2 s, the
// i-th taken lag(i) seconds after its start.
std::vector<PictureTaken> picturesLagging(int count, const std::function<double(int)>& lag) {
    std::vector<PictureTaken> run;
    for (int i = 0; i < count; ++i)
        run.push_back({2'000'000 + i * 40'000, lag(i), kFrame});
    return run;
}

// A lag of a few ms, as a machine with time to spare shows a picture.
double steady(int i) {
    return 0.002 + (i % 3) * 0.001;
}
} // namespace

TEST(PictureTiming, ARunFailsForAPlayerBehindItsClockNeverForOnePicturesJitter) {
    const struct {
        const char* name;
        std::function<double(int)> lag;
        bool onTheClock;
        // What the failure tells.
        const char* tells = "";
        int pictures = 25;
    } cases[] = {
        {"a steady small lag", steady, true},
        {"a picture a hair before its start", [](int i) { return i == 7 ? -0.001 : steady(i); }, true},
        {"a lone picture late by five frames", [](int i) { return i == 12 ? 5 * kFrame : steady(i); }, true},
        {"the last picture late by five frames", [](int i) { return i == 24 ? 5 * kFrame : steady(i); },
         true},
        {"every third picture late by three frames (a machine busy all through)",
         [](int i) { return i % 3 == 2 ? 3 * kFrame : steady(i); }, true},
        {"five pictures in a row late by three frames (a thread kept waiting)",
         [](int i) { return i >= 10 && i < 15 ? 3 * kFrame : steady(i); }, true},
        {"the first pictures behind, caught up within a few frames",
         [](int i) { return i < 4 ? (4 - i) * kFrame : steady(i); }, true},
        {"a steady lag of a frame and a half", [](int i) { return 1.5 * kFrame + steady(i); }, true},
        {"the lag growing by under a frame", [](int i) { return steady(i) + 0.9 * kFrame * i / 24; }, true},
        {"a picture shown before its start", [](int i) { return i == 7 ? -0.010 : steady(i); }, false,
         "the picture of 2.280 s was shown 10.0 ms before its start"},
        {"no pictures", steady, false, "no picture was shown", 0},
        {"the clock moved on by 0.3 s after ten pictures",
         [](int i) { return i < 10 ? steady(i) : 0.3 + steady(i); }, false,
         "15 pictures in a row were shown more than a frame after their frame had ended (pictures 11 to 25"},
        {"six pictures in a row late by three frames",
         [](int i) { return i >= 10 && i < 16 ? 3 * kFrame : steady(i); }, false, "6 pictures in a row"},
        {"five frames behind all through", [](int i) { return 5 * kFrame + steady(i); }, false,
         "25 pictures in a row"},
        {"the lag growing by three frames", [](int i) { return steady(i) + 3 * kFrame * i / 24; }, false,
         "in a row"},
        // Never more than a frame past its frame's end: a row of late
        // pictures does not show it, the lag at the end does.
        {"the lag growing by almost two frames", [](int i) { return steady(i) + 1.9 * kFrame * i / 24; },
         false,
         "its lag grew by more than a frame (40.0 ms) over the run; the lag at the run's start 2.0 ms, at "
         "its end "
         "63.2 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(pictureRunOnTheClock(picturesLagging(c.pictures, c.lag), &why), c.onTheClock) << why;
        EXPECT_NE(why.find(c.tells), std::string::npos) << why;
    }
}
