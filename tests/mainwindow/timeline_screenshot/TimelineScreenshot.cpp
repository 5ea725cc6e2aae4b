// Shows the main window with a loaded track: a waveform made by ffmpeg from
// a generated stereo signal (or drawn here when ffmpeg is not there), a
// dozen markers of several types with fades, a selection and a hover, the
// lanes of the expanded view, a zoomed and scrolled view and the playhead;
// and writes a picture of it to the path given as the first argument, for
// a person to look at.
#include "controls/Appearance.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/support/FakeMoviePlayer.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"
#include "model/WaveformPicture.h"
#include "support/FixtureToolRun.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kSeconds = 40.0;

// A stereo signal whose loudness swells and falls, written with ffmpeg;
// false, with why on stderr, when it could not be.
bool makeSignal(const QString& file) {
    const FixtureToolRun run = ffmpegFileRun(
        file, {QStringLiteral("-protocol_whitelist"), QStringLiteral("file"), QStringLiteral("-f"),
               QStringLiteral("lavfi"), QStringLiteral("-i"),
               // Quoted: the comma of pow() would otherwise end the filter.
               QStringLiteral("aevalsrc='0.9*sin(2*PI*180*t)*pow(abs(sin(0.35*t)),1.5)*(0.6+0.4*sin(3.1*t))|"
                              "0.7*sin(2*PI*260*t)*abs(cos(0.22*t))*(0.5+0.5*abs(sin(1.3*t)))':s=8000:d=") +
                   QString::number(kSeconds)});
    if (!run.made())
        std::fprintf(stderr, "%s\n", qPrintable(run.why));
    return run.made();
}

// The waveform the real processing makes, or a drawn stand-in.
QByteArray waveformPng(const QString& folder) {
    const QString signal = QDir(folder).filePath(QStringLiteral("signal.wav"));
    if (makeSignal(signal)) {
        WaveformPicture job(signal, false);
        job.start();
        if (job.waitForFinished(60000) && job.succeeded())
            return job.picture().pngBytes();
        std::fprintf(stderr, "waveform failed: %s\n", qPrintable(job.errorText()));
    } else {
        std::fprintf(stderr, "ffmpeg not usable: drawing the waveform\n");
    }
    QImage image(1200, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(0x95, 0x95, 0x95));
    for (int x = 0; x < image.width(); ++x) {
        const double level = std::fabs(std::sin(x / 120.0)) * (0.6 + 0.4 * std::sin(x / 9.0));
        for (int channel = 0; channel < 2; ++channel) {
            const int centre = 75 + 150 * channel;
            const int h = static_cast<int>(level * 70 * (channel ? 0.8 : 1.0));
            p.drawLine(x, centre - h, x, centre + h);
        }
    }
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

qint64 addMarker(qint64 track, double position, qint64 type, bool selected, double fade) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), track);
    row.setDoubleColumn(QStringLiteral("POSITION"), position);
    row.setDoubleColumn(QStringLiteral("POSITION_OFFSET"), 0.0);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), type);
    row.setTextColumn(QStringLiteral("NOTE"), QStringLiteral("cue %1").arg(position));
    row.setDoubleColumn(QStringLiteral("FADE"), fade);
    row.setTextColumn(QStringLiteral("M_SELECTED"),
                      selected ? QStringLiteral("True") : QStringLiteral("False"));
    ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row);
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKERS"));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    applyApplicationAppearance(app);

    ModuleGlobal::resetState();
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically = false;
    ModuleGlobal::mPreferences->pUseFadeTimesForMarkers = true;
    ModuleGlobal::mPreferences->pExpandTimeline = true;
    if (!ModuleDatabase::dba_InitDB()) {
        std::fprintf(stderr, "no working database\n");
        return 1;
    }
    ModuleDatabase::dbaCreateTables();
    ModuleDatabase::dbaCreateDefaultMarkerTypes();

    QTemporaryDir folder;
    const QString media = folder.filePath(QStringLiteral("Opening Number.wav"));
    QFile(media).open(QIODevice::WriteOnly);
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Opening Number"));
    track.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), 1);
    track.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), 25);
    track.setDoubleColumn(QStringLiteral("TRACK_OFFSET"), 3600.0);
    track.setTextColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY"), media);
    track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), kSeconds);
    track.setIntegerColumn(QStringLiteral("TRACK_AUDIO_SETTING"), 0);
    track.setIntegerColumn(QStringLiteral("LTC_STRIPE"), 0);
    track.setBlobColumn(QStringLiteral("TRACK_IMAGE_PRIMARY"), waveformPng(folder.path()));
    ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), track);
    const qint64 trackId = ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));

    // A dozen markers of the seven default types, some with fades, two
    // selected.
    const struct {
        double position;
        qint64 type;
        bool selected;
        double fade;
    } markers[] = {
        {2.0, 1, false, 0.0},  {4.4, 5, false, 1.5},  {6.0, 2, false, 0.0},  {7.2, 3, true, 0.0},
        {9.6, 4, false, 2.0},  {11.0, 6, false, 0.0}, {13.0, 7, true, 1.0},  {15.8, 5, false, 0.0},
        {17.5, 1, false, 3.0}, {19.4, 3, false, 0.0}, {22.0, 6, false, 0.5}, {24.6, 2, false, 0.0},
        {27.0, 4, false, 0.0}, {31.5, 7, false, 2.5}, {36.0, 5, false, 0.0},
    };
    for (const auto& m : markers)
        addMarker(trackId, m.position, m.type, m.selected, m.fade);

    Window1::setPlayerFactory([](MoviePlayerRole) { return new FakeMoviePlayer; });
    Window1* window = Window1::instance();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    // The track load shows the timeline again through its timers.
    QTest::qWait(300);
    window->tracks().AutoArrangeTimelineHeight();
    window->timeline().fitScrollbarToTimeline();

    // Zoom to 1.6 and scroll to a quarter, as the scrollbar's handle would.
    TimelineScrollbar* bar = window->form().canvasTimelineScrollbar;
    bar->XWidth = static_cast<qint64>(bar->width() / 1.6);
    bar->ScrollStartPixelX = (bar->width() - bar->XWidth) / 4;
    window->timeline().canvasTimelineScrollbar_MouseWasDragged(bar->ScrollbarZoomLevelPercent(),
                                                               bar->ScrollStartPixelXPercent());
    window->transport().UpdateMoviePosition(14.2);
    window->state().mMarkersToDraw[5]->mHoverHighlight = true;
    window->form().TimerClockUpdaterSlow->fire();
    window->form().TimerClockUpdater->fire();
    window->form().canvasTimeline1->update();
    QTest::qWait(200);

    const QString path = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QPixmap picture = window->grab();
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
    delete window;
    return 0;
}
