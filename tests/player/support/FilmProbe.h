#pragma once

// A film's pictures as ffprobe and ffmpeg give them, to tell which frame a
// place of the film shows. Plain Qt, so that the benchmarks read films as
// the tests do.

#include "support/ToolWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <vector>

// A film as ffprobe and ffmpeg see it: each picture's time from the film's
// start, in the order shown, and its length.
struct FilmTimes {
    std::vector<double> frames;
    double length = 0.0;
    // The length ffprobe stores with the track (a guess for an elementary
    // stream), which the window hands its player.
    double stored = 0.0;
};

// Where the film's first sound ends, as its packets are stored (in the
// container's time; 0 for a film without sound).
inline double soundEnd(const QString& file) {
    QProcess probe;
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                {"-v", "error", "-select_streams", "a:0", "-show_entries", "packet=pts_time,duration_time", "-of",
                 "json", file});
    if (!waitForTool(probe, 600000) || probe.exitCode() != 0)
        return 0.0;
    double end = 0.0;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    for (const QJsonValue& value : root.value("packets").toArray()) {
        const QJsonObject o = value.toObject();
        if (o.contains("pts_time"))
            end = std::max(end, o.value("pts_time").toString().toDouble() +
                                    o.value("duration_time").toString("0").toDouble());
    }
    return end;
}

// The pictures' times as ffmpeg decodes them, or, for an elementary stream
// (whose decoded times ffprobe guesses one frame off after its first
// frames) as its packets are stored; those an edit list cuts off come
// before the start. A decoded picture ffmpeg gives no time (the last of a
// program stream whose last packet carries its decoding time alone, handed
// out as the decoder is drained) comes a frame after the one before it.
inline FilmTimes probeFilm(const QString& file, bool fromPackets) {
    FilmTimes film;
    QProcess probe;
    const QString entry = fromPackets ? "packet=pts_time,dts_time" : "frame=best_effort_timestamp_time";
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                {"-v", "error", "-select_streams", "v:0", "-show_entries", entry + ":format=start_time,duration", "-of",
                 "json", file});
    if (!waitForTool(probe, 600000) || probe.exitCode() != 0)
        return film;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonObject format = root.value("format").toObject();
    // An elementary stream has no start: it starts at 0.
    const double start = format.value("start_time").toString("0").toDouble();
    // The decoded pictures come in the order shown: a picture without a
    // time follows the last one with a time by the step between the two
    // before it.
    double last = -1.0;
    double step = 0.0;
    for (const QJsonValue& value : root.value(fromPackets ? "packets" : "frames").toArray()) {
        const QJsonObject o = value.toObject();
        const QString key = fromPackets ? (o.contains("pts_time") ? "pts_time" : "dts_time")
                                        : QStringLiteral("best_effort_timestamp_time");
        double at = o.value(key).toString().toDouble() - start;
        if (!o.contains(key)) {
            if (fromPackets || last < 0.0 || step <= 0.0)
                continue;
            at = last + step;
        }
        if (at > -1e-6) {
            film.frames.push_back(at);
            if (last >= 0.0)
                step = at - last;
            last = at;
        }
    }
    std::sort(film.frames.begin(), film.frames.end());
    if (film.frames.size() < 2)
        return film;
    // Its length as stored, unless that is a guess shorter than its
    // pictures (an elementary stream's, from its bit rate) or its sound (a
    // transport stream's, whose stored length ends with its pictures while
    // its sound goes on).
    const double lastEnd = 2 * film.frames.back() - film.frames[film.frames.size() - 2];
    film.stored = format.value("duration").toString("0").toDouble();
    film.length = std::max({film.stored, lastEnd, soundEnd(file) - start});
    return film;
}

// The number of the picture whose span holds the place (the first before
// the film's first picture), its first picture carrying firstNumber.
inline qint64 numberAt(const FilmTimes& film, qint64 firstNumber, double place) {
    const auto after = std::upper_bound(film.frames.begin(), film.frames.end(), place + 1e-6);
    return firstNumber + std::max<qint64>(0, (after - film.frames.begin()) - 1);
}

// A show programmer's run of paused moves on a film of some 30 s (its
// frames as probed, its length as the player tells it): a drag far on, a
// drag far back, a step, a step back, Skip to End, Skip to Start, a jump.
struct PausedMove {
    const char* name;
    double place;
};
inline std::vector<PausedMove> pausedMoves(const FilmTimes& film, double duration) {
    const double frame = film.frames[1] - film.frames[0];
    const auto at = [&](std::size_t n) { return film.frames[n] + 1e-5; };
    return {
        {"drag far on", film.frames[650] + frame / 2},
        {"drag far back", at(300)},
        {"step", at(301)},
        {"step back", at(300)},
        {"Skip to End", duration},
        {"Skip to Start", 0.0},
        {"jump", at(500)},
    };
}
