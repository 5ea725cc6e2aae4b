// A change of track on the real players (GStreamer): each file a player is
// given rebuilds its pipeline, so a change gives each player only what it
// holds afterwards: its own file, or the silent placeholder where there is
// none. Films made with ffmpeg at test time: one with two audio streams
// (its second chosen) in all three slots, and a plain one in the primary
// slot alone. The chosen stream is selected in the primary player's
// pipeline; the routed-audio player holds the placeholder.
#include "core/database/ModuleDatabase.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/TwoStreamFilmProject.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/tracks/SilenceFile.h"
#include "mainwindow/tracks/Window1Tracks.h"

#include <QFileInfo>
#include <QHash>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A wait that takes in an ffprobe run (the chosen stream found).
constexpr int kProbeWaitMs = 90000;

class RealPlayerTrackLoad : public TwoStreamFilmProject {
protected:
    QList<MoviePlayer*> players() const {
        Window1Form& f = window->form();
        QList<MoviePlayer*> list;
        for (MoviePlayer* p :
             {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary, f.MoviePlayerPrimaryLeft})
            list << realPlayer(p);
        return list;
    }

    // Every player has loaded what it was given and stands.
    bool allSettled() const {
        for (const MoviePlayer* p : players())
            if (!p || !p->isSettled())
                return false;
        return true;
    }

};

QString nameOf(const QString& file) {
    return QFileInfo(file).fileName();
}

} // namespace

TEST_F(RealPlayerTrackLoad, ATrackChangeGivesEachPlayerOnlyWhatItHoldsAfterwards) {
    Window1* w = openWindow();
    const QList<MoviePlayer*> all = players();
    ASSERT_FALSE(all.contains(nullptr)) << "the window's players are not the real ones";
    // The window's probe of the film has found its chosen stream, which the
    // primary player has been given (settled, it has taken all it was
    // asked: the file opened anew with that stream too). Which stream is
    // heard is told by the sound played (RealPlayerAudioTrackTest).
    const PlayerFileProbe* chooser = PlayerFileProbe::of(all[0]);
    ASSERT_TRUE(chooser) << "the primary player has nothing to tell it the chosen stream";
    const auto chosenIsHeard = [&] { return !chooser->isWorking(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosenIsHeard() && allSettled(); }, kProbeWaitMs))
        << "the film's chosen stream is not found: "
        << (chosenIsHeard() ? "the file's probe has answered" : "the file's probe works")
        << ", the routed-audio player holds \"" << nameOf(heldFile(all[3])).toStdString() << "\"; "
        << (allSettled() ? "all players stand" : "not all players stand");
    const QString silence = QFileInfo(SilenceFile::path()).fileName();
    ASSERT_EQ(silence, "Silence.wav");

    // The files each player is given. A file given again at once (a file
    // opened anew) builds one pipeline; taking the old one out first builds
    // none.
    QHash<const MoviePlayer*, QStringList> given;
    for (MoviePlayer* p : all)
        onFileGiven(p, w, [&given, p](const QString& file) {
            QStringList& files = given[p];
            const QString name = nameOf(file);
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
        {"back to the film",
         filmId,
         {{"film.mp4"}, {"film.mp4"}, {"film.mp4"}, {silence}},
         {"film.mp4", "film.mp4", "film.mp4", silence}},
        // The same track again: each player opens its own file anew, the
        // routed-audio player its placeholder.
        {"the film again",
         filmId,
         {{"film.mp4"}, {"film.mp4"}, {"film.mp4"}, {silence}},
         {"film.mp4", "film.mp4", "film.mp4", silence}},
        {"to the plain film again",
         plainId,
         {{"plain.mp4"}, {silence}, {silence}, {silence}},
         {"plain.mp4", silence, silence, silence}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        given.clear();
        w->tracks().LoadTrackIntoWindow1(c.track, 0.0);
        const bool film = c.track == filmId;
        const auto holdsWhatItShould = [&] {
            for (int i = 0; i < all.size(); ++i)
                if (nameOf(heldFile(all[i])) != c.held[i])
                    return false;
            return allSettled() && (!film || chosenIsHeard());
        };
        ASSERT_TRUE(QTest::qWaitFor(holdsWhatItShould, 30000)) << "the players did not load the track";
        for (int i = 0; i < all.size(); ++i)
            EXPECT_EQ(given.value(all[i]).join(", ").toStdString(), c.files[i].join(", ").toStdString())
                << all[i]->objectName().toStdString();
    }
}
