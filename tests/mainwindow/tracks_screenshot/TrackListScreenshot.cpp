// Shows the main window with three tracks in the track list, made from media
// files generated with ffmpeg the way a drop makes them, and the film track
// loaded into the real players; writes a picture of it to the path given as
// the first argument, for a person to look at.
#include "controls/Appearance.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/MediaEnvironment.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "model/MediaTools.h"
#include "model/Track.h"
#include "model/TrackFromFile.h"
#include "support/FixtureToolRun.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// The file made by ffmpeg from the arguments; false, with why on stderr,
// when it could not be.
bool generate(const QStringList& arguments, const QString& out) {
    const FixtureToolRun run = ffmpegFileRun(out, arguments);
    if (!run.made())
        std::fprintf(stderr, "%s\n", qPrintable(run.why));
    return run.made();
}

bool makeTrack(const QString& file) {
    TrackFromFile* job = Track::CreateNewtrackFromFile(file);
    const bool done = job->waitForFinished(120000) && job->succeeded();
    if (!done)
        std::fprintf(stderr, "no track from %s: %s\n", qPrintable(file), qPrintable(job->errorText()));
    delete job;
    return done;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    prepareMediaEnvironment();
    QApplication app(argc, argv);
    applyApplicationAppearance(app);

    QTemporaryDir folder;
    MediaTools::setApplicationFolderOverride(folder.filePath(QStringLiteral("app")));

    ModuleGlobal::resetState();
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically = false;
    ModuleGlobal::mPreferences->pTrackDefaultFrameRate = 25;
    if (!ModuleDatabase::dba_InitDB()) {
        std::fprintf(stderr, "no working database\n");
        return 1;
    }
    ModuleDatabase::dbaCreateTables();
    ModuleDatabase::dbaCreateDefaultMarkerTypes();

    // A 16:9 film with a tone, and two songs.
    const QString film = folder.filePath(QStringLiteral("Opening Film.mp4"));
    const QString song = folder.filePath(QStringLiteral("Verse Medley.wav"));
    const QString finale = folder.filePath(QStringLiteral("Finale.wav"));
    if (!generate({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=8", "-f", "lavfi", "-i",
                   "sine=frequency=330:duration=8", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                   "-shortest"},
                  film) ||
        !generate({"-f", "lavfi", "-i", "sine=frequency=220:duration=12", "-ac", "2"}, song) ||
        !generate({"-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-af", "volume=0.5", "-ac", "2"},
                  finale))
        return 1;
    for (const QString& file : {film, song, finale})
        if (!makeTrack(file))
            return 1;

    Window1* window = Window1::instance();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    // The film track is loaded by the opening; its timeline comes back
    // through the finishing timers and the film shows its first frame.
    QTest::qWait(1500);
    lbSourceList* list = window->form().lbSources;
    std::printf("rows: %d, loaded: %s\n", list->rowCount(),
                window->state().LoadedTrack ? qPrintable(window->state().LoadedTrack->trackName) : "none");

    const QString path = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The screen's picture holds the video surface, which renders outside
    // the widget tree; without a real screen the widgets draw themselves.
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->screen())
        picture = window->screen()->grabWindow(window->winId());
    if (picture.isNull())
        picture = window->grab();
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
    delete window;
    MediaTools::setApplicationFolderOverride(QString());
    return list ? 0 : 1;
}
