// A change of track on the real players (GStreamer): each source a Qt
// player is given rebuilds its pipeline, so a change gives each player
// only what it holds afterwards: its own file, or the silent placeholder
// where there is none. Films made with ffmpeg at test time: one with two
// audio streams (its second chosen, heard from the routed-audio player) in
// all three slots, and a plain one in the primary slot alone.
#include "core/database/ModuleDatabase.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "mainwindow/frame/QtMoviePlayer.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/TwoStreamFilmProject.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/tracks/SilenceFile.h"
#include "mainwindow/tracks/Window1Tracks.h"

#include <QFileInfo>
#include <QHash>
#include <QMediaPlayer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A wait that takes in an ffmpeg run (the chosen stream written).
constexpr int kWriteWaitMs = 90000;

class RealPlayerTrackLoad : public TwoStreamFilmProject {
protected:
    QList<QtMoviePlayer*> players() const {
        Window1Form& f = window->form();
        QList<QtMoviePlayer*> list;
        for (MoviePlayer* p :
             {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary, f.MoviePlayerPrimaryLeft})
            list << qobject_cast<QtMoviePlayer*>(p);
        return list;
    }

    // Every player has loaded what it was given and stands.
    bool allSettled() const {
        for (const QtMoviePlayer* p : players())
            if (!p || !p->isSettled())
                return false;
        return true;
    }

};

QString nameOf(const QUrl& source) {
    return QFileInfo(source.toLocalFile()).fileName();
}

} // namespace

TEST_F(RealPlayerTrackLoad, ATrackChangeGivesEachPlayerOnlyWhatItHoldsAfterwards) {
    if (onPipelinePlayer())
        GTEST_SKIP() << "the sources given to Qt's players and the chosen stream's file are Qt's player's alone";
    Window1* w = openWindow();
    const QList<QtMoviePlayer*> all = players();
    ASSERT_FALSE(all.contains(nullptr)) << "the window's players are not the real ones";
    const PlayerFileProbe* chooser = PlayerFileProbe::of(all[0]);
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !chooser->chosenStreamFile().isEmpty() && all[3]->file() == chooser->chosenStreamFile() &&
                   allSettled();
        },
        kWriteWaitMs))
        << "the film's chosen stream is not heard";
    const QString chosen = QFileInfo(chooser->chosenStreamFile()).fileName();
    const QString silence = QFileInfo(SilenceFile::path()).fileName();
    ASSERT_EQ(silence, "Silence.wav");

    // The files each Qt player is given. A source given again at once (a
    // file opened anew) builds one pipeline; taking the old one out first
    // builds none.
    QHash<const QtMoviePlayer*, QStringList> given;
    for (QtMoviePlayer* p : all)
        QObject::connect(&p->mediaPlayer(), &QMediaPlayer::sourceChanged, w, [&given, p](const QUrl& source) {
            QStringList& files = given[p];
            const QString name = nameOf(source);
            if (!name.isEmpty() && (files.isEmpty() || files.last() != name))
                files << name;
        });

    const struct {
        const char* change;
        qint64 track;
        // Primary, secondary, tertiary, routed audio.
        QList<QStringList> files;
        QStringList held;
    } changes[] = {
        {"to the plain film",
         plainId,
         {{"plain.mp4"}, {silence}, {silence}, {silence}},
         {"plain.mp4", silence, silence, silence}},
        // The chosen stream written before is kept for the film's return.
        {"back to the film",
         filmId,
         {{"film.mp4"}, {"film.mp4"}, {"film.mp4"}, {chosen}},
         {"film.mp4", "film.mp4", "film.mp4", chosen}},
        // The same track again: each player opens its own file anew, the
        // routed-audio player keeps the stream it plays.
        {"the film again",
         filmId,
         {{"film.mp4"}, {"film.mp4"}, {"film.mp4"}, {}},
         {"film.mp4", "film.mp4", "film.mp4", chosen}},
        {"to the plain film again",
         plainId,
         {{"plain.mp4"}, {silence}, {silence}, {silence}},
         {"plain.mp4", silence, silence, silence}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        given.clear();
        w->tracks().LoadTrackIntoWindow1(c.track, 0.0);
        const auto holdsWhatItShould = [&] {
            for (int i = 0; i < all.size(); ++i)
                if (nameOf(all[i]->mediaPlayer().source()) != c.held[i])
                    return false;
            return allSettled();
        };
        ASSERT_TRUE(QTest::qWaitFor(holdsWhatItShould, 30000)) << "the players did not load the track";
        for (int i = 0; i < all.size(); ++i)
            EXPECT_EQ(given.value(all[i]).join(", ").toStdString(), c.files[i].join(", ").toStdString())
                << all[i]->objectName().toStdString();
    }
}
