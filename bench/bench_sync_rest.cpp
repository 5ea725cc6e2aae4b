// What the main window costs at rest while the marker sync timer ticks every
// two seconds: a project of 5,000, 20,000 and 200,000 markers on its loaded
// track, without the sync pass (the window's own timers alone), with the
// pass and no marker type that syncs, and with one broadcasting type that
// holds one marker in a hundred. Nothing changes between passes, so the aim
// is well under 5 % of a core at 200,000 markers. Prints the share of one
// core used over 20 s of idling.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/PassThread.h"
#include "mainwindow/frame/Window1.h"
#include "markertypes/window1/MarkerTypesWindow1.h"
#include "MainWindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kSeconds = 3600.0;
constexpr int kIdleMs = 20000;

void fillProject(int markers, const QString& mediaFile, const QString& broadcastFile) {
    ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
    ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
    ModuleDatabase::dbaUpdateSQL(QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_CLOUDSYNC = 0"));
    if (!broadcastFile.isEmpty()) {
        QFile::remove(broadcastFile);
        ModuleDatabase::dbaUpdateSQL(
            QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_CLOUDSYNC = 1, MARKER_TYPE_CLOUDSYNC_FILEPATH = ? "
                           "WHERE ID = 1"),
            {QVariant(broadcastFile)});
    }
    const qint64 id = addBenchTrack(mediaFile, kSeconds);
    ModuleDatabase::dbaUpdateSQL(QStringLiteral("BEGIN"));
    for (int i = 0; i < markers; ++i) {
        DatabaseRow row;
        row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), id);
        row.setDoubleColumn(QStringLiteral("POSITION"), kSeconds * (i + 0.5) / markers);
        // A broadcasting type carries one marker in a hundred.
        row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), i % 100 == 0 ? 1 : 2 + i % 6);
        row.setTextColumn(QStringLiteral("NOTE"), QStringLiteral("cue %1").arg(i));
        ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row);
    }
    ModuleDatabase::dbaUpdateSQL(QStringLiteral("COMMIT"));
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (!prepareMainWindowBench())
        return 1;
    QTemporaryDir folder;
    const QString media = folder.filePath(QStringLiteral("bench.wav"));
    QFile(media).open(QIODevice::WriteOnly);
    const QString broadcast = folder.filePath(QStringLiteral("Out.xml"));

    enum Mode { NoPass, NothingSyncs, Broadcast };
    const char* const modeNames[] = {"no pass", "none syncs", "broadcast"};
    std::printf("%8s %12s %8s %12s\n", "markers", "sync", "passes", "% of a core");
    for (Mode mode : {NoPass, NothingSyncs, Broadcast}) {
        if (mode == NoPass)
            MarkerTypesWindow1::uninstall();
        else
            MarkerTypesWindow1::install();
        for (int markers : {5000, 20000, 200000}) {
            fillProject(markers, media, mode == Broadcast ? broadcast : QString());
            Window1* window = Window1::instance();
            window->show();
            // Let the opening and the first passes settle.
            QEventLoop settle;
            QTimer::singleShot(5000, &settle, &QEventLoop::quit);
            settle.exec();
            const int passesBefore = window->form().SyncMarkersThread->passCount();
            QElapsedTimer wall;
            wall.start();
            const double cpuStart = cpuSeconds();
            QEventLoop idle;
            QTimer::singleShot(kIdleMs, &idle, &QEventLoop::quit);
            idle.exec();
            const double share = 100.0 * (cpuSeconds() - cpuStart) / (wall.nsecsElapsed() / 1e9);
            std::printf("%8d %12s %8d %12.1f\n", markers, modeNames[mode],
                        window->form().SyncMarkersThread->passCount() - passesBefore, share);
            std::fflush(stdout);
            delete window;
        }
    }
    MarkerTypesWindow1::uninstall();
    return 0;
}
