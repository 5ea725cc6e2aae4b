// Changes of track on the real players (GStreamer), as a show programmer
// makes them with the keys: the next and previous track while playing, then
// Space, a step while playing and markers by key. Tracks of kinds that
// leave different players with the silent placeholder: a film, a tone
// alone, a film without sound, and a track with all three files. Each play
// and each step starts the clock without the players' start-together wait
// running to its limit, and the markers land where the clock has got to.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayerWindow.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"
#include "player/support/PictureTiming.h"
#include "player/support/PlayerFilms.h"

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

class RealPlayerTrackChange : public RealPlayerWindow {
protected:
    // The track's load has ended: its primary file loaded, the timeline shown.
    bool trackShown(qint64 id) const {
        const Window1State& s = window->state();
        const MoviePlayer* primary = realPlayer(window->form().MoviePlayerPrimary);
        return s.LoadedTrack && s.LoadedTrack->dbIndexID == id && primary && showsItsFile(primary) &&
               window->form().canvasTimeline1->isVisible();
    }
    // Waits for the clock to run on past `from` and returns how long it took.
    qint64 clockRunsFrom(double from, const QElapsedTimer& since) const {
        const Window1State& s = window->state();
        if (!QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > from + 0.2; }, 30000))
            return -1;
        return since.elapsed();
    }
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

// Space pressed at once after a change of track, while the new track's films
// still load (their players may still be letting go of the last track's
// files): the clock waits for the primary's picture of the playhead rather
// than run over a black or standing view. At the first turn of the window's
// thread that sees the clock run, the primary's view shows the picture of
// the place the clock started from, or one after it that the clock has
// reached, and the frame its own time names.
TEST_F(RealPlayerTrackChange, SpaceAtOnceAfterAChangeOfTrackRunsTheClockOnlyOverThePrimarysPicture) {
    constexpr double kSeconds = 8.0;
    // Slow to load and to seek: 1280x720, a keyframe every 2 s.
    const QStringList twoSecondKeys{"-g", "50", "-keyint_min", "50"};
    const QString one = makeNumberedH264Clip(media, QStringLiteral("one.mp4"), kSeconds,
                                             QStringLiteral("1280x720"), twoSecondKeys);
    const QString primary = makeNumberedH264Clip(media, QStringLiteral("primary.mp4"), kSeconds,
                                                 QStringLiteral("1280x720"), twoSecondKeys);
    const QString other = makeNumberedH264Clip(media, QStringLiteral("other.mp4"), kSeconds);
    ASSERT_MADE(one, primary, other);
    const qint64 single = addTrack(QStringLiteral("One film"), 1, one, kSeconds, 25);
    const qint64 three = addTrack(QStringLiteral("Three films"), 2, primary, kSeconds, 25);
    ASSERT_TRUE(giveOffsetFilms(three, other, 2.0, other, -1.0));
    Window1* w = openWindow();
    ModuleGlobal::LoadKSC_Dictionaries();
    Window1State& s = w->state();
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(single); }, 30000)) << "the first track did not load";
    auto* player = qobject_cast<PipelinePlayer*>(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(player);
    const PictureView* view = player->pictureView();

    for (int change = 0; change < 8; ++change) {
        const bool toThree = change % 2 == 0;
        SCOPED_TRACE(toThree ? "to the track of three films" : "to the track of one film");
        ASSERT_TRUE(w->Event_KeyDown(toThree ? kNextTrack : kPreviousTrack));
        ASSERT_TRUE(s.LoadedTrack && s.LoadedTrack->dbIndexID == (toThree ? three : single));
        ASSERT_TRUE(w->Event_KeyDown(kSpace));
        ASSERT_TRUE(s.mIsPlaying);
        const double from = s.mPlayheadPositionInSeconds;
        double clock = from;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                clock = w->transport().clockPosition();
                return clock > from;
            },
            30000))
            << "the clock did not run";
        const qint64 startUs = view->shownFrameStartUs();
        const qint64 endUs = startUs + view->shownFrameDurationUs();
        ASSERT_FALSE(view->picture().isNull()) << "the clock ran from " << from << " s over a black view";
        EXPECT_EQ(numberOfPicture(view->picture()), std::llround(startUs / 40000.0))
            << "the picture of " << startUs << " us shows another frame";
        EXPECT_GT(endUs, std::llround(from * 1e6))
            << "the clock ran from " << from << " s over a picture of " << startUs / 1e6 << " s";
        EXPECT_LE(startUs, std::llround(clock * 1e6) + 2000)
            << "a picture of " << startUs / 1e6 << " s before the clock got there (" << clock << " s)";

        // It plays on a while; then Space pauses it for the next change.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > from + 0.4; }, 30000));
        ASSERT_TRUE(w->Event_KeyDown(kSpace));
        ASSERT_FALSE(s.mIsPlaying);
    }
    EXPECT_EQ(startsGivenUp(), QStringList()) << "a start waited for players to its limit";
}

// Space as soon as the primary film of the track just changed to stands
// ready at the playhead: the clock runs from there at once, and the film's
// pictures follow it from its first frame on, none standing while the
// clock runs on past its frame. Films with B-frames that a busy machine
// decodes only just in time: 1080p at 59.94 frames a second and 720p at 50.
// Ten changes between the two, each start judged by the pictures read
// against the clock, each picture the frame its time names and of the
// track's film.
TEST_F(RealPlayerTrackChange, SpaceOnceTheNewTracksFilmStandsReadyPlaysItsPicturesOnTheClockFromTheFirst) {
    constexpr double kSeconds = 4.0;
    struct Film {
        const char* name;
        const char* rate;
        double fps;
        const char* size;
        // The number of its first picture: the films' pictures are told apart.
        qint64 firstNumber;
        qint64 track = 0;
    };
    Film films[] = {{"hd.mp4", "60000/1001", 60000.0 / 1001.0, "1920x1080", 0},
                    {"sd.mp4", "50", 50.0, "1280x720", 500}};
    for (Film& f : films) {
        const QString file = makeNumberedFilm(media, QString::fromLatin1(f.name), kSeconds,
                                              QString::fromLatin1(f.rate), 100, {"-bf", "3"},
                                              QString::fromLatin1(f.size), static_cast<int>(f.firstNumber));
        ASSERT_MADE(file);
        f.track = addTrack(QString::fromLatin1(f.name), &f - films + 1, file, kSeconds, 30);
    }
    Window1* w = openWindow();
    ModuleGlobal::LoadKSC_Dictionaries();
    Window1State& s = w->state();
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(films[0].track); }, 30000)) << "the first track did not load";
    auto* primary = qobject_cast<PipelinePlayer*>(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);

    for (int change = 0; change < 10; ++change) {
        const bool toSecond = change % 2 == 0;
        const Film& film = films[toSecond ? 1 : 0];
        SCOPED_TRACE(testing::Message() << "change " << change + 1 << ", to " << film.name);
        ASSERT_TRUE(w->Event_KeyDown(toSecond ? kNextTrack : kPreviousTrack));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return trackShown(film.track) && primary->isReadyAt(s.mPlayheadPositionInSeconds); }, 30000))
            << "the track's film did not come to stand at the playhead";
        const double from = s.mPlayheadPositionInSeconds;
        PictureTiming timing(
            primary->pictureView(), [&] { return w->transport().clockPosition(); },
            [](double place) { return place < kSeconds - 0.2; });
        timing.checkFrames(film.fps, [first = film.firstNumber](const QImage& picture) {
            const qint64 number = numberOfPicture(picture);
            return number < 0 ? number : number - first;
        });
        timing.reset();
        ASSERT_TRUE(w->Event_KeyDown(kSpace));
        ASSERT_TRUE(s.mIsPlaying);
        // A second of the film.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->transport().clockPosition() > from + 1.0; }, 30000))
            << "the clock did not run";
        EXPECT_LT(timing.longestStand(), kMostPictureStandSec)
            << "the picture of " << timing.longestStandStart() << " s stood " << timing.longestStand() * 1e3
            << " ms past its frame's end while the clock ran on from " << from << " s";
        std::string why;
        EXPECT_TRUE(timing.onTheClock(&why)) << why;
        std::cout << "[ figure   ] start " << change + 1 << " (" << film.name << "): " << timing.figures()
                  << ", longest stand " << std::lround(timing.longestStand() * 1e3) << " ms" << std::endl;
        ASSERT_TRUE(w->Event_KeyDown(kSpace));
        ASSERT_FALSE(s.mIsPlaying);
    }
    EXPECT_EQ(startsGivenUp(), QStringList()) << "a start waited for players to its limit";
}
