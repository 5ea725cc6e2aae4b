#include "markertypes/sync/XmlMarkerImport.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/database/Transaction.h"
#include "core/global/SystemLog.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace {

// A marker as the sync carries it, within one type.
struct SyncedMarker {
    qint64 trackId;
    double position;
    QString label;
    bool operator<(const SyncedMarker& o) const {
        return std::tie(trackId, position, label) < std::tie(o.trackId, o.position, o.label);
    }
    bool operator==(const SyncedMarker& o) const {
        return trackId == o.trackId && position == o.position && label == o.label;
    }
};

QList<SyncedMarker> storedMarkers(Db& db, qint64 markerTypeId) {
    QList<SyncedMarker> markers;
    Statement rows = db.cached(QStringLiteral(
        "SELECT TRACK_LIST_INDEX_LOOKUP, POSITION, NOTE FROM MARKERS WHERE MARKER_TYPE_INDEX_LOOKUP = ?"));
    rows.bind(1, QVariant(markerTypeId));
    while (rows.step())
        markers << SyncedMarker{rows.int64(0), rows.real(1), rows.text(2)};
    rows.reset();
    std::sort(markers.begin(), markers.end());
    return markers;
}

} // namespace

bool XmlMarkerImport::parseFile(const QString& path) {
    mError.clear();
    return SyncFile::read(path, mContent, mError);
}

bool XmlMarkerImport::parseData(const QByteArray& data) {
    mError.clear();
    return SyncFile::readData(data, mContent, mError);
}

XmlMarkerImport::Result XmlMarkerImport::replaceMarkers(qint64 markerTypeId,
                                                        const QString& markerTypeName) const {
    Result result;
    Db* db = ModuleDatabase::myDB();
    if (!db) {
        result.error = QStringLiteral("the working database is not open");
        return result;
    }
    try {
        // The first track of each name, in the order the table gives them.
        QHash<QString, qint64> trackIds;
        Statement tracks = db->cached(QStringLiteral("SELECT ID, TRACK_NAME FROM TRACK_LIST"));
        while (tracks.step()) {
            const QString name = tracks.text(1);
            if (!trackIds.contains(name))
                trackIds.insert(name, tracks.int64(0));
        }
        tracks.reset();

        QList<SyncedMarker> wanted;
        for (const SyncFile::MarkerEntry& entry : mContent.markers) {
            if (entry.markerTypeName != markerTypeName)
                continue;
            const qint64 trackId = trackIds.value(entry.trackName, 0);
            if (trackId <= 0) {
                ++result.skipped;
                continue;
            }
            wanted << SyncedMarker{trackId, entry.position, entry.label};
        }
        QList<SyncedMarker> sorted = wanted;
        std::sort(sorted.begin(), sorted.end());
        if (sorted == storedMarkers(*db, markerTypeId)) {
            result.unchanged = true;
            result.ok = true;
            return result;
        }

        SystemLog::info(QStringLiteral(
                            "removeAllRows SQL = SELECT * FROM MARKERS WHERE MARKER_TYPE_INDEX_LOOKUP = '") +
                        QString::number(markerTypeId) + QStringLiteral("'"));
        Transaction tx(*db);
        Statement remove =
            db->cached(QStringLiteral("DELETE FROM MARKERS WHERE MARKER_TYPE_INDEX_LOOKUP = ?"));
        remove.bind(1, QVariant(markerTypeId));
        remove.exec();
        result.removed = db->changes();

        Statement insert = db->cached(QStringLiteral(
            "INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, MARKER_TYPE_INDEX_LOOKUP, NOTE) "
            "VALUES (?, ?, ?, ?)"));
        for (const SyncedMarker& m : wanted) {
            insert.bindAll({QVariant(m.trackId), QVariant(m.position), QVariant(markerTypeId), QVariant(m.label)});
            insert.exec();
            insert.reset();
            ++result.added;
        }
        tx.commit();
    } catch (const DbError& e) {
        result = Result();
        result.error = e.message();
        return result;
    }
    for (int i = 0; i < result.added; ++i)
        SystemLog::info(QStringLiteral("AddedMarker"));
    result.ok = true;
    return result;
}
