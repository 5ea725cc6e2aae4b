// A film whose file is still being written (a render or a copy under way)
// while the player has it: it plays what is written, past the end its file
// had when the player opened it, and every start is a start of the film
// the player has open, ready at once, never a wait for a file that has
// changed.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"
#include "player/support/GrowingFile.h"
#include "player/support/PictureTiming.h"
#include "player/support/PlayerFilms.h"
#include "player/support/PlayerWaits.h"
#include "support/FixtureTools.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {
// What the player says, warnings first: a file opened anew is told so.
QStringList gWarnings;
std::mutex gWarningsMutex;
QtMessageHandler gOldHandler = nullptr;

void keepWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg) {
        std::lock_guard lock(gWarningsMutex);
        gWarnings << message;
    }
    gOldHandler(type, context, message);
}

class WarningsKept {
public:
    WarningsKept() {
        std::lock_guard lock(gWarningsMutex);
        gWarnings.clear();
        gOldHandler = qInstallMessageHandler(keepWarning);
    }
    ~WarningsKept() { qInstallMessageHandler(gOldHandler); }
    QStringList told() const {
        std::lock_guard lock(gWarningsMutex);
        return gWarnings;
    }
};

// The film's place: where its picture shows, by the number drawn in it.
double shownPlace(const PipelinePlayer& player) {
    return numberOfPicture(player.pictureView()->picture()) / 25.0;
}
} // namespace

// A 90 s film of numbered pictures, as a transport stream, is written into
// its file while the test runs: 6 s of it when the player opens it, the rest
// at two seconds of film a second, ahead of the clock and still written
// long after the second start (a busy machine can take twenty seconds to
// get there, by when four seconds of film a second had written it all). Made ready to start at 2 s, as the
// transport makes its primary player ready, it says it is ready there (the
// transport would otherwise wait out its whole bound at every start, the
// file having changed since it was opened): it starts from where it stands,
// without opening its file anew, its pictures on the clock, each the frame
// its time names, and on past the end its file had when it was opened, its
// length now what is written at its start. Paused, made ready again and played again
// while the file still grows, it starts as at first.
TEST(PipelinePlayerGrowingFile, PlaysWhatIsWrittenAndIsReadyToStartAtOnce) {
    TempDir dir;
    constexpr double kSeconds = 90.0;
    const QString whole = makeNumberedFilm(dir, "whole.ts", kSeconds, "25", 25);
    ASSERT_MADE(whole);
    const QString file = dir.file("growing.ts");
    constexpr double kWrittenAtOpen = 6.0;
    GrowingFile growing(whole, file, kSeconds, kWrittenAtOpen, 2.0);
    ASSERT_TRUE(growing.made());
    WarningsKept warnings;
    PipelinePlayer player(true);
    player.pictureView()->resize(320, 240);
    player.pictureView()->show();
    ASSERT_TRUE(openPaused(player, file));
    const qint64 openedSize = QFileInfo(file).size();
    const double openedLength = player.duration();
    PlayerClock clock;

    for (const double from : {2.0, 3.0}) {
        SCOPED_TRACE(from);
        // The file grows under the player standing.
        const qint64 sizeBefore = QFileInfo(file).size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(file).size() > sizeBefore; }, 10000))
            << "the file did not grow";
        player.prepareToPlayAt(from);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(from); }, 10000))
            << "the player never said it was ready to start at " << from
            << " s while its file was being written: it stands "
            << (player.isSettled() ? "settled" : "unsettled") << " on frame "
            << numberOfPicture(player.pictureView()->picture());
        ASSERT_FALSE(growing.done())
            << "the film was written to its end before the start: no file grew under it";
        ASSERT_GT(QFileInfo(file).size(), sizeBefore) << "the file did not grow while the player made ready";
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), qRound(from * 25));

        PictureTiming timing(player.pictureView(), [&] { return clock.now(); });
        timing.checkFrames(25.0, numberOfPicture);
        timing.reset();
        const double lengthBefore = player.duration();
        clock.start(from);
        player.playOnClock(clock);
        // Started, its length is what is written by then, where the
        // window's playhead and its end of the film now lie.
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.duration() > lengthBefore; }, 10000))
            << "its length stayed " << lengthBefore << " s, what its file held when it was last started";
        // Past the film's end when it was opened, and on.
        const double until = std::max(openedLength, kWrittenAtOpen) + 1.0;
        // (Bound by the film's time to get there, and long after.)
        const int playsForMs = static_cast<int>((until - from) * 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownPlace(player) >= until; }, playsForMs + 15000))
            << "the player did not play on to " << until << " s: it shows frame "
            << numberOfPicture(player.pictureView()->picture()) << " while the clock is at " << clock.now()
            << " s; its file held about " << kWrittenAtOpen << " s when it was opened";
        std::string why;
        EXPECT_TRUE(timing.onTheClock(&why)) << why;
        std::printf("[ figures  ] from %.1f s: %s; its length %.3f s (%.3f s when opened)\n", from,
                    timing.figures().c_str(), player.duration(), openedLength);
        clock.stop();
        player.Stop();
        ASSERT_TRUE(waitPausedSettled(player));
    }
    EXPECT_GT(QFileInfo(file).size(), openedSize);
    // Its file was no other: it was never opened anew, nor did it fail.
    for (const QString& told : warnings.told())
        EXPECT_FALSE(told.contains(QFileInfo(file).fileName())) << told.toStdString();
}

namespace {
// A film written while it plays, as the window plays it: started, paused
// and started again from where it stopped, again and again.
struct WrittenFilm {
    const char* what;
    const char* name;
    // The film's container options (beyond the name's ending).
    QStringList options;
    // Its seconds written when the player opens it, and those written a
    // second after.
    double writtenAtOpen;
    double filmPerSecond;
    // How long each run plays, and how many runs.
    double runSeconds;
    int starts;
};

void PrintTo(const WrittenFilm& film, std::ostream* out) {
    *out << film.what;
}

class WrittenWhileItPlays : public ::testing::TestWithParam<WrittenFilm> {};

// The frame that holds a place of the 25 fps film (a hair after a frame's
// start is that frame).
qint64 frameAt(double place) {
    return static_cast<qint64>(std::floor(place * 25.0 + 1e-6));
}
} // namespace

// What a user sees of a film still being written, started, paused and
// started again where it stopped: its pictures on the clock, each the frame
// its time names, and never past the length the player tells, which the
// transport's clock shows no place past (its clock would stand while the
// picture ran on); its length what is written at each start, and past it
// as the film plays on into what is written since; and, paused, the frame
// of the place the clock stopped at, never one it had passed.
TEST_P(WrittenWhileItPlays, PlaysOnWithItsClockAndPausesWhereItsClockStops) {
    const WrittenFilm& film = GetParam();
    TempDir dir;
    constexpr double kSeconds = 120.0;
    const QString whole =
        makeNumberedFilm(dir, QStringLiteral("whole-") + film.name, kSeconds, "25", 50, film.options);
    ASSERT_MADE(whole);
    const QString file = dir.file(film.name);
    GrowingFile growing(whole, file, kSeconds, film.writtenAtOpen, film.filmPerSecond);
    ASSERT_TRUE(growing.made());
    WarningsKept warnings;
    PipelinePlayer player(true);
    player.pictureView()->resize(320, 240);
    player.pictureView()->show();
    ASSERT_TRUE(openPaused(player, file));
    PlayerClock clock;
    // The pictures a run shows past the length its player tells then: the
    // first, and the furthest.
    double pastLengthFirst = -1.0;
    double pastLengthFurthest = -1.0;
    double pastLengthTold = 0.0;
    QObject context;
    QObject::connect(player.pictureView(), &PictureView::pictureShown, &context, [&] {
        const double shown = shownPlace(player);
        const double length = player.duration();
        if (!clock.isRunning() || !(length > 0.0) || shown < length + 0.5 / 25.0)
            return;
        if (pastLengthFirst < 0.0) {
            pastLengthFirst = shown;
            pastLengthTold = length;
        }
        pastLengthFurthest = std::max(pastLengthFurthest, shown);
    });

    double place = 0.0;
    for (int start = 1; start <= film.starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start) + " at " + std::to_string(place) + " s");
        ASSERT_FALSE(growing.done()) << "the film was written to its end: no file grew under it";
        player.prepareToPlayAt(place);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(place); }, 10000))
            << "the player never said it was ready to start at " << place << " s: it stands "
            << (player.isSettled() ? "settled" : "unsettled") << " on frame "
            << numberOfPicture(player.pictureView()->picture());
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), frameAt(place));

        PictureTiming timing(player.pictureView(), [&] { return clock.now(); });
        timing.checkFrames(25.0, numberOfPicture);
        pastLengthFirst = pastLengthFurthest = -1.0;
        const double until = place + film.runSeconds;
        clock.start(place);
        player.playOnClock(clock);
        const int playsForMs = static_cast<int>(film.runSeconds * 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownPlace(player) >= until; }, playsForMs + 15000))
            << "the player did not play on to " << until << " s: it shows frame "
            << numberOfPicture(player.pictureView()->picture()) << " while the clock is at " << clock.now()
            << " s, its length " << player.duration() << " s";
        // (A picture past the length stands until the length told reaches
        // it, however long the reading takes: the clock stands meanwhile.)
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return player.duration() + 0.5 / 25.0 > shownPlace(player); }, 10000))
            << "the picture shows " << shownPlace(player) << " s while the player's length, where the clock "
            << "stands, stays " << player.duration() << " s";
        const double stoppedAt = clock.now();
        const double lengthAtStop = player.duration();
        clock.stop();
        player.Stop();
        ASSERT_TRUE(waitPausedSettled(player));
        std::string why;
        EXPECT_TRUE(timing.onTheClock(&why)) << why;
        EXPECT_LT(pastLengthFirst, 0.0)
            << "pictures ran on past the length the player told (" << pastLengthTold << " s), from "
            << pastLengthFirst << " s to " << pastLengthFurthest << " s, where the transport's clock stood";
        // Paused where the clock stopped (within the length told, as the
        // transport's clock is): its frame, never one passed before.
        const double stopPlace = std::min(stoppedAt, lengthAtStop);
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), frameAt(stopPlace))
            << "paused with the clock at " << stoppedAt << " s (its length " << lengthAtStop << " s)";
        std::printf("[ figures  ] start %d from %.2f s: %s; stopped at %.3f s, its length %.3f s\n", start,
                    place, timing.figures().c_str(), stoppedAt, lengthAtStop);
        place = frameAt(stopPlace) / 25.0;
    }
    // Its file was no other: it was never opened anew, nor did it fail.
    for (const QString& told : warnings.told())
        EXPECT_FALSE(told.contains(QFileInfo(file).fileName())) << told.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    PipelinePlayerGrowingFile, WrittenWhileItPlays,
    ::testing::Values(WrittenFilm{"a transport stream rendered four times as fast as it plays",
                                  "rendered.ts",
                                  {},
                                  6.0,
                                  25.0 / 6.0,
                                  2.0,
                                  4},
                      WrittenFilm{"an MP4 written in fragments four times as fast as it plays",
                                  "rendered.mp4",
                                  {"-movflags", "frag_keyframe+empty_moov"},
                                  6.0,
                                  25.0 / 6.0,
                                  2.0,
                                  4},
                      // Each run plays past the length its start read, into what is
                      // written meanwhile; the demuxer, reading a fragment ahead, stays
                      // behind what is written (see FileLength).
                      WrittenFilm{"an MP4 written in fragments as it is recorded",
                                  "recorded.mp4",
                                  {"-movflags", "frag_keyframe+empty_moov"},
                                  5.0,
                                  1.0,
                                  6.0,
                                  3}),
    [](const ::testing::TestParamInfo<WrittenFilm>& info) {
        return std::string(info.param.name).replace(std::string(info.param.name).find('.'), 1, "_");
    });

namespace {
// The size of the boxes at the start of an MP4, up to and with the first of
// that type; 0 when there is none.
qint64 sizeUpTo(const QString& file, const QByteArray& type) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = in.readAll();
    qint64 at = 0;
    while (at + 8 <= bytes.size()) {
        const qint64 size = qFromBigEndian<quint32>(bytes.constData() + at);
        if (size < 8)
            return 0;
        at += size;
        if (bytes.mid(at - size + 4, 4) == type)
            return at;
    }
    return 0;
}
} // namespace

// A recording that has only begun: its file holds what its writer has put
// out so far, its type alone (an encoder's first 36 bytes), or its header
// without a fragment of film, and nothing that can be played. Opened in the
// player that showed another film, it is told (a message naming the file),
// a start waiting for it has its answer (it is no place to wait on), and
// the view never shows the other film's picture as if it were this one's:
// it shows none, also when the other film's last move lands as the
// recording opens.
TEST(PipelinePlayerGrowingFile, ARecordingWithNoFilmWrittenYetIsToldAndShowsNoOtherPicture) {
    TempDir dir;
    const QString before = makeNumberedFilm(dir, "before.mp4", 4.0, "25", 25);
    ASSERT_MADE(before);
    const QString whole = makeNumberedFilm(dir, "whole-recording.mp4", 4.0, "25", 50,
                                           {"-movflags", "frag_keyframe+empty_moov"});
    ASSERT_MADE(whole);
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = wholeFile.readAll();
    const struct {
        const char* what;
        qint64 size;
    } written[] = {{"its type alone", sizeUpTo(whole, "ftyp")},
                   {"its empty header", sizeUpTo(whole, "moov")}};
    for (const auto& cut : written) {
        SCOPED_TRACE(cut.what);
        ASSERT_GT(cut.size, 0) << "the recording has no such box";
        PipelinePlayer player(true);
        player.pictureView()->resize(320, 240);
        player.pictureView()->show();
        ASSERT_TRUE(openPaused(player, before));
        player.setPosition(2.0);
        ASSERT_TRUE(waitPausedSettled(player));
        ASSERT_EQ(numberOfPicture(player.pictureView()->picture()), 50);

        const QString file = dir.file(QStringLiteral("recording-%1.mp4").arg(cut.size));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes.left(cut.size)), cut.size);
        out.close();
        QSignalSpy failed(&player, &MoviePlayer::failed);
        QList<qint64> shown;
        QObject context;
        QObject::connect(player.pictureView(), &PictureView::pictureShown, &context,
                         [&] { shown << numberOfPicture(player.pictureView()->picture()); });
        // Opened as the film before moves (its landing on its way).
        player.setPosition(3.0);
        ASSERT_TRUE(player.open(file));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 60000))
            << "the player never told that the file cannot be played: it stands "
            << (player.isSettled() ? "settled" : "unsettled");
        ASSERT_FALSE(failed.isEmpty());
        const QString message = failed.first().first().toString();
        EXPECT_TRUE(message.contains(QFileInfo(file).fileName())) << message.toStdString();
        // A start made ready there waits for nothing.
        player.prepareToPlayAt(0.0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(0.0); }, 10000))
            << "a start at 0 s never had its answer";
        EXPECT_TRUE(shown.isEmpty()) << "the view showed frame " << shown.first()
                                     << " after the file was opened";
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), -1)
            << "the view shows frame " << numberOfPicture(player.pictureView()->picture())
            << " of the film before";
    }
}

namespace {
// Where each frame of an MP4 written in fragments ends in its file: the
// number of the frame (its place among the pictures shown, from 0) whose
// bytes end there, in the order the file holds them.
struct FrameBytes {
    qint64 end;
    qint64 frame;
};

std::vector<FrameBytes> framesOfFragments(const QByteArray& bytes) {
    const auto u32 = [&](qint64 at) { return qint64(qFromBigEndian<quint32>(bytes.constData() + at)); };
    struct Sample {
        qint64 end;
        qint64 pts;
    };
    std::vector<Sample> samples;
    qint64 duration = 0;
    for (qint64 at = 0; at + 8 <= bytes.size() && u32(at) >= 8; at += u32(at)) {
        if (bytes.mid(at + 4, 4) != "moof")
            continue;
        const qint64 moofEnd = at + u32(at);
        qint64 base = at;
        qint64 decodeTime = 0;
        qint64 size = 0;
        for (qint64 in = at + 8; in + 8 <= moofEnd && u32(in) >= 8; in += u32(in)) {
            if (bytes.mid(in + 4, 4) != "traf")
                continue;
            for (qint64 box = in + 8; box + 8 <= in + u32(in) && u32(box) >= 8; box += u32(box)) {
                const QByteArray type = bytes.mid(box + 4, 4);
                const quint32 flags = u32(box + 8) & 0xffffff;
                qint64 field = box + 16;
                if (type == "tfhd") {
                    if (flags & 0x1) {
                        base = qint64(qFromBigEndian<quint64>(bytes.constData() + field));
                        field += 8;
                    }
                    if (flags & 0x2)
                        field += 4;
                    if (flags & 0x8) {
                        duration = u32(field);
                        field += 4;
                    }
                    if (flags & 0x10)
                        size = u32(field);
                } else if (type == "tfdt") {
                    decodeTime = (bytes[box + 8] == 1)
                                     ? qint64(qFromBigEndian<quint64>(bytes.constData() + box + 12))
                                     : u32(box + 12);
                } else if (type == "trun") {
                    const qint64 count = u32(box + 12);
                    qint64 data = base;
                    if (flags & 0x1) {
                        data += qint32(u32(field));
                        field += 4;
                    }
                    if (flags & 0x4)
                        field += 4;
                    for (qint64 i = 0; i < count; ++i) {
                        qint64 sampleDuration = duration;
                        qint64 sampleSize = size;
                        qint64 offset = 0;
                        if (flags & 0x100)
                            sampleDuration = u32(field), field += 4;
                        if (flags & 0x200)
                            sampleSize = u32(field), field += 4;
                        if (flags & 0x400)
                            field += 4;
                        if (flags & 0x800)
                            offset = qint32(u32(field)), field += 4;
                        data += sampleSize;
                        samples.push_back({data, decodeTime + offset});
                        decodeTime += sampleDuration;
                    }
                }
            }
        }
    }
    std::vector<FrameBytes> frames;
    if (samples.empty() || duration <= 0)
        return frames;
    qint64 first = samples.front().pts;
    for (const Sample& sample : samples)
        first = std::min(first, sample.pts);
    for (const Sample& sample : samples)
        frames.push_back({sample.end, (sample.pts - first) / duration});
    return frames;
}

// The last frame of the film whose bytes are all in the first `written`
// bytes of its file (-1 for none): no picture past it can be shown.
qint64 lastFrameWritten(const std::vector<FrameBytes>& frames, qint64 written) {
    qint64 last = -1;
    for (const FrameBytes& frame : frames)
        if (frame.end <= written)
            last = std::max(last, frame.frame);
    return last;
}
} // namespace

// A recording played as it is recorded, an MP4 written in fragments, whose
// writer stops for a while (a busy machine, a recorder held up) while the
// player plays up to what is written: the place where its stream ends is
// where the writing stands, no damage of the file. The player tells nothing
// (no damage, no end sooner, no failure), never shows a picture whose frame
// is not written yet, and stops there, on the last picture written, its
// length what can be played so far, so that no clock runs on over a picture
// that does not come. Started again once the writer has gone on, it plays on
// into what was written meanwhile, on the clock.
// The writer stops in the middle of a fragment (its index written, its
// frames not all), or at the end of one.
TEST(PipelinePlayerGrowingFile, ARecordingWhoseWriterStopsIsPlayedUpToItsWriteEdgeWithNoDamageTold) {
    TempDir dir;
    constexpr double kSeconds = 60.0;
    const QString whole = makeNumberedFilm(dir, "whole-held.mp4", kSeconds, "25", 50,
                                           {"-movflags", "frag_keyframe+empty_moov"});
    ASSERT_MADE(whole);
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const std::vector<FrameBytes> frames = framesOfFragments(wholeFile.readAll());
    ASSERT_GE(frames.size(), 1000u) << "the film's fragments could not be read";
    // Where the writer stops: after that frame of the file (in the order
    // the file holds them), of the fragment of 6 s to 8 s; and whether it
    // goes on only once the player has stopped there, or just as the
    // player gets there (its demuxer has read up to where the writing
    // stood, more is written before the picture does).
    const struct {
        const char* what;
        int after;
        bool standsFirst;
    } stops[] = {{"in the middle of a fragment", 185, true},
                 {"at the end of a fragment", 199, true},
                 {"in the middle of a fragment, going on as the player gets there", 185, false}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.what);
        const QString file = dir.file(QStringLiteral("held-%1-%2.mp4").arg(stop.after).arg(stop.standsFirst));
        GrowingFile growing(whole, file, kSeconds, 5.0, 1.0);
        ASSERT_TRUE(growing.made());
        growing.holdAt(frames[stop.after].end);
        const qint64 edge = lastFrameWritten(frames, frames[stop.after].end);
        WarningsKept warnings;
        PipelinePlayer player(true);
        player.pictureView()->resize(320, 240);
        player.pictureView()->show();
        // Its track knows the length probed when it was added, long before
        // the writer stopped: no start goes back to it.
        ASSERT_TRUE(player.open(file, 2.0) && waitPausedSettled(player));
        QSignalSpy damaged(&player, &MoviePlayer::damaged);
        QSignalSpy sooner(&player, &MoviePlayer::endsSooner);
        QSignalSpy failed(&player, &MoviePlayer::failed);
        QSignalSpy stopped(&player, &MoviePlayer::Stopped);
        PlayerClock clock;
        // Every picture shown against what was written when it showed.
        qint64 aheadShown = -1;
        qint64 aheadWritten = -1;
        // A start where it stood shows no picture before that place.
        qint64 startedAt = -1;
        qint64 shownBack = -1;
        QObject context;
        QObject::connect(player.pictureView(), &PictureView::pictureShown, &context, [&] {
            const qint64 shown = numberOfPicture(player.pictureView()->picture());
            const qint64 written = lastFrameWritten(frames, growing.written());
            if (startedAt >= 0 && shown >= 0 && shown < startedAt - 1 && shownBack < 0)
                shownBack = shown;
            if (shown > written && aheadShown < 0) {
                aheadShown = shown;
                aheadWritten = written;
            }
        });
        // Started where it stands, as Space starts it.
        const auto startWhereItStands = [&](double place) {
            clock.stop();
            stopped.clear();
            player.prepareToPlayAt(place);
            EXPECT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(place); }, 10000))
                << "not ready to start at " << place << " s";
            clock.start(place);
            player.playOnClock(clock);
            if (place > 0.0)
                startedAt = std::llround(place * 25.0);
        };
        startWhereItStands(0.0);
        if (stop.standsFirst) {
            // It plays up to what is written and stops there.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !stopped.isEmpty(); }, 60000))
                << "with " << edge << " frames written and the clock at " << clock.now()
                << " s, the player did not stop; it shows frame "
                << numberOfPicture(player.pictureView()->picture());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return numberOfPicture(player.pictureView()->picture()) == edge; }, 10000))
                << "stopped with " << edge << " frames written, the player shows frame "
                << numberOfPicture(player.pictureView()->picture());
            EXPECT_LT(player.duration(), (edge + 1) / 25.0 + 0.5)
                << "its length runs on past what can be played, " << (edge + 1) / 25.0 << " s";
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return clock.now() >= edge / 25.0 - 0.2; }, 60000));
        }
        growing.goOn();
        const qint64 further = edge + 75;
        // Should it have stopped where the writing stood, it is started again
        // there.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (!stopped.isEmpty())
                    startWhereItStands(player.position());
                return numberOfPicture(player.pictureView()->picture()) >= further;
            },
            30000))
            << "once the writer went on, the player did not play on to frame " << further
            << ": it shows frame " << numberOfPicture(player.pictureView()->picture()) << " with "
            << lastFrameWritten(frames, growing.written()) << " frames written and the clock at "
            << clock.now() << " s";
        // What is written is ahead of the clock again: the picture is the
        // clock's.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::abs(numberOfPicture(player.pictureView()->picture()) - clock.now() * 25.0) <= 2.0;
            },
            10000))
            << "the player shows frame " << numberOfPicture(player.pictureView()->picture())
            << " with the clock at " << clock.now() << " s";
        clock.stop();
        player.Stop();
        EXPECT_LT(shownBack, 0) << "started again at frame " << startedAt << ", the player showed frame "
                                << shownBack;
        EXPECT_LT(aheadShown, 0) << "the player showed frame " << aheadShown << " with only " << aheadWritten
                                 << " written";
        for (const auto& [spy, what] : {std::pair{&damaged, "damage"}, std::pair{&sooner, "an end sooner"},
                                        std::pair{&failed, "a failure"}})
            EXPECT_TRUE(spy->isEmpty())
                << "it told " << what << ": " << spy->first().first().toString().toStdString();
        for (const QString& told : warnings.told())
            EXPECT_FALSE(told.contains(QFileInfo(file).fileName())) << told.toStdString();
    }
}
