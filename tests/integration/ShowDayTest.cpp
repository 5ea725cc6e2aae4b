// A show day through the whole program: the start window's New Project, a
// generated tone dropped on the track list, markers pressed while the fake
// player's clock runs, undo and redo, Save As, a fresh project and the file
// opened again, the export and its plug-in under Lua, and the quit. Each
// subsystem's own tests cover the details; this one catches what falls
// between them.
#include "support/FileDrop.h"
#include "support/FixtureTools.h"
#include "AppFixture.h"

#include "app/AppObject.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"
#include "export/writer/IExportDestinationChooser.h"
#include "export/writer/XmlWriteTimecode.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/support/FakeMoviePlayer.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <cmath>

namespace {

const QString kMarkers = QStringLiteral("MARKERS");
const QString kTracks = QStringLiteral("TRACK_LIST");
const QString kLabel = QStringLiteral("Intro 'A' & <B>");

// A stereo tone of the length given at the path; empty, as
// makeWithFfmpeg, when it could not be made.
QString makeStereoTone(const QString& path, double seconds) {
    return makeWithFfmpeg(path, {"-protocol_whitelist", "file", "-f", "lavfi", "-i",
                                 QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-ac", "2"});
}

PopupEntryResult typed(const QString& text) {
    PopupEntryResult r;
    r.dataEntered = text;
    r.EnterPressed = true;
    return r;
}

PopupEntryResult escaped() {
    PopupEntryResult r;
    r.Cancelled = true;
    return r;
}

class FixedFolder : public IExportDestinationChooser {
public:
    QString chooseExportFolder(const QString&, const QString&) override {
        ++asked;
        return folder;
    }
    QString folder;
    int asked = 0;
};

struct Expected {
    double position;
    qint64 type;
    QString typeName;
    QString label;
};

struct StoredMarker {
    double position;
    qint64 type;
    QString label;
    qint64 track;
};

QList<StoredMarker> storedMarkers() {
    QList<StoredMarker> out;
    const RowSetPtr set = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT * FROM MARKERS ORDER BY POSITION, ID"), {});
    if (!set)
        return out;
    for (set->moveFirst(); !set->afterLastRow(); set->moveNext())
        out << StoredMarker{set->doubleColumn(QStringLiteral("POSITION")),
                            set->intColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP")),
                            set->stringColumn(QStringLiteral("NOTE")),
                            set->intColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"))};
    return out;
}

// The marker list's rows: time, type name and label.
QStringList listRows(Window1* w) {
    QStringList out;
    const lbMarkersList* l = w->form().ListboxMarkers;
    for (int r = 0; r < l->rowCount(); ++r)
        out << l->cellText(r, 0) + QLatin1Char('|') + l->cellText(r, 1) + QLatin1Char('|') + l->cellText(r, 2);
    return out;
}

// Positions under a minute, as hh:mm:ss:ff at the track's frame rate.
QStringList expectedRows(const QList<Expected>& markers, qint64 fps) {
    QStringList out;
    for (const Expected& m : markers) {
        const qint64 frames = std::llround(m.position * static_cast<double>(fps));
        const QString time = QStringLiteral("00:00:%1:%2")
                                 .arg(frames / fps, 2, 10, QLatin1Char('0'))
                                 .arg(frames % fps, 2, 10, QLatin1Char('0'));
        out << time + QLatin1Char('|') + m.typeName + QLatin1Char('|') + m.label;
    }
    return out;
}

void expectStored(const QList<Expected>& expected, qint64 track) {
    const QList<StoredMarker> stored = storedMarkers();
    ASSERT_EQ(stored.size(), expected.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(stored[i].position, expected[i].position, 1e-9);
        EXPECT_EQ(stored[i].type, expected[i].type);
        EXPECT_EQ(stored[i].label, expected[i].label);
        EXPECT_EQ(stored[i].track, track);
    }
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ShowDay : public AppFixture {
protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        AppFixture::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    }
    void TearDown() override {
        AppFixture::TearDown();
        QStandardPaths::setTestModeEnabled(false);
    }

    FakeMoviePlayer* primary(Window1* w) const {
        return dynamic_cast<FakeMoviePlayer*>(w->form().MoviePlayerPrimary);
    }

    // The clock runs on to `seconds` and the window's clock timer ticks.
    void playTo(Window1* w, double seconds) {
        FakeMoviePlayer* p = primary(w);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->isPlaying());
        QElapsedTimer sinceMoved;
        sinceMoved.start();
        p->advance(seconds - p->position());
        w->transport().TimerClockUpdater_Action();
        // The window's clock runs on in real time after it was moved, for as
        // long as a busy machine took to get here.
        const double ranOn = sinceMoved.nsecsElapsed() / 1e9;
        ASSERT_GE(w->state().mPlayheadPositionInSeconds, seconds - 1e-6);
        ASSERT_LE(w->state().mPlayheadPositionInSeconds, seconds + ranOn + 1e-6);
    }

    void pressBarColumn(Window1* w, int column) {
        lbMarkerTypes* b = w->form().lbMarkerTypes1;
        qint64 left = 0;
        for (int i = 0; i < column; ++i)
            left += b->columnWidthArray[i];
        const int x = static_cast<int>(left - b->scrollPosition() + b->columnWidthArray[column] / 2);
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(x, b->height() / 2));
    }

    QStringList runPlugin(const QString& interpreter, const QString& plugin, const QString& console) {
        EXPECT_TRUE(QDir().mkpath(console + "/importexport"));
        EXPECT_TRUE(QDir().mkpath(console + "/imported"));
        const QString record = console + "/record.txt";
        QProcess p;
        p.setWorkingDirectory(console);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(interpreter, {QStringLiteral(VARDELOS_CONSOLE_STUB), plugin, record});
        EXPECT_TRUE(p.waitForStarted(10000));
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the plug-in run timed out";
            return {};
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        QStringList lines = readText(record).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

TEST_F(ShowDay, FromNewProjectThroughMarkersSaveOpenExportToQuit) {
    // 1. New Project from the start window.
    QTest::mouseClick(startWindow.window()->LeftButtonNew, Qt::LeftButton, Qt::NoModifier, QPoint(90, 17));
    flushDeletes();
    Window1* w = Window1::existing();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(startWindow.isStartWindowOpen());
    QStringList typeNames;
    for (const lbMarkerTypes::Lozenge& l : w->form().lbMarkerTypes1->lozenges())
        typeNames << l.name;
    ASSERT_EQ(typeNames, (QStringList{"Choreo", "Audio", "Video", "Notes", "Lighting", "Pyro", "Automation"}));

    // 2. A two-second stereo tone dropped on the track list.
    TempDir media;
    const QString tone = media.file(QStringLiteral("Opening Tone.wav"));
    ASSERT_MADE(makeStereoTone(tone, 2.0));
    QSignalSpy dropsDone(&w->tracks(), &Window1Tracks::dropsFinished);
    ASSERT_TRUE(dropFiles(w->form().lbSources->viewport(), {tone}));
    ASSERT_TRUE(dropsDone.wait(60000)) << "the drop did not finish in time";
    ASSERT_EQ(dropsDone.first().first().toInt(), 1);
    ASSERT_EQ(rows(kTracks), 1);
    const qint64 trackId =
        ModuleDatabase::dbaSingleIntegerQuery(kTracks, QStringLiteral("TRACK_NAME"), QStringLiteral("Opening Tone"),
                                              QStringLiteral("ID"), {});
    ASSERT_GT(trackId, 0);
    EXPECT_EQ(ModuleDatabase::dbaSingleStringQuery(kTracks, QStringLiteral("ID"), trackId,
                                                   QStringLiteral("TRACK_FILEPATH_PRIMARY"), {}),
              tone);
    EXPECT_NEAR(ModuleDatabase::dbaSingleDoubleQuery(kTracks, QStringLiteral("ID"), trackId,
                                                     QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), {}),
                2.0, 0.05);
    EXPECT_EQ(w->form().lbSources->rowCount(), 1);
    // The user picks the new track: it loads into the window.
    if (!w->state().LoadedTrack)
        w->tracks().LoadTrackIntoWindow1(trackId, 0.0);
    ASSERT_NE(w->state().LoadedTrack, nullptr);
    ASSERT_EQ(w->state().LoadedTrack->dbIndexID, trackId);
    ASSERT_NE(primary(w), nullptr);
    EXPECT_EQ(primary(w)->file(), tone);
    EXPECT_NEAR(primary(w)->duration(), 2.0, 0.05);
    // With a track loaded the digits name the types in their order.
    for (qint64 type = 1; type <= 7; ++type)
        EXPECT_EQ(ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex.value('0' + type), type) << type;
    const qint64 fps = w->state().LoadedTrack->tcFrameRate;
    ASSERT_GT(fps, 0);
    const auto onFrame = [fps](double s) { return std::round(s * static_cast<double>(fps)) / static_cast<double>(fps); };

    // 3. Play and press marker keys and a marker-type button.
    ModuleGlobal::mPreferences->pLabelMarkersAtCreation = true;
    EXPECT_TRUE(w->Event_KeyDown(32));
    ASSERT_TRUE(primary(w)->isPlaying());
    const QString verse = QStringLiteral("Verse");

    playTo(w, 0.37);
    questions.popupAnswers << typed(kLabel);
    EXPECT_TRUE(w->Event_KeyDown('1')); // Choreo
    // A playback paused for the label goes on once it is typed.
    ASSERT_TRUE(primary(w)->isPlaying());

    playTo(w, 0.811);
    questions.popupAnswers << typed(verse);
    pressBarColumn(w, 1); // Audio
    ASSERT_TRUE(primary(w)->isPlaying());

    playTo(w, 1.23);
    questions.popupAnswers << escaped();
    EXPECT_TRUE(w->Event_KeyDown('3')); // Video, cancelled
    ASSERT_TRUE(primary(w)->isPlaying());

    playTo(w, 1.5549);
    questions.popupAnswers << typed(QString());
    EXPECT_TRUE(w->Event_KeyDown('4')); // Notes, no label
    EXPECT_EQ(questions.popupRequests.size(), 4);
    EXPECT_TRUE(questions.popupAnswers.isEmpty());

    const QList<Expected> all = {
        {onFrame(0.37), 1, QStringLiteral("Choreo"), kLabel},
        {onFrame(0.811), 2, QStringLiteral("Audio"), verse},
        {onFrame(1.5549), 4, QStringLiteral("Notes"), QString()},
    };
    {
        SCOPED_TRACE("after the presses");
        expectStored(all, trackId);
        EXPECT_EQ(listRows(w), expectedRows(all, fps));
    }

    // 4. Undo the last creation and redo it.
    EXPECT_TRUE(w->handleMenuItem(QStringLiteral("EditUndo")));
    {
        SCOPED_TRACE("after undo");
        expectStored(all.mid(0, 2), trackId);
        EXPECT_EQ(listRows(w), expectedRows(all.mid(0, 2), fps));
    }
    EXPECT_TRUE(w->handleMenuItem(QStringLiteral("EditRedo")));
    {
        SCOPED_TRACE("after redo");
        expectStored(all, trackId);
        EXPECT_EQ(listRows(w), expectedRows(all, fps));
    }
    EXPECT_TRUE(w->Event_KeyDown(32)); // stop for the save
    EXPECT_FALSE(primary(w)->isPlaying());

    // 5. Save As, then New Project and Open of the saved file.
    TempDir projects;
    const QString saved = projects.file(QStringLiteral("Show Day.vdlop"));
    files.saveAnswers << saved;
    EXPECT_TRUE(w->handleMenuItem(QStringLiteral("FileSaveAs")));
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(ModuleGlobal::globalDbFile, saved);
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_EQ(rowsInFile(saved, kMarkers), 3);
    // One change more, which the question lets go.
    w->transport().UpdateMoviePosition(1.9);
    questions.popupAnswers << typed(QStringLiteral("thrown away"));
    EXPECT_TRUE(w->Event_KeyDown('6'));
    ASSERT_EQ(rows(kMarkers), 4);
    ASSERT_TRUE(App().SaveNeeded);
    questions.messageRequests.clear();
    // "Don't Save" to the New Project question; it answers for the close too.
    questions.messageAnswers << QStringLiteral("AlternateActionButton");
    EXPECT_TRUE(w->handleMenuItem(QStringLiteral("FileNewProject")));
    flushDeletes();
    QStringList asked;
    for (const MessageDialogRequest& q : std::as_const(questions.messageRequests))
        asked << q.message;
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first(), QStringLiteral("Do you want to save before starting a new project"));
    EXPECT_EQ(asked.size(), 1);
    questions.messageAnswers.clear();
    EXPECT_EQ(Window1::existing(), nullptr);
    ASSERT_TRUE(startWindow.isStartWindowOpen());
    EXPECT_EQ(rows(kMarkers), 0);
    EXPECT_EQ(rowsInFile(saved, kMarkers), 3) << "the file keeps what was saved";

    files.openAnswers << saved;
    QTest::mouseClick(startWindow.window()->RightButtonOpen, Qt::LeftButton, Qt::NoModifier, QPoint(90, 17));
    flushDeletes();
    w = Window1::existing();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ModuleGlobal::globalDbFile, saved);
    ASSERT_NE(w->state().LoadedTrack, nullptr);
    EXPECT_EQ(w->state().LoadedTrack->dbIndexID, trackId);
    EXPECT_EQ(primary(w)->file(), tone);
    {
        SCOPED_TRACE("after the open");
        expectStored(all, trackId);
        EXPECT_EQ(listRows(w), expectedRows(all, fps));
    }
    EXPECT_TRUE(w->titleText().contains(QStringLiteral("Opening Tone"))) << w->titleText().toStdString();
    EXPECT_FALSE(App().SaveNeeded) << "a project just opened has nothing to save";

    // 6. The export and its plug-in under Lua.
    ASSERT_NE(ModuleGlobal::currentExportSettings, nullptr);
    ExportSettings& settings = *ModuleGlobal::currentExportSettings;
    settings.ExportType = ModuleGlobal::ExportTypeGrandMA2;
    settings.pTimecodeExport = ModuleGlobal::ExportTimecodeTrigTimeOnly;
    settings.pGlobalNegativeOffsetFrames = 0;
    TempDir exportRoot, consoleRoot;
    FixedFolder destination;
    destination.folder = exportRoot.path();
    XmlWriteTimecode writer;
    writer.Settings = &settings;
    writer.DestinationChooser = &destination;
    ASSERT_EQ(writer.writeXMLData00SetExportLocation(), XmlWriteTimecode::Outcome::Exported)
        << writer.FailureReason.toStdString();
    // The cue numbers the export stored with the markers are a change to save.
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_EQ(destination.asked, 1);
    const QString plugin = exportRoot.file(QStringLiteral("gma2/plugins/Vardelos_PLUGIN.lua"));
    ASSERT_TRUE(QFileInfo::exists(plugin));
    // In the plug-in's Lua text the quotes of the label are escaped once.
    const QString pluginText = readText(plugin);
    EXPECT_TRUE(pluginText.contains(QStringLiteral("Intro \\'A\\'"))) << pluginText.toStdString();
    EXPECT_FALSE(pluginText.contains(QStringLiteral("\\\\'")));
    const QString cleaned = ModuleGlobal::IllegalCharacterCleaner(kLabel);
    ASSERT_FALSE(cleaned.isEmpty());
    int interpretersRun = 0;
    for (const char* name : {"lua5.3", "lua5.1"}) {
        SCOPED_TRACE(name);
        const QString interpreter = QStandardPaths::findExecutable(QLatin1String(name));
        if (interpreter.isEmpty())
            continue;
        ++interpretersRun;
        const QString console = consoleRoot.file(QLatin1String(name));
        const QStringList record = runPlugin(interpreter, plugin, console);
        ASSERT_FALSE(record.isEmpty());
        EXPECT_EQ(record.last(), QStringLiteral("DONE "));
        QStringList commands;
        for (const QString& line : record)
            if (line.startsWith(QLatin1String("CMD ")))
                commands << line.mid(4);
        // The labelled cue, its text as typed but for the characters the
        // console cannot take, escaped for Lua once and read back whole.
        const QRegularExpression store(QStringLiteral("^Store Sequence (\\d+) Cue (\\d+) \"(.*)\"$"));
        QString sequence, cue;
        for (const QString& c : std::as_const(commands)) {
            const QRegularExpressionMatch m = store.match(c);
            if (m.hasMatch() && m.captured(3) == cleaned) {
                sequence = m.captured(1);
                cue = m.captured(2);
            }
        }
        ASSERT_FALSE(cue.isEmpty()) << "no cue named \"" << cleaned.toStdString() << "\" in\n"
                                    << commands.join('\n').toStdString();
        for (const QString& c : std::as_const(commands))
            EXPECT_FALSE(c.contains(QLatin1String("\\'"))) << c.toStdString();
        const QString trigPrefix = QStringLiteral("Assign Sequence %1 Cue %2 /TrigTime=").arg(sequence, cue);
        const QStringList trig = commands.filter(trigPrefix);
        ASSERT_EQ(trig.size(), 1) << commands.join('\n').toStdString();
        bool ok = false;
        const double trigTime = trig.first().mid(trigPrefix.size()).toDouble(&ok);
        ASSERT_TRUE(ok) << trig.first().toStdString();
        // The console counts in 1/30 s.
        EXPECT_NEAR(trigTime, all[0].position, 1.0 / 30.0 + 1e-9);
    }
    if (interpretersRun == 0)
        ADD_FAILURE() << "neither lua5.3 nor lua5.1 is installed";

    // 7. Quit through the application.
    const QString dataFolder = XmlWritePrefs::applicationDataFolder();
    ASSERT_TRUE(dataFolder.startsWith(home->path())) << dataFolder.toStdString();
    const auto subfolders = [&dataFolder] {
        return QDir(dataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    };
    // A track's media folder as the track processing leaves it.
    const QString mediaFolder = QDir(dataFolder).filePath(QStringLiteral("1712345678_1_Opening_Tone_wav"));
    ASSERT_TRUE(QDir().mkpath(mediaFolder));
    {
        QFile wav(mediaFolder + QStringLiteral("/AudioStereo.wav"));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write("RIFF");
    }
    const QStringList filesBefore = QDir(dataFolder).entryList(QDir::Files);
    questions.messageRequests.clear();
    questions.messageAnswers.clear();
    questions.messageAnswers << QStringLiteral("ActionButton"); // Save and Close
    EXPECT_TRUE(AppObject::instance().requestQuit());
    flushDeletes();
    EXPECT_EQ(quits, 1);
    // One question, answered: nothing is left waiting.
    ASSERT_EQ(questions.messageRequests.size(), 1);
    EXPECT_EQ(questions.messageRequests.first().message, QStringLiteral("Do you want to save this project?"));
    EXPECT_TRUE(questions.messageAnswers.isEmpty());
    EXPECT_TRUE(questions.popupAnswers.isEmpty());
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_EQ(Window1::existing(), nullptr);
    EXPECT_FALSE(ModuleGlobal::Window1IsOpen);
    EXPECT_FALSE(startWindow.isStartWindowOpen()) << "a quit shows no start window";
    // The clean-up took the media folders and left the files.
    EXPECT_TRUE(subfolders().isEmpty()) << subfolders().join(", ").toStdString();
    for (const QString& f : filesBefore)
        EXPECT_TRUE(QFileInfo::exists(QDir(dataFolder).filePath(f))) << f.toStdString();
    // The saved file holds the show and the cue numbers of the export.
    EXPECT_EQ(rowsInFile(saved, kMarkers), 3);
    EXPECT_EQ(rowsInFile(saved, kTracks), 1);
}

// Answered "Don't Save", the New Project question is the only one: the
// close that follows must not ask "Do you want to save this project?" again
// (the open's question already works so): a second question dismissed
// without a button would keep the project the user let go.
class NewProjectQuestion : public AppFixture {};

TEST_F(NewProjectQuestion, DontSaveAsksOnceAndClosesTheProject) {
    QTest::mouseClick(startWindow.window()->LeftButtonNew, Qt::LeftButton, Qt::NoModifier, QPoint(90, 17));
    flushDeletes();
    Window1* w = Window1::existing();
    ASSERT_NE(w, nullptr);
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Unsaved"));
    ASSERT_TRUE(ModuleDatabase::dbaAddRow(kTracks, track));
    App().SaveNeeded = true;
    questions.messageAnswers << QStringLiteral("AlternateActionButton"); // Don't Save
    EXPECT_TRUE(w->handleMenuItem(QStringLiteral("FileNewProject")));
    flushDeletes();
    QStringList asked;
    for (const MessageDialogRequest& q : std::as_const(questions.messageRequests))
        asked << q.message;
    EXPECT_EQ(asked.join(QLatin1String(" / ")).toStdString(),
              "Do you want to save before starting a new project");
    EXPECT_EQ(Window1::existing(), nullptr) << "the project the user let go is still open";
    EXPECT_TRUE(startWindow.isStartWindowOpen());
    EXPECT_EQ(rows(kTracks), 0);
    EXPECT_FALSE(App().SaveNeeded);
}

} // namespace
