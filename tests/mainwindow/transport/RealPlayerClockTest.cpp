// The main window's transport on the pipeline players, which run on the
// window's clock: on a track of three films (a
// 1080p long-GOP film with B-frames, a 480p film at +2 s, the first film
// again at -1 s, so that it begins after the playhead at the start), after
// Space, steps and jumps while playing and changes of track, every player
// that plays shows its pictures on the clock (each picture, read with its
// own time in the film, shown no earlier than its start, and the run never
// falling behind the clock), the
// clock runs after Space once the primary film shows the playhead, and a
// marker set by key lands within a frame of the clock shown.
// The primary player plays the film's chosen audio stream itself.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/HeardSound.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/Window1Fixture.h"
#include "player/support/PlayerFilms.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/tracks/SilenceFile.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"
#include "player/PipelinePlayer.h"

#include <QElapsedTimer>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>

namespace {
constexpr qint64 kSpace = 32;
constexpr qint64 kRight = 29;
constexpr qint64 kNextTrack = 62;
constexpr qint64 kPreviousTrack = 60;
constexpr qint64 kMarkerKey = 'm';
constexpr double kFrame = 1.0 / 25.0;

PipelinePlayer* pipeline(MoviePlayer* player) {
    return qobject_cast<PipelinePlayer*>(player);
}
} // namespace

class RealPlayerClock : public Window1Fixture {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        Window1::setPlayerFactory({});
    }
    // The players of the window with the offsets of their places.
    struct Member {
        PipelinePlayer* player;
        double offset;
        const char* name;
    };
    QList<Member> members() const {
        const Window1Form& f = window->form();
        const Track* track = window->state().LoadedTrack.get();
        return {{pipeline(f.MoviePlayerPrimary), 0.0, "primary"},
                {pipeline(f.MoviePlayerPrimaryLeft), 0.0, "primary-left"},
                {pipeline(f.MoviePlayerSecondary), track ? track->trackFileSecondaryOffset : 0.0, "secondary"},
                {pipeline(f.MoviePlayerTertiary), track ? track->trackFileTertiaryOffset : 0.0, "tertiary"}};
    }
    // The track's load has ended: every player holds its file, loaded, and
    // the timeline is shown.
    bool trackShown(qint64 id) const {
        const Window1State& s = window->state();
        if (!s.LoadedTrack || s.LoadedTrack->dbIndexID != id || !window->form().canvasTimeline1->isVisible())
            return false;
        for (const Member& m : members())
            if (!m.player || (m.player->hasMovie() && !showsItsFile(m.player)))
                return false;
        return true;
    }
    // The players holding a file of the track (not the silent placeholder).
    QList<Member> playing() const {
        QList<Member> found;
        for (const Member& m : members())
            if (m.player->hasMovie() && m.player->file() != SilenceFile::path())
                found << m;
        return found;
    }
    // Every player with a file of the track plays with its picture at its
    // place, except one whose film has not begun yet, which waits on the
    // clock.
    bool allJoined() const {
        const double clock = window->transport().clockPosition();
        for (const Member& m : playing())
            if (clock + m.offset >= 0.05 && clock + m.offset < m.player->duration() - 0.2 &&
                !runsSettled(m.player))
                return false;
        return true;
    }
    // Watches the pictures of every playing player that shows pictures (a
    // track's sound file has none) against the clock, while the film's
    // place is inside it (a film not begun or at its own end stands on a
    // picture of its own), each picture also the frame its time names.
    std::vector<std::unique_ptr<PictureTiming>> watchPictures() {
        std::vector<std::unique_ptr<PictureTiming>> watches;
        for (const Member& m : playing()) {
            if (m.player->file().endsWith(QLatin1String(".wav")))
                continue;
            PipelinePlayer* player = m.player;
            const double offset = m.offset;
            watches.push_back(watchPictureTiming(
                player, [this, offset] { return window->transport().clockPosition() + offset; },
                [player](double place) { return place >= 0.05 && place < player->duration() - 0.2; }));
            watches.back()->checkFrames(25.0, numberOfPicture);
            watches.back()->reset();
        }
        return watches;
    }
    // Waits until every player has joined the clock, then reads `pictures`
    // pictures of each that shows them against the clock: shown on it
    // (none early, and the run never behind the clock: see PictureTiming).
    void expectInStep(const char* what, int pictures = 25) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(QTest::qWaitFor([&] { return allJoined(); }, 30000)) << "the players did not join the clock";
        const std::vector<std::unique_ptr<PictureTiming>> watches = watchPictures();
        std::string figures;
        for (const auto& watch : watches) {
            EXPECT_TRUE(watch->waitForPictures(pictures, 30000))
                << "only " << watch->pictures() << " pictures were shown on the clock";
            std::string why;
            EXPECT_TRUE(watch->onTheClock(&why)) << why;
            figures += "; " + watch->figures();
        }
        std::cout << "[ figure   ] " << what << ": " << watches.size() << " films" << figures << std::endl;
    }
    // Space, and how long until the clock shown has moved (ms); -1: never.
    qint64 spaceAndClockMoves() {
        Window1State& s = window->state();
        const double from = s.mPlayheadPositionInSeconds;
        QElapsedTimer since;
        since.start();
        EXPECT_TRUE(window->Event_KeyDown(kSpace));
        EXPECT_TRUE(s.mIsPlaying);
        if (!QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > from; }, 10000))
            return -1;
        return since.elapsed();
    }
    // A marker by key lands within a frame of the clock shown at the key.
    void expectMarkerOnTheClock(qint64 trackId) {
        const double shown = window->state().mPlayheadPositionInSeconds;
        ASSERT_TRUE(window->Event_KeyDown(kMarkerKey));
        const RowSetPtr newest = ModuleDatabase::dbaReturnRowSetSQL(
            QStringLiteral(
                "SELECT POSITION FROM MARKERS WHERE TRACK_LIST_INDEX_LOOKUP = ? ORDER BY ID DESC LIMIT 1"),
            {trackId});
        ASSERT_TRUE(newest && !newest->isEmpty()) << "no marker was stored";
        EXPECT_NEAR(newest->doubleColumn(QStringLiteral("POSITION")), shown, kFrame);
    }
    void giveMarkerKey() {
        const RowSetPtr types = ModuleDatabase::dbaReturnRowSetSQL(
            QStringLiteral(
                "SELECT ID FROM MARKER_TYPES WHERE MARKER_TYPE_VISABILITY = ? ORDER BY SORTING_NUMBER"),
            {1});
        ASSERT_TRUE(types && !types->isEmpty());
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
            QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_KEYBOARD_SHORTCUT = ? WHERE ID = ?"),
            {kMarkerKey, types->intColumn(QStringLiteral("ID"))}));
        ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;
    }
    TempDir media;
};

TEST_F(RealPlayerClock, ThreeFilmsStayOnTheClockThroughStartsStepsJumpsAndChangesOfTrack) {
    // Long enough that the films still play after each move's checks, which
    // a busy machine can stretch over several seconds.
    constexpr double kSeconds = 20.0;
    const QString length = QString::number(kSeconds);
    // 1080p, a keyframe every 2 s, B-frames, with sound.
    // Every film's pictures tell their frame.
    const QString big =
        makeNumberedH264Clip(media, QStringLiteral("big.mp4"), kSeconds, QStringLiteral("1920x1080"),
                             {"-preset", "veryfast", "-g", "50", "-keyint_min", "50", "-bf", "2"});
    const QString small = makeNumberedH264Clip(media, QStringLiteral("small.mp4"), kSeconds + 3.0,
                                               QStringLiteral("854x480"), {"-preset", "veryfast", "-g", "25"});
    const QString silentFilm =
        makeNumberedFilm(media, QStringLiteral("silent.mp4"), kSeconds, QStringLiteral("25"), 250, {},
                         QStringLiteral("640x480"));
    const QString tone = makeWithFfmpeg(media, QStringLiteral("tone.wav"),
                                        {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + length});
    ASSERT_MADE(big, small, silentFilm, tone);
    const qint64 films = addTrack(QStringLiteral("Three films"), 1, big, kSeconds, 25);
    const qint64 silent = addTrack(QStringLiteral("Silent film"), 2, silentFilm, kSeconds, 25);
    const qint64 sound = addTrack(QStringLiteral("Tone"), 3, tone, kSeconds, 25);
    ASSERT_TRUE(giveOffsetFilms(films, small, 2.0, big, -1.0));
    giveMarkerKey();

    Window1* w = openWindow();
    ModuleGlobal::LoadKSC_Dictionaries();
    Window1State& s = w->state();
    ASSERT_TRUE(pipeline(w->form().MoviePlayerPrimary)) << "the window did not make pipeline players";
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(films); }, 60000)) << "the track did not load";
    ASSERT_EQ(playing().size(), 3);

    // Space at 0.4 s: the tertiary film begins at 1 s of the clock.
    w->transport().UpdateMoviePosition(0.4);
    // The clock runs as soon as the primary film shows the playhead (at
    // once when it stands there already): how soon is a figure of the
    // machine, not a check.
    const qint64 firstMs = spaceAndClockMoves();
    EXPECT_GE(firstMs, 0) << "the clock did not run after Space";
    // Until its film begins, the tertiary player stands on its first frame
    // (the picture read before the clock, so a film begun in between shows
    // no later frame than the clock allows).
    {
        const PipelinePlayer* tertiary = pipeline(w->form().MoviePlayerTertiary);
        const double offset = w->state().LoadedTrack->trackFileTertiaryOffset;
        const qint64 shown = numberOfPicture(shownPicture(tertiary));
        if (w->transport().clockPosition() + offset < 0.0)
            EXPECT_EQ(shown, 0) << "the tertiary film plays before it begins";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->transport().clockPosition() > 1.3; }, 30000));
    expectInStep("after Space");
    expectMarkerOnTheClock(films);

    // Steps and jumps while playing.
    const struct {
        const char* what;
        std::function<void()> move;
    } moves[] = {
        {"three steps forward", [&] { for (int i = 0; i < 3; ++i) ASSERT_TRUE(w->Event_KeyDown(kRight)); }},
        {"a jump to 6 s", [&] { w->transport().UpdateMoviePosition(6.0); }},
        {"a jump back to 2 s", [&] { w->transport().UpdateMoviePosition(2.0); }},
        {"a jump to 0.6 s, before the tertiary film begins", [&] { w->transport().UpdateMoviePosition(0.6); }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        m.move();
        const double from = s.mPlayheadPositionInSeconds;
        ASSERT_TRUE(s.mIsPlaying);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->transport().clockPosition() > from + 0.5; }, 30000));
        expectInStep(m.what);
        expectMarkerOnTheClock(films);
    }

    // Changes of track while playing, then Space on each.
    const struct {
        qint64 key;
        qint64 track;
        const char* what;
    } changes[] = {
        {kNextTrack, silent, "to a film without sound"},
        {kNextTrack, sound, "to a track of sound alone"},
        {kPreviousTrack, silent, "back to the film without sound"},
        {kPreviousTrack, films, "back to the three films"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(s.mIsPlaying);
        ASSERT_TRUE(w->Event_KeyDown(c.key));
        ASSERT_FALSE(s.mIsPlaying) << "a change of track pauses";
        ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(c.track); }, 60000)) << "the track did not load";
        const qint64 ms = spaceAndClockMoves();
        EXPECT_GE(ms, 0) << "the clock did not run after Space";
        std::cout << "[ figure   ] " << c.what << ": Space to a running clock in " << ms << " ms" << std::endl;
        const double from = s.mPlayheadPositionInSeconds;
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->transport().clockPosition() > from + 0.5; }, 30000));
        expectInStep(c.what, 15);
        expectMarkerOnTheClock(c.track);
    }

    // A pause stands every player on the frame the clock shows.
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_FALSE(s.mIsPlaying);
    const double playhead = s.mPlayheadPositionInSeconds;
    EXPECT_NEAR(playhead * 25.0, std::round(playhead * 25.0), 1e-6);
    for (const Member& m : playing()) {
        if (m.player->file().endsWith(QLatin1String(".wav")))
            continue;
        const double place = std::max(0.0, playhead + m.offset);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return m.player->isSettled() && showsFrameOf(m.player, place, 25.0); }, 20000))
            << m.name << " shows " << shownSpan(m.player->pictureView()) << " (frame "
            << numberOfPicture(shownPicture(m.player)) << ") for " << place << " s";
    }
}

// The stream is chosen when the window's probe of the file answers, while
// the file still loads or after it has loaded, whichever comes first.
TEST_F(RealPlayerClock, ThePrimaryPlayerPlaysTheChosenAudioStreamWithoutAFileMadeOfIt) {
    // Two audio streams, the second (stereo, 1000 Hz) the default: the
    // waveform is made of it, and so it is heard; the first is 440 Hz.
    const HeardSound heard;
    const QString film = makeTwoStreamFile(media, QStringLiteral("two.mp4"), true, true, 4.0);
    ASSERT_MADE(film);
    const qint64 track = addTrack(QStringLiteral("Two streams"), 1, film, 4.0, 25);
    Window1* w = openWindow();
    PipelinePlayer* primary = pipeline(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(track); }, 60000)) << "the track did not load";
    const PlayerFileProbe* probe = PlayerFileProbe::of(primary);
    ASSERT_TRUE(probe) << "the primary player has nothing to tell it the chosen stream";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !probe->isWorking() && primary->isSettled(); }, 30000))
        << "the file's probe did not answer";
    EXPECT_TRUE(w->transport().primaryIsHeard());
    EXPECT_EQ(w->form().MoviePlayerPrimaryLeft->file(), SilenceFile::path());
    EXPECT_EQ(primary->volume(), static_cast<int>(std::trunc(ModuleGlobal::gMasterVolume)));
    EXPECT_EQ(w->form().MoviePlayerPrimaryLeft->volume(), 0);

    // Played, it stays on the clock with that stream: what is heard, once
    // there is enough to tell its tone, is the stereo stream's.
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runsSettled(primary) && !heard.loud().isEmpty(); }, 30000))
        << "the film does not play, or is not heard: " << heard.told();
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    const QMap<QString, double> loud = heard.loud();
    for (auto it = loud.cbegin(); it != loud.cend(); ++it)
        EXPECT_NEAR(it.value(), 1000.0, 20.0) << it.key().toStdString() << " of " << heard.told();
}
