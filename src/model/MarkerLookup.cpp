/*
 * Answers lookups of marker types and tracks from memory, and asks the database which track a
 * marker is on. snapshot() reads MARKER_TYPES and TRACK_LIST whole into two hashes and does so
 * again once ModuleDatabase::dataVersion() differs from the version it kept. The snapshot and the
 * counter are shared without a lock, so calls must not overlap on several threads.
 */
#include "model/MarkerLookup.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"

namespace MarkerLookup {
namespace {

struct Snapshot {
    bool valid = false;
    quint64 version = 0;
    QHash<qint64, TypeValues> types;
    QHash<qint64, TrackValues> tracks;
};

Snapshot gSnapshot;
// Counts the SELECTs started here: a full reload adds 2, a trackOfMarker() call with an open
// database 1.
quint64 gSelects = 0;
// Shared answers for IDs without a row, which let the lookups return a reference in every case.
const TypeValues kNoType;
const TrackValues kNoTrack;

// Only exactly 1 counts as true; NULL, 0, 2 and the rest are false.
bool isOne(const QVariant& v) { return v.isValid() && !v.isNull() && DbValue::toDouble(v) == 1.0; }

void showError(const DbError& e) { ModuleGlobal::MessageBoxPro(QStringLiteral("Error: ") + e.message()); }

const Snapshot& snapshot() {
    const quint64 version = ModuleDatabase::dataVersion();
    if (gSnapshot.valid && gSnapshot.version == version)
        return gSnapshot;
    gSnapshot = Snapshot();
    gSnapshot.valid = true;
    // A failed read is kept as an empty snapshot for this version, so that a
    // broken table gives one message and not one per marker and value.
    gSnapshot.version = version;
    Db* db = ModuleDatabase::myDB();
    // Without a database the empty snapshot stands for this version, and lookups give the
    // defaults.
    if (!db)
        return gSnapshot;
    try {
        ++gSelects;
        Statement types = db->cached(QStringLiteral(
            "SELECT ID, MARKER_TYPE_COLOR, MARKER_TYPE_SHAPE, MARKER_TYPE_NAME, MARKER_TYPE_CLOUDSYNC, "
            "MARKER_TYPE_EDITABLE, MARKER_TYPE_VISABILITY FROM MARKER_TYPES"));
        while (types.step()) {
            const qint64 id = types.int64(0);
            if (gSnapshot.types.contains(id))
                continue; // the first row of an ID answers, as a lookup would
            TypeValues t;
            t.found = true;
            t.color = ModuleDatabase::paletteColorOrBlack(DbValue::toText(types.value(1)));
            t.shape = DbValue::toText(types.value(2));
            t.name = DbValue::toText(types.value(3));
            t.cloudSync = DbValue::toInt64(types.value(4));
            t.editable = isOne(types.value(5));
            t.visible = isOne(types.value(6));
            gSnapshot.types.insert(id, t);
        }
        ++gSelects;
        Statement tracks = db->cached(QStringLiteral("SELECT ID, TRACK_NAME, TRACK_OFFSET FROM TRACK_LIST"));
        while (tracks.step()) {
            const qint64 id = tracks.int64(0);
            if (gSnapshot.tracks.contains(id))
                continue;
            TrackValues t;
            t.found = true;
            t.name = DbValue::toText(tracks.value(1));
            t.offset = DbValue::toDouble(tracks.value(2));
            gSnapshot.tracks.insert(id, t);
        }
    } catch (const DbError& e) {
        // Both hashes are emptied even when only the second SELECT failed, so no lookup is
        // answered from a half-read table. This comes before the message, so a lookup made while
        // it shows finds the finished, empty snapshot.
        gSnapshot.types.clear();
        gSnapshot.tracks.clear();
        showError(e);
    }
    return gSnapshot;
}

} // namespace

// The reference points into the snapshot and ends with the next reload; copy what must outlast a
// change of the data.
const TypeValues& markerType(qint64 markerTypeId) {
    const Snapshot& s = snapshot();
    const auto it = s.types.constFind(markerTypeId);
    return it == s.types.constEnd() ? kNoType : it.value();
}

const TrackValues& track(qint64 trackId) {
    const Snapshot& s = snapshot();
    const auto it = s.tracks.constFind(trackId);
    return it == s.tracks.constEnd() ? kNoTrack : it.value();
}

// Runs a query at each call, which is why Marker::markerTrackID() keeps the answer. 0 stands for
// no database, no such marker and a failed query alike.
qint64 trackOfMarker(qint64 markerId) {
    Db* db = ModuleDatabase::myDB();
    if (!db)
        return 0;
    try {
        ++gSelects;
        Statement st = db->cached(QStringLiteral("SELECT TRACK_LIST_INDEX_LOOKUP FROM MARKERS WHERE ID = ?"));
        st.bind(1, QVariant(markerId));
        return st.step() ? DbValue::toInt64(st.value(0)) : 0;
    } catch (const DbError& e) {
        showError(e);
        return 0;
    }
}

quint64 selectCount() { return gSelects; }

} // namespace MarkerLookup
