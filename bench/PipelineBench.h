/*
 * Makes a test film in an ffmpeg process, waits for a PipelinePlayer to come to rest, and
 * condenses measured values into a median or a quantile. Both figures sort a copy, so the caller's
 * order stays, and give 0 for no values.
 */
#pragma once

#include "BenchArguments.h"
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <vector>

// Films and waits for the pipeline player's benchmarks.

// An H.264 film with a tone made with ffmpeg: testsrc2 pictures of the size
// at the rate, a keyframe every gop frames, B-frames as x264 gives them.
inline bool makePipelineBenchFilm(const QString& out, const QString& size, const QString& rate, int gop,
                                  double seconds) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    const QString length = QString::number(seconds);
    QProcess p;
    // An equal -g and -keyint_min with scene cuts off keep the keyframes evenly spaced: gop 50 at
    // rate 25 gives one every 2 s.
    p.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                     "testsrc2=size=" + size + ":rate=" + rate + ":duration=" + length, "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=" + length, "-c:v", "libx264", "-preset", "veryfast", "-g",
                     QString::number(gop), "-keyint_min", QString::number(gop), "-sc_threshold", "0", "-bf", "3",
                     "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-y", out});
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline bool waitPipelinePaused(const PipelinePlayer& player, int timeoutMs = 30000) {
    // qWaitFor runs the event loop between checks; false means the time ran out.
    return QTest::qWaitFor(
        [&] { return player.isSettled() && player.state() == PipelinePlayer::State::Paused; }, timeoutMs);
}

inline double medianOf(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // An even count gives the upper of the middle two: 3 for {1, 2, 3, 4}.
    return values[values.size() / 2];
}

inline double quantileOf(std::vector<double> values, double q) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // Ten values at q 0.95 give index 9, the largest; the min keeps q = 1 inside the array. q must
    // not be negative.
    return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
}
