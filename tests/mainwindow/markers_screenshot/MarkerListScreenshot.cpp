// Shows the main window on a track with a marker list of several types:
// labels long and short, fades, a locked type, a type that listens to a
// sync file, two markers in the same frame, a stored selection, a marker
// made from the marker-type bar, and a pressed button on the bar; writes a
// picture of it to the path given as the first argument, for a person to
// look at.
#include "controls/Appearance.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/support/FakeMoviePlayer.h"
#include "mainwindow/transport/Window1Transport.h"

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

// Stored as the track's probed duration, since the media file made below is empty. The markers and
// the playhead position have to lie within it.
constexpr double kSeconds = 90.0;

// A drawn stand-in for the track's waveform.
QByteArray waveformPng() {
    QImage image(1200, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(0x95, 0x95, 0x95));
    for (int x = 0; x < image.width(); ++x) {
        // The slow sine shapes lobes about 283 pixels wide, and the fast one ripples between 0.10
        // and 1.00, so the level stays within 0 to 1.
        const double level = std::fabs(std::sin(x / 90.0)) * (0.55 + 0.45 * std::sin(x / 7.0));
        for (int channel = 0; channel < 2; ++channel) {
            // The channels are centred on rows 75 and 225 of the 300. At full level the first
            // reaches 70 rows either way (5 to 145) and the second 59 (166 to 284), so they do not
            // overlap.
            const int centre = 75 + 150 * channel;
            const int h = static_cast<int>(level * 70 * (channel ? 0.85 : 1.0));
            p.drawLine(x, centre - h, x, centre + h);
        }
    }
    // Painting has to be finished before the image is encoded.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void addMarker(qint64 track, double position, qint64 type, const QString& note, bool selected, double fade) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), track);
    row.setDoubleColumn(QStringLiteral("POSITION"), position);
    row.setDoubleColumn(QStringLiteral("POSITION_OFFSET"), 0.0);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), type);
    row.setTextColumn(QStringLiteral("NOTE"), note);
    row.setDoubleColumn(QStringLiteral("FADE"), fade);
    row.setTextColumn(QStringLiteral("EXEC_REF"), QStringLiteral("EXEC_REF"));
    row.setTextColumn(QStringLiteral("EXEC_ACTION"), QStringLiteral("EXEC_ACTION"));
    row.setTextColumn(QStringLiteral("M_SELECTED"),
                      selected ? QStringLiteral("True") : QStringLiteral("False"));
    ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row);
}

} // namespace

// Returns 2 when the output path is missing, 1 when the database, the window or the picture fails,
// and 0 once the picture is written.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    // Has to come before anything looks up a standard location, so that preferences go to the test
    // location and not to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    applyApplicationAppearance(app);

    ModuleGlobal::resetState();
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically = false;
    ModuleGlobal::mPreferences->pUseFadeTimesForMarkers = true;
    // Nobody is there to type a label when the Lighting button is pressed further down.
    ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;
    ModuleGlobal::mPreferences->pUseFadeTimeDefault = 1.5;
    if (!ModuleDatabase::dba_InitDB()) {
        std::fprintf(stderr, "no working database\n");
        return 1;
    }
    ModuleDatabase::dbaCreateTables();
    // The default types have to exist before the two updates below, which would otherwise match no
    // row.
    ModuleDatabase::dbaCreateDefaultMarkerTypes();
    // Video locked, Audio listening to a sync file.
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_EDITABLE = ? WHERE ID = ?"),
        {QVariant(0), QVariant(3)});
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_CLOUDSYNC = ? WHERE ID = ?"),
        {QVariant(2), QVariant(2)});

    // The folder is deleted with this object at the end of main(), after the window that uses the
    // file in it.
    QTemporaryDir folder;
    const QString media = folder.filePath(QStringLiteral("Finale.wav"));
    // The temporary QFile creates an empty file and closes it at once. That is enough, because the
    // fake player never reads it.
    QFile(media).open(QIODevice::WriteOnly);
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Finale"));
    track.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), 1);
    track.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), 25);
    track.setDoubleColumn(QStringLiteral("TRACK_OFFSET"), 0.0);
    track.setTextColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY"), media);
    track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), kSeconds);
    track.setIntegerColumn(QStringLiteral("TRACK_AUDIO_SETTING"), 0);
    track.setIntegerColumn(QStringLiteral("LTC_STRIPE"), 0);
    track.setBlobColumn(QStringLiteral("TRACK_IMAGE_PRIMARY"), waveformPng());
    ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), track);
    const qint64 trackId = ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));

    // Types are given by ID. The positions all fall on whole frames at 25 fps, for example 4.48 s
    // is frame 112 and 18.76 s is frame 469. The two markers at 6.0 make the shared frame, and the
    // empty note shows a row without a label.
    const struct {
        double position;
        qint64 type;
        const char* note;
        bool selected;
        double fade;
    } markers[] = {
        {1.0, 1, "House to half", false, 0.0},
        {4.48, 5, "Wash up, slow", false, 2.5},
        {6.0, 2, "Playback in", false, 0.0},
        {6.0, 4, "Same frame as the playback", false, 0.0},
        {9.6, 3, "Locked: projection cue", false, 0.0},
        {12.2, 6, "Gerbs downstage", true, 0.0},
        {14.0, 7, "Truss flies out while the chorus builds towards the key change", true, 0.5},
        {18.76, 5, "Blackout", false, 0.0},
        {22.0, 1, "Dancers enter", false, 3.0},
        {27.4, 4, "", false, 0.0},
        {31.0, 5, "Bump", false, 0.0},
    };
    // Added before the window is created, so they are in the database when it loads the track.
    for (const auto& m : markers)
        addMarker(trackId, m.position, m.type, QString::fromLatin1(m.note), m.selected, m.fade);

    // The factory has to be set before instance() creates the window, or the window would make its
    // players without it.
    Window1::setPlayerFactory([](MoviePlayerRole) { return new FakeMoviePlayer; });
    Window1* window = Window1::instance();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    // Keeps the event loop running a little longer, so that work still queued after the first
    // exposure gets done.
    QTest::qWait(300);

    // One marker made the way a user makes it: a press of the Lighting
    // button at the playhead.
    window->transport().UpdateMoviePosition(35.5);
    // Lighting is type 5 but column 4 in the highlight below, because columns count from zero and
    // all seven default types are visible.
    window->markers().LozengeButtonAction(5);
    // Its button drawn pressed, as until the highlight timer clears it.
    window->form().TimerClearLozengeHighlight->setRunMode(ModeTimer::Off);
    lbMarkerTypes* bar = window->form().lbMarkerTypes1;
    bar->mHighlightColumn = 4;
    // The highlight field is set directly, so a repaint has to be requested; the wait after it
    // lets that paint happen.
    bar->update();
    QTest::qWait(200);

    const QString path = QString::fromLocal8Bit(argv[1]);
    // save() does not create missing folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QPixmap picture = window->grab();
    // No format is passed, so Qt picks it from the file name's suffix; a suffix it cannot write
    // ends in the error below.
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
    // Widgets have to be gone before the QApplication, which is destroyed when main() returns.
    delete window;
    return 0;
}
