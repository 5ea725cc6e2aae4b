// A change of track on the real players: each file a player is given
// rebuilds its pipeline, so a change gives each player only what it holds
// afterwards: its own file, or the silent placeholder where there is none.
// Films made with ffmpeg at test time: one with two audio streams (its
// second chosen, selected in the primary player's pipeline) in all three
// slots, and a plain one in the primary slot alone.
#include "core/database/ModuleDatabase.h"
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
    QList<PipelinePlayer*> players() const {
        Window1Form& f = window->form();
        QList<PipelinePlayer*> list;
        for (MoviePlayer* p :
             {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary, f.MoviePlayerPrimaryLeft})
            list << qobject_cast<PipelinePlayer*>(p);
        return list;
    }

    // Every player has loaded what it was given and stands.
    bool allSettled() const {
        for (const PipelinePlayer* p : players())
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
    const QList<PipelinePlayer*> all = players();
    ASSERT_FALSE(all.contains(nullptr)) << "the window's players are not the real ones";
    // The primary player plays the film's second audio stream, the one its
    // waveform shows; the routed-audio player is not heard.
    ASSERT_TRUE(QTest::qWaitFor([&] { return all[0]->playingAudioStream() == 1 && allSettled(); }, kProbeWaitMs))
        << "the film's chosen stream is not heard";
    const QString silence = QFileInfo(SilenceFile::path()).fileName();
    ASSERT_EQ(silence, "Silence.wav");

    // The files each player is given, once each time it is given one.
    QHash<const PipelinePlayer*, QStringList> given;
    for (PipelinePlayer* p : all)
        QObject::connect(p, &MoviePlayer::changed, w, [&given, p] {
            QStringList& files = given[p];
            const QString name = p->hasMovie() ? nameOf(p->file()) : QString();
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
        // routed-audio player keeps the placeholder it holds.
        {"the film again",
         filmId,
         {{"film.mp4"}, {"film.mp4"}, {"film.mp4"}, {}},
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
        const auto holdsWhatItShould = [&] {
            for (int i = 0; i < all.size(); ++i)
                if (nameOf(all[i]->file()) != c.held[i])
                    return false;
            return allSettled();
        };
        ASSERT_TRUE(QTest::qWaitFor(holdsWhatItShould, 30000)) << "the players did not load the track";
        for (int i = 0; i < all.size(); ++i)
            EXPECT_EQ(given.value(all[i]).join(", ").toStdString(), c.files[i].join(", ").toStdString())
                << all[i]->objectName().toStdString();
    }
}
