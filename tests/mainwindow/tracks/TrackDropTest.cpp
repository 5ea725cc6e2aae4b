// Media files and folders dropped on the track list become tracks, made with
// ffprobe and ffmpeg without holding up the window.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/tracks/TracksFixture.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "model/Track.h"
#include "support/FileDrop.h"
#include "support/FixtureTools.h"
#include "support/NotMediaFiles.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A tone of the length given at the path; empty, as makeWithFfmpeg, when
// it could not be made.
QString makeTone(const QString& path, double seconds) {
    // lavfi generates the sound itself, so no input file is needed. The result goes back to the
    // caller, who checks it with ASSERT_MADE.
    return makeWithFfmpeg(
        path, {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)});
}

QStringList trackNames() {
    // Read straight from the database in sorting order, so it shows which tracks exist whether or
    // not the list widget has been refreshed.
    QStringList names;
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSet("TRACK_LIST", "SORTING_NUMBER", {}, {});
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
        names << rows->stringColumn("TRACK_NAME");
    return names;
}

} // namespace

// Drops files on the list's viewport and waits for dropsFinished, since the tracks are made after
// the drop handler has returned. Results are then read twice, from the database with trackNames
// and from the widget with listNames, so that a list that was not refreshed is noticed.
class TrackDrop : public TracksFixture {
protected:
    void SetUp() override {
        TracksFixture::SetUp();
        // Comes after the base SetUp, so the fixture is complete when its TearDown runs. A skip in
        // SetUp keeps the test body from running.
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty() ||
            QStandardPaths::findExecutable("ffprobe").isEmpty())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    }
    // Column 1 holds the track name; the rows are read from top to bottom as shown.
    QStringList listNames() const {
        QStringList out;
        for (int row = 0; row < window->form().lbSources->rowCount(); ++row)
            out << window->form().lbSources->cellText(row, 1);
        return out;
    }
};

TEST_F(TrackDrop, TwoDroppedAudioFilesBecomeTwoTracksWithoutBlocking) {
    const QString kick = media.file("Kick.wav");
    const QString snare = media.file("Snare.wav");
    ASSERT_MADE(makeTone(kick, 1.0));
    ASSERT_MADE(makeTone(snare, 2.0));
    const qint64 intro = addMediaTrack("Intro", 4, mediaFile("intro.mov"));
    Window1* w = openWindow();
    const QString primaryFile = primary()->file();
    // The number of opens is kept as well as the file name, because opening the same file again
    // would leave the name unchanged.
    const qsizetype primaryOpens = primary()->calls.filter("open(").size();
    // The spy is set up before the drop, so the signal cannot be missed.
    QSignalSpy done(&w->tracks(), &Window1Tracks::dropsFinished);

    ASSERT_TRUE(dropFiles(w->form().lbSources->viewport(), {kick, snare}));
    // The drop handler has returned before any track was made.
    EXPECT_EQ(trackNames(), QStringList({"Intro"}));
    // Together with the unchanged names this shows that the work is still to come, not that the
    // drop was ignored.
    EXPECT_TRUE(w->tracks().dropsPending());

    // A minute is only the upper limit; wait returns as soon as the signal comes. It has to be an
    // ASSERT, because done.first() needs a recorded signal.
    ASSERT_TRUE(done.wait(60000));
    // The signal's first argument is the number of tracks made.
    EXPECT_EQ(done.first().first().toInt(), 2);
    EXPECT_EQ(trackNames(), QStringList({"Intro", "Kick", "Snare"}));
    EXPECT_EQ(listNames(), QStringList({"Intro", "Kick", "Snare"}));
    // New tracks go on from the highest sorting number, not from the number of rows: Intro has 4,
    // so Kick gets 5 and Snare 6.
    EXPECT_EQ(
        ModuleDatabase::dbaSingleIntegerQuery("TRACK_LIST", "TRACK_NAME", "Snare", "SORTING_NUMBER", {}), 6);
    // The stored duration is the probed one, hence the tolerance of 0.05 around the 2 seconds
    // asked for.
    EXPECT_NEAR(ModuleDatabase::dbaSingleDoubleQuery("TRACK_LIST", "TRACK_NAME", "Snare",
                                                     "TRACK_FILEPATH_PRIMARY_PROBE_DURATION", {}),
                2.0, 0.05);
    EXPECT_EQ(ModuleDatabase::dbaSingleStringQuery("TRACK_LIST", "TRACK_NAME", "Kick",
                                                   "TRACK_FILEPATH_PRIMARY", {}),
              kick);
    // The loaded track and its player are left alone; no row is chosen.
    EXPECT_EQ(w->state().LoadedTrack->dbIndexID, intro);
    EXPECT_EQ(primary()->file(), primaryFile);
    EXPECT_EQ(primary()->calls.filter("open(").size(), primaryOpens);
    EXPECT_TRUE(w->form().lbSources->selectedRowIndexes().isEmpty());
    EXPECT_TRUE(App().SaveNeeded);
}

TEST_F(TrackDrop, AFolderGivesTracksOfItsOwnMoviesOnly) {
    QDir folder(media.path());
    ASSERT_TRUE(folder.mkpath("show/inner"));
    // b_song is made before a_song, so the order expected below has to come from sorting and not
    // from the order of creation.
    ASSERT_MADE(makeTone(media.file("show/b_song.wav"), 1.0));
    ASSERT_MADE(makeTone(media.file("show/a_song.wav"), 1.0));
    // A movie one level further down, which must not become a track: only the dropped folder
    // itself is read.
    ASSERT_MADE(makeTone(media.file("show/inner/deep.wav"), 1.0));
    mediaFile("show/notes.txt");
    Window1* w = openWindow();
    QSignalSpy done(&w->tracks(), &Window1Tracks::dropsFinished);
    ASSERT_TRUE(dropFiles(w->form().lbSources->viewport(), {media.file("show")}));
    ASSERT_TRUE(done.wait(60000));
    // The whole folder is reported with one signal, not one for each file.
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(trackNames(), QStringList({"a_song", "b_song"}));
    EXPECT_EQ(listNames(), QStringList({"a_song", "b_song"}));
    EXPECT_FALSE(w->form().LabelAddTracksHint->isVisible());
}

TEST_F(TrackDrop, AFileThatIsNoMovieIsSkippedAndTheRestGoOn) {
    const QString notes = mediaFile("notes.txt");
    const QString tone = media.file("tone.wav");
    ASSERT_MADE(makeTone(tone, 1.0));
    Window1* w = openWindow();
    QSignalSpy done(&w->tracks(), &Window1Tracks::dropsFinished);
    // The text file comes first, so the tone becomes a track only if the skipped file does not end
    // the run.
    ASSERT_TRUE(dropFiles(w->form().lbSources->viewport(), {notes, tone}));
    ASSERT_TRUE(done.wait(60000));
    // Two files were dropped and one track was made; skipped files are not counted.
    EXPECT_EQ(done.first().first().toInt(), 1);
    EXPECT_EQ(trackNames(), QStringList({"tone"}));
}

TEST_F(TrackDrop, TextAndPicturesAreNoTracksWhateverFfprobeMakesOfThem) {
    const QString notes = media.file("cue notes.txt");
    const QString photo = media.file("stage.jpg");
    const QString tone = media.file("tone.wav");
    // Both files get real content of their kind, so they have to be turned down for what they are
    // and not for being empty or broken.
    ASSERT_TRUE(NotMediaFiles::writeTextNotes(notes));
    ASSERT_MADE(NotMediaFiles::makeJpeg(photo));
    ASSERT_MADE(makeTone(tone, 1.0));
    Window1* w = openWindow();
    QSignalSpy done(&w->tracks(), &Window1Tracks::dropsFinished);
    ASSERT_TRUE(dropFiles(w->form().lbSources->viewport(), {notes, photo, tone}));
    ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(done.first().first().toInt(), 1);
    EXPECT_EQ(trackNames(), QStringList({"tone"}));
}

TEST_F(TrackDrop, OnlyLocalFilesAreAccepted) {
    Window1* w = openWindow();
    // The data carries text but no URLs, so there is no local file in it to accept.
    QMimeData data;
    data.setText("not a file");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so its accepted state can be read right
    // away.
    QApplication::sendEvent(w->form().lbSources->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}
