// A film track standing paused on the real players (GStreamer) whose file
// stops answering (a pipe nothing writes to in its place, as a share that
// went away), then Space: the user is told, naming the file, while the
// transport stands on Play as asked, its clock and playhead standing and
// the picture kept, never a clock running over a picture that does not
// come. Once the film is back, a pause, a move and a start show its frames
// again.
#include "controls/IconTransportPlayPause.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayerWindow.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "player/support/ChangedFiles.h"
#include "player/support/PlayerFilms.h"

#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

namespace {
constexpr qint64 kSpace = 32;
// Bounds that only catch what never comes, on a machine as busy as it gets.
constexpr int kNeverComesMs = 30000;
} // namespace

class RealPlayerHeldFile : public RealPlayerWindow {
protected:
    TempDir media;
};

TEST_F(RealPlayerHeldFile, AFilmWhoseFileDoesNotAnswerIsToldWhileTheClockStands) {
    const QString film = makeNumberedFilm(media, QStringLiteral("film.mp4"), 10.0, "25", 25);
    ASSERT_MADE(film);
    addTrack(QStringLiteral("Film"), 1, film, 10.0, 25);
    Window1* w = openWindow();
    ModuleGlobal::LoadKSC_Dictionaries();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return showsItsFile(primary) && w->form().canvasTimeline1->isVisible(); }, kNeverComesMs))
        << "the track did not load";
    w->transport().UpdateMoviePosition(2.0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == 50; }, kNeverComesMs))
        << "the film did not stand at 2 s: frame " << numberOfPicture(shownPicture(primary));
    const double playhead = s.mPlayheadPositionInSeconds;
    ASSERT_NEAR(playhead, 2.0, 1e-9);

    FileThatDoesNotAnswer gone(film);
    ASSERT_TRUE(gone.made());
    QElapsedTimer sinceSpace;
    sinceSpace.start();
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(s.mIsPlaying);
    // Until told, and a while after: playing as asked, the button showing
    // the pause bars, the clock, the playhead and the picture standing.
    QStringList seen;
    const auto note = [&](bool cond, const char* what) {
        if (!cond && !seen.contains(QLatin1String(what)))
            seen << QLatin1String(what);
    };
    const auto stands = [&] {
        note(s.mIsPlaying, "the transport stopped playing");
        note(!w->form().IconTransportPlayPause1->DrawPlaySymbol, "the button showed play");
        note(!w->transport().clock().isRunning(), "the clock ran");
        note(s.mPlayheadPositionInSeconds == playhead, "the playhead moved");
        note(numberOfPicture(shownPicture(primary)) == 50, "the picture changed");
    };
    const auto toldOfIt = [&] {
        for (const QString& m : messages.pro)
            if (m.contains(QStringLiteral("\"film.mp4\" does not answer")))
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stands();
            return toldOfIt();
        },
        kNeverComesMs))
        << "the user was never told; told: " << messages.pro.join(QLatin1Char('\n')).toStdString()
        << "; meanwhile " << seen.join(QStringLiteral(", ")).toStdString();
    std::printf("[ figures  ] told the file does not answer %lld ms after Space\n",
                static_cast<long long>(sinceSpace.elapsed()));
    EXPECT_FALSE(QTest::qWaitFor(
        [&] {
            stands();
            return !seen.isEmpty();
        },
        1500));
    EXPECT_TRUE(seen.isEmpty()) << seen.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();

    // The film back in its place: paused, moved, and started, it shows its
    // frames again.
    ASSERT_TRUE(gone.putBack());
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    EXPECT_FALSE(s.mIsPlaying);
    w->transport().UpdateMoviePosition(3.0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == 75; }, kNeverComesMs))
        << "moved to 3 s, the view shows frame " << numberOfPicture(shownPicture(primary));
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return w->transport().clock().isRunning() && numberOfPicture(shownPicture(primary)) > 85 &&
                   s.mPlayheadPositionInSeconds > 3.0;
        },
        kNeverComesMs))
        << "started again, the view shows frame " << numberOfPicture(shownPicture(primary)) << ", clock "
        << (w->transport().clock().isRunning() ? "running" : "standing");
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
}
