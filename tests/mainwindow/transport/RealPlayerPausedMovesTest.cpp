// Paused moves on the real players (GStreamer), judged by the picture of
// films whose frames show their number: jumps and steps made right after
// a change of track (the first while the film still loads) show only the
// frames of places the clock stood on, never the film's first frame or no
// picture instead of the clock's frame, and come to the clock's frame; an
// arrow key held down (its repeats posted as a keyboard posts them) shows
// pictures on the way and stands on the clock's frame after the release.
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {
constexpr qint64 kNextTrack = 62;
constexpr qint64 kPreviousTrack = 60;

void postKey(QWidget* to, QEvent::Type type, Qt::Key key, bool repeated = false) {
    QCoreApplication::postEvent(to, new QKeyEvent(type, key, Qt::NoModifier, QString(), repeated));
}
} // namespace

class RealPlayerPausedMoves : public Window1Fixture {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        Window1::setPlayerFactory({});
    }
    // The arrow keys step one frame.
    void stepOneFrame() {
        ASSERT_TRUE(ModuleGlobal::mPreferences);
        ModuleGlobal::mPreferences->pSkipSeconds1 = 0;
        ModuleGlobal::mPreferences->pSkipFrames1 = 1;
    }
    // The track is loaded, its film too, the timeline shown.
    bool trackShown(qint64 id) const {
        const Window1State& s = window->state();
        const MoviePlayer* primary = realPlayer(window->form().MoviePlayerPrimary);
        return s.LoadedTrack && s.LoadedTrack->dbIndexID == id && primary && isLoaded(primary) &&
               window->form().canvasTimeline1->isVisible();
    }
    TempDir media;
};

// Two tracks of numbered films (25 and 30 fps, whose only keyframe is the
// first: every seek decodes from the film's start), changed back and forth
// with the keys; after each change, at once (the film still loading), a
// jump, then steps forward and back, a jump to the film's start and back,
// a drag (jumps 20 ms apart) and steps again. Every picture the view shows
// from a move on is the frame of a place the clock stood on since (or the
// picture it stood on before); from its first picture of the film on, the
// view always has one; each move ends on the clock's frame.
TEST_F(RealPlayerPausedMoves, JumpsAndStepsAfterATrackChangeShowOnlyTheClocksFrames) {
    constexpr double kSeconds = 8.0;
    const QString film25 = makeNumberedFramesClip(media, QStringLiteral("film25.mp4"), kSeconds, 25);
    const QString film30 = makeNumberedFramesClip(media, QStringLiteral("film30.mp4"), kSeconds, 30);
    ASSERT_MADE(film25, film30);
    const qint64 track25 = addTrack(QStringLiteral("Film 25"), 1, film25, kSeconds, 25);
    const qint64 track30 = addTrack(QStringLiteral("Film 30"), 2, film30, kSeconds, 30);
    stepOneFrame();
    Window1* w = openWindow();
    ModuleGlobal::LoadKSC_Dictionaries();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(track25); }, 30000)) << "the first track did not load";

    int fps = 25;
    const auto frameAt = [&](double seconds) { return static_cast<qint64>(std::floor(seconds * fps + 1e-6)); };
    // The frames of the places the clock has stood on since the move, and
    // the picture the view stood on before it.
    std::set<qint64> allowed;
    bool watching = false;
    bool hadPicture = false;
    QStringList faults;
    std::string move;
    const auto lookAtTheView = [&] {
        if (!watching)
            return;
        allowed.insert(frameAt(s.mPlayheadPositionInSeconds));
        const QImage picture = shownPicture(primary);
        if (picture.isNull()) {
            if (hadPicture)
                faults << QString::fromStdString(move) + ": no picture at " +
                              QString::number(s.mPlayheadPositionInSeconds);
            return;
        }
        hadPicture = true;
    };
    ASSERT_TRUE(onPictureShown(primary, w, [&] {
        if (!watching)
            return;
        lookAtTheView();
        const qint64 shown = numberOfPicture(shownPicture(primary));
        if (!allowed.count(shown))
            faults << QStringLiteral("%1: frame %2 shown, the clock at %3 s (frame %4)")
                          .arg(QString::fromStdString(move))
                          .arg(shown)
                          .arg(s.mPlayheadPositionInSeconds)
                          .arg(frameAt(s.mPlayheadPositionInSeconds));
    }));
    const auto startMove = [&](const std::string& what) {
        move = what;
        allowed.clear();
        allowed.insert(frameAt(s.mPlayheadPositionInSeconds));
        if (!shownPicture(primary).isNull())
            allowed.insert(numberOfPicture(shownPicture(primary)));
        watching = true;
    };
    const auto standsOnTheClocksFrame = [&] {
        const bool came = QTest::qWaitFor(
            [&] {
                lookAtTheView();
                return standsSettled(primary) &&
                       numberOfPicture(shownPicture(primary)) == frameAt(s.mPlayheadPositionInSeconds);
            },
            30000);
        watching = false;
        EXPECT_TRUE(came) << move << ": the clock at " << s.mPlayheadPositionInSeconds << " s (frame "
                          << frameAt(s.mPlayheadPositionInSeconds) << "), the view shows frame "
                          << numberOfPicture(shownPicture(primary));
        for (const QString& fault : std::as_const(faults))
            ADD_FAILURE() << fault.toStdString();
        faults.clear();
    };
    const auto key = [&](Qt::Key k) {
        const double before = s.mPlayheadPositionInSeconds;
        postKey(w, QEvent::KeyPress, k);
        postKey(w, QEvent::KeyRelease, k);
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds != before; }, 10000))
            << move << ": the key was not taken";
    };
    // A place the clock is moved to is one it stood on, however briefly.
    const auto jump = [&](double to) {
        w->transport().UpdateMoviePosition(to);
        allowed.insert(frameAt(s.mPlayheadPositionInSeconds));
    };

    const struct {
        qint64 key;
        qint64 track;
        int fps;
    } changes[] = {{kNextTrack, track30, 30}, {kPreviousTrack, track25, 25}, {kNextTrack, track30, 30}};
    for (const auto& change : changes) {
        SCOPED_TRACE(testing::Message() << "to the " << change.fps << " fps film");
        ASSERT_TRUE(w->Event_KeyDown(change.key));
        fps = change.fps;
        hadPicture = false;
        // At once: the new film is still loading.
        startMove("a jump while the film loads");
        jump(3.2);
        standsOnTheClocksFrame();
        ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(change.track); }, 30000)) << "the track did not load";
        for (const Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
            startMove(k == Qt::Key_Right ? "a step forward" : "a step back");
            key(k);
            standsOnTheClocksFrame();
        }
        for (const double to : {0.0, 5.48}) {
            startMove("a jump to " + std::to_string(to));
            jump(to);
            standsOnTheClocksFrame();
        }
        startMove("a drag");
        for (const double to : {4.0, 2.5, 6.1, 1.3}) {
            jump(to);
            QTest::qWait(20);
        }
        standsOnTheClocksFrame();
        for (const Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right}) {
            startMove(k == Qt::Key_Right ? "a step forward after the drag" : "a step back after the drag");
            key(k);
            standsOnTheClocksFrame();
        }
    }
}

// Right held down for 45 repeats (a keyboard repeats a held key about 30
// times a second), paused, on a 25 fps numbered film: the clock moves a
// frame a press; meanwhile the view shows frames on the way, each the
// frame of a place the clock stood on, never going back; after the
// release it stands on the clock's frame.
TEST_F(RealPlayerPausedMoves, HoldingRightShowsPicturesOnTheWayAndEndsOnTheClocksFrame) {
    constexpr double kSeconds = 8.0;
    constexpr int kRepeats = 45;
    constexpr int kFps = 25;
    const QString film = makeNumberedFramesClip(media, QStringLiteral("film.mp4"), kSeconds, kFps);
    ASSERT_MADE(film);
    const qint64 track = addTrack(QStringLiteral("Film"), 1, film, kSeconds, kFps);
    stepOneFrame();
    Window1* w = openWindow();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(track); }, 30000)) << "the track did not load";
    const auto frameAt = [&](double seconds) { return static_cast<qint64>(std::floor(seconds * kFps + 1e-6)); };
    w->transport().UpdateMoviePosition(1.0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == frameAt(1.0); }, 30000))
        << "the jump before the hold did not come to its frame";

    const qint64 from = frameAt(1.0);
    bool holding = true;
    QList<qint64> onTheWay;
    QStringList faults;
    qint64 last = from;
    ASSERT_TRUE(onPictureShown(primary, w, [&] {
        const qint64 shown = numberOfPicture(shownPicture(primary));
        const qint64 clock = frameAt(s.mPlayheadPositionInSeconds);
        if (shown < last || shown > clock)
            faults << QStringLiteral("frame %1 shown after frame %2, the clock at frame %3").arg(shown).arg(last).arg(clock);
        if (holding && shown != last)
            onTheWay << shown;
        last = shown;
    }));
    int presses = 0;
    QTimer repeat;
    repeat.setInterval(33);
    QObject::connect(&repeat, &QTimer::timeout, w, [&] {
        if (presses < kRepeats)
            postKey(w, QEvent::KeyPress, Qt::Key_Right, presses++ > 0);
    });
    repeat.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == kRepeats && frameAt(s.mPlayheadPositionInSeconds) == from + kRepeats; },
                                60000))
        << "the presses were not all taken: the clock stands at frame " << frameAt(s.mPlayheadPositionInSeconds);
    repeat.stop();
    holding = false;
    postKey(w, QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == from + kRepeats; }, 30000))
        << "after the release the view shows frame " << numberOfPicture(shownPicture(primary)) << " for "
        << from + kRepeats;
    // A new picture for every few presses at least, not one at the end.
    EXPECT_GE(onTheWay.size(), kRepeats / 10) << "frames shown while the key was held: " << onTheWay.size();
    for (const QString& fault : std::as_const(faults))
        ADD_FAILURE() << fault.toStdString();
}
