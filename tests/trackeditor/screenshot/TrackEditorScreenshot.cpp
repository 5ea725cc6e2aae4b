// The track editor editing a track with three media files, drawn into a PNG
// for a person to look at, and again while Re-draw Waveform runs (beside it,
// "_redraw"). Players are the test players (grey surfaces); the run's ffmpeg
// is a script that waits, so that the progress stays up.
#include "controls/Appearance.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "model/MediaTools.h"
#include "model/Track.h"
#include "trackeditor/WindowTrackEditor.h"
#include "trackeditor/support/EditorFakes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// The exit status is 0 only when both pictures were written. A window or progress bar that does
// not appear in time is merely reported, and the picture is taken anyway.
int main(int argc, char** argv) {
    // Sends the standard locations to test directories, away from the user's own data, and so
    // comes before anything that might look them up.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    applyApplicationAppearance(app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("track_editor.png");
    QDir().mkpath(QFileInfo(out).absolutePath());

    ModuleGlobal::resetState();
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    if (!ModuleDatabase::dba_InitDB())
        return 1;
    ModuleDatabase::dbaCreateTables();
    EditorEnvironment env;

    QTemporaryDir media;
    const auto touch = [&media](const char* name) {
        const QString path = media.filePath(QLatin1String(name));
        QFile(path).open(QIODevice::WriteOnly);
        return path;
    };
    Track t;
    t.trackName = QStringLiteral("Act 1 Opening");
    t.sortingNumber = 1;
    t.tcFrameRate = 25;
    t.tcOffset = 3600.0;
    t.trackFilePrimary = touch("Act1_Stage.mov");
    t.trackFilePrimaryProbeDuration = 312.4;
    t.trackFileSecondary = touch("Act1_Crowd.mp4");
    t.trackFileSecondaryOffset = -1.5;
    t.trackFileTertiary = touch("Act1_Click.wav");
    t.trackFileTertiaryOffset = 0.24;
    t.trackAudioSetting = ModuleGlobal::TrackAudioSettingLeftSolo;
    t.ltcStripe = ModuleGlobal::LTCStripeIsRight;
    t.trackAudioLeft = touch("AudioLeftSolo.wav");
    // Storing gives the track its dbIndexID, which the host then reports as the current track; the
    // editor finds the row through it.
    if (!t.StoreNewDBRecord())
        return 1;
    env.host.currentId = t.dbIndexID;

    // Selects edit mode and must be set before the editor is constructed.
    ModuleGlobal::global_trackEditPressed = true;
    WindowTrackEditor editor;
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        std::fprintf(stderr, "the window was not exposed\n");
    // Gives the window time to finish painting before it is grabbed.
    QTest::qWait(300);
    bool saved = editor.content->grab().save(out, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(out));

    const QString waiting = media.filePath(QStringLiteral("ffmpeg"));
    QFile script(waiting);
    if (script.open(QIODevice::WriteOnly)) {
        // The 30 seconds outlast the wait of up to 5 seconds for the progress bar and the 300 ms
        // before the second picture.
        script.write("#!/bin/sh\nsleep 30\n");
        script.close();
        // A newly written file is not executable, and without this bit the script could not be
        // started as a program.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    // Must be in place before the re-draw is triggered, or the waiting script would not be the
    // tool that runs.
    MediaTools::setToolPathOverride(QStringLiteral("ffmpeg"), waiting);
    editor.IconReDrawWaveform_Pressed();
    if (!QTest::qWaitFor([&editor] { return editor.UIProgress->isVisible(); }, 5000))
        std::fprintf(stderr, "the progress of the re-draw did not show\n");
    QTest::qWait(300);
    // For "out/track_editor.png" this gives "track_editor_redraw.png" in the same directory.
    const QString redraw = QFileInfo(out).absolutePath() + QLatin1Char('/') + QFileInfo(out).completeBaseName() +
                           QStringLiteral("_redraw.png");
    const bool redrawSaved = editor.content->grab().save(redraw, "PNG");
    std::printf("%s %s\n", redrawSaved ? "wrote" : "could not write", qPrintable(redraw));
    saved = saved && redrawSaved;
    editor.close();
    MediaTools::clearToolPathOverrides();
    return saved ? 0 : 1;
}
