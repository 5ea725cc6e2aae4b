// Transport streams (.ts, .mts) whose keyframes come 10, 20 or 30 s apart,
// as some encoders and screen recorders write them: a transport stream is
// sought loosely (its demuxer lands a little before the place), and a
// landing after the keyframe the place's frame is decoded from has to be
// made again from further back, however far back that keyframe lies. Each
// paused move of a run (far on, far back, a step, just after a keyframe
// and just before one, Skip to End, Skip to Start, the last frame, a jump)
// shows its own frame once the player has settled, with the film's
// keyframes known to the player (read from the file) and with them unknown
// (the first moves after a long film opens, before they are read), and
// nothing is told as an error. Films whose last keyframe lies 30 s before
// their end, with sound and without, where a landing after it decodes no
// picture at all. The same run on an MPEG-1 elementary stream with
// B-frames, whose frames carry their decoding times alone.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerLog.h"
#include "player/support/PlayerWaits.h"
#include "support/FixtureTools.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// The films run past a thousand frames: their pictures tell their frame in
// twelve columns (up to frame 4095), white where the number has a 1 in
// binary, the lowest bit on the left.
constexpr int kBits = 12;

// On a test card (`detailed`), the columns are a strip across its middle:
// its keyframes come far larger than the frames between them, unlike a
// plain picture's.
QString longNumberedPictures(double seconds, bool detailed = false) {
    QString picture = detailed ? QStringLiteral("testsrc=size=640x360:rate=25:duration=%1,"
                                                "drawbox=x=0:y=ih/2-8:w=iw:h=16:color=black:t=fill")
                                     .arg(seconds)
                               : QStringLiteral("color=c=black:size=320x240:rate=25:duration=%1").arg(seconds);
    const QString rows = detailed ? QStringLiteral("y=ih/2-8:h=16") : QStringLiteral("y=0:h=ih");
    for (int bit = 0; bit < kBits; ++bit)
        picture += QStringLiteral(",drawbox=x=iw/%1*%2:%4:w=iw/%1:color=white:t=fill:"
                                  "enable='eq(mod(floor(n/%3),2),1)'")
                       .arg(kBits)
                       .arg(bit)
                       .arg(1 << bit)
                       .arg(rows);
    return picture;
}

// The frame the picture drawn tells; -1 for none.
qint64 numberOf(const QImage& picture) {
    if (picture.isNull())
        return -1;
    qint64 number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int x = static_cast<int>((bit + 0.5) * picture.width() / kBits);
        if (picture.pixelColor(x, picture.height() / 2).green() > 128)
            number |= qint64(1) << bit;
    }
    return number;
}

// A 25 fps H.264 film of numbered pictures with a tone beside it in the
// sound codec (none without one), a keyframe every gop frames and nowhere
// else.
QString makeFilm(const TempDir& dir, const QString& name, double seconds, int gop,
                 const QString& soundCodec, bool detailed = false) {
    const QString keyframes = QString::number(gop);
    QStringList arguments{"-f", "lavfi", "-i", longNumberedPictures(seconds, detailed)};
    if (!soundCodec.isEmpty())
        arguments << "-f"
                  << "lavfi"
                  << "-i" << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds);
    arguments << "-c:v"
              << "libx264"
              << "-g" << keyframes << "-keyint_min" << keyframes << "-sc_threshold"
              << "0"
              << "-pix_fmt"
              << "yuv420p";
    if (!soundCodec.isEmpty())
        arguments << "-c:a" << soundCodec;
    return makeWithFfmpeg(dir.file(name), arguments);
}

// The pictures' times from the film's start as ffmpeg decodes them, in the
// order shown; empty when ffprobe cannot read the film.
std::vector<double> frameTimes(const QString& file) {
    std::vector<double> frames;
    QProcess probe;
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                {"-v", "error", "-select_streams", "v:0", "-show_entries",
                 "frame=best_effort_timestamp_time:format=start_time", "-of", "json", file});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return frames;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const double start = root.value("format").toObject().value("start_time").toString("0").toDouble();
    for (const QJsonValue& value : root.value("frames").toArray()) {
        const QJsonObject o = value.toObject();
        if (o.contains("best_effort_timestamp_time"))
            frames.push_back(o.value("best_effort_timestamp_time").toString().toDouble() - start);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

// The number of the picture whose span holds the place.
qint64 numberAt(const std::vector<double>& frames, double place) {
    const auto after = std::upper_bound(frames.begin(), frames.end(), place + 1e-6);
    return std::max<qint64>(0, (after - frames.begin()) - 1);
}

// Waits that catch only what never comes: a move that has not settled on
// its frame within this long (whatever the machine's speed) never will.
constexpr int kNeverMs = 60000;

// How many moves a player has sent out from where it stood (a seek or a
// step whose state turns to seeking, as the player's trail tells it, see
// PlayerLog.h): a move asked while another is under way goes out only once
// that one lands. Read to pace a test's moves, never to judge the player;
// the trail is kept from standard error unless it was asked for.
class MovesGoingOut {
public:
    MovesGoingOut() {
        sCount = 0;
        sTrailShown = lcPlayer().isDebugEnabled();
        QLoggingCategory::setFilterRules(QStringLiteral("vardelos.player.debug=true"));
        sOldHandler = qInstallMessageHandler(&MovesGoingOut::read);
    }
    ~MovesGoingOut() {
        qInstallMessageHandler(sOldHandler);
        QLoggingCategory::setFilterRules(QString());
    }
    MovesGoingOut(const MovesGoingOut&) = delete;
    MovesGoingOut& operator=(const MovesGoingOut&) = delete;
    int count() const { return sCount; }

private:
    static void read(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const bool trail = type == QtDebugMsg && qstrcmp(context.category, lcPlayer().categoryName()) == 0;
        if (trail && message.endsWith(QLatin1String(" -> seeking")))
            ++sCount;
        if (!trail || sTrailShown)
            sOldHandler(type, context, message);
    }
    static inline std::atomic<int> sCount{0};
    static inline std::atomic<bool> sTrailShown{false};
    static inline QtMessageHandler sOldHandler = nullptr;
};

struct GapFilm {
    const char* name;
    const char* file;
    int gopFrames;
    double seconds;
    // Its pictures are a test card's (see longNumberedPictures).
    bool detailed = false;
};

// Plays the run of paused moves on a film of those frames (their times in
// the film, in the order shown) with a keyframe every gop frames, around
// the keyframe at frame anchor and the one after it, and prints what each
// move cost under the label.
void runMoves(const QString& file, const std::vector<double>& frames, int gop, int anchor,
              bool keyframesKnown, const std::string& label) {
    PipelinePlayer player(true);
    player.useScannedKeyframes(keyframesKnown);
    player.pictureView()->resize(320, 240);
    ASSERT_TRUE(player.open(file));
    // A landing too early or too late is the player's own to make good:
    // the film is sound, and nothing of it is told as damage.
    QSignalSpy failed(&player, &MoviePlayer::failed);
    QSignalSpy damaged(&player, &MoviePlayer::damaged);
    QSignalSpy recovered(&player, &MoviePlayer::recovered);
    ASSERT_TRUE(waitPausedSettled(player, kNeverMs));
    // Read from the file: its length is known once it is.
    const double length = 2 * frames.back() - frames[frames.size() - 2];
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(player.duration() - length) < 0.041; }, kNeverMs))
        << player.duration() << " s long, not " << length;

    const auto at = [&](int n) { return frames[std::min<std::size_t>(n, frames.size() - 1)] + 1e-5; };
    const struct {
        const char* name;
        double place;
    } moves[] = {
        {"far on", at(anchor + gop * 4 / 5)},
        {"two frames before the first keyframe after the start", at(gop - 2)},
        {"far back", at(gop * 4 / 5)},
        {"step", at(gop * 4 / 5 + 1)},
        {"just after a keyframe", at(2 * anchor + 1)},
        {"two frames before it", at(2 * anchor - 2)},
        {"Skip to End", player.duration()},
        {"Skip to Start", 0.0},
        // As the window asks Skip to End: the last frame's place.
        {"the last frame, from the start", at(static_cast<int>(frames.size()) - 1)},
        {"jump", at(anchor + gop / 2 + 13)},
    };
    std::vector<qint64> costs;
    std::string figures;
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        const qint64 expected = numberAt(frames, std::min(move.place, frames.back() + 1e-5));
        QElapsedTimer timer;
        timer.start();
        player.setPosition(move.place);
        ASSERT_TRUE(waitPausedSettled(player, kNeverMs)) << "the move never settled";
        const qint64 settledMs = timer.elapsed();
        // Settled with nothing on its way, the picture is the move's own.
        EXPECT_EQ(numberOf(player.pictureView()->picture()), expected)
            << "settled " << settledMs << " ms after the move to " << move.place << " s";
        ASSERT_NE(player.state(), PipelinePlayer::State::Failed);
        costs.push_back(settledMs);
        figures += std::string(" ") + move.name + " " + std::to_string(settledMs) + " ms;";
    }
    EXPECT_EQ(failed.count() + damaged.count() + recovered.count(), 0)
        << failed.count() << " failures, " << damaged.count() << " damages and " << recovered.count()
        << " recoveries told";
    std::sort(costs.begin(), costs.end());
    std::printf("[ figures  ] %s: median %lld ms, worst %lld ms;%s\n", label.c_str(),
                static_cast<long long>(costs[costs.size() / 2]), static_cast<long long>(costs.back()),
                figures.c_str());
    std::fflush(stdout);
}

// The run on each film, the keyframes known to the player and unknown (the
// read through the film not given to its seeks, as before it answers).
void runFilms(const std::vector<GapFilm>& films, const QString& soundCodec) {
    TempDir dir;
    for (const GapFilm& film : films) {
        SCOPED_TRACE(film.name);
        const QString file = makeFilm(dir, film.file, film.seconds, film.gopFrames, soundCodec, film.detailed);
        ASSERT_MADE(file);
        const std::vector<double> frames = frameTimes(file);
        ASSERT_GT(frames.size(), std::size_t(film.seconds * 25 - 10));
        for (const bool known : {true, false}) {
            SCOPED_TRACE(known ? "keyframes known" : "keyframes unknown");
            runMoves(file, frames, film.gopFrames, film.gopFrames, known,
                     std::string(film.name) + (known ? ", keyframes known" : ", keyframes unknown"));
        }
    }
}
} // namespace

TEST(PipelinePlayerLongKeyframeGaps, TransportStreamShowsEachPausedMovesOwnFrame) {
    runFilms({{"transport stream (.ts), keyframes 10 s apart", "a.ts", 250, 40.0},
              {"transport stream (.ts), keyframes 20 s apart", "b.ts", 500, 50.0},
              {"transport stream (.ts), keyframes 30 s apart", "c.ts", 750, 65.0},
              {"transport stream (.ts), keyframes 30 s apart, the last 30 s before its end", "d.ts", 750, 60.0}},
             QStringLiteral("mp2"));
}

// Pictures alone, plain and a test card's, whose demuxer lands further
// off where it was sent than with sound beside them.
TEST(PipelinePlayerLongKeyframeGaps, TransportStreamWithoutSoundShowsEachPausedMovesOwnFrame) {
    runFilms({{"transport stream (.ts) without sound, keyframes 30 s apart, the last 30 s before its end",
               "d.ts", 750, 60.0},
              {"transport stream (.ts) of a test card without sound, keyframes 30 s apart, the last 30 s "
               "before its end",
               "e.ts", 750, 60.0, true}},
             QString());
}

TEST(PipelinePlayerLongKeyframeGaps, CameraTransportStreamShowsEachPausedMovesOwnFrame) {
    runFilms({{"camera transport stream (.mts), keyframes 10 s apart", "a.mts", 250, 40.0},
              {"camera transport stream (.mts), keyframes 20 s apart", "b.mts", 500, 50.0},
              {"camera transport stream (.mts), keyframes 30 s apart", "c.mts", 750, 65.0}},
             QStringLiteral("ac3"));
}

// An MPEG-1 elementary stream (.m1v) with B-frames, a keyframe every 12
// frames: its parser gives its frames their decoding times alone, and the
// frames before the keyframe of the place are never decoded. Each paused
// move shows its own frame, never the one two frames on; Skip to End its
// last frame, and the moves after it are followed.
TEST(PipelinePlayerLongKeyframeGaps, MpegElementaryStreamWithBFramesShowsEachPausedMovesOwnFrame) {
    TempDir dir;
    constexpr double kSeconds = 50.0;
    const QString file = makeWithFfmpeg(dir, "a.m1v",
                                        {"-f", "lavfi", "-i", longNumberedPictures(kSeconds), "-c:v",
                                         "mpeg1video", "-b:v", "2M", "-g", "12", "-bf", "2"});
    ASSERT_MADE(file);
    // An elementary stream's frames follow each other from its start, one
    // every 40 ms (ffprobe guesses their decoded times a frame off).
    std::vector<double> frames;
    for (int n = 0; n < kSeconds * 25; ++n)
        frames.push_back(n * 0.04);
    runMoves(file, frames, 12, 600, true, "MPEG-1 elementary stream (.m1v) with B-frames");
}

// Runs of paused moves on a transport stream with keyframes 30 s apart,
// where a paused move decodes up to 30 s of frames before it lands: each
// move after the first is asked after the one before has gone out (too late
// to replace its seek) and, unless the machine outran it, before it has
// landed, as a user moves on while the picture is still coming: Left from
// the film's end, a jump far from its keyframe, drags, clicks. Not one of
// these moves replaced another nor went out past a landing shown on the way
// (as a key held down or a fast drag make them): once a move is asked, the
// view shows only its frame, never that of a place the user has left (a
// left place's frame stood for a second under a clock that names the newer
// place); the last move's frame is where it comes to stand.
TEST(PipelinePlayerLongKeyframeGaps, AMoveLeftForAnotherPlaceBeforeItLandedIsNeverShown) {
    TempDir dir;
    const QString file = makeFilm(dir, "c.ts", 60.0, 750, QStringLiteral("mp2"));
    ASSERT_MADE(file);
    const std::vector<double> frames = frameTimes(file);
    ASSERT_GT(frames.size(), std::size_t(60 * 25 - 10));
    MovesGoingOut movesOut;
    PipelinePlayer player(true);
    player.pictureView()->resize(320, 240);
    player.pictureView()->show();
    ASSERT_TRUE(player.open(file));
    ASSERT_TRUE(waitPausedSettled(player, kNeverMs));
    const double length = 2 * frames.back() - frames[frames.size() - 2];
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(player.duration() - length) < 0.041; }, kNeverMs))
        << player.duration() << " s long, not " << length;
    const double last = frames.back() + 1e-5;
    const double beforeLast = frames[frames.size() - 2] + 1e-5;
    // A move's place, and how long after the move before went out it is
    // asked (a seek is replaced by a place asked within 60 ms of it: these
    // come later).
    struct Move {
        double place;
        int afterMs;
    };
    // Where the player stands first, and the moves.
    const struct {
        const char* name;
        double from;
        std::vector<Move> moves;
    } runs[] = {
        {"Left from the end, then a jump", last, {{beforeLast, 0}, {16.0, 110}}},
        {"Left from the end, then a jump", last, {{beforeLast, 0}, {16.0, 250}}},
        {"a jump far from its keyframe, then another", 2.0, {{57.0, 0}, {16.0, 110}}},
        {"a jump far from its keyframe, then another", 2.0, {{57.0, 0}, {44.0, 250}}},
        {"Left from the end, a drag, a click", last, {{beforeLast, 0}, {28.0, 80}, {58.0, 80}}},
        {"Left from the end, a drag, a later click", last, {{beforeLast, 0}, {28.0, 80}, {58.0, 200}}},
        {"a drag, a drag, a click", 2.0, {{57.0, 0}, {28.0, 80}, {44.0, 80}}},
        {"a drag over three places, then a click", 2.0, {{29.0, 0}, {58.0, 80}, {27.0, 80}, {16.0, 80}}},
    };
    int movesAsked = 0;
    int askedBeforeTheLanding = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        player.setPosition(run.from);
        ASSERT_TRUE(waitPausedSettled(player, kNeverMs));
        ASSERT_EQ(numberOf(player.pictureView()->picture()), numberAt(frames, run.from));
        // The frames the view may show: the newest move's, and the one
        // before's should that move have landed (its picture given to the
        // view) before the newest was asked; before the first, the frame
        // it stands on.
        std::vector<qint64> mayShow{numberAt(frames, run.from)};
        std::string asked;
        std::string shown;
        QStringList faults;
        QObject context;
        QObject::connect(player.pictureView(), &PictureView::pictureShown, &context, [&] {
            const qint64 n = numberOf(player.pictureView()->picture());
            shown += " " + std::to_string(n);
            if (std::find(mayShow.begin(), mayShow.end(), n) == mayShow.end())
                faults
                    << QStringLiteral("frame %1 shown once frame %2 was asked").arg(n).arg(mayShow.front());
        });
        QElapsedTimer sinceOut;
        sinceOut.start();
        for (std::size_t k = 0; k < run.moves.size(); ++k) {
            const Move& move = run.moves[k];
            ASSERT_TRUE(QTest::qWaitFor([&] { return sinceOut.elapsed() >= move.afterMs; }, kNeverMs));
            const qint64 frame = numberAt(frames, move.place);
            const bool beforeLanded = player.state() == PipelinePlayer::State::Paused ||
                                      player.pictureView()->feed().pictureOnItsWay();
            std::vector<qint64> allowed{frame};
            if (k > 0 && beforeLanded)
                allowed.push_back(mayShow.front());
            mayShow = allowed;
            if (k > 0) {
                ++movesAsked;
                askedBeforeTheLanding += beforeLanded ? 0 : 1;
            }
            asked += " " + std::to_string(frame);
            const int out = movesOut.count();
            player.setPosition(move.place);
            // The move goes out once the one before has landed.
            ASSERT_TRUE(QTest::qWaitFor([&] { return movesOut.count() > out; }, kNeverMs))
                << "the move to " << move.place << " s never went out";
            sinceOut.start();
        }
        const qint64 lastFrame = mayShow.front();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return player.isSettled() && player.state() == PipelinePlayer::State::Paused &&
                       numberOf(player.pictureView()->picture()) == lastFrame;
            },
            kNeverMs))
            << "the view shows frame " << numberOf(player.pictureView()->picture()) << " for " << lastFrame;
        for (const QString& fault : std::as_const(faults))
            ADD_FAILURE() << fault.toStdString() << " (frames asked:" << asked << "; shown:" << shown << ")";
    }
    std::printf("[ figures  ] %d of %d moves were asked before the move before had landed\n",
                askedBeforeTheLanding, movesAsked);
    std::fflush(stdout);
}
