// The editor with the real media programs: a track added from a dropped
// tone, an edited track, promotions, Cancel, a failing ffmpeg, a file that
// is no media, and a moved primary file found again.
#include "EditorFixture.h"
#include "mainwindow/support/RealPlayers.h"

#include "controls/ContainerTimecodeEntry.h"
#include "controls/IconDragDropDelete.h"
#include "controls/IconDragDropFile.h"
#include "controls/IconGenericButton.h"
#include "controls/IconMute.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "mainwindow/support/HeardSound.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "player/PipelinePlayer.h"
#include "model/MediaTools.h"
#include "model/missingmedia/MediaIndexSearch.h"
#include "support/NotMediaFiles.h"
#include "trackeditor/TrackEditor.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <optional>

namespace {

// Asks for the widget's own show or hide state. isVisible() would also depend on its parents being
// on screen, so a closed window would change the answer.
bool shown(const QWidget* w) {
    return !w->isHidden();
}

// A missing row marks the test as failed but does not stop it: the caller goes on with an empty
// row, and its later column checks may fail as a consequence.
DatabaseRow trackRow(qint64 id) {
    const std::optional<DatabaseRow> row = ModuleDatabase::dbaReturnSingleRow(
        QStringLiteral("TRACK_LIST"), QString(), QStringLiteral("ID"), QVariant(id));
    EXPECT_TRUE(row.has_value());
    return row.value_or(DatabaseRow());
}

// The folders directly inside a folder.
QStringList foldersIn(const QString& path) {
    // QDir sorts by name unless told otherwise, so two listings can be compared as lists. A folder
    // that does not exist gives an empty list.
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// A script standing in for ffmpeg.
QString script(const TempDir& temp, const QString& name, const QString& body) {
    const QString path = temp.file(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The "#!" line must be the very first, because the file is started as a program and the
    // system takes the interpreter from there.
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    // Without the owner's execute right the script could not be started, and a test would see a
    // start failure in place of what the body does.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// ffmpeg that waits a little before each run, so that a test can cancel
// while a run is under way.
QString slowFfmpeg(const TempDir& temp) {
    // exec replaces the shell with the real ffmpeg, so after the pause the process that was
    // started is ffmpeg itself and stopping it stops the work. The quoted "$@" hands on arguments
    // with spaces unbroken. The path is written into the script before the caller installs the
    // script as the override.
    return script(temp, QStringLiteral("slow-ffmpeg"),
                  QStringLiteral("sleep 0.3\nexec '%1' \"$@\"").arg(ModuleGlobal::MediaToolPath("ffmpeg")));
}

// The parts of a track that a processing run replaces: its three files, its routed sound files and
// its waveform picture. Taken before and after a cancelled run, two of these tell with one ==
// whether everything was put back; the defaulted operator compares the arrays element by element.
struct MediaState {
    QString files[3];
    QString routed[5];
    QByteArray picture;
    bool operator==(const MediaState&) const = default;
};

// Copies the values out of the track, so the result does not follow later changes to it. The index
// in routed is the numeric value of the audio setting, 0 to 4. The picture is kept as its PNG
// bytes, so equal means equal to the byte.
MediaState mediaOf(const Track& t) {
    MediaState s;
    s.files[0] = t.trackFilePrimary;
    s.files[1] = t.trackFileSecondary;
    s.files[2] = t.trackFileTertiary;
    for (int i = 0; i < 5; ++i)
        s.routed[i] = t.routedAudioFile(static_cast<ModuleGlobal::TrackAudioSettings>(i));
    s.picture = t.trackImagePrimary.pngBytes();
    return s;
}

} // namespace

using EditorMedia = EditorMediaFixture;

// Follows one sound file from the drop to the stored row: the state right after the drop, the
// progress steps, the layout once the run has ended, and at last what Add wrote to the database.
TEST_F(EditorMedia, AddsANewTrackFromADroppedTone) {
    // The numbers have a gap on purpose: counting the three rows would give the new track 4, while
    // going on from the highest gives 6, which is checked in the stored row below.
    for (qint64 n : {1, 2, 5}) {
        Track t;
        t.trackName = QStringLiteral("Existing %1").arg(n);
        t.sortingNumber = n;
        storeTrack(t);
    }
    WindowTrackEditor* editor = openAdd();
    // Connected before the drop, because the first steps could otherwise be reported before anyone
    // listens and the full list below would not match.
    QSignalSpy progress(editor, &WindowTrackEditor::progressShown);
    dropFile(editor->IconDragDropFile1, TestMedia::tone());

    // Taken at once: the name comes from the file; the work runs behind a
    // progress display, and Add waits for it.
    EXPECT_EQ(editor->CurrentTrack.trackFilePrimary, TestMedia::tone());
    EXPECT_EQ(editor->TextFieldTrackName->text(), "tone");
    EXPECT_EQ(editor->CurrentTrack.trackName, "tone");
    EXPECT_TRUE(editor->IconDragDropFile1->statusIsHidden);
    EXPECT_TRUE(editor->isBusy());
    // Called directly, past the button, the adding step must refuse by returning false while the
    // work runs.
    EXPECT_FALSE(editor->PushButton1ActionAfterThread());

    // An ASSERT, since the checks below read results that exist only after a successful run.
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    QList<int> values;
    for (const QList<QVariant>& signal : progress)
        values << signal.first().toInt();
    // The whole list is compared, so a step that is missing, repeated or out of order fails. A
    // sound file has no step 25; the video test below shows where that one comes in.
    EXPECT_EQ(values, (QList<int>{20, 50, 100, 150, 200, 300}));
    EXPECT_TRUE(messages.pro.isEmpty()) << messages.pro.join("\n").toStdString();

    // Slot 1 laid out: an audio strip, the track's controls, Add, zone 2.
    EXPECT_FALSE(shown(editor->IconDragDropFile1));
    EXPECT_FALSE(shown(editor->UIProgress));
    // A sound has no picture, so its view is a strip 24 high. A film in the same slot gets a
    // height of 150.
    EXPECT_EQ(editor->MoviePlayer1->view()->geometry(), QRect(33, 229, 265, 24));
    EXPECT_TRUE(shown(editor->PushButton1));
    EXPECT_TRUE(editor->PushButton1->isEnabled());
    EXPECT_TRUE(shown(editor->TextFieldTrackName));
    EXPECT_TRUE(shown(editor->IconReDrawWaveform));
    EXPECT_TRUE(shown(editor->IconDragDropFile2));
    EXPECT_NEAR(editor->CurrentTrack.trackFilePrimaryProbeDuration, 2.0, 0.01);

    // One click stores the track, tells the host its ID and closes the window, all before it
    // returns: nothing below waits.
    click(editor->PushButton1);
    EXPECT_FALSE(editor->isVisible());
    ASSERT_EQ(env->host.added.size(), 1);
    const qint64 id = env->host.added.first();
    EXPECT_GT(id, 0);
    // storeTrack had put this flag back to false after each of the three tracks, so it is the Add
    // that has set it.
    EXPECT_TRUE(App().SaveNeeded);

    const DatabaseRow row = trackRow(id);
    EXPECT_EQ(row.stringColumn("TRACK_NAME"), "tone");
    EXPECT_EQ(row.intColumn("SORTING_NUMBER"), 6);
    EXPECT_EQ(row.intColumn("TRACK_FRAME_RATE"), 30);
    EXPECT_EQ(row.stringColumn("TRACK_FILEPATH_PRIMARY"), TestMedia::tone());
    EXPECT_NEAR(row.doubleColumn("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), 2.0, 0.01);
    // Decoded again from the stored bytes, which shows that the column holds a readable PNG and
    // not just some data.
    const QImage picture = QImage::fromData(row.blobColumn("TRACK_IMAGE_PRIMARY"), "PNG");
    EXPECT_EQ(picture.size(), QSize(60, 300));
    for (const char* column : {"TRACK_AUDIO_PRIMARY_LEFT", "TRACK_AUDIO_PRIMARY_RIGHT",
                               "TRACK_AUDIO_PRIMARY_LEFT_MONO", "TRACK_AUDIO_PRIMARY_RIGHT_MONO"}) {
        // Names the column in a failure message, as the checks in the loop look alike for the four
        // of them.
        SCOPED_TRACE(column);
        const QString routed = row.stringColumn(QLatin1String(column));
        EXPECT_TRUE(QFileInfo(routed).isFile());
        EXPECT_TRUE(routed.startsWith(env->appFolder()));
    }
    // An audio file is its own stereo source.
    EXPECT_TRUE(row.stringColumn("TRACK_AUDIO_PRIMARY_STEREO").isEmpty());
}

// Takes the other way in, the open dialog, and a file with a picture. Its stereo sound has to be
// drawn out into a file of its own, which a sound file does not need.
TEST_F(EditorMedia, AVideoPrimaryGetsItsStereoFileFirst) {
    ASSERT_MADE(TestMedia::clip());
    WindowTrackEditor* editor = openAdd();
    QSignalSpy progress(editor, &WindowTrackEditor::progressShown);
    // The answer is queued before the click, because the click is what asks the chooser for a
    // file.
    env->chooser.answers << TestMedia::clip();
    click(editor->IconDragDropFile1);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    QList<int> values;
    for (const QList<QVariant>& signal : progress)
        values << signal.first().toInt();
    // The same steps as for a sound file with 25 added between 20 and 50: that is the stereo file,
    // made ahead of the other outputs.
    EXPECT_EQ(values, (QList<int>{20, 25, 50, 100, 150, 200, 300}));
    EXPECT_EQ(QFileInfo(editor->CurrentTrack.trackAudioStereo).fileName(), "AudioStereo.wav");
    EXPECT_EQ(editor->MoviePlayer1->view()->height(), 150);
    // Chosen in the dialog: the zone kept its captions.
    EXPECT_FALSE(editor->IconDragDropFile1->statusIsHidden);
}

// Cancels twice, once with the button and once by closing the window. Both must stop the work,
// empty the slot and remove the run's folder before the call returns, since the checks follow with
// no wait.
TEST_F(EditorMedia, CancelInAddModeLeavesTheSlotEmptyAndNoFolderBehind) {
    TempDir temp;
    // Each ffmpeg run now starts with a pause of 0.3 s, which leaves the time to press Cancel
    // while one is under way. A tone alone could be finished too soon.
    MediaTools::setToolPathOverride("ffmpeg", slowFfmpeg(temp));
    WindowTrackEditor* editor = openAdd();
    QSignalSpy progress(editor, &WindowTrackEditor::progressShown);
    dropFile(editor->IconDragDropFile1, TestMedia::tone());
    // Waits for a signal that comes from now on; steps reported during the drop itself do not
    // count.
    ASSERT_TRUE(progress.wait(20000));
    ASSERT_TRUE(editor->processingIsRunning());
    EXPECT_TRUE(shown(editor->UIProgressCancelBtn));
    // The folder must exist at this point, or finding none after the cancel would prove nothing.
    ASSERT_FALSE(foldersIn(env->appFolder()).isEmpty());

    click(editor->UIProgressCancelBtn);
    EXPECT_FALSE(editor->isBusy());
    EXPECT_TRUE(editor->CurrentTrack.trackFilePrimary.isEmpty());
    // The drop had named the track after its file; the cancel takes that back too.
    EXPECT_EQ(editor->CurrentTrack.trackName, "New Track");
    EXPECT_TRUE(editor->CurrentTrack.trackAudioLeftMono.isEmpty());
    EXPECT_FALSE(editor->CurrentTrack.trackImagePrimary.exists());
    EXPECT_TRUE(shown(editor->IconDragDropFile1));
    EXPECT_FALSE(editor->IconDragDropFile1->statusIsHidden);
    // With nothing in the editor the first zone has its large size again. Beside filled slots it
    // is 290 by 150, as the promotion test shows.
    EXPECT_EQ(editor->IconDragDropFile1->size(), QSize(860, 480));
    EXPECT_FALSE(shown(editor->UIProgress));
    EXPECT_FALSE(shown(editor->UIProgressCancelBtn));
    EXPECT_FALSE(shown(editor->PushButton1));
    EXPECT_TRUE(foldersIn(env->appFolder()).isEmpty());
    // Nothing written later by a stopped program either.
    QTest::qWait(700);
    // The 700 ms outlast the script's pause of 300 ms, so a program left running would have had
    // time to start writing and bring a folder back.
    EXPECT_TRUE(foldersIn(env->appFolder()).isEmpty());

    // Closing the window part way is a cancel too.
    dropFile(editor->IconDragDropFile1, TestMedia::tone());
    // The spy still holds the signals of the first run, but wait() returns for a new one, so this
    // is a step of the second run.
    ASSERT_TRUE(progress.wait(20000));
    ASSERT_FALSE(foldersIn(env->appFolder()).isEmpty());
    editor->close();
    EXPECT_FALSE(editor->isBusy());
    EXPECT_TRUE(foldersIn(env->appFolder()).isEmpty());
    // No row may have been written, neither by the two runs nor by closing the window.
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount(QStringLiteral("TRACK_LIST"), QString(), QVariant()), 0);
    EXPECT_TRUE(messages.pro.isEmpty());
}

namespace {
// The media folder a stored track's routed files are in.
QString storedFolder(qint64 id) {
    // Gives the bare folder name, the form in which foldersIn lists it: a file
    // ".../abc/AudioLeftSolo.wav" gives "abc". It reads the stored row and not an open editor, so
    // an unsaved re-draw does not show here.
    return QFileInfo(trackRow(id).stringColumn("TRACK_AUDIO_PRIMARY_LEFT")).dir().dirName();
}
} // namespace

// A re-draw writes to a new folder and leaves the stored one alone, so that closing without Save
// can simply drop the new one.
TEST_F(EditorMedia, ARedrawThatIsNotSavedTakesItsFolderAlongWhenTheEditorCloses) {
    const qint64 id = storeProcessedTrack(TestMedia::tone(), QStringLiteral("Song"));
    const QString stored = storedFolder(id);
    // The starting point: one folder, that of the stored track. What is counted further down is
    // measured against it.
    ASSERT_EQ(foldersIn(env->appFolder()), QStringList{stored});
    WindowTrackEditor* editor = openEdit(id);
    // The icon acts on the press, so no release is needed to start the run.
    mouseDown(editor->IconReDrawWaveform);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    // Both folders stand side by side until the user decides: the stored one and that of the
    // re-draw.
    ASSERT_EQ(foldersIn(env->appFolder()).size(), 2);
    editor->close();
    // The stored track's folder stays; the re-draw's was never stored.
    EXPECT_EQ(foldersIn(env->appFolder()), QStringList{stored});
}

namespace {
// What a drop zone draws itself, without the controls that stand on it.
QImage zoneAlone(IconDragDropFile* zone) {
    // Begins fully transparent, so that what the zone does not paint stays the same in two
    // pictures. The empty render flags leave out the child widgets and the window background,
    // which Qt would draw by default.
    QImage image(zone->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    zone->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}
} // namespace

// While Re-draw Waveform runs, drop zone 1 carries the progress notice and
// its Cancel button: beneath them the zone shows its panel alone, not its
// arrow and "here to start..." prompt.
TEST_F(EditorMedia, TheProgressOfARedrawStandsOnTheDropZonesPanelAlone) {
    const qint64 id = storeProcessedTrack(TestMedia::tone(), QStringLiteral("Song"));
    WindowTrackEditor* editor = openEdit(id);
    IconDragDropFile* zone = editor->IconDragDropFile1;
    // The zone is hidden while slot 1 holds a file. If it is shown later, during the run, that is
    // the progress display's doing.
    ASSERT_FALSE(shown(zone));
    std::optional<QImage> during;
    bool noticeShown = false;
    // Sender and receiver live in one thread, so the function runs inside the emit, while the
    // notice is up. A look after the run would come too late, as the notice is gone by then.
    QObject::connect(editor, &WindowTrackEditor::progressShown, editor, [&] {
        if (during)
            return;
        // Taken at the first step alone; later steps return above and leave this picture as it is.
        during = zoneAlone(zone);
        noticeShown = shown(zone) && shown(editor->UIProgressLabel) && shown(editor->UIProgressCancelBtn);
    });
    mouseDown(editor->IconReDrawWaveform);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    ASSERT_TRUE(during.has_value());
    EXPECT_TRUE(noticeShown);
    // The picture to compare with comes from a second zone, of the same size and with its captions
    // hidden. The test thus needs no stored image and holds on any style or font.
    IconDragDropFile panel;
    panel.resize(zone->size());
    panel.statusIsHidden = true;
    EXPECT_TRUE(*during == zoneAlone(&panel));
    // An empty slot 1 shows its prompt again.
    click(editor->IconDragDropDelete1);
    ASSERT_TRUE(shown(zone));
    // The counterpart: with the prompt back the two pictures must differ. If zoneAlone gave the
    // same image for both states, the comparison above would mean nothing, and this line would
    // fail.
    EXPECT_FALSE(zoneAlone(zone) == zoneAlone(&panel));
}

// A Re-draw of a track whose first file is a film: the film stays in slot 1
// beneath drop zone 1, whose panel is translucent. The progress display
// stands on an opaque plain panel: the zone's place shows the same with the
// film's picture beneath it or without.
TEST_F(EditorMedia, TheProgressOfARedrawHidesTheFilmOfTheRealPlayer) {
    // The empty factory makes the editor build its real players in place of the fakes. It has to
    // be set before the editor is opened, because the players are made along with it.
    TrackEditor::setPlayerFactory({});
    ASSERT_MADE(TestMedia::clip());
    const qint64 id = storeProcessedTrack(TestMedia::clip(), QStringLiteral("Film"));
    WindowTrackEditor* editor = openEdit(id);
    MoviePlayer* player = realPlayer(editor->MoviePlayer1);
    ASSERT_NE(player, nullptr);
    QWidget* view = player->view();
    // Waits for a picture to be really on show. With a player still empty, the views with and
    // without the film would be equal for the wrong reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible() && picturesShown(player) > 0; }, 30000))
        << "the film shows no picture";
    IconDragDropFile* zone = editor->IconDragDropFile1;
    std::optional<QImage> withFilm;
    std::optional<QImage> withoutFilm;
    bool filmBeneath = false;
    QObject::connect(editor, &WindowTrackEditor::progressShown, editor, [&] {
        if (withFilm)
            return;
        // The area of the zone in its parent's coordinates, which are also those of the film's
        // view, so the two rectangles can be compared directly.
        const QRect place = zone->geometry();
        // Records that the film lay under the notice with a picture in it. The test checks this
        // first, because equal images prove something only then.
        filmBeneath = shown(zone) && shown(editor->UIProgressLabel) && view->isVisible() &&
                      view->geometry().intersects(place) && !shownPicture(player).isNull();
        // Two pictures of the same area within one call, with no event loop turn between them, so
        // the hidden film is the one thing that changes. Showing the view again lets the run go on
        // as it was.
        withFilm = editor->content->grab(place).toImage();
        view->hide();
        withoutFilm = editor->content->grab(place).toImage();
        view->show();
    });
    mouseDown(editor->IconReDrawWaveform);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    // Unset if no progress was reported; checked before the images are read, as an empty optional
    // must not be dereferenced.
    ASSERT_TRUE(withFilm.has_value());
    EXPECT_TRUE(filmBeneath) << "the film was not beneath the progress display";
    EXPECT_TRUE(*withFilm == *withoutFilm) << "the film shows through the progress display";
}

// Processes one file, removes it from the slot and processes another. The first run ended well but
// was not stored, so its folder has to go when the second takes its place.
TEST_F(EditorMedia, APrimaryReplacedAfterItsRunEndedLeavesOnlyTheNewRunsFolder) {
    WindowTrackEditor* editor = openAdd();
    dropFile(editor->IconDragDropFile1, TestMedia::tone());
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    // Kept to be compared by name: one folder before and one after would look alike by count even
    // if the old one had stayed and the new one were missing.
    const QStringList first = foldersIn(env->appFolder());
    ASSERT_EQ(first.size(), 1);
    // Lined up ahead of the two clicks: the first empties slot 1 and brings its zone back, the
    // second opens the dialog on that zone and takes this answer.
    env->chooser.answers << TestMedia::toneCopy(QStringLiteral("other.wav"));
    click(editor->IconDragDropDelete1);
    click(editor->IconDragDropFile1);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    const QStringList now = foldersIn(env->appFolder());
    ASSERT_EQ(now.size(), 1);
    EXPECT_NE(now, first);
    // The track in memory must point into the folder that is left; paths into the removed one
    // would be dead.
    EXPECT_EQ(QFileInfo(editor->CurrentTrack.trackAudioLeft).dir().dirName(), now.first());
    EXPECT_TRUE(QFileInfo(editor->CurrentTrack.trackAudioLeft).isFile());
    // Added, the track keeps it.
    click(editor->PushButton1);
    // Checked before first() is called on the list below, which must not be empty.
    ASSERT_EQ(env->host.added.size(), 1);
    EXPECT_EQ(foldersIn(env->appFolder()), now);
    EXPECT_EQ(storedFolder(env->host.added.first()), now.first());
}

// Saves after two re-draws. Of the three folders this track has had by then, the stored one, the
// first re-draw's and the second's, just the last may remain, and that of the other track must not
// be touched.
TEST_F(EditorMedia, SavingARedrawRemovesTheFolderTheTrackNoLongerUses) {
    const qint64 id = storeProcessedTrack(TestMedia::tone(), QStringLiteral("Song"));
    // Another track in its own folder is no business of this editor.
    const qint64 other =
        storeProcessedTrack(TestMedia::toneCopy(QStringLiteral("b.wav")), QStringLiteral("B"));
    // Read before the editor is opened, as Save replaces the path in the row.
    const QString before = storedFolder(id);
    WindowTrackEditor* editor = openEdit(id);
    mouseDown(editor->IconReDrawWaveform);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    // The second run makes the first one's folder useless although no Save came between them, so
    // the clean-up has to deal with more than the stored folder.
    mouseDown(editor->IconReDrawWaveform);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    click(editor->PushButton1);
    ASSERT_EQ(env->host.saved, QList<qint64>{id});
    const QString after = storedFolder(id);
    EXPECT_NE(after, before);
    QStringList expected{after, storedFolder(other)};
    // Folder names have no fixed order between runs, and foldersIn returns them sorted, so the
    // expected ones are sorted as well.
    expected.sort();
    EXPECT_EQ(foldersIn(env->appFolder()), expected);
    // Looks at the file itself too: a folder of the right name could still be empty.
    EXPECT_TRUE(QFileInfo(trackRow(id).stringColumn("TRACK_AUDIO_PRIMARY_LEFT")).isFile());
}

// One editor goes through three cancelled runs in turn. Each must put the track, the folders and
// the players back, and at the end the row in the database has to be what it was, column by
// column.
TEST_F(EditorMedia, CancelMidProcessingKeepsTheEditedTrackAsItWas) {
    const qint64 id = storeProcessedTrack(TestMedia::tone(), QStringLiteral("Song"));
    const QString second = TestMedia::toneCopy(QStringLiteral("second.wav"));
    // storeProcessedTrack fills slot 1 alone, so the second file and its offset are written into
    // the row directly, before the editor reads it.
    ModuleDatabase::dbaUpdateSQL(QStringLiteral("UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = ?, "
                                                "TRACK_FILE_SECONDARY_OFFSET = ? WHERE ID = ?"),
                                 {second, 1.25, id});
    // Set back after the direct change, so that the check at the end speaks of the editor.
    App().SaveNeeded = false;
    const DatabaseRow before = trackRow(id);
    const QStringList foldersBefore = foldersIn(env->appFolder());

    TempDir temp;
    // Installed after the track was processed, so the preparation runs at full speed and just the
    // runs to be cancelled are slowed down.
    MediaTools::setToolPathOverride("ffmpeg", slowFfmpeg(temp));
    WindowTrackEditor* editor = openEdit(id);
    const MediaState loaded = mediaOf(editor->CurrentTrack);
    EXPECT_EQ(loaded.files[1], second);

    // Three ways into a run, each cancelled part way: re-drawing the
    // waveform, replacing the primary file, promoting the secondary file.
    const struct {
        // prepare brings the editor to the point where the run can start, and its effect is to
        // stay; start begins the run, and its effect is to be undone. The promotion comes last
        // because its preparation empties slot 1, which the two runs before it need filled.
        const char* name;
        std::function<void()> prepare;
        std::function<void()> start;
    } runs[] = {
        {"re-draw", [] {}, [&] { mouseDown(editor->IconReDrawWaveform); }},
        {"replace", [] {}, [&] { editor->FileOpenHandling(editor->MoviePlayer1, false, TestMedia::clip()); }},
        {"promote", [&] { click(editor->IconDragDropDelete1); },
         [&] { mouseDown(editor->IconShowInFinder2); }},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        r.prepare();
        // Taken after prepare and not once for the loop: for the promotion, "as it was" means with
        // slot 1 already empty.
        const MediaState start = mediaOf(editor->CurrentTrack);
        // A new spy for each run. The wait below needs a step of this run, and by then the work is
        // surely under way.
        QSignalSpy progress(editor, &WindowTrackEditor::progressShown);
        r.start();
        ASSERT_TRUE(progress.wait(20000));
        ASSERT_TRUE(editor->processingIsRunning());
        click(editor->UIProgressCancelBtn);
        EXPECT_FALSE(editor->isBusy());
        EXPECT_TRUE(mediaOf(editor->CurrentTrack) == start);
        EXPECT_EQ(foldersIn(env->appFolder()), foldersBefore);
        EXPECT_EQ(editor->CurrentTrack.trackName, "Song");
        // After the promotion's preparation there is no primary file, so there is none its player
        // could be showing.
        if (!start.files[0].isEmpty()) {
            EXPECT_EQ(player(MoviePlayerRole::Primary)->file(), start.files[0]);
        }
    }
    // The promotion put slot 2 back too; slot 1 empty as before it.
    EXPECT_EQ(editor->CurrentTrack.trackFileSecondary, second);
    // The caption follows from the state: slot 2 filled and slot 1 empty. It shows that the
    // buttons were set again and not just the paths.
    EXPECT_EQ(editor->IconShowInFinder2->ButtonCaption, "Promote To Master");
    EXPECT_TRUE(shown(editor->MoviePlayer2->view()));

    // Nothing reached the project; closing leaves it as it was.
    editor->close();
    // Read anew from the database. Comparing the columns one by one names the one that changed.
    const DatabaseRow after = trackRow(id);
    for (const auto& [column, value] : before.columns())
        EXPECT_EQ(after.column(column), value) << column.toStdString();
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_TRUE(messages.pro.isEmpty()) << messages.pro.join("\n").toStdString();
}

// ffmpeg is replaced by a script that fails at once. The run must end, say why, and leave an
// editor in which the same file can be tried again.
TEST_F(EditorMedia, AFailingFfmpegIsShownAndTheSlotStaysUsable) {
    TempDir temp;
    // The text goes to the error output and the exit code is 3. The message shown to the user has
    // to carry that text on, or the cause would be lost.
    MediaTools::setToolPathOverride("ffmpeg", script(temp, QStringLiteral("broken-ffmpeg"),
                                                     QStringLiteral("echo 'codec exploded' >&2\nexit 3")));
    WindowTrackEditor* editor = openAdd();
    dropFile(editor->IconDragDropFile1, TestMedia::tone());
    // False and not nullopt: the run did report its end, and reported it as failed. A run that
    // hung would give nullopt after the time limit.
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(false));

    // One message for the run. Its two parts are checked apart: the editor's own words and those
    // of the program.
    ASSERT_EQ(messages.pro.size(), 1);
    const QString message = messages.pro.first();
    EXPECT_TRUE(message.contains("could not be made")) << message.toStdString();
    EXPECT_TRUE(message.contains("codec exploded")) << message.toStdString();
    // Not a dead end: slot 1 is laid out, Add and Re-draw are offered.
    EXPECT_TRUE(shown(editor->PushButton1));
    EXPECT_TRUE(editor->PushButton1->isEnabled());
    EXPECT_TRUE(shown(editor->IconReDrawWaveform));
    EXPECT_FALSE(shown(editor->UIProgress));
    // The primary file stays, unlike after a Cancel or with a file that is no media: it is fine in
    // itself, and the Re-draw below starts from it.
    EXPECT_EQ(editor->CurrentTrack.trackFilePrimary, TestMedia::tone());
    EXPECT_TRUE(editor->CurrentTrack.trackAudioLeftMono.isEmpty());
    EXPECT_FALSE(editor->CurrentTrack.trackImagePrimary.exists());
    // What the failed run had begun is gone, and the paths and the picture above are empty, so
    // nothing points to files that do not exist.
    EXPECT_TRUE(foldersIn(env->appFolder()).isEmpty());

    // With ffmpeg mended, Re-draw makes everything.
    MediaTools::setToolPathOverride("ffmpeg", QString());
    // The same editor goes on, with no new drop: Re-draw takes the file still in slot 1.
    mouseDown(editor->IconReDrawWaveform);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    EXPECT_TRUE(QFileInfo(editor->CurrentTrack.trackAudioLeftMono).isFile());
    EXPECT_TRUE(editor->CurrentTrack.trackImagePrimary.exists());
}

// Offers files that cannot be played to the three slots, by drop and by dialog. In each case there
// must be one message, an empty slot whose zone is still shown, and no folder.
TEST_F(EditorMedia, AFileThatIsNoMediaIsRefused) {
    TempDir dropped;
    const QString notes = dropped.file(QStringLiteral("cue notes.txt"));
    const QString photo = dropped.file(QStringLiteral("stage.jpg"));
    ASSERT_TRUE(NotMediaFiles::writeTextNotes(notes));
    ASSERT_MADE(NotMediaFiles::makeJpeg(photo));
    // A file with a media name is dropped; the others, whose names the drop
    // zones do not take, come through the open dialog.
    const struct {
        // The slot that gets the file, the file, and the way it comes in: dropped on the zone or
        // chosen in the dialog.
        int slot;
        QString file;
        bool dropped;
    } cases[] = {{1, TestMedia::notMedia(), true},
                 {2, TestMedia::notMedia(), true},
                 {1, notes, false},
                 {2, notes, false},
                 {1, photo, false},
                 {3, photo, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        SCOPED_TRACE(c.file.toStdString());
        // Emptied for each case, as the check at the end wants exactly one message and would
        // otherwise count those of the cases before.
        messages.clear();
        WindowTrackEditor* editor = openAdd();
        // Brings the file in by the way the case asks for. In the dialog branch the answer has to
        // be in place before the click that opens it.
        const auto offer = [&](QWidget* zone) {
            if (c.dropped) {
                dropFile(zone, c.file);
            } else {
                env->chooser.answers << c.file;
                click(zone);
            }
        };
        // Slots 2 and 3 open up after the ones before them are filled, so these are filled by
        // hand, with no processing: the path goes into the track and the player is shown. For slot
        // 3 that means both slot 1 and slot 2.
        if (c.slot != 1) {
            editor->CurrentTrack.trackFilePrimary = TestMedia::tone();
            editor->MoviePlayerVisability(editor->MoviePlayer1, true, TestMedia::tone());
            if (c.slot == 3) {
                editor->CurrentTrack.trackFileSecondary = TestMedia::toneCopy(QStringLiteral("second.wav"));
                editor->MoviePlayerVisability(editor->MoviePlayer2, true,
                                              editor->CurrentTrack.trackFileSecondary);
            }
            offer(c.slot == 2 ? editor->IconDragDropFile2 : editor->IconDragDropFile3);
            // Waits for the editor to be idle and not for the end of a processing run, which is
            // what a file in slot 1 sets off. It also returns true if the work is already over.
            ASSERT_TRUE(waitUntilIdle(editor));
            EXPECT_TRUE((c.slot == 2 ? editor->CurrentTrack.trackFileSecondary
                                     : editor->CurrentTrack.trackFileTertiary)
                            .isEmpty());
            EXPECT_TRUE(shown(c.slot == 2 ? editor->IconDragDropFile2 : editor->IconDragDropFile3));
        } else {
            offer(editor->IconDragDropFile1);
            ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(false));
            EXPECT_TRUE(editor->CurrentTrack.trackFilePrimary.isEmpty());
            // The name taken from the refused file does not stay behind.
            EXPECT_EQ(editor->CurrentTrack.trackName, "New Track");
            EXPECT_TRUE(shown(editor->IconDragDropFile1));
        }
        ASSERT_EQ(messages.pro.size(), 1);
        EXPECT_TRUE(messages.pro.first().startsWith("This file format is not yet supported"));
        EXPECT_TRUE(foldersIn(env->appFolder()).isEmpty());
    }
}

// Starts with three files and works upwards: slot 1 is removed, slot 2 moves to slot 1, slot 3 to
// slot 2. Saved, the row holds the second and third file in the first two places and nothing in
// the third.
TEST_F(EditorMedia, PromotesAndRemovesSlots) {
    Track t;
    t.trackName = QStringLiteral("Show");
    t.trackFilePrimary = TestMedia::tone();
    // Given by hand, because the track is stored without being processed: it has no routed files
    // until the promotion makes them.
    t.trackFilePrimaryProbeDuration = 2.0;
    t.trackFileSecondary = TestMedia::toneCopy(QStringLiteral("second.wav"));
    t.trackFileSecondaryOffset = 1.5;
    t.trackFileTertiary = TestMedia::toneCopy(QStringLiteral("third.wav"));
    t.trackFileTertiaryOffset = -2.0;
    // storeTrack works on its own copy, so t keeps the paths as they were and serves as the
    // reference for the checks below.
    const qint64 id = storeTrack(t);
    WindowTrackEditor* editor = openEdit(id);
    // The sign has a button of its own, set from the offset: 1.5 shows "+", -2.0 shows "-". The
    // offset in the track keeps its sign all the same.
    EXPECT_EQ(editor->OffsetPlusMinusSecondary->Caption, "+");
    EXPECT_EQ(editor->OffsetPlusMinusTertiary->Caption, "-");
    EXPECT_EQ(editor->CurrentTrack.trackFileTertiaryOffset, -2.0);

    // Removing the primary file turns slot 2's button into a promotion.
    click(editor->IconDragDropDelete1);
    EXPECT_TRUE(editor->CurrentTrack.trackFilePrimary.isEmpty());
    EXPECT_EQ(editor->IconShowInFinder2->ButtonCaption, "Promote To Master");
    EXPECT_TRUE(shown(editor->IconDragDropFile1));
    // Smaller than the 860 by 480 of an empty editor, since slots 2 and 3 are still filled and
    // need their place.
    EXPECT_EQ(editor->IconDragDropFile1->size(), QSize(290, 150));
    EXPECT_TRUE(shown(editor->PushButton1));
    EXPECT_FALSE(shown(editor->TextFieldTrackName));

    // Promoted to master: processed anew, slot 2 empty, the name kept.
    mouseDown(editor->IconShowInFinder2);
    mouseUp(editor->IconShowInFinder2);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    // The path moves as it is; the file is not copied. The name of the track stays too, where a
    // newly dropped first file would have given its own.
    EXPECT_EQ(editor->CurrentTrack.trackFilePrimary, t.trackFileSecondary);
    EXPECT_TRUE(editor->CurrentTrack.trackFileSecondary.isEmpty());
    EXPECT_EQ(editor->CurrentTrack.trackName, "Show");
    EXPECT_EQ(editor->IconShowInFinder3->ButtonCaption, "Promote To Secondary");
    EXPECT_TRUE(QFileInfo(editor->CurrentTrack.trackAudioRight).isFile());

    // Tertiary to secondary: the file takes slot 2's offset.
    mouseDown(editor->IconShowInFinder3);
    // Moving up to slot 2 is waited for by idleness, so the length checked below has been found by
    // then.
    ASSERT_TRUE(waitUntilIdle(editor));
    EXPECT_EQ(editor->CurrentTrack.trackFileSecondary, t.trackFileTertiary);
    EXPECT_TRUE(editor->CurrentTrack.trackFileTertiary.isEmpty());
    // The offset belongs to the slot and not to the file: the third file had -2.0 and now has the
    // 1.5 of slot 2. The value of slot 3 stays where it was, though the slot is empty.
    EXPECT_EQ(editor->CurrentTrack.trackFileSecondaryOffset, 1.5);
    EXPECT_EQ(editor->CurrentTrack.trackFileTertiaryOffset, -2.0);
    EXPECT_NEAR(editor->CurrentTrack.trackFileSecondaryProbeDuration, 2.0, 0.01);
    EXPECT_TRUE(shown(editor->IconDragDropFile3));

    click(editor->PushButton1);
    ASSERT_EQ(env->host.saved, QList<qint64>{id});
    // Until the click on Save the moves were in memory alone; the row shows that all of them were
    // written together.
    const DatabaseRow row = trackRow(id);
    EXPECT_EQ(row.stringColumn("TRACK_FILEPATH_PRIMARY"), t.trackFileSecondary);
    EXPECT_EQ(row.stringColumn("TRACK_FILEPATH_SECONDARY"), t.trackFileTertiary);
    EXPECT_EQ(row.doubleColumn("TRACK_FILE_SECONDARY_OFFSET"), 1.5);
    EXPECT_TRUE(row.stringColumn("TRACK_FILEPATH_TERTIARY").isEmpty());
}

// A file that vanishes between opening the editor and promoting it is refused, and it is not put
// back into the slot it came from.
TEST_F(EditorMedia, PromotingAFileThatWasDeletedEmptiesBothSlots) {
    const QString doomed = TestMedia::toneCopy(QStringLiteral("doomed.wav"));
    Track t;
    t.trackName = QStringLiteral("Gone");
    t.trackFileSecondary = doomed;
    const qint64 id = storeTrack(t);
    WindowTrackEditor* editor = openEdit(id);
    // The track was stored without a first file, so the button offers the promotion from the start
    // and nothing has to be removed for it.
    EXPECT_EQ(editor->IconShowInFinder2->ButtonCaption, "Promote To Master");
    // Removed after the editor has opened. Gone any earlier, it would be a missing file already on
    // loading, which is a different case.
    ASSERT_TRUE(QFile::remove(doomed));
    mouseDown(editor->IconShowInFinder2);
    // Checked right after the press with no wait: the refusal comes within the call, before any
    // background work.
    EXPECT_EQ(messages.pro, QStringList{"This file format is not yet supported"});
    EXPECT_TRUE(editor->CurrentTrack.trackFilePrimary.isEmpty());
    EXPECT_TRUE(editor->CurrentTrack.trackFileSecondary.isEmpty());
    EXPECT_FALSE(editor->isBusy());
}

// Changes the settings of a processed track and watches what is made again. Of the routed files
// one is missing, and just that one may be written; the picture and the others must stay as they
// are.
TEST_F(EditorMedia, EditingRoutingOffsetAndFrameRateRerunsOnlyTheMissingFile) {
    const qint64 id = storeProcessedTrack(TestMedia::tone(), QStringLiteral("Song"));
    const DatabaseRow before = trackRow(id);
    const QString leftSolo = before.stringColumn("TRACK_AUDIO_PRIMARY_LEFT");
    const QString leftMono = before.stringColumn("TRACK_AUDIO_PRIMARY_LEFT_MONO");
    // The left-solo file is gone (its folder was cleaned); the others stay.
    ASSERT_TRUE(QFile::remove(leftSolo));
    // The time stamp tells later whether the mono file was written again, which its path and its
    // mere presence would not.
    const QDateTime monoTime = QFileInfo(leftMono).lastModified();
    // The place the host stands at. Save is expected to hand it back, which savedAt shows at the
    // end.
    env->host.position = 83.2;

    WindowTrackEditor* editor = openEdit(id);
    QSignalSpy progress(editor, &WindowTrackEditor::progressShown);
    // A routed file that the current setting does not use is not made on opening; it is made when
    // it is asked for.
    EXPECT_FALSE(editor->isBusy());
    EXPECT_EQ(editor->PushButton1->Caption, "Save");
    EXPECT_EQ(editor->TextFieldTrackName->text(), "Song");

    // The frame rate is chosen first, because the frames typed below count by it: 10 s and 12
    // frames at 25 a second are 10 + 12 / 25 = 10.48. At 30 a second they would be 10.4.
    editor->PopupMenuFrameRate->setCurrentIndex(2);
    EXPECT_EQ(editor->CurrentTrack.tcFrameRate, 25);
    editor->ContainerTimecodeEntry1->TextFieldSS->setText(QStringLiteral("10"));
    editor->ContainerTimecodeEntry1->TextFieldFF->setText(QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(editor->CurrentTrack.tcOffset, 10.48);

    // Left solo: its file is made again, alone.
    mouseDown(editor->IconSoloPrimaryLeft);
    EXPECT_EQ(editor->CurrentTrack.trackAudioSetting, ModuleGlobal::TrackAudioSettingLeftSolo);
    // With the left channel heard, the stripe goes to the right one.
    EXPECT_EQ(editor->CurrentTrack.ltcStripe, ModuleGlobal::LTCStripeIsRight);
    EXPECT_TRUE(editor->isBusy());
    // Save has to wait while the file is made, or the row could be stored with a path to a file
    // that is not finished.
    EXPECT_FALSE(editor->PushButton1->isEnabled());
    ASSERT_TRUE(waitUntilIdle(editor));
    EXPECT_TRUE(editor->PushButton1->isEnabled());
    EXPECT_TRUE(QFileInfo(editor->CurrentTrack.trackAudioLeft).isFile());
    EXPECT_EQ(QFileInfo(editor->CurrentTrack.trackAudioLeft).fileName(), "AudioLeftSolo.wav");
    // The sound now comes from the routed file in a player of its own, and the film's player is
    // silenced, so the two are not heard together.
    EXPECT_EQ(player(MoviePlayerRole::PrimaryLeft)->file(), editor->CurrentTrack.trackAudioLeft);
    EXPECT_EQ(player(MoviePlayerRole::Primary)->volume(), 0);

    // Combine to mono: its file is there, nothing runs.
    mouseDown(editor->IconMono);
    EXPECT_EQ(editor->CurrentTrack.trackAudioSetting, ModuleGlobal::TrackAudioSettingLeftMono);
    // No wait here: a file that is present is taken within the press itself.
    EXPECT_FALSE(editor->isBusy());
    EXPECT_EQ(player(MoviePlayerRole::PrimaryLeft)->file(), leftMono);
    // The spy has been listening since the editor opened, so this covers both presses. Making one
    // file again does not go through the progress display of a full run.
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(QFileInfo(leftMono).lastModified(), monoTime);

    click(editor->PushButton1);
    ASSERT_EQ(env->host.saved, QList<qint64>{id});
    EXPECT_EQ(env->host.savedAt, QList<double>{83.2});
    const DatabaseRow row = trackRow(id);
    EXPECT_EQ(row.intColumn("TRACK_FRAME_RATE"), 25);
    // Stored in seconds, so the value is that of the track in memory and not the typed seconds and
    // frames.
    EXPECT_DOUBLE_EQ(row.doubleColumn("TRACK_OFFSET"), 10.48);
    EXPECT_EQ(row.intColumn("TRACK_AUDIO_SETTING"), ModuleGlobal::TrackAudioSettingLeftMono);
    EXPECT_EQ(row.intColumn("LTC_STRIPE"), ModuleGlobal::LTCStripeIsRight);
    EXPECT_TRUE(QFileInfo(row.stringColumn("TRACK_AUDIO_PRIMARY_LEFT")).isFile());
    // Compared byte by byte with the row from before: the picture was carried through the edit and
    // not drawn again.
    EXPECT_EQ(row.blobColumn("TRACK_IMAGE_PRIMARY"), before.blobColumn("TRACK_IMAGE_PRIMARY"));
    EXPECT_EQ(row.stringColumn("TRACK_FILEPATH_PRIMARY"), TestMedia::tone());
    EXPECT_TRUE(messages.pro.isEmpty()) << messages.pro.join("\n").toStdString();
}

TEST_F(EditorMedia, AFilmWithoutSoundGetsItsMissingRoutedFileMadeAsSilence) {
    TempDir temp;
    const QString film = temp.file(QStringLiteral("silent.mp4"));
    // One second of a test picture at 25 frames a second, with no sound stream at all.
    ASSERT_MADE(makeWithFfmpeg(
        film, {"-f", "lavfi", "-i", "testsrc=duration=1:size=160x120:rate=25", "-c:v", "mpeg4"}));
    // The processing succeeds even here and gives the routed files, silent ones. One of them is
    // removed below, so that the editor has to make it alone.
    const qint64 id = storeProcessedTrack(film, QStringLiteral("Film"));
    const QString leftSolo = trackRow(id).stringColumn("TRACK_AUDIO_PRIMARY_LEFT");
    ASSERT_TRUE(QFile::remove(leftSolo));

    WindowTrackEditor* editor = openEdit(id);
    mouseDown(editor->IconSoloPrimaryLeft);
    EXPECT_EQ(editor->CurrentTrack.trackAudioSetting, ModuleGlobal::TrackAudioSettingLeftSolo);
    ASSERT_TRUE(waitUntilIdle(editor));
    // Silence of the film's length, as the processing made it, and no error.
    EXPECT_TRUE(messages.pro.isEmpty()) << messages.pro.join("\n").toStdString();
    ASSERT_TRUE(QFileInfo(editor->CurrentTrack.trackAudioLeft).isFile());
    // The silence must be as long as the film, 1 s within 0.05 s; a shorter file would end before
    // the picture does.
    EXPECT_NEAR(Track::GetDuration(editor->CurrentTrack.trackAudioLeft), 1.0, 0.05);
    EXPECT_EQ(player(MoviePlayerRole::PrimaryLeft)->file(), editor->CurrentTrack.trackAudioLeft);
}

TEST_F(EditorMedia, AMovedPrimaryFileIsFoundAndMissingOnesAreMarked) {
    // The row gets the length of the very file that the search will return, so what is stored and
    // what is found agree.
    const double duration = Track::GetDuration(TestMedia::tone());
    ASSERT_GT(duration, 0.0);
    Track t;
    t.trackName = QStringLiteral("Moved");
    t.trackFilePrimary = QStringLiteral("/nowhere/old/tone.wav");
    t.trackFilePrimaryProbeDuration = duration;
    t.trackFileSecondary = QStringLiteral("/nowhere/old/crowd.mov");
    const qint64 id = storeTrack(t);
    const QString found = TestMedia::tone();
    // Takes the place of the real search, so the result does not depend on the machine. It knows
    // one name and gives no path for any other. The path is captured by value, as the function is
    // called later.
    MediaIndexSearch::setOverride([found](const QString& name, const QString&) {
        MediaIndexSearch::Result r;
        r.method = QStringLiteral("test");
        if (name == QLatin1String("tone.wav"))
            r.paths << found;
        return r;
    });

    WindowTrackEditor* editor = openEdit(id);
    // The mark is up at once, while the search is still running; the next lines show that it names
    // the old path and stands in its warning colour.
    EXPECT_TRUE(shown(editor->LabelMissing1));
    EXPECT_EQ(editor->LabelMissing1->text(), "MISSING: /nowhere/old/tone.wav");
    EXPECT_EQ(editor->LabelMissing1->palette().color(QPalette::WindowText), QColor(0xD5, 0x2F, 0x3F));
    EXPECT_TRUE(editor->isBusy());
    ASSERT_TRUE(waitUntilIdle(editor));
    MediaIndexSearch::setOverride(nullptr);

    // The path in memory has changed and the mark is gone, while the row still has the old path,
    // as is checked below.
    EXPECT_EQ(editor->CurrentTrack.trackFilePrimary, found);
    EXPECT_FALSE(shown(editor->LabelMissing1));
    EXPECT_TRUE(shown(editor->MoviePlayer1->view()));
    // The secondary is not searched for: marked, and its slot empty.
    EXPECT_TRUE(shown(editor->LabelMissing2));
    EXPECT_EQ(editor->LabelMissing2->text(), "MISSING: /nowhere/old/crowd.mov");
    EXPECT_TRUE(editor->CurrentTrack.trackFileSecondary.isEmpty());
    EXPECT_TRUE(shown(editor->IconDragDropFile2));
    // Only Save makes it permanent.
    EXPECT_EQ(trackRow(id).stringColumn("TRACK_FILEPATH_PRIMARY"), "/nowhere/old/tone.wav");
    click(editor->PushButton1);
    const DatabaseRow row = trackRow(id);
    EXPECT_EQ(row.stringColumn("TRACK_FILEPATH_PRIMARY"), found);
    // Save writes the emptied slot as well, so the old path of the second file is no longer in the
    // database.
    EXPECT_TRUE(row.stringColumn("TRACK_FILEPATH_SECONDARY").isEmpty());
}

// A short walk through the editor with its real players: load, route, play, pause, move, close.
// Much of it has no check of its own; getting to the end is the point.
TEST_F(EditorMedia, RunsOnTheRealPlayers) {
    TrackEditor::setPlayerFactory({});
    WindowTrackEditor* editor = openAdd();
    dropFile(editor->IconDragDropFile1, TestMedia::tone());
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    EXPECT_TRUE(editor->MoviePlayer1->hasMovie());
    mouseDown(editor->IconSoloPrimaryRight);
    // The player named for the left side plays whichever routed file is chosen, the right
    // channel's included.
    EXPECT_EQ(editor->MoviePlayer1Left->file(), editor->CurrentTrack.trackAudioRight);
    editor->TransportController(ModuleGlobal::TransportControlPlay);
    QTest::qWait(100);
    editor->TransportController(ModuleGlobal::TransportControlPause);
    // A place before the start of the film. The editor has to bear such a value from its callers.
    editor->UpdateMoviePosition(-1.0);
    editor->close();
    // Deleted here and not in TearDown, whose guarded pointer is null afterwards and is passed
    // over.
    delete editor;
}

// A film with two sound streams must be heard with the chosen one. The test looks at the volumes
// and files of the players, and also at the tone that reaches the sound device, because the right
// settings could still go with the wrong stream.
TEST_F(EditorMedia, TheChosenStreamOfAFilmWithTwoIsHeardOnTheRealPlayers) {
    TrackEditor::setPlayerFactory({});
    // What the pipeline players give the sound device, from their first
    // pipeline on.
    const HeardSound heard;
    TempDir dir;
    const QString film = makeTwoStreamFile(dir, QStringLiteral("film.mp4"), true);
    ASSERT_FALSE(film.isEmpty());
    WindowTrackEditor* editor = openAdd();
    dropFile(editor->IconDragDropFile1, film);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    auto* film1 = qobject_cast<PipelinePlayer*>(editor->MoviePlayer1);
    ASSERT_TRUE(film1);
    // The master volume is cut to a whole number, the form in which the player's volume is
    // compared with it.
    const int master = static_cast<int>(std::trunc(ModuleGlobal::gMasterVolume));
    // The film's own player is given its chosen stream, the stereo one
    // (the second), once the window's probe of the file has found it, and
    // is heard; the routed-audio player is silent. Which stream it plays is
    // told by the tone heard below.
    const PlayerFileProbe* chooser = PlayerFileProbe::of(editor->MoviePlayer1);
    ASSERT_TRUE(chooser);
    // Three things at once: the probe of the file is over, the film's player stands at the master
    // volume, and the routed player is silent. While the probe is working, the volumes are not yet
    // the final ones.
    const auto chosenHeard = [&] {
        return !chooser->isWorking() && film1->volume() == master && editor->MoviePlayer1Left->volume() == 0;
    };
    // A wait that takes in the ffprobe run that finds the chosen stream.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosenHeard() && film1->isSettled(); }, 90000))
        << "the chosen stream is not heard";

    // A routed setting plays its own file, and native stereo the chosen
    // stream again.
    mouseDown(editor->IconSoloPrimaryRight);
    EXPECT_EQ(editor->MoviePlayer1Left->file(), editor->CurrentTrack.trackAudioRight);
    EXPECT_EQ(editor->MoviePlayer1->volume(), 0);
    // A second press on the same button switches the routing off again and goes back to native
    // stereo.
    mouseDown(editor->IconSoloPrimaryRight);
    EXPECT_EQ(editor->CurrentTrack.trackAudioSetting, ModuleGlobal::TrackAudioSettingNativeStereo);
    // No wait this time: the stream is known from the first probe, so the switch back is complete
    // within the press.
    EXPECT_TRUE(chosenHeard());

    MoviePlayer* left = realPlayer(editor->MoviePlayer1Left);
    MoviePlayer* primary = realPlayer(editor->MoviePlayer1);
    ASSERT_TRUE(left && primary);
    editor->TransportController(ModuleGlobal::TransportControlPlay);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The player is heard as it plays: until there is enough to
            // tell its tone.
            return left->isSettled() && primary->isSettled() && primary->position() > 0.3 &&
                   !heard.loud().isEmpty();
        },
        30000))
        << "the chosen stream does not play";
    editor->TransportController(ModuleGlobal::TransportControlPause);
    // The pause is done when both players have settled; what was heard is read after that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return left->isSettled() && primary->isSettled(); }, 30000));
    // Played and paused, what is heard is still the chosen stream's tone,
    // from the film's own player alone.
    EXPECT_TRUE(chosenHeard()) << "after a play and a pause";
    const QMap<QString, double> loud = heard.loud();
    // Without this check a silent run would pass, since the loop below would have nothing to look
    // at.
    EXPECT_FALSE(loud.isEmpty()) << "nothing was heard: " << heard.told();
    // Goes through whatever was heard. A single other tone, from the other stream or another
    // player, would lie outside 980 to 1020 and fail.
    for (auto it = loud.cbegin(); it != loud.cend(); ++it)
        EXPECT_NEAR(it.value(), 1000.0, 20.0) << it.key().toStdString() << " of " << heard.told();
    editor->close();
    delete editor;
}

// The player that is heard from its own file (a routed channel) gets that
// file while the preview plays: it starts in step with the picture, not
// behind it by the time its file takes to load, nor never.
TEST_F(EditorMedia, AHeardPlayerGivenItsFileWhilePlayingRunsInStepWithThePicture) {
    TrackEditor::setPlayerFactory({});
    TempDir dir;
    const QString film = makeTwoStreamFile(dir, QStringLiteral("film.mp4"), true, true, 20.0);
    ASSERT_FALSE(film.isEmpty());
    WindowTrackEditor* editor = openAdd();
    dropFile(editor->IconDragDropFile1, film);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    MoviePlayer* left = realPlayer(editor->MoviePlayer1Left);
    MoviePlayer* primary = realPlayer(editor->MoviePlayer1);
    ASSERT_TRUE(left && primary);
    // Running and settled: a player still loading or seeking has no steady place to measure.
    const auto runs = [](const MoviePlayer* p) { return runsSettled(p); };
    editor->TransportController(ModuleGlobal::TransportControlPlay);
    // The picture must be running before the routing changes. Changed while stopped, both players
    // would start together and the case in question would not arise.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs(primary); }, 30000)) << "the preview does not play";

    // Each entry is a button and the file that it should bring. The file is read after the
    // processing, when the track has its routed paths.
    const struct {
        const char* what;
        IconMute* button;
        QString file;
    } changes[] = {
        {"to the right channel", editor->IconSoloPrimaryRight, editor->CurrentTrack.trackAudioRight},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        // The place just before the press. Measuring waits until the picture is 0.8 s further,
        // from 2.0 to beyond 2.8 for example, so both players have run for a while with the new
        // file.
        const double from = primary->position();
        mouseDown(c.button);
        // The file is set within the press, so this holds at once; what takes time is loading it.
        ASSERT_EQ(left->file(), c.file);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return runs(left) && runs(primary) && primary->position() > from + 0.8;
            },
            30000))
            << "the heard player does not play";
        // Within two frames of the picture (its place moves a frame at a time).
        double p = 0.0;
        // Both places are taken at one moment, because reading them one after the other would add
        // the time in between to the difference. At 25 pictures a second one lasts 0.04 s, so 0.08
        // s is two of them.
        EXPECT_NEAR(readAtOneMoment(primary, {left}, &p)[0], 0.0, 0.08)
            << "the sound runs out of step with the picture at " << p;
    }
    editor->TransportController(ModuleGlobal::TransportControlPause);
    editor->close();
    delete editor;
}

// The preview on the pipeline players runs on its own clock: play starts it
// at once, the secondary film (at +1.5 s) joins it at its offset, a jump
// while playing starts it again from there, and every player that plays
// shows its pictures on the clock; a pause stops the clock and the players
// show the frame where it stood.
TEST_F(EditorMedia, ThePreviewRunsOnItsOwnClockOnTheRealPlayers) {
    TrackEditor::setPlayerFactory({});
    TempDir dir;
    // At most 50 frames lie between key frames, which is 2 s at 25 a second, and up to two
    // B-frames stand in a row. Starting at 1.0 s can thus fall between key frames, where the
    // player has to decode up to the place asked for.
    const QString film = makeNumberedH264Clip(dir, QStringLiteral("film.mp4"), 8.0, QStringLiteral("640x360"),
                                      {"-g", "50", "-keyint_min", "50", "-bf", "2"});
    const QString second = makeNumberedH264Clip(dir, QStringLiteral("second.mp4"), 10.0);
    ASSERT_FALSE(film.isEmpty() || second.isEmpty());
    WindowTrackEditor* editor = openAdd();
    dropFile(editor->IconDragDropFile1, film);
    ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true));
    auto* primary = qobject_cast<PipelinePlayer*>(editor->MoviePlayer1);
    auto* secondary = qobject_cast<PipelinePlayer*>(editor->MoviePlayer2);
    ASSERT_TRUE(primary && secondary) << "the editor did not make pipeline players";
    // Opened on the player itself and not through slot 2, so the offset has to be set by hand in
    // the next line. That comes before play, when the clock brings the second film in.
    ASSERT_TRUE(secondary->open(second, 10.0));
    editor->CurrentTrack.trackFileSecondaryOffset = 1.5;
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsItsFile(primary) && showsItsFile(secondary); }, 30000));

    // Checks both players against the clock and is used after play and again after the jump. An
    // ASSERT in here leaves this function alone; the test itself goes on.
    const auto inStep = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(QTest::qWaitFor([&] { return runsSettled(primary) && runsSettled(secondary); }, 30000))
            << "the players did not join the clock";
        // Their pictures, read with their own times, are shown on the
        // clock: about a second of each.
        for (const auto& [player, offset] : {std::pair{primary, 0.0}, std::pair{secondary, 1.5}}) {
            PictureTiming timing(player->pictureView(),
                                 [&, offset = offset] { return editor->clockPosition() + offset; });
            // The number drawn in each picture is read and checked as well, at 25 frames a second,
            // so a right time on a wrong picture does not pass.
            timing.checkFrames(25.0, numberOfPicture);
            // Drops what was gathered so far, so that the 25 pictures counted next, one second's
            // worth, come from steady running.
            timing.reset();
            EXPECT_TRUE(timing.waitForPictures(25, 30000)) << "only " << timing.pictures() << " pictures";
            std::string why;
            EXPECT_TRUE(timing.onTheClock(&why)) << "the player at +" << offset << " s: " << why;
        }
    };

    editor->UpdateMoviePosition(1.0);
    editor->TransportController(ModuleGlobal::TransportControlPlay);
    ASSERT_TRUE(editor->clock().isRunning());
    // This is the place the running clock started from, not where it is now, so it can be compared
    // exactly although time goes on.
    EXPECT_DOUBLE_EQ(editor->clock().line().place, 1.0);
    inStep("after play");
    editor->UpdateMoviePosition(4.0);
    EXPECT_DOUBLE_EQ(editor->clock().line().place, 4.0);
    // Lets the clock get clear of the place jumped to, so the players are measured while running
    // on from there and not in the jump.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->clockPosition() > 4.3; }, 30000));
    inStep("after a jump while playing");

    editor->TransportController(ModuleGlobal::TransportControlPause);
    EXPECT_FALSE(editor->clock().isRunning());
    // Read after the pause, when the place no longer moves. It has to lie behind 4.3, which the
    // clock had already passed.
    const double stood = editor->mPositionInSeconds;
    EXPECT_GT(stood, 4.3);
    // Both must come to rest on the frame of that one place: with the clock stopped at 5.0, the
    // second film shows the frame at 6.5. The wait allows for the seek that follows the pause.
    for (const auto& [player, place] : {std::pair{primary, stood}, std::pair{secondary, stood + 1.5}})
        EXPECT_TRUE(QTest::qWaitFor([&, player = player, place = place] {
            return player->isSettled() && showsFrameOf(player, place, 25.0);
        }, 30000)) << "at " << place << " s it shows " << shownSpan(player->pictureView());
    editor->close();
    delete editor;
}
