// Times a marker list's read of every derived value it shows, for 2,000
// markers: right after a write (the type and track snapshot is read again)
// and with nothing changed, against the same reads done with one select per
// value, as lookups without a snapshot would do them.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "model/LoadedTrackView.h"
#include "model/Marker.h"
#include "model/MarkerLookup.h"
#include "model/Track.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMarkers = 2000;
// An odd number of rounds, so median() lands on a true middle value: of 21 sorted times it takes
// index 10.
constexpr int kRounds = 21;

// Gives the model fixed zoom, width and scroll figures, so pixel positions need no window.
// loadedTrack() hands out the address of the member, so a View has to outlive its registration
// with ModelServices.
class View : public ILoadedTrackView {
public:
    const Track* loadedTrack() const override { return &track; }
    double timelineZoom() const override { return 4.0; }
    double timelineWidth() const override { return 1200.0; }
    qint64 timelineScrollOffset() const override { return 300; }
    void pauseTransport() override {}
    void openTrackEditor() override {}
    Track track;
};

// Everything a marker list row and its timeline mark show.
qint64 readRow(const Marker& m) {
    // Each value read is folded into one sum that main prints at the end, so the compiler cannot
    // drop a read as unused.
    qint64 sink = 0;
    sink += m.markerPositionDisplay().size();
    sink += m.cMarkerFadeDisplay().size();
    sink += m.markerTypeName().size();
    sink += m.markerLabel.size();
    sink += m.markerColor();
    sink += m.markerShape().size();
    sink += m.markerTypeVisability();
    sink += m.markerTypeEditable();
    sink += m.cMarkerPositionInPixels();
    return sink;
}

// The same values, each type and track value with its own select.
qint64 readRowWithSelects(const Marker& m, qint64 frameRate) {
    const QString types = QStringLiteral("MARKER_TYPES");
    const QString id = QStringLiteral("ID");
    // One QVariant serves the five selects on the marker's type row below.
    const QVariant typeId(m.markerTypeIndexLookup);
    qint64 sink = 0;
    // The offset takes two selects: the marker's row gives the track's ID, and that ID finds the
    // track's row.
    const qint64 trackId = ModuleDatabase::dbaSingleIntegerQuery(QStringLiteral("MARKERS"), id, QVariant(m.markerUID),
                                                                 QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), QString());
    const double offset = ModuleDatabase::dbaSingleDoubleQuery(QStringLiteral("TRACK_LIST"), id, QVariant(trackId),
                                                               QStringLiteral("TRACK_OFFSET"), QString());
    // The offset is added here without asking pShowOffset, which main has switched on. The frame
    // rate comes from the caller and has to match the stored track's.
    sink += ModuleGlobal::secondsToHHMMSSFF(m.markerPositionSeconds + offset, frameRate).size();
    // The fade text and, further down, the pixel position come from the same Marker methods as in
    // readRow, so the two functions differ only in the type and track values.
    sink += m.cMarkerFadeDisplay().size();
    sink += ModuleDatabase::dbaSingleStringQuery(types, id, typeId, QStringLiteral("MARKER_TYPE_NAME"), QString()).size();
    sink += m.markerLabel.size();
    sink += ModuleDatabase::paletteColorOrBlack(
        ModuleDatabase::dbaSingleStringQuery(types, id, typeId, QStringLiteral("MARKER_TYPE_COLOR"), QString()));
    sink += ModuleDatabase::dbaSingleStringQuery(types, id, typeId, QStringLiteral("MARKER_TYPE_SHAPE"), QString()).size();
    sink += ModuleDatabase::dbaSingleIntegerQuery(types, id, typeId, QStringLiteral("MARKER_TYPE_VISABILITY"), QString());
    sink += ModuleDatabase::dbaSingleIntegerQuery(types, id, typeId, QStringLiteral("MARKER_TYPE_EDITABLE"), QString());
    sink += m.cMarkerPositionInPixels();
    return sink;
}

// Takes the list by value, so sorting leaves the caller's order alone. The list must not be empty;
// with an even count the upper of the two middle values is returned.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Set before the database is opened, so that any path taken from QStandardPaths lies in Qt's
    // test locations and not among the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    ModuleDatabase::dba_InitDB();
    ModuleDatabase::dbaCreateTables();
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    ModuleGlobal::mPreferences->pShowOffset = true;
    ModuleDatabase::dbaCreateDefaultMarkerTypes();

    View view;
    view.track.trackName = QStringLiteral("Show");
    // The same 25 is passed to readRowWithSelects in the rounds; change both together, or the two
    // ways format different times.
    view.track.tcFrameRate = 25;
    view.track.tcOffset = 3600.0;
    view.track.trackFilePrimaryProbeDuration = 1800.0;
    view.track.trackImagePrimary = TrackPicture::fromImage(QImage(16, 16, QImage::Format_ARGB32));
    view.track.StoreNewDBRecord();
    // CreateMarkerAtTime is given only a time, no track, so the track is stored and registered as
    // the loaded one before the loop makes markers.
    ModelServices::setLoadedTrackView(&view);

    for (int i = 0; i < kMarkers; ++i) {
        Marker m;
        // Cycles through type IDs 1 to 7: marker 6 gets type 7 and marker 7 gets type 1 again.
        m.markerTypeIndexLookup = 1 + i % 7;
        m.markerLabel = QStringLiteral("Cue %1").arg(i);
        m.markerFade = (i % 5) * 0.5;
        // The last marker, i = 1999, falls at 1999 * 0.9 + 0.37 = 1799.47 s, just inside the
        // track's 1800 s.
        m.CreateMarkerAtTime(i * 0.9 + 0.37);
    }
    const QList<Marker> list = Marker::loadForTrack(view.track.dbIndexID);

    QList<double> afterWrite, unchanged, withSelects, rebuild;
    quint64 selectsAfterWrite = 0;
    qint64 sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        // A write, as every change before a list rebuild.
        Marker first = list.first();
        // Only the copy and its database row change, from 0.0 in the first round to 2.0 in the
        // last; the markers in list keep the fade they were loaded with.
        first.markerFade = round * 0.1;
        first.UpdateDBMarkerFade();

        QElapsedTimer clock;
        // The counter is a running total, so it is read before the pass and subtracted after it.
        const quint64 selects = MarkerLookup::selectCount();
        clock.start();
        for (const Marker& m : list)
            sink += readRow(m);
        afterWrite << clock.nsecsElapsed() / 1e6;
        // Overwritten in each round: the number printed is that of the last round, not a sum.
        selectsAfterWrite = MarkerLookup::selectCount() - selects;

        // Has to follow the pass above with no write in between, since that pass has just brought
        // the snapshot up to date.
        clock.restart();
        for (const Marker& m : list)
            sink += readRow(m);
        unchanged << clock.nsecsElapsed() / 1e6;

        clock.restart();
        // Loading the rows is inside the timed part here, unlike in the other passes, which reuse
        // list.
        const QList<Marker> rebuilt = Marker::loadForTrack(view.track.dbIndexID);
        for (const Marker& m : rebuilt)
            sink += readRow(m);
        rebuild << clock.nsecsElapsed() / 1e6;

        clock.restart();
        for (const Marker& m : list)
            sink += readRowWithSelects(m, 25);
        withSelects << clock.nsecsElapsed() / 1e6;
    }

    std::printf("markers: %d, rounds: %d (medians)\n", kMarkers, kRounds);
    std::printf("every shown value, right after a write:   %8.2f ms (%llu selects)\n", median(afterWrite),
                static_cast<unsigned long long>(selectsAfterWrite));
    std::printf("every shown value, nothing changed:       %8.2f ms\n", median(unchanged));
    std::printf("list rebuild (rows read + every value):   %8.2f ms\n", median(rebuild));
    std::printf("every shown value, one select per value:  %8.2f ms\n", median(withSelects));
    // Above 1 means the snapshot is faster: 50 ms with selects against 5 ms after a write prints
    // 10.0 x.
    std::printf("speed-up of the snapshot after a write:   %8.1f x\n", median(withSelects) / median(afterWrite));
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    // The view is a local of main, so the registered pointer is cleared before it goes out of
    // scope.
    ModelServices::setLoadedTrackView(nullptr);
    return 0;
}
