#pragma once

// What the pipeline player's figure benchmarks share: the window on the
// pipeline player with tracks of real films, busy loops beside it, the
// machine's load, the pipelines the players build (to ask them their own
// positions), films whose pictures tell their frame, and the frames a film
// holds by their own times as ffmpeg reads them.

#include "MainWindowBench.h"
#include "core/database/ModuleDatabase.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/tracks/SilenceFile.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/support/PlayerWaits.h"
#include "support/NumberedPictures.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <gst/gst.h>

// ---- figures ----

inline double figureQuantile(std::vector<double> values, double q) {
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size()))) - 1;
    return values[std::min(values.size() - 1, std::max<std::size_t>(at, 0))];
}

inline double figureWorst(const std::vector<double>& values) {
    return values.empty() ? std::nan("") : *std::max_element(values.begin(), values.end());
}

// The machine's load averages (1, 5 and 15 minutes), as uptime gives them.
inline QString machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("load unknown");
    const QStringList parts = QString::fromLatin1(file.readAll()).split(' ');
    return parts.size() >= 3 ? QStringLiteral("load %1 %2 %3").arg(parts[0], parts[1], parts[2])
                             : QStringLiteral("load unknown");
}

// Busy loops beside the benchmark (`sh -c 'while :; do :; done'`), each
// ended by its own process when this goes.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i) {
            auto loop = std::make_unique<QProcess>();
            loop->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (loop->waitForStarted(5000))
                mLoops.push_back(std::move(loop));
        }
    }
    ~BusyLoops() {
        for (auto& loop : mLoops) {
            loop->kill();
            loop->waitForFinished(5000);
        }
    }
    int count() const { return static_cast<int>(mLoops.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> mLoops;
};

// ---- the window on the pipeline player ----

// A track row of up to three films (an empty name for none), each of the
// given length, at the frame format given. Returns the track's ID.
inline qint64 addFilmsTrack(int sorting, int frameFormat, double seconds, const QString& primary,
                            const QString& secondary = {}, double secondaryOffset = 0.0,
                            const QString& tertiary = {}, double tertiaryOffset = 0.0) {
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Figures %1").arg(sorting));
    track.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sorting);
    track.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), frameFormat);
    track.setDoubleColumn(QStringLiteral("TRACK_OFFSET"), 0.0);
    track.setTextColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY"), primary);
    track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), seconds);
    if (!secondary.isEmpty()) {
        track.setTextColumn(QStringLiteral("TRACK_FILEPATH_SECONDARY"), secondary);
        track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_SECONDARY_PROBE_DURATION"), seconds);
        track.setDoubleColumn(QStringLiteral("TRACK_FILE_SECONDARY_OFFSET"), secondaryOffset);
    }
    if (!tertiary.isEmpty()) {
        track.setTextColumn(QStringLiteral("TRACK_FILEPATH_TERTIARY"), tertiary);
        track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_TERTIARY_PROBE_DURATION"), seconds);
        track.setDoubleColumn(QStringLiteral("TRACK_FILE_TERTIARY_OFFSET"), tertiaryOffset);
    }
    ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), track);
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));
}

// A window player that plays a file of the track (not the silent stand-in).
inline bool playsAFilm(const MoviePlayer* player) {
    return player && player->hasMovie() && player->file() != SilenceFile::path();
}

struct PlayerWithOffset {
    PipelinePlayer* player;
    double offset;
};

// The window's pipeline players that play a film of the loaded track, with
// the offsets of their places from the clock's.
inline std::vector<PlayerWithOffset> filmPlayers(Window1* w) {
    Window1Form& f = w->form();
    const Track* track = w->state().LoadedTrack.get();
    std::vector<PlayerWithOffset> out;
    const std::pair<MoviePlayer*, double> all[] = {
        {f.MoviePlayerPrimary, 0.0},
        {f.MoviePlayerPrimaryLeft, 0.0},
        {f.MoviePlayerSecondary, track ? track->trackFileSecondaryOffset : 0.0},
        {f.MoviePlayerTertiary, track ? track->trackFileTertiaryOffset : 0.0}};
    for (const auto& [player, offset] : all)
        if (auto* pipeline = qobject_cast<PipelinePlayer*>(player); pipeline && playsAFilm(pipeline))
            out.push_back({pipeline, offset});
    return out;
}

// The track is loaded and every player of a film in it has loaded its file.
inline bool trackLoaded(Window1* w, qint64 trackId) {
    Window1State& s = w->state();
    if (!s.LoadedTrack || s.LoadedTrack->dbIndexID != trackId || !w->form().canvasTimeline1->isVisible())
        return false;
    const auto players = filmPlayers(w);
    if (players.empty())
        return false;
    for (const auto& p : players)
        if (!showsItsFile(*p.player))
            return false;
    return true;
}

// A player whose place (the clock's plus its offset) lies in its film.
inline bool placeInFilm(const PlayerWithOffset& p, double clock) {
    const double at = clock + p.offset;
    return at >= 0.0 && at < p.player->duration() - 0.5;
}

// ---- the pipelines the players build ----

// Every playbin made in the process, found as GStreamer makes it (a tracer
// hook), so that a benchmark can ask a pipeline its own position, apart
// from what its player computes. Install once, after gst_init.
class PlaybinRegistry {
public:
    static PlaybinRegistry& instance() {
        static PlaybinRegistry registry;
        return registry;
    }
    void install();
    // The playbins alive now that play the file, each with a reference the
    // caller drops (gst_object_unref).
    std::vector<GstElement*> playing(const QString& file) {
        std::vector<GstElement*> out;
        const std::lock_guard lock(mMutex);
        for (GstElement* e : mPlaybins) {
            gchar* uri = nullptr;
            g_object_get(e, "current-uri", &uri, nullptr);
            if (!uri)
                g_object_get(e, "uri", &uri, nullptr);
            const QString local = uri ? QUrl(QString::fromUtf8(uri)).toLocalFile() : QString();
            g_free(uri);
            if (local == file)
                out.push_back(GST_ELEMENT(gst_object_ref(e)));
        }
        return out;
    }

    // From the tracer's hook, on the thread that makes the element.
    void add(GstElement* element) {
        if (std::strcmp(G_OBJECT_TYPE_NAME(element), "GstPlayBin") != 0)
            return;
        const std::lock_guard lock(mMutex);
        mPlaybins.push_back(element);
        g_object_weak_ref(G_OBJECT(element), &PlaybinRegistry::gone, this);
    }

private:
    static void gone(gpointer data, GObject* object) {
        auto* self = static_cast<PlaybinRegistry*>(data);
        const std::lock_guard lock(self->mMutex);
        self->mPlaybins.erase(std::remove(self->mPlaybins.begin(), self->mPlaybins.end(),
                                          reinterpret_cast<GstElement*>(object)),
                              self->mPlaybins.end());
    }
    std::mutex mMutex;
    std::vector<GstElement*> mPlaybins;
};

inline void playbinRegistryElementNew(GstTracer*, guint64, GstElement* element) {
    PlaybinRegistry::instance().add(element);
}

struct PlaybinWatchTracer {
    GstTracer parent;
};
struct PlaybinWatchTracerClass {
    GstTracerClass parent_class;
};
G_DEFINE_TYPE(PlaybinWatchTracer, vardelos_playbin_watch_tracer, GST_TYPE_TRACER)
static void vardelos_playbin_watch_tracer_class_init(PlaybinWatchTracerClass*) {}
static void vardelos_playbin_watch_tracer_init(PlaybinWatchTracer* self) {
    gst_tracing_register_hook(GST_TRACER(self), "element-new", G_CALLBACK(playbinRegistryElementNew));
}

inline void PlaybinRegistry::install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    gst_init(nullptr, nullptr);
    // Kept for the program's life: the hook holds the tracer.
    GstTracer* tracer = GST_TRACER(g_object_new(vardelos_playbin_watch_tracer_get_type(), nullptr));
    gst_object_ref_sink(tracer);
}

// ---- films whose pictures tell their frame ----

// A silent H.264 numbered film at the rate given (as ffmpeg writes it:
// "25", "30000/1001") with a keyframe every gop frames; options go before
// the output (as "-bf 0", "-output_ts_offset 1.4"), the name's ending picks
// the container.
inline bool makeNumberedFilmForBench(const QString& out, const QString& size, const QString& rate, double seconds,
                                     int gop, const QStringList& options = {}) {
    return runFfmpegForBench(QStringList{"-f", "lavfi", "-i", numberedPictures(size, rate, seconds), "-c:v",
                                         "libx264", "-preset", "veryfast", "-g", QString::number(gop),
                                         "-keyint_min", QString::number(gop), "-sc_threshold", "0", "-pix_fmt",
                                         "yuv420p"} +
                                 options + QStringList{out},
                             600000);
}

// A numbered film whose frames come at uneven times (a variable frame rate,
// as a phone films): 320x240, frame n at n * 33 ms + 12 ms * sin(0.7 n) (in
// whole milliseconds: 25-41 ms apart), a keyframe every gop frames.
inline bool makeVariableRateFilmForBench(const QString& out, double seconds, int gop) {
    const QString picture = numberedPictures(QStringLiteral("320x240"), QStringLiteral("30"), seconds) +
                            QStringLiteral(",settb=1/1000,setpts='(N*33+floor(12*sin(N*0.7)))/1000/TB'");
    return runFfmpegForBench({"-f", "lavfi", "-i", picture, "-fps_mode", "vfr", "-c:v", "libx264", "-preset",
                              "veryfast", "-g", QString::number(gop), "-pix_fmt", "yuv420p",
                              "-video_track_timescale", "1000", out},
                             600000);
}

// The frames of a numbered film as ffmpeg decodes it (its own reading of
// the container, edit lists applied): each frame's start in the film's
// time and the number its picture shows, in order of time. The film's time
// counts from its start, as ffmpeg counts it by default and as the
// waveform made of its sound does: a film whose streams start at 1.4 s
// shows its first frame at 0.
struct FilmFrames {
    std::vector<double> starts;
    std::vector<qint64> numbers;
    bool isEmpty() const { return starts.empty(); }
    // The number of the frame whose span holds a place: the last that
    // starts at or before it (a start up to 10 us after it, by the rounding
    // of a container's time, counts as at it); the first frame before the
    // film's first start.
    qint64 numberAt(double place) const {
        const auto it = std::upper_bound(starts.begin(), starts.end(), place + 10e-6);
        if (it == starts.begin())
            return numbers.front();
        return numbers[static_cast<std::size_t>(it - starts.begin() - 1)];
    }
};

inline FilmFrames readFilmFrames(const QString& film) {
    FilmFrames out;
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
            {"-hide_banner", "-nostats", "-i", film, "-an", "-fps_mode", "passthrough", "-vf",
             "showinfo,scale=10:1:flags=area", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return out;
    const QByteArray pixels = p.readAllStandardOutput();
    const QString log = QString::fromUtf8(p.readAllStandardError());
    const QRegularExpressionMatch base = QRegularExpression(QStringLiteral("time_base: (\\d+)/(\\d+)")).match(log);
    if (!base.hasMatch())
        return out;
    const double unit = base.captured(1).toDouble() / base.captured(2).toDouble();
    std::vector<std::pair<double, qint64>> frames;
    auto it = QRegularExpression(QStringLiteral("\\] n: *(\\d+) pts: *(-?\\d+)")).globalMatch(log);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype n = m.captured(1).toLongLong();
        if ((n + 1) * 10 > pixels.size())
            break;
        qint64 number = 0;
        for (int bit = 0; bit < 10; ++bit)
            if (static_cast<unsigned char>(pixels[n * 10 + bit]) > 128)
                number |= qint64(1) << bit;
        frames.emplace_back(m.captured(2).toLongLong() * unit, number);
    }
    std::sort(frames.begin(), frames.end());
    for (const auto& [start, number] : frames) {
        out.starts.push_back(start);
        out.numbers.push_back(number);
    }
    return out;
}

// ---- the three-film track ----

// The films of the three-film track, made into the folder: a 1080p25 H.264
// primary with a tone, B-frames and a keyframe every 2 s, and two 640x360
// films beside it. Empty when ffmpeg could not make them.
inline QStringList makeThreeFilmsForBench(const QString& folder, double seconds) {
    QStringList films{folder + QStringLiteral("/primary.mp4"), folder + QStringLiteral("/secondary.mp4"),
                      folder + QStringLiteral("/tertiary.mp4")};
    const QString sizes[] = {QStringLiteral("1920x1080"), QStringLiteral("640x360"), QStringLiteral("640x360")};
    for (int i = 0; i < 3; ++i)
        if (!runFfmpegForBench({"-f", "lavfi", "-i",
                                "testsrc2=size=" + sizes[i] + ":rate=25:duration=" + QString::number(seconds),
                                "-f", "lavfi", "-i", "sine=frequency=440:duration=" + QString::number(seconds),
                                "-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-keyint_min", "50",
                                "-sc_threshold", "0", "-bf", "3", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                                films[i]},
                               600000))
            return {};
    return films;
}

// The main window on the pipeline player, shown, with the tracks already
// in the working database; null when the database cannot be made. Call
// addFilmsTrack() in `addTracks`, between the database and the window.
template <typename AddTracks>
inline Window1* openFiguresWindow(AddTracks addTracks) {
    if (!prepareMainWindowBench())
        return nullptr;
    Window1::setPlayerFactory({});
    addTracks();
    Window1* w = Window1::instance();
    w->show();
    return w;
}

// The main window with the three films of makeThreeFilmsForBench() as one
// track at frame format 25 (the second at +3 s, the third at -6 s: it begins
// after the playhead until the clock reaches 6 s), loaded, each film in a
// pipeline player; null, having said why, when it is not so.
inline Window1* openThreeFilmsWindow(const QString& folder, double seconds) {
    const QStringList films = makeThreeFilmsForBench(folder, seconds);
    if (films.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the films\n");
        return nullptr;
    }
    qint64 track = 0;
    Window1* w = openFiguresWindow(
        [&] { track = addFilmsTrack(1, 25, seconds, films[0], films[1], 3.0, films[2], -6.0); });
    if (!w || !QTest::qWaitFor([&] { return trackLoaded(w, track); }, 60000)) {
        std::fprintf(stderr, "the track did not load\n");
        return nullptr;
    }
    if (filmPlayers(w).size() < 3) {
        std::fprintf(stderr, "the window's players are not the pipeline player\n");
        return nullptr;
    }
    return w;
}
