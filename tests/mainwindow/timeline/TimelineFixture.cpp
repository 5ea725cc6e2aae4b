/*
 * Sets up track and marker rows with a main window open on them, then lets a test play mouse
 * gestures on the timeline and read back the outcome. Tracks go in before openOnTrack, because
 * opening the window loads the first of them. The canvas, scrollbar and timeline accessors go
 * through the window pointer, so they and the gesture helpers built on them need an open window.
 * press and release set clockNs, which the timeline reads as its clock. Results come from two
 * places: storedPosition and storedSelection query the database, while selectedIndices and
 * hoveredIndices read the markers held in memory.
 */
#include "mainwindow/timeline/TimelineFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/RowSet.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "model/Marker.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <cmath>

void TimelineFixture::SetUp() {
    Window1Fixture::SetUp();
    clockNs = 0;
}

QImage TimelineFixture::waveformImage(int width, int height) {
    // Two channels of a swelling and fading signal, grey on transparent as
    // the waveform maker draws them.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(0x95, 0x95, 0x95));
    const int half = height / 2;
    for (int x = 0; x < width; ++x) {
        const double t = static_cast<double>(x) / width;
        // The envelope stays between 0.15 and 1 and the wobble between 0.5 and 1, so at the
        // default height a line keeps inside its channel's band: half is 150, and the longest
        // reach is 75 - 2 = 73 pixels either side of the centre.
        const double envelope = 0.15 + 0.85 * std::fabs(std::sin(t * 9.0)) * (0.6 + 0.4 * std::sin(t * 53.0));
        const double wobble = 0.75 + 0.25 * std::sin(x * 1.7);
        for (int channel = 0; channel < 2; ++channel) {
            const double amplitude = envelope * wobble * (channel == 0 ? 1.0 : 0.8) * (half / 2 - 2);
            // At height 300 the centres are 75 and 225, the middle of each stacked half.
            const int centre = channel * half + half / 2;
            p.drawLine(x, centre - static_cast<int>(amplitude), x, centre + static_cast<int>(amplitude));
        }
    }
    return image;
}

QByteArray TimelineFixture::waveformPng(int width, int height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    waveformImage(width, height).save(&buffer, "PNG");
    return bytes;
}

qint64 TimelineFixture::addTrackWithWaveform(const QString& name, double duration, qint64 frameRate,
                                             bool withPicture) {
    const QString file = media.file(name + QStringLiteral(".wav"));
    // Opening for writing creates the empty file, or empties one already there under the same
    // name. It closes when touch goes out of scope.
    QFile touch(file);
    EXPECT_TRUE(touch.open(QIODevice::WriteOnly));
    const qint64 id = addTrack(name, 1, file, duration, frameRate);
    if (withPicture) {
        EXPECT_TRUE(ModuleDatabase::dbaUpdateSQL(
            QStringLiteral("UPDATE TRACK_LIST SET TRACK_IMAGE_PRIMARY = ? WHERE ID = ?"),
            {QVariant(waveformPng()), QVariant(id)}));
    }
    return id;
}

qint64 TimelineFixture::addMarker(qint64 trackId, double position, qint64 markerTypeId, bool selected,
                                  double fade) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), trackId);
    row.setDoubleColumn(QStringLiteral("POSITION"), position);
    row.setDoubleColumn(QStringLiteral("POSITION_OFFSET"), 0.0);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), markerTypeId);
    row.setTextColumn(QStringLiteral("NOTE"), QString());
    row.setDoubleColumn(QStringLiteral("FADE"), fade);
    // The selection is stored as the text True or False, which storedSelection hands back
    // unchanged.
    row.setTextColumn(QStringLiteral("M_SELECTED"),
                      selected ? QStringLiteral("True") : QStringLiteral("False"));
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKERS"));
}

// The column holds the opposite sense, editable, so locking a type writes 0 and unlocking it
// writes 1.
void TimelineFixture::setMarkerTypeLocked(qint64 markerTypeId, bool locked) {
    EXPECT_TRUE(ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_EDITABLE = ? WHERE ID = ?"),
        {QVariant(qint64(locked ? 0 : 1)), QVariant(markerTypeId)}));
}

Window1* TimelineFixture::openOnTrack() {
    // The window has to exist before its timeline's clock can be replaced. A test that destroys
    // the window must come through here again to give the next one the test clock.
    Window1* w = openWindow();
    canvas()->show();
    // The clock of the click test is the test's.
    timeline().nowNanoseconds = [this] { return clockNs; };
    return w;
}

Timeline* TimelineFixture::canvas() const {
    return window->form().canvasTimeline1;
}

TimelineScrollbar* TimelineFixture::scrollbar() const {
    return window->form().canvasTimelineScrollbar;
}

Window1Timeline& TimelineFixture::timeline() const {
    return window->timeline();
}

bool TimelineFixture::press(int x, int y, qint64 atMs) {
    // The clock is set before the handler runs, so the handler sees this time: 400 ms becomes
    // 400,000,000 ns.
    clockNs = atMs * 1'000'000;
    return timeline().canvasTimeline1_MouseDown(x, y);
}

void TimelineFixture::drag(int x, int y) {
    timeline().canvasTimeline1_MouseDrag(x, y);
}

void TimelineFixture::release(int x, int y, qint64 atMs) {
    clockNs = atMs * 1'000'000;
    timeline().canvasTimeline1_MouseUp(x, y);
}

int TimelineFixture::finishGlide(int ticks) {
    int steps = 0;
    // Steps the timer's handler directly instead of waiting for the event loop. A result equal to
    // ticks can mean that the glide was cut off while still active.
    while (scrollbar()->TimerSmoothScroll.isActive() && steps < ticks) {
        scrollbar()->TimerRun();
        ++steps;
    }
    return steps;
}

double TimelineFixture::storedPosition(qint64 markerId) const {
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT POSITION FROM MARKERS WHERE ID = ?"), {QVariant(markerId)});
    // A failed query and a missing marker both give -1.
    if (!rows || rows->afterLastRow())
        return -1.0;
    return rows->doubleColumn(QStringLiteral("POSITION"));
}

QString TimelineFixture::storedSelection(qint64 markerId) const {
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT M_SELECTED FROM MARKERS WHERE ID = ?"), {QVariant(markerId)});
    if (!rows || rows->afterLastRow())
        return QString();
    return rows->stringColumn(QStringLiteral("M_SELECTED"));
}

qint64 TimelineFixture::undoRows() const {
    return ModuleDatabase::dbaReturnRowCount(QStringLiteral("UNDO_MARKERS"), QString(), QVariant());
}

QList<int> TimelineFixture::selectedIndices() const {
    QList<int> out;
    const auto& markers = window->state().mMarkersToDraw;
    for (int i = 0; i < markers.size(); ++i)
        if (markers[i]->mSelected)
            out << i;
    return out;
}

QList<int> TimelineFixture::hoveredIndices() const {
    QList<int> out;
    const auto& markers = window->state().mMarkersToDraw;
    for (int i = 0; i < markers.size(); ++i)
        if (markers[i]->mHoverHighlight)
            out << i;
    return out;
}

QList<int> TimelineFixture::selectedRows() const {
    QList<int> out;
    const lbMarkersList* list = window->form().ListboxMarkers;
    // Column 0 stands for the whole row, and a row without an item there counts as not selected.
    for (int row = 0; row < list->rowCount(); ++row)
        if (const QTableWidgetItem* cell = list->item(row, 0); cell && cell->isSelected())
            out << row;
    return out;
}
