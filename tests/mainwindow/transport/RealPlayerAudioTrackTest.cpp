// The audio stream heard of a file with two, on the real players: the one
// the routed files and the waveform are made of (ffmpeg's choice), not the
// first, which a player takes by itself. The primary player selects the
// chosen stream in its pipeline. Files made with ffmpeg at test time: a mono
// 440 Hz stream and a stereo 1000 Hz stream (the second, the one chosen).
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/TwoStreamFilmProject.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A wait that takes in an ffprobe run (the chosen stream found), which a
// busy machine slows most.
constexpr int kProbeWaitMs = 90000;
// The film's stereo 1000 Hz stream, the one chosen, by its place among the
// film's audio streams.
constexpr int kChosenStream = 1;

QList<PipelinePlayer*> realPlayers(Window1Form& f) {
    QList<PipelinePlayer*> players;
    for (MoviePlayer* p :
         {f.MoviePlayerPrimary, f.MoviePlayerPrimaryLeft, f.MoviePlayerSecondary, f.MoviePlayerTertiary})
        if (auto* real = qobject_cast<PipelinePlayer*>(p))
            players << real;
    return players;
}

bool allSettled(Window1Form& f) {
    const QList<PipelinePlayer*> players = realPlayers(f);
    return std::all_of(players.begin(), players.end(), [](const PipelinePlayer* p) { return p->isSettled(); });
}

// The two-track project in the window, its film's chosen stream heard.
class RealPlayerAudioTrackWindow : public TwoStreamFilmProject {
protected:
    // The film's chosen stream is heard from the film's own player, the
    // routed-audio player is silent, and everything has reached its player.
    bool filmHeardFromItsChosenStream() const {
        Window1Form& f = window->form();
        auto* primary = qobject_cast<const PipelinePlayer*>(f.MoviePlayerPrimary);
        const int master = static_cast<int>(std::trunc(ModuleGlobal::gMasterVolume));
        return primary && primary->file() == film && primary->playingAudioStream() == kChosenStream &&
               primary->volume() == master && f.MoviePlayerPrimaryLeft->volume() == 0 && allSettled(f);
    }

};

} // namespace

TEST_F(RealPlayerAudioTrackWindow, TheChosenStreamOfTheOriginalFileIsHeardWhenTheProjectOpens) {
    ModuleGlobal::gMasterVolume = 200.0;
    Window1* w = openWindow();
    Window1Form& f = w->form();
    ASSERT_TRUE(QTest::qWaitFor([&] { return filmHeardFromItsChosenStream(); }, kProbeWaitMs))
        << "the chosen stream is not heard: the primary player plays audio stream "
        << qobject_cast<const PipelinePlayer*>(f.MoviePlayerPrimary)->playingAudioStream() << " at volume "
        << f.MoviePlayerPrimary->volume() << ", the routed-audio player is at volume "
        << f.MoviePlayerPrimaryLeft->volume() << ", all settled: " << allSettled(f);
    // The offset players are silent and keep their own track too.
    EXPECT_EQ(f.MoviePlayerSecondary->volume(), 0);
    EXPECT_EQ(f.MoviePlayerTertiary->volume(), 0);

    // Played, paused and moved, the three players of the film go on
    // together (the routed-audio player holds the silent placeholder and
    // stands). Each is seen playing at some moment: the clips are short, and
    // on a slow machine one may have played to its end before another is
    // looked at.
    w->transport().TransportController(ModuleGlobal::TransportControlPlay);
    QSet<PipelinePlayer*> seenPlaying;
    QList<PipelinePlayer*> players = realPlayers(f);
    players.removeIf([&](const PipelinePlayer* p) { return p->file() != film; });
    ASSERT_EQ(players.size(), 3);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (PipelinePlayer* player : players)
                if (runsSettled(player))
                    seenPlaying.insert(player);
            return seenPlaying.size() == players.size();
        },
        30000))
        << "not every player plays";
    w->transport().TransportController(ModuleGlobal::TransportControlPause);
    w->transport().UpdateMoviePosition(1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return allSettled(f); }, 30000)) << "the seek after the play hung";
    EXPECT_NEAR(f.MoviePlayerPrimaryLeft->position(), 1.0, 0.05);
    // Still the chosen stream, from the film's own player alone.
    EXPECT_TRUE(filmHeardFromItsChosenStream()) << "after a play, a pause and a seek";
}

TEST_F(RealPlayerAudioTrackWindow, AFilmWithTwoStreamsIsPlayedPausedSteppedAndChangedTwentyTimes) {
    // Every round repeats the same steps from the same state, giving a hang of
    // the pipelines one more chance to show. Twenty rounds (forty changes of
    // track) do that at a cost a busy machine bears (about a second of CPU
    // a round).
    constexpr int kRounds = 20;
    Window1* w = openWindow();
    Window1Form& f = w->form();
    Window1Transport& t = w->transport();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round > 0)
            w->tracks().LoadTrackIntoWindow1(filmId, 0.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return filmHeardFromItsChosenStream(); }, kProbeWaitMs))
            << "the chosen stream is not heard";
        const double from = f.MoviePlayerPrimary->position();
        t.TransportController(ModuleGlobal::TransportControlPlay);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return allSettled(f) && f.MoviePlayerPrimary->position() > from + 0.1; }, 30000))
            << "it does not play";
        t.TransportController(ModuleGlobal::TransportControlPause);
        ASSERT_TRUE(QTest::qWaitFor([&] { return allSettled(f); }, 30000)) << "the pause hung";
        const double paused = f.MoviePlayerPrimary->position();
        t.IconTransportFrameFwd1_Pressed();
        // The routed-audio player stands with the film's player one frame on.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const double primary = f.MoviePlayerPrimary->position();
                return allSettled(f) && primary > paused &&
                       std::fabs(f.MoviePlayerPrimaryLeft->position() - primary) < 0.001;
            },
            30000))
            << "the step went from " << paused << " s to " << f.MoviePlayerPrimary->position()
            << " s, the routed-audio player to " << f.MoviePlayerPrimaryLeft->position() << " s";
        EXPECT_TRUE(filmHeardFromItsChosenStream()) << "after a play, a pause and a step";
        // To the plain film, whose own sound is heard.
        w->tracks().LoadTrackIntoWindow1(plainId, 0.0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return f.MoviePlayerPrimary->file() == plain && allSettled(f) &&
                       f.MoviePlayerPrimary->volume() > 0 && f.MoviePlayerPrimaryLeft->volume() == 0;
            },
            30000))
            << "the plain film is not heard";
    }
}
