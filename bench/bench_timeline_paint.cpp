// Times the timeline's paint on the built 754-px canvas for 0, 1,000 and
// 10,000 markers, at zoom 1 and at the deepest zoom of the scrollbar (a
// 40-px handle), with fade wedges and lanes on; the marker list's full
// rebuild; and the rebuild of the
// marker lookups that every step of a scrollbar glide runs. A paint runs up
// to thirty times a second during playback, so it must stay well under
// 33 ms; at 1,000 markers the aim is under 8 ms.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "MainWindowBench.h"
#include "model/Marker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

constexpr double kSeconds = 600.0;
constexpr int kRounds = 40;

void fillProject(int markers, const QString& mediaFile) {
    ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
    ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
    const qint64 id = addBenchTrack(mediaFile, kSeconds, benchWaveformPng(kSeconds));
    ModuleDatabase::dbaUpdateSQL(QStringLiteral("BEGIN"));
    for (int i = 0; i < markers; ++i) {
        DatabaseRow row;
        row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), id);
        row.setDoubleColumn(QStringLiteral("POSITION"), kSeconds * (i + 0.5) / markers);
        row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), 1 + i % 7);
        row.setDoubleColumn(QStringLiteral("FADE"), i % 3 == 0 ? 1.5 : 0.0);
        row.setTextColumn(QStringLiteral("M_SELECTED"),
                          i % 10 == 0 ? QStringLiteral("True") : QStringLiteral("False"));
        ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row);
    }
    ModuleDatabase::dbaUpdateSQL(QStringLiteral("COMMIT"));
}

// The median paint. A warm paint finds the markers as the previous paint
// drew them (playback: only the playhead moves); a cold one after a change
// that shows (a selection), so the markers are drawn anew.
double millisecondsPerPaint(Window1* window, bool cold) {
    Timeline* canvas = window->form().canvasTimeline1;
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    auto& markers = window->state().mMarkersToDraw;
    QList<double> times;
    for (int round = 0; round < kRounds; ++round) {
        if (cold && !markers.isEmpty()) {
            Marker& m = *markers[markers.size() / 2];
            m.mSelected = !m.mSelected;
        }
        QPainter p(&image);
        QElapsedTimer clock;
        clock.start();
        emit canvas->Paint(p);
        times << clock.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (!prepareMainWindowBench())
        return 1;
    ModuleGlobal::mPreferences->pUseFadeTimesForMarkers = true;
    ModuleGlobal::mPreferences->pExpandTimeline = true;
    QTemporaryDir folder;
    const QString media = folder.filePath(QStringLiteral("bench.wav"));
    QFile(media).open(QIODevice::WriteOnly);

    std::printf("%8s %8s %14s %14s %14s\n", "markers", "zoom", "ms warm paint", "ms cold paint", "ms per lookup");
    double worstAtZoom1 = 0.0;
    for (int markers : {0, 1000, 10000}) {
        fillProject(markers, media);
        Window1* window = Window1::instance();
        window->form().canvasTimeline1->resize(754, 150 + 26 * 7);
        window->state().mPlayheadPositionInSeconds = kSeconds / 3;
        for (double zoom : {1.0, 754.0 / 40.0}) {
            window->timeline().canvasTimelineScrollbar_MouseWasDragged(zoom, 0.5);
            QElapsedTimer clock;
            clock.start();
            for (int round = 0; round < kRounds; ++round)
                window->timeline().rebuildMarkerLookups();
            const double lookup = clock.nsecsElapsed() / 1e6 / kRounds;
            const double warm = millisecondsPerPaint(window, false);
            const double cold = millisecondsPerPaint(window, true);
            if (markers == 10000 && zoom == 1.0)
                worstAtZoom1 = std::max(warm, cold);
            std::printf("%8d %8.2f %14.3f %14.3f %14.3f\n", markers, zoom, warm, cold, lookup);
        }
        // The marker list's full rebuild (rows read, values, the list's rows).
        QList<double> rebuilds;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer clock;
            clock.start();
            window->markers().UpdateMarkersToListbox();
            rebuilds << clock.nsecsElapsed() / 1e6;
        }
        std::sort(rebuilds.begin(), rebuilds.end());
        // The same into an emptied list (a track just loaded), where no cell
        // of the list before can be written again.
        QList<double> fresh;
        for (int round = 0; round < 5; ++round) {
            window->form().ListboxMarkers->setRowCount(0);
            QElapsedTimer clock;
            clock.start();
            window->markers().UpdateMarkersToListbox();
            fresh << clock.nsecsElapsed() / 1e6;
        }
        std::sort(fresh.begin(), fresh.end());
        std::printf("%8d markers: marker list rebuild %.2f ms, into an empty list %.2f ms\n", markers,
                    rebuilds[rebuilds.size() / 2], fresh[fresh.size() / 2]);
        delete window;
    }
    std::printf("10,000 markers at zoom 1: slowest paint %.2f ms = %.2f of the 8 ms goal\n", worstAtZoom1,
                worstAtZoom1 / 8.0);
    return 0;
}
