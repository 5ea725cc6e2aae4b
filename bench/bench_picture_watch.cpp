// The picture watch of the pipeline player (which brings a player whose
// picture cannot catch up back onto its clock) against none, from the
// frame numbers its view shows, the two in turn in the same conditions:
// - a machine that cannot decode in real time: a 1080p30 film with
//   B-frames played on a clock, this process held to `on` ms of every
//   100 ms of one core once the film plays in step, for 10 s of the clock;
// - a 640x360 25 fps MP4 with random bytes over 300 KB of its frames at
//   3 s, which the decoder conceals, played from 1 s to 10 s.
// Prints the picture's lag behind the clock (the clock's frame less the
// frame shown, sampled every 20 ms): median and 90th percentile, in frames
// and ms, and how many times the player was brought back, for each.
//
// Run by hand (rounds of each, then the running share; 2 and 10 unless
// given), beside busy loops of the shell's if wanted:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_picture_watch 2 10
#include "BenchArguments.h"
#include "player/support/PictureLag.h"

#include <QApplication>
#include <cstdio>

namespace {
void print(const char* film, const char* watch, double fps, const std::vector<PictureLagRun>& runs) {
    std::vector<double> lags;
    int broughtBack = 0;
    for (const PictureLagRun& run : runs) {
        lags.insert(lags.end(), run.lagFrames.begin(), run.lagFrames.end());
        broughtBack += run.broughtBack;
    }
    const double median = lagQuantile(lags, 0.5);
    const double p90 = lagQuantile(lags, 0.9);
    std::printf("%-28s %-14s lag median %5.1f frames (%5.0f ms), 90th percentile %5.1f frames (%5.0f ms); "
                "%zu samples; %d brought back in %zu runs\n",
                film, watch, median, median / fps * 1e3, p90, p90 / fps * 1e3, lags.size(), broughtBack,
                runs.size());
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int rounds = benchArgument(argc, argv, 1, 2, 1);
    const int onMs = std::min(100, benchArgument(argc, argv, 2, 10, 1));
    TempDir dir;
    const QString large = makeLargeNumberedFilm(dir, "large.mp4", 16.0);
    const QString damaged = makeConcealedDamageFilm(dir, "damaged.mp4", 12.0, 3.0, 300 * 1024);
    if (large.isEmpty() || damaged.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the films\n");
        return 1;
    }
    struct Case {
        const char* name;
        QString film;
        double fps;
        double from;
        double until;
        bool starved;
    };
    const Case cases[] = {{"starved 1080p30", large, 30.0, 1.0, 11.0, true},
                          {"concealed damage at 3 s", damaged, 25.0, 1.0, 10.0, false}};
    for (const Case& c : cases) {
        PipelinePlayer player(true);
        player.pictureView()->resize(480, 270);
        if (!player.open(c.film) ||
            !QTest::qWaitFor([&] { return player.isSettled() && player.state() == PipelinePlayer::State::Paused; },
                             30000)) {
            std::fprintf(stderr, "the player did not load %s\n", c.name);
            return 1;
        }
        const auto starve = [onMs]() -> std::shared_ptr<void> { return std::make_shared<StarvedProcess>(onMs, 100); };
        std::vector<PictureLagRun> with;
        std::vector<PictureLagRun> without;
        for (int round = 0; round < rounds; ++round) {
            for (const bool watch : {round % 2 == 0, round % 2 != 0}) {
                PictureLagRun run;
                if (!playAndSampleLag(player, c.fps, c.from, c.until, watch,
                                      c.starved ? std::function<std::shared_ptr<void>()>(starve) : nullptr, run))
                    std::fprintf(stderr, "%s: a run with the watch %s did not play through\n", c.name,
                                 watch ? "on" : "off");
                std::printf("  %s, watch %s: lag median %.1f, 90th percentile %.1f frames, %d brought back\n", c.name,
                            watch ? "on " : "off", lagQuantile(run.lagFrames, 0.5), lagQuantile(run.lagFrames, 0.9),
                            run.broughtBack);
                std::fflush(stdout);
                (watch ? with : without).push_back(std::move(run));
            }
        }
        print(c.name, "with watch", c.fps, with);
        print(c.name, "without watch", c.fps, without);
    }
    return 0;
}
