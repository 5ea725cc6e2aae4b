// The audio stream heard of a file with two, on the real players: the one
// the routed files and the waveform are made of (ffmpeg's choice), not the
// first, which a player takes by itself. The primary player selects the
// chosen stream in its pipeline and plays it itself; what its pipelines give
// the sound device is written where the test hears it. Files made with
// ffmpeg at test time: a mono 440 Hz stream and a stereo 1000 Hz stream (the
// second, the one chosen), so that the tone heard tells which it is.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/HeardSound.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/TwoStreamFilmProject.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/tracks/SilenceFile.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/transport/Window1Transport.h"
#include "player/PipelinePlayer.h"

#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A wait that takes in an ffprobe run (the chosen stream found), which a
// busy machine slows most.
constexpr int kProbeWaitMs = 90000;

QList<MoviePlayer*> realPlayers(Window1Form& f) {
    QList<MoviePlayer*> players;
    for (MoviePlayer* p :
         {f.MoviePlayerPrimary, f.MoviePlayerPrimaryLeft, f.MoviePlayerSecondary, f.MoviePlayerTertiary})
        if (MoviePlayer* real = realPlayer(p))
            players << real;
    return players;
}

// The real players with something to play: not the routed-audio player
// holding the silent placeholder, which the transport leaves standing.
QList<MoviePlayer*> playersWithMedia(Window1Form& f) {
    QList<MoviePlayer*> players = realPlayers(f);
    players.removeIf([](const MoviePlayer* p) { return p->file() == SilenceFile::path(); });
    return players;
}

bool allSettled(Window1Form& f) {
    const QList<MoviePlayer*> players = realPlayers(f);
    return std::all_of(players.begin(), players.end(), [](const MoviePlayer* p) { return p->isSettled(); });
}

// The two-track project in the window, its film's chosen stream heard.
class RealPlayerAudioTrackWindow : public TwoStreamFilmProject {
protected:
    // The film's chosen stream is to be heard from the film's own player:
    // the window's probe of the film has found that stream, the film's
    // player is heard and the routed-audio player silent, and everything
    // has reached its player (the stream chosen too). Which stream it plays
    // is told by the tone heard (expectChosenStreamHeard).
    bool filmHeardFromItsChosenStream() const {
        Window1Form& f = window->form();
        const PlayerFileProbe* chooser = PlayerFileProbe::of(f.MoviePlayerPrimary);
        const int master = static_cast<int>(std::trunc(ModuleGlobal::gMasterVolume));
        const MoviePlayer* primary = realPlayer(f.MoviePlayerPrimary);
        return chooser && primary && primary->file() == film && !chooser->isWorking() &&
               primary->volume() == master && f.MoviePlayerPrimaryLeft->volume() == 0 && allSettled(f);
    }

    // The player the film's chosen stream is heard from.
    MoviePlayer* heardPlayer() const { return window->form().MoviePlayerPrimary; }

    // Which players are heard, what they play and whether they have settled.
    std::string whoIsHeard() const {
        Window1Form& f = window->form();
        std::string told = "master volume " + std::to_string(ModuleGlobal::gMasterVolume) + ", film " + film.toStdString() + "; ";
        if (const PlayerFileProbe* chooser = PlayerFileProbe::of(f.MoviePlayerPrimary))
            told += chooser->isWorking() ? "the file's probe works; " : "the file's probe has answered; ";
        for (const MoviePlayer* p : realPlayers(f)) {
            told += p->file().toStdString() + " at volume " + std::to_string(p->volume()) +
                    (p->isSettled() ? " settled" : " not settled") + "; ";
        }
        return told + "heard: " + heard.told();
    }

    // What was heard while the film played is its chosen stream, the
    // stereo stream's tone; the other's is 440 Hz.
    void expectChosenStreamHeard() const {
        const QMap<QString, double> loud = heard.loud();
        EXPECT_FALSE(loud.isEmpty()) << "nothing was heard: " << heard.told();
        for (auto it = loud.cbegin(); it != loud.cend(); ++it)
            EXPECT_NEAR(it.value(), 1000.0, 20.0) << it.key().toStdString() << " of " << heard.told();
    }

    HeardSound heard;
};

} // namespace


TEST_F(RealPlayerAudioTrackWindow, TheChosenStreamOfTheOriginalFileIsHeardWhenTheProjectOpens) {
    ModuleGlobal::gMasterVolume = 200.0;
    Window1* w = openWindow();
    Window1Form& f = w->form();
    ASSERT_TRUE(QTest::qWaitFor([&] { return filmHeardFromItsChosenStream(); }, kProbeWaitMs))
        << "the chosen stream is not heard; " << whoIsHeard();
    // The offset players are silent and keep their own track too.
    EXPECT_EQ(f.MoviePlayerSecondary->volume(), 0);
    EXPECT_EQ(f.MoviePlayerTertiary->volume(), 0);

    // Played, paused and moved, all go on together. Each is seen
    // playing at some moment: the clips are short, and on a slow machine
    // one may have played to its end before another is looked at.
    w->transport().TransportController(ModuleGlobal::TransportControlPlay);
    QSet<MoviePlayer*> seenPlaying;
    const QList<MoviePlayer*> players = playersWithMedia(f);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (MoviePlayer* player : players)
                if (runsSettled(player))
                    seenPlaying.insert(player);
            return seenPlaying.size() == players.size();
        },
        30000))
        << "not every player plays";
    w->transport().TransportController(ModuleGlobal::TransportControlPause);
    w->transport().UpdateMoviePosition(1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return allSettled(f); }, 30000)) << "the seek after the play hung";
    EXPECT_NEAR(heardPlayer()->position(), 1.0, 0.05);
    // Still the chosen stream's tone, from the player that is heard alone.
    EXPECT_TRUE(filmHeardFromItsChosenStream()) << "after a play, a pause and a seek";
    // What the player plays is heard as it plays: until there is enough to
    // tell its tone.
    w->transport().TransportController(ModuleGlobal::TransportControlPlay);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.loud().isEmpty(); }, 30000))
        << "nothing is heard: " << heard.told();
    w->transport().TransportController(ModuleGlobal::TransportControlPause);
    EXPECT_TRUE(QTest::qWaitFor([&] { return allSettled(f); }, 30000)) << "the pause hung";
    expectChosenStreamHeard();
}

TEST_F(RealPlayerAudioTrackWindow, AFilmWithTwoStreamsIsPlayedPausedSteppedAndChangedTwentyTimes) {
    // The first round finds the chosen stream; every later one finds it
    // kept and repeats the same steps from the same state, giving a hang of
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
        // Each round's play is heard (a sound of its own, long enough to
        // tell its tone): every round's stream is judged at the end.
        const qsizetype loudBefore = heard.loud().size();
        t.TransportController(ModuleGlobal::TransportControlPlay);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return allSettled(f) && heardPlayer()->position() > from + 0.1 &&
                       heard.loud().size() > loudBefore;
            },
            30000))
            << "it does not play, or is not heard: " << heard.told();
        t.TransportController(ModuleGlobal::TransportControlPause);
        ASSERT_TRUE(QTest::qWaitFor([&] { return allSettled(f); }, 30000)) << "the pause hung";
        const double paused = f.MoviePlayerPrimary->position();
        t.IconTransportFrameFwd1_Pressed();
        // The player heard stands with the film's player one frame on.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const double primary = f.MoviePlayerPrimary->position();
                return allSettled(f) && primary > paused &&
                       std::fabs(heardPlayer()->position() - primary) < 0.001;
            },
            30000))
            << "the step went from " << paused << " s to " << f.MoviePlayerPrimary->position()
            << " s, the player heard to " << heardPlayer()->position() << " s";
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
    // What the players played of the film is its chosen stream.
    expectChosenStreamHeard();
}
