// The media slots' open dialog: the filters it offers, in order, and every
// format its media filter lists taken as a track's primary file, processed
// by the real ffprobe and ffmpeg and played by the real player.
#include "EditorFixture.h"

#include "controls/IconDragDropFile.h"
#include "core/filetypes/FileTypes1.h"
#include "mainwindow/support/RealPlayers.h"
#include "support/FixtureTools.h"
#include "trackeditor/MediaFileChooser.h"
#include "trackeditor/TrackEditor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QHash>
#include <QTest>
#include <QTimer>

namespace {

// Compared as a whole string, so the order and spacing of the patterns count, not just which ones
// are there.
const QString kTrackMediaFilter = QStringLiteral(
    "media/soundvideo (*.mpe *.mpeg *.mpg *.m1s *.m1v *.m1a *.m75 *.m15 *.mp2 *.mpm *.mpv *.mpa *.moov *.mov "
    "*.qt *.mqv *.mp3 *.swa *.wav *.mp4)");

// A one-second file of that extension made by ffmpeg: sound, or sound and
// picture for the film formats. Empty arguments: no recipe for it.
QStringList recipe(const QString& extension) {
    // ffmpeg generates the input itself through lavfi, so no sample files are needed. The length
    // of one second is what the duration check in the format test relies on.
    const QStringList tone = {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100"};
    const QStringList film = {"-f",       "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1",
                              "-f",       "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100",
                              "-shortest"};
    // Where a recipe names a container with -f, the format does not depend on the file's
    // extension. The transport stream recipes differ in one point: mts and m2ts switch on the m2ts
    // mode, ts does not.
    const QHash<QString, QStringList> recipes = {
        {"m4a", tone + QStringList{"-c:a", "aac"}},
        {"aac", tone + QStringList{"-c:a", "aac"}},
        {"flac", tone + QStringList{"-c:a", "flac"}},
        {"aif", tone + QStringList{"-c:a", "pcm_s16be"}},
        {"aiff", tone + QStringList{"-c:a", "pcm_s16be"}},
        {"ogg", tone + QStringList{"-c:a", "libvorbis"}},
        {"oga", tone + QStringList{"-c:a", "libvorbis", "-f", "ogg"}},
        {"opus", tone + QStringList{"-c:a", "libopus"}},
        {"m4v", film + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mp4"}},
        {"mkv", film + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"webm", film + QStringList{"-c:v", "libvpx", "-c:a", "libvorbis"}},
        {"avi", film + QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame"}},
        {"mts", film + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts",
                                   "-mpegts_m2ts_mode", "1"}},
        {"m2ts", film + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts",
                                    "-mpegts_m2ts_mode", "1"}},
        {"ts", film + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}},
    };
    // An unknown extension yields an empty list, which the format test treats as a failure. A
    // newly accepted extension therefore needs a recipe here.
    return recipes.value(extension);
}

} // namespace

TEST(MediaOpenDialog, OffersTheTrackMediaTypeThenEveryMediaFormatThenAllFiles) {
    const QStringList filters = MediaFileChooser::mediaFilters();
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(filters[0], kTrackMediaFilter);
    EXPECT_EQ(filters[0], FileTypes1::DroppedMedia().nameFilter());
    // Every extension of the first, then the other formats the program takes.
    const QString patterns = kTrackMediaFilter.mid(kTrackMediaFilter.indexOf('(') + 1).chopped(1);
    // The trailing space demands at least one more pattern after the shared ones, so a second
    // filter that merely repeated the first would fail.
    EXPECT_TRUE(filters[1].startsWith(QStringLiteral("All media files (") + patterns + QLatin1Char(' ')))
        << filters[1].toStdString();
    // Each pattern is looked for with its neighbours, a space before and a space or the closing
    // bracket after, so that it cannot match as part of a longer one.
    for (const char* more : {"*.m4a", "*.aac", "*.flac", "*.aiff", "*.ogg"})
        EXPECT_TRUE(filters[1].contains(QLatin1Char(' ') + QLatin1String(more) + QLatin1Char(' ')) ||
                    filters[1].endsWith(QLatin1Char(' ') + QLatin1String(more) + QLatin1Char(')')))
            << more;
    EXPECT_EQ(filters[2], "All files (*)");

    // The dialog the slots show offers them in that order, the first chosen.
    QStringList shown;
    QString selected;
    // chooseMediaFile blocks in the modal dialog, so the dialog can only be inspected from inside
    // its event loop. The timer does that and has to be started before the call.
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(10000);
    QObject::connect(poll, &QTimer::timeout, [&, poll, deadline] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr && !deadline.hasExpired())
            return;
        // Deferred, because this code runs inside the timer's own signal, where deleting it
        // directly is not allowed.
        poll->deleteLater();
        if (dialog != nullptr) {
            shown = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            // Ends the modal loop like a cancel, which is why the chooser is expected to return an
            // empty path.
            dialog->reject();
        }
    });
    poll->start(10);
    EXPECT_TRUE(MediaFileChooser().chooseMediaFile(nullptr).isEmpty());
    EXPECT_EQ(shown, filters);
    EXPECT_EQ(selected, filters[0]);
}

using MediaFormats = EditorMediaFixture;

TEST_F(MediaFormats, EveryFormatTheDialogListsBecomesATrackAndPlays) {
    // An empty factory takes the test players out of use, so that the editor opens with real ones;
    // it must be reset before the first openAdd.
    TrackEditor::setPlayerFactory({});
    const QStringList listed = FileTypes1::DroppedMedia().extensionList();
    TempDir made;
    int checked = 0;
    for (const QString& extension : MediaFileChooser::acceptedMediaExtensions()) {
        // Only the extensions beyond the track media filter are tried here; those the first filter
        // lists are passed over.
        if (listed.contains(extension))
            continue;
        SCOPED_TRACE(extension.toStdString());
        const QStringList arguments = recipe(extension);
        ASSERT_FALSE(arguments.isEmpty()) << "no file of this kind is made to try it";
        const QString file = makeWithFfmpeg(made, QStringLiteral("cue.") + extension, arguments);
        ASSERT_MADE(file);
        ++checked;

        messages.clear();
        WindowTrackEditor* editor = openAdd();
        // The answer is queued before the click, because the click asks the chooser for a file.
        env->chooser.answers << file;
        click(editor->IconDragDropFile1);
        // The optional has to hold true: neither a failed processing nor a missing result compares
        // equal.
        ASSERT_EQ(waitForProcessing(editor), std::optional<bool>(true))
            << messages.pro.join('\n').toStdString();
        EXPECT_TRUE(messages.pro.isEmpty()) << messages.pro.join('\n').toStdString();
        EXPECT_EQ(editor->CurrentTrack.trackFilePrimary, file);
        // The generated media lasts one second; the tolerance leaves room for the padding that
        // encoders add.
        EXPECT_NEAR(editor->CurrentTrack.trackFilePrimaryProbeDuration, 1.0, 0.1);
        EXPECT_TRUE(editor->CurrentTrack.trackImagePrimary.exists());

        // The player reads the file itself and plays it on.
        MoviePlayer* player = realPlayer(editor->MoviePlayer1);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->hasMovie());
        EXPECT_TRUE(QTest::qWaitFor([&] { return showsItsFile(player); }, 60000))
            << "the player never loaded the file";
        player->setVolume(0);
        player->Play();
        // A position past 0.2 s shows that playback really advances, not just that the file was
        // loaded. The 60000 ms are an upper limit, and the wait ends as soon as the condition
        // holds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->position() > 0.2; }, 60000))
            << "the player never played past 0.2 s; it stands at " << player->position();
        player->Stop();
        editor->close();
    }
    // Guards against an empty run: if the loop skipped every extension, all checks inside it would
    // pass unnoticed.
    EXPECT_GE(checked, 5);
}
