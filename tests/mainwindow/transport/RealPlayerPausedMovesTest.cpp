// Paused moves on the real players (GStreamer), judged by the picture of
// films whose frames show their number, whatever the spacing of the moves
// and the speed of the machine: jumps and steps made right after a change
// of track (the first while the film still loads) show only the frames of
// places the clock stood on, in the order it stood on them, never the
// film's first frame or no picture instead of the clock's frame, and come
// to the clock's frame; an arrow key held down (its repeats posted as a
// keyboard posts them) shows frames in order up to the clock's and stands
// on the clock's frame after the release; one held far past what steps
// reach goes to the newest place it was asked, never back; drags on the
// progress bar show only places they passed, in the order passed, show
// pictures on the way while the pointer keeps moving, and end on their last
// place.
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace {
constexpr qint64 kNextTrack = 62;
constexpr qint64 kPreviousTrack = 60;

void postKey(QWidget* to, QEvent::Type type, Qt::Key key, bool repeated = false) {
    QCoreApplication::postEvent(to, new QKeyEvent(type, key, Qt::NoModifier, QString(), repeated));
}

void sendMouse(QWidget* to, QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPointF at(x, to->height() / 2);
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// The frames of the places a run of paused moves asked for, in the order
// asked (the picture the view stood on before first), against which each
// picture the view shows meanwhile is judged: it is the frame of a place
// asked, and never that of a place asked before one whose picture was shown
// already (a superseded seek's picture that came late, a drag's picture
// going back against its direction).
class AskedFrames {
public:
    void start(std::initializer_list<qint64> frames) {
        mAsked.clear();
        mNewestShown = 0;
        for (const qint64 frame : frames)
            ask(frame);
    }
    void ask(qint64 frame) {
        if (frame >= 0 && (mAsked.empty() || mAsked.back() != frame))
            mAsked.push_back(frame);
    }
    // Empty for a picture that may be shown, else what is wrong with it.
    QString judge(qint64 shown) {
        const auto newest = std::find(mAsked.rbegin(), mAsked.rend(), shown);
        if (newest == mAsked.rend())
            return QStringLiteral("frame %1 shown, of no place asked").arg(shown);
        const auto index = static_cast<std::size_t>(mAsked.rend() - newest) - 1;
        if (index < mNewestShown)
            return QStringLiteral("frame %1 shown after frame %2, a place asked after it")
                .arg(shown)
                .arg(mAsked[mNewestShown]);
        mNewestShown = index;
        return {};
    }

private:
    std::vector<qint64> mAsked;
    std::size_t mNewestShown = 0;
};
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
        return s.LoadedTrack && s.LoadedTrack->dbIndexID == id && primary && showsItsFile(primary) &&
               window->form().canvasTimeline1->isVisible();
    }
    // A 40 s 640x360 numbered film at 25 fps with a keyframe every 2 s,
    // loaded as the window's track, its progress bar fed its length: what
    // the drags on the bar play on.
    struct BarFilm {
        static constexpr double kSeconds = 40.0;
        static constexpr int kFps = 25;
        static qint64 frameAt(double seconds) {
            return static_cast<qint64>(std::floor(seconds * kFps + 1e-6));
        }
        Window1* w = nullptr;
        MoviePlayer* primary = nullptr;
        UITrackProgressBar* bar = nullptr;
    };
    void openOnBarFilm(BarFilm& film) {
        const QString file =
            makeNumberedH264Clip(media, QStringLiteral("film.mp4"), BarFilm::kSeconds,
                                 QStringLiteral("640x360"), {"-g", "50", "-keyint_min", "50", "-bf", "3"});
        ASSERT_MADE(file);
        const qint64 track = addTrack(QStringLiteral("Film"), 1, file, BarFilm::kSeconds, BarFilm::kFps);
        film.w = openWindow();
        film.primary = realPlayer(film.w->form().MoviePlayerPrimary);
        ASSERT_TRUE(film.primary);
        ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(track); }, 30000)) << "the track did not load";
        film.bar = film.w->form().UITrackProgressBar1;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return film.bar->mDurationSeconds > BarFilm::kSeconds - 1.0 && film.bar->width() > 100; },
            20000))
            << "the bar was not fed the film's length";
    }
    TempDir media;
};

// Two tracks of numbered films (25 and 30 fps, whose only keyframe is the
// first: every seek decodes from the film's start), changed back and forth
// with the keys; after each change, at once (the film still loading), a
// jump, then steps forward and back, a jump to the film's start and back,
// a drag (jumps 20 ms apart) and steps again. Every picture the view shows
// from a move on is the frame of a place the clock stood on since (or the
// picture it stood on before), never one the clock stood on before a place
// whose picture was shown already; from its first picture of the film on,
// the view always has one; each move ends on the clock's frame.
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(track25); }, 30000))
        << "the first track did not load";

    int fps = 25;
    const auto frameAt = [&](double seconds) {
        return static_cast<qint64>(std::floor(seconds * fps + 1e-6));
    };
    // The frames of the places the clock has stood on since the move, in
    // order, after the picture the view stood on before it.
    AskedFrames asked;
    bool watching = false;
    bool hadPicture = false;
    QStringList faults;
    std::string move;
    const auto lookAtTheView = [&] {
        if (!watching)
            return;
        asked.ask(frameAt(s.mPlayheadPositionInSeconds));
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
        if (shown < 0)
            return;
        const QString fault = asked.judge(shown);
        if (!fault.isEmpty())
            faults << QStringLiteral("%1: %2, the clock at %3 s (frame %4)")
                          .arg(QString::fromStdString(move), fault)
                          .arg(s.mPlayheadPositionInSeconds)
                          .arg(frameAt(s.mPlayheadPositionInSeconds));
    }));
    const auto startMove = [&](const std::string& what) {
        move = what;
        asked.start({numberOfPicture(shownPicture(primary)), frameAt(s.mPlayheadPositionInSeconds)});
        watching = true;
    };
    const auto standsOnTheClocksFrame = [&] {
        const bool came = QTest::qWaitFor(
            [&] {
                lookAtTheView();
                return standsSettled(primary) && !pictureViewOf(primary)->feed().pictureOnItsWay() &&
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
        asked.ask(frameAt(s.mPlayheadPositionInSeconds));
    };
    // A place the clock is moved to is one it stood on, however briefly.
    const auto jump = [&](double to) {
        w->transport().UpdateMoviePosition(to);
        asked.ask(frameAt(s.mPlayheadPositionInSeconds));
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(change.track); }, 30000))
            << "the track did not load";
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
// frame a press; meanwhile each picture the view shows is the frame of a
// place the clock stood on, never going back; after the release it stands
// on the clock's frame. How many pictures came on the way is the machine's
// speed: it is printed.
TEST_F(RealPlayerPausedMoves, HoldingRightShowsFramesInOrderUpToTheClockAndEndsOnItsFrame) {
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
    const auto frameAt = [&](double seconds) {
        return static_cast<qint64>(std::floor(seconds * kFps + 1e-6));
    };
    w->transport().UpdateMoviePosition(1.0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == frameAt(1.0); },
        30000))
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
            faults << QStringLiteral("frame %1 shown after frame %2, the clock at frame %3")
                          .arg(shown)
                          .arg(last)
                          .arg(clock);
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
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return presses == kRepeats && frameAt(s.mPlayheadPositionInSeconds) == from + kRepeats; },
        60000))
        << "the presses were not all taken: the clock stands at frame "
        << frameAt(s.mPlayheadPositionInSeconds);
    repeat.stop();
    holding = false;
    postKey(w, QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == from + kRepeats; },
        30000))
        << "after the release the view shows frame " << numberOfPicture(shownPicture(primary)) << " for "
        << from + kRepeats;
    std::printf("[ figures  ] %lld frames shown while the key was held for %d presses\n",
                static_cast<long long>(onTheWay.size()), kRepeats);
    for (const QString& fault : std::as_const(faults))
        ADD_FAILURE() << fault.toStdString();
}

// Right held down, 10 frames a press, paused, on a 1280x720 numbered film
// with a keyframe every 2 s: 90 presses 15 ms apart (a fast key repeat) ask
// for places much faster than the player lands them, far past what steps
// reach. The player goes to the newest place asked at each landing, and
// lets that seek land: each picture the view shows is the frame of a place
// the clock stood on and never one before a frame already shown; once the
// last press is taken, at most two frames come before the clock's (the
// picture of a landing already handed to the view, and that of the seek
// then under way), and the view stands on the clock's frame (a player that
// worked through every press passed showed each of them in turn, hundreds
// of frames behind). How many pictures came on the way is the machine's
// speed: it is printed.
TEST_F(RealPlayerPausedMoves, HoldingRightFarAheadGoesToTheNewestPlaceAndEndsOnTheClocksFrame) {
    constexpr double kSeconds = 40.0;
    constexpr int kRepeats = 90;
    constexpr int kFps = 25;
    const QString film =
        makeNumberedH264Clip(media, QStringLiteral("film.mp4"), kSeconds, QStringLiteral("1280x720"),
                             {"-g", "50", "-keyint_min", "50", "-bf", "3", "-preset", "veryfast"});
    ASSERT_MADE(film);
    const qint64 track = addTrack(QStringLiteral("Film"), 1, film, kSeconds, kFps);
    ASSERT_TRUE(ModuleGlobal::mPreferences);
    ModuleGlobal::mPreferences->pSkipSeconds1 = 0;
    ModuleGlobal::mPreferences->pSkipFrames1 = 10;
    Window1* w = openWindow();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(track); }, 30000)) << "the track did not load";
    const auto frameAt = [&](double seconds) {
        return static_cast<qint64>(std::floor(seconds * kFps + 1e-6));
    };
    w->transport().UpdateMoviePosition(1.0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == frameAt(1.0); },
        30000))
        << "the jump before the hold did not come to its frame";

    const qint64 from = frameAt(1.0);
    const qint64 last = from + 10 * kRepeats;
    bool holding = true;
    int onTheWay = 0;
    // The frames other than the last shown once the last press was taken.
    QList<qint64> afterTheLast;
    QStringList faults;
    AskedFrames asked;
    asked.start({from});
    ASSERT_TRUE(onPictureShown(primary, w, [&] {
        const qint64 shown = numberOfPicture(shownPicture(primary));
        asked.ask(frameAt(s.mPlayheadPositionInSeconds));
        const QString fault = asked.judge(shown);
        if (!fault.isEmpty())
            faults << fault;
        else if (holding)
            ++onTheWay;
        else if (shown != last && !afterTheLast.contains(shown))
            afterTheLast << shown;
    }));
    int presses = 0;
    QTimer repeat;
    repeat.setInterval(15);
    QObject::connect(&repeat, &QTimer::timeout, w, [&] {
        if (presses < kRepeats) {
            postKey(w, QEvent::KeyPress, Qt::Key_Right, presses++ > 0);
            QCoreApplication::sendPostedEvents(w);
            asked.ask(frameAt(s.mPlayheadPositionInSeconds));
            holding = presses < kRepeats;
        }
    });
    repeat.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return presses == kRepeats && frameAt(s.mPlayheadPositionInSeconds) == last; }, 60000))
        << "the presses were not all taken: the clock stands at frame "
        << frameAt(s.mPlayheadPositionInSeconds);
    repeat.stop();
    postKey(w, QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == last; }, 30000))
        << "30 s after the release the view shows frame " << numberOfPicture(shownPicture(primary)) << " for "
        << last;
    std::printf(
        "[ figures  ] %d new frames shown while the key was held for %d presses; after the last press "
        "%lld before the clock's\n",
        onTheWay, kRepeats, static_cast<long long>(afterTheLast.size()));
    EXPECT_LE(afterTheLast.size(), 2)
        << "frames shown on the way after the last press: " << afterTheLast.size();
    for (const QString& fault : std::as_const(faults))
        ADD_FAILURE() << fault.toStdString();
}

// Drags on the progress bar, paused, on a 640x360 numbered film with a
// keyframe every 2 s: a press, the pointer's first move where it was
// pressed and a move of one pixel (to a pixel of another frame), the
// release; a longer drag, its moves as fast as the pointer gives them; and
// a drag back. Each move asks for the place under the pointer before the
// seek to the one before has landed. From the press on, each picture the
// view shows is the frame of a place the drag passed, never one passed
// before a place whose picture was shown already (never back against the
// drag); once the player has settled with no picture on its way, the view
// shows the last place's frame. (Whether the places passed are shown on
// the way is the spacing of the moves: a seek the next move does not come
// soon enough to supersede lands and is shown.)
TEST_F(RealPlayerPausedMoves, ADragOnTheBarShowsItsPlacesInOrderAndEndsOnItsLast) {
    BarFilm film;
    openOnBarFilm(film);
    if (HasFatalFailure())
        return;
    Window1* w = film.w;
    Window1State& s = w->state();
    MoviePlayer* primary = film.primary;
    UITrackProgressBar* bar = film.bar;
    const auto frameAt = [](double seconds) { return BarFilm::frameAt(seconds); };
    const auto frameOfPixel = [&](int x) {
        return frameAt(std::round(x * bar->cSecondsPerPixel() * BarFilm::kFps) / BarFilm::kFps);
    };

    bool watching = false;
    AskedFrames asked;
    std::vector<qint64> shown;
    QStringList faults;
    ASSERT_TRUE(onPictureShown(primary, w, [&] {
        if (!watching)
            return;
        const qint64 n = numberOfPicture(shownPicture(primary));
        shown.push_back(n);
        const QString fault = asked.judge(n);
        if (!fault.isEmpty())
            faults << fault;
    }));
    const struct {
        const char* what;
        // Where the pointer goes, in pixels from where it is pressed.
        std::vector<int> moves;
    } drags[] = {{"a move of one pixel", {0, 1}},
                 {"a longer drag", {0, 2, 5, 9, 14, 20, 27, 35, 44}},
                 {"a drag back", {0, -3, -8, -15}}};
    const int starts[] = {bar->width() / 5, bar->width() / 2, bar->width() * 3 / 4};
    for (const auto& drag : drags) {
        for (int start : starts) {
            // A pixel whose next shows another frame.
            while (frameOfPixel(start) == frameOfPixel(start + 1))
                ++start;
            SCOPED_TRACE(testing::Message() << drag.what << " from pixel " << start);
            // From a place far from the drag's.
            w->transport().UpdateMoviePosition(start * bar->cSecondsPerPixel() > 20.0 ? 2.0 : 35.0);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return standsSettled(primary) && !pictureViewOf(primary)->feed().pictureOnItsWay() &&
                           numberOfPicture(shownPicture(primary)) == frameAt(s.mPlayheadPositionInSeconds);
                },
                30000))
                << "the jump before the drag did not come to its frame";
            // The picture of the place before the drag is no place of the
            // drag's: from the press on, only the places it passes.
            asked.start({});
            shown.clear();
            faults.clear();
            watching = true;
            sendMouse(bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
            asked.ask(frameAt(s.mPlayheadPositionInSeconds));
            for (const int move : drag.moves) {
                sendMouse(bar, QEvent::MouseMove, start + move, Qt::LeftButton);
                asked.ask(frameAt(s.mPlayheadPositionInSeconds));
            }
            const qint64 last = frameAt(s.mPlayheadPositionInSeconds);
            sendMouse(bar, QEvent::MouseButtonRelease, start + drag.moves.back(), Qt::NoButton);
            // Any late picture of a place passed would have been handed to
            // the view by the time the player has settled: once none is left
            // on its way, what the view shows is what stays.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return standsSettled(primary) && !pictureViewOf(primary)->feed().pictureOnItsWay(); },
                30000))
                << "the player did not settle";
            watching = false;
            EXPECT_EQ(numberOfPicture(shownPicture(primary)), last)
                << "settled, the view shows another frame";
            std::string seen;
            for (const qint64 n : shown)
                seen += " " + std::to_string(n);
            for (const QString& fault : std::as_const(faults))
                ADD_FAILURE() << fault.toStdString() << " (frames shown:" << seen << ")";
            std::printf("[ figures  ] %s from pixel %d: frames shown%s\n", drag.what, start, seen.c_str());
        }
    }
}

// A long drag on the progress bar, paused, on the same kind of film: the
// pointer moves a pixel every 16 ms for 125 moves and on until the view
// has shown three new pictures on the way (or the pointer has come to the
// bar's end, seconds of moves), each move asking for a place before the
// seek to the one before has landed. Superseding seeks never starve the view: it shows new
// pictures while the moves keep coming, whatever their spacing, each the
// frame of a place the clock stood on and never one before a frame already
// shown, and ends on the final place's frame.
TEST_F(RealPlayerPausedMoves, ALongDragOnTheBarShowsPicturesOnTheWay) {
    constexpr int kMoves = 125;
    constexpr int kOnTheWay = 3;
    BarFilm film;
    openOnBarFilm(film);
    if (HasFatalFailure())
        return;
    Window1* w = film.w;
    Window1State& s = w->state();
    MoviePlayer* primary = film.primary;
    UITrackProgressBar* bar = film.bar;
    const auto frameAt = [](double seconds) { return BarFilm::frameAt(seconds); };
    w->transport().UpdateMoviePosition(1.0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return standsSettled(primary) && !pictureViewOf(primary)->feed().pictureOnItsWay() &&
                   numberOfPicture(shownPicture(primary)) == frameAt(1.0);
        },
        30000))
        << "the jump before the drag did not come to its frame";

    bool dragging = true;
    int onTheWay = 0;
    QStringList faults;
    AskedFrames asked;
    asked.start({frameAt(1.0)});
    ASSERT_TRUE(onPictureShown(primary, w, [&] {
        const QString fault = asked.judge(numberOfPicture(shownPicture(primary)));
        if (!fault.isEmpty())
            faults << fault;
        else if (dragging)
            ++onTheWay;
    }));
    // Far enough along the bar for every move to ask another place.
    const int start = std::max(2, static_cast<int>(std::ceil(2.0 / bar->cSecondsPerPixel())));
    int moves = 0;
    const auto done = [&] {
        return (moves >= kMoves && onTheWay >= kOnTheWay) || start + moves >= bar->width();
    };
    sendMouse(bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
    asked.ask(frameAt(s.mPlayheadPositionInSeconds));
    QTimer pointer;
    pointer.setInterval(16);
    QObject::connect(&pointer, &QTimer::timeout, w, [&] {
        if (done())
            return;
        sendMouse(bar, QEvent::MouseMove, start + moves++, Qt::LeftButton);
        asked.ask(frameAt(s.mPlayheadPositionInSeconds));
    });
    pointer.start();
    ASSERT_TRUE(QTest::qWaitFor(done, 120000)) << "the moves were not all made";
    pointer.stop();
    dragging = false;
    sendMouse(bar, QEvent::MouseButtonRelease, start + moves - 1, Qt::NoButton);
    const qint64 last = frameAt(s.mPlayheadPositionInSeconds);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == last; }, 30000))
        << "the view shows frame " << numberOfPicture(shownPicture(primary)) << " for " << last;
    std::printf("[ figures  ] %d new frames shown in a drag of %d moves (the bar %d pixels wide)\n", onTheWay,
                moves, bar->width());
    EXPECT_GE(onTheWay, kOnTheWay) << "new frames shown in a drag of " << moves
                                   << " moves to the bar's end: " << onTheWay;
    for (const QString& fault : std::as_const(faults))
        ADD_FAILURE() << fault.toStdString();
}

// On a transport stream whose keyframes come 20 s apart (its paused moves
// decode up to 20 s of frames): a drag on the progress bar, Skip to End, a
// step back a frame, and, while that step's seek is still under way and
// too late to be replaced, a drag whose one motion ends on the first
// drag's pixel. The drag moves the clock and the picture wherever it ends
// (its x was the last drag's, the place elsewhere since), and from its
// motion on the view shows only the drag's frame, never the step's, whose
// place the user has left.
TEST_F(RealPlayerPausedMoves, ADragAfterSkipToEndAndAStepBackShowsOnlyItsOwnFrame) {
    constexpr double kSeconds = 40.0;
    constexpr int kFps = 25;
    const QString file =
        makeNumberedH264Clip(media, QStringLiteral("film.ts"), kSeconds, QStringLiteral("640x360"),
                             {"-g", "500", "-keyint_min", "500", "-an"});
    ASSERT_MADE(file);
    const qint64 track = addTrack(QStringLiteral("Film"), 1, file, kSeconds, kFps);
    stepOneFrame();
    Window1* w = openWindow();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown(track); }, 30000)) << "the track did not load";
    UITrackProgressBar* bar = w->form().UITrackProgressBar1;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bar->mDurationSeconds > kSeconds - 1.0 && bar->width() > 100; }, 30000))
        << "the bar was not fed the film's length";
    const auto frameAt = [](double seconds) {
        return static_cast<qint64>(std::floor(seconds * kFps + 1e-6));
    };
    const auto standsOnTheClocksFrame = [&] {
        return standsSettled(primary) && !pictureViewOf(primary)->feed().pictureOnItsWay() &&
               numberOfPicture(shownPicture(primary)) == frameAt(s.mPlayheadPositionInSeconds);
    };
    const int x = static_cast<int>(std::lround(16.0 / bar->cSecondsPerPixel()));
    const auto drag = [&](int from, int to) {
        sendMouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
        sendMouse(bar, QEvent::MouseMove, to, Qt::LeftButton);
        sendMouse(bar, QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    // How long after the step the drag comes (a seek is replaced by a
    // place asked within 60 ms of it: these come later).
    for (const int dragAfterMs : {110, 250}) {
        SCOPED_TRACE(testing::Message() << "the drag " << dragAfterMs << " ms after the step");
        drag(x - 4, x);
        ASSERT_TRUE(QTest::qWaitFor(standsOnTheClocksFrame, 60000))
            << "the first drag did not come to its frame: the view shows frame "
            << numberOfPicture(shownPicture(primary)) << ", the clock frame "
            << frameAt(s.mPlayheadPositionInSeconds)
            << (standsSettled(primary) ? "" : ", the player has not settled");
        const qint64 dragFrame = frameAt(s.mPlayheadPositionInSeconds);
        ASSERT_NEAR(dragFrame, 16 * kFps, 2);
        w->transport().TransportController(ModuleGlobal::TransportControlSkipToEnd);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return frameAt(s.mPlayheadPositionInSeconds) > dragFrame + 400; }, 30000));
        ASSERT_TRUE(QTest::qWaitFor(standsOnTheClocksFrame, 60000))
            << "Skip to End did not come to its frame";
        const qint64 endFrame = frameAt(s.mPlayheadPositionInSeconds);

        QElapsedTimer sinceStep;
        sinceStep.start();
        w->transport().TransportController(ModuleGlobal::TransportControlSkipBackwards1);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return frameAt(s.mPlayheadPositionInSeconds) == endFrame - 1; }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sinceStep.elapsed() >= dragAfterMs; }, 30000));
        std::vector<qint64> shown;
        QObject watch;
        ASSERT_TRUE(onPictureShown(primary, &watch,
                                   [&] { shown.push_back(numberOfPicture(shownPicture(primary))); }));
        drag(x + 3, x);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return frameAt(s.mPlayheadPositionInSeconds) == dragFrame; }, 30000))
            << "the drag left the clock at frame " << frameAt(s.mPlayheadPositionInSeconds);
        EXPECT_TRUE(QTest::qWaitFor(standsOnTheClocksFrame, 60000))
            << "the view shows frame " << numberOfPicture(shownPicture(primary)) << ", the clock frame "
            << frameAt(s.mPlayheadPositionInSeconds);
        std::string seen;
        for (const qint64 n : shown)
            seen += " " + std::to_string(n);
        for (const qint64 n : shown)
            EXPECT_EQ(n, dragFrame) << "a picture shown after the drag (frames shown:" << seen << ")";
    }
}
