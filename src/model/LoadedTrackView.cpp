/*
 * Answers what the marker records ask about the loaded track and the timeline, each time as a
 * freshly filled copy. The view set with setLoadedTrackView() comes first; without one,
 * loadedTrack() combines the main window's values with a query of TRACK_LIST, while timeline()
 * returns its defaults.
 */
#include "model/LoadedTrackView.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "model/Track.h"

namespace {
// Not owned: nothing here deletes it, so a view must be replaced or set to nullptr before it is
// destroyed.
ILoadedTrackView* gView = nullptr;
} // namespace

namespace ModelServices {

void setLoadedTrackView(ILoadedTrackView* view) { gView = view; }
ILoadedTrackView* loadedTrackView() { return gView; }

LoadedTrackInfo loadedTrack() {
    LoadedTrackInfo info;
    if (gView) {
        const Track* track = gView->loadedTrack();
        // An installed view without a track gives the defaults (ID 0, frame rate 30); the fallback
        // below is not tried.
        if (!track)
            return info;
        info.loaded = true;
        info.id = track->dbIndexID;
        info.frameRate = track->tcFrameRate;
        info.offset = track->tcOffset;
        info.primaryDuration = track->trackFilePrimaryProbeDuration;
        info.hasWaveform = track->trackImagePrimary.exists();
        return info;
    }
    // No view installed: the main window's ID and frame rate, the rest from
    // the track's row.
    const IMainWindowView& window = Services::mainWindow();
    // Read before the test for a track, so the window's frame rate is reported even when loaded is
    // false.
    info.frameRate = window.loadedTrackFrameRate();
    if (!window.hasLoadedTrack())
        return info;
    info.loaded = true;
    info.id = window.loadedTrackId();
    if (Db* db = ModuleDatabase::myDB()) {
        try {
            Statement st = db->cached(QStringLiteral(
                "SELECT TRACK_OFFSET, TRACK_FILEPATH_PRIMARY_PROBE_DURATION, length(TRACK_IMAGE_PRIMARY) "
                "FROM TRACK_LIST WHERE ID = ?"));
            st.bind(1, QVariant(info.id));
            if (st.step()) {
                info.offset = DbValue::toDouble(st.value(0));
                info.primaryDuration = DbValue::toDouble(st.value(1));
                // The query fetches the picture's length and not its bytes; a length of 0 counts
                // as no waveform.
                info.hasWaveform = DbValue::toInt64(st.value(2)) > 0;
            }
            st.reset();
        } catch (const DbError& e) {
            SystemLog::warning(QStringLiteral("Error: ") + e.message());
        }
    }
    return info;
}

TimelineGeometry timeline() {
    TimelineGeometry g;
    if (gView) {
        g.zoom = gView->timelineZoom();
        g.width = gView->timelineWidth();
        g.scrollOffset = gView->timelineScrollOffset();
    }
    return g;
}

} // namespace ModelServices
