// Changes of track on the real players (GStreamer), as a show programmer
// makes them with the keys: the next and previous track while playing, then
// Space, a step while playing and markers by key. Tracks of kinds that
// leave different players with the silent placeholder: a film, a tone
// alone, a film without sound, and a track with all three files. Each play
// and each step starts the clock without the players' start-together wait
// running to its limit, and the markers land where the clock has got to.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

namespace {
constexpr qint64 kSpace = 32;
constexpr qint64 kRight = 29;
constexpr qint64 kNextTrack = 62;
constexpr qint64 kPreviousTrack = 60;
constexpr qint64 kMarkerKey = 'm';

} // namespace

class RealPlayerTrackChange : public Window1Fixture {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        Window1::setPlayerFactory({});
        SystemLog::setSink([this](const QString& line) { log << line; });
    }
    void TearDown() override {
        Window1Fixture::TearDown();
        SystemLog::setSink(nullptr);
    }
    // Lines of the log that tell of a start that waited to its limit.
    QStringList startsGivenUp() const {
        QStringList found;
        for (const QString& line : log)
            if (line.contains(QStringLiteral("did not reach their places")))
                found << line;
        return found;
    }
    // The track's load has ended: its primary file loaded, the timeline shown.
    bool trackShown(qint64 id) const {
        const Window1State& s = window->state();
        const MoviePlayer* primary = realPlayer(window->form().MoviePlayerPrimary);
        return s.LoadedTrack && s.LoadedTrack->dbIndexID == id && primary && isLoaded(primary) &&
               window->form().canvasTimeline1->isVisible();
    }
    // Waits for the clock to run on past `from` and returns how long it took.
    qint64 clockRunsFrom(double from, const QElapsedTimer& since) const {
        const Window1State& s = window->state();
        if (!QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > from + 0.2; }, 30000))
            return -1;
        return since.elapsed();
    }
    QStringList log;
    TempDir media;
};

TEST_F(RealPlayerTrackChange, PlayAndStepsAfterEachChangeOfTrackStartAtOnceAndMarkersLandOnTheClock) {
    constexpr double kSeconds = 12.0;
    const QString film = makeH264Clip(media, QStringLiteral("film.mp4"), kSeconds);
    const QString tone = makeWithFfmpeg(media, QStringLiteral("tone.wav"),
                                        {"-f", "lavfi", "-i", "sine=frequency=440:duration=12"});
    const QString silentFilm =
        makeWithFfmpeg(media, QStringLiteral("silent.mp4"),
                       {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=12", "-c:v", "libx264",
                        "-pix_fmt", "yuv420p"});
    ASSERT_MADE(film, tone, silentFilm);
    const qint64 filmTrack = addTrack(QStringLiteral("Film"), 1, film, kSeconds, 25);
    const qint64 toneTrack = addTrack(QStringLiteral("Tone"), 2, tone, kSeconds, 25);
    const qint64 silentTrack = addTrack(QStringLiteral("Silent film"), 3, silentFilm, kSeconds, 25);
    const qint64 allThree = addTrack(QStringLiteral("All three"), 4, film, kSeconds, 25);
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
        QStringLiteral(
            "UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = ?, TRACK_FILEPATH_TERTIARY = ? WHERE ID = ?"),
        {tone, silentFilm, allThree}));
    const RowSetPtr types = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral(
            "SELECT ID FROM MARKER_TYPES WHERE MARKER_TYPE_VISABILITY = ? ORDER BY SORTING_NUMBER"),
        {1});
    ASSERT_TRUE(types && !types->isEmpty());
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_KEYBOARD_SHORTCUT = ? WHERE ID = ?"),
        {kMarkerKey, types->intColumn(QStringLiteral("ID"))}));

    ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;
    Window1* w = openWindow();
    ModuleGlobal::LoadKSC_Dictionaries();
    Window1State& s = w->state();
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(filmTrack); }, 30000))
        << "the first track did not load";
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    double runningFrom = 0.0;

    // Down the list and back up, each change made while playing, once the
    // silent placeholder the players of empty slots hold has played to its
    // end (as in any show: a player stopped at its end takes no new load
    // of the same file by itself).
    const struct {
        qint64 key;
        qint64 track;
        const char* what;
    } changes[] = {
        {kNextTrack, toneTrack, "film to tone"},
        {kNextTrack, silentTrack, "tone to silent film"},
        {kNextTrack, allThree, "silent film to all three"},
        {kPreviousTrack, silentTrack, "all three to silent film"},
        {kPreviousTrack, toneTrack, "silent film to tone"},
        {kPreviousTrack, filmTrack, "tone to film"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > runningFrom + 1.5; }, 30000))
            << "it did not play";
        ASSERT_TRUE(s.mIsPlaying);
        ASSERT_TRUE(w->Event_KeyDown(c.key));
        ASSERT_FALSE(s.mIsPlaying) << "a change of track pauses";
        ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(c.track); }, 30000)) << "the track did not load";

        // Space: the clock runs.
        const double from = s.mPlayheadPositionInSeconds;
        QElapsedTimer space;
        space.start();
        ASSERT_TRUE(w->Event_KeyDown(kSpace));
        const qint64 startMs = clockRunsFrom(from, space);
        ASSERT_GE(startMs, 0) << "the clock did not run";
        std::cout << "[ figure   ] " << c.what << ": Space to a running clock in " << startMs << " ms"
                  << std::endl;

        // A marker by key a moment later lands where the clock has got to,
        // which is where the time since Space has taken it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > from + 0.5; }, 30000));
        const double clockAtKey = s.mPlayheadPositionInSeconds;
        const double sinceSpace = space.elapsed() / 1000.0;
        ASSERT_TRUE(w->Event_KeyDown(kMarkerKey));
        const RowSetPtr newest = ModuleDatabase::dbaReturnRowSetSQL(
            QStringLiteral(
                "SELECT POSITION FROM MARKERS WHERE TRACK_LIST_INDEX_LOOKUP = ? ORDER BY ID DESC LIMIT 1"),
            {c.track});
        ASSERT_TRUE(newest && !newest->isEmpty()) << "no marker was stored";
        EXPECT_NEAR(newest->doubleColumn(QStringLiteral("POSITION")), clockAtKey, 0.021);
        // Far less than the start-together limit: the clock did not stand.
        EXPECT_LT(sinceSpace - (clockAtKey - from), 3.0) << "the clock stood after Space";

        // A step while playing: the clock runs on from the new place.
        const double beforeStep = s.mPlayheadPositionInSeconds;
        QElapsedTimer step;
        step.start();
        ASSERT_TRUE(w->Event_KeyDown(kRight));
        const double stepped = s.mPlayheadPositionInSeconds;
        EXPECT_GT(stepped, beforeStep);
        const qint64 stepMs = clockRunsFrom(stepped, step);
        ASSERT_GE(stepMs, 0) << "the clock did not run after the step";
        std::cout << "[ figure   ] " << c.what << ": step to a running clock in " << stepMs << " ms"
                  << std::endl;
        runningFrom = stepped;
        EXPECT_EQ(startsGivenUp(), QStringList()) << "a start waited for players to its limit";
    }
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    EXPECT_FALSE(s.mIsPlaying);
}
