/*
 * Brings the markers of a sync file into the MARKERS table of the working database. parseFile or
 * parseData fills mContent, which replaceMarkers or addMarkers then passes through writeMarkers,
 * so parsing has to come first. Replacing swaps all rows of one marker type for those in the file,
 * while adding leaves existing rows alone. importFile runs the adding route from path check to log
 * line. A DbError is caught and handed back as text in the result.
 */
#include "markertypes/sync/XmlMarkerImport.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/database/Transaction.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <tuple>

// Callers must stop on false: a failed read leaves mContent empty, and replaceMarkers would then
// remove every row of the type.
bool XmlMarkerImport::parseFile(const QString& path) {
    mError.clear();
    return SyncFile::read(path, mContent, mError);
}

bool XmlMarkerImport::parseData(const QByteArray& data) {
    mError.clear();
    return SyncFile::readData(data, mContent, mError);
}

namespace {

// The first row of each name, in the order the table gives them.
QHash<QString, qint64> firstIdsByName(Db& db, const QString& sql) {
    QHash<QString, qint64> ids;
    Statement rows = db.cached(sql);
    while (rows.step()) {
        const QString name = rows.text(1);
        // With rows (3, "Hits") and (7, "Hits") the name stands for 3; the later row is ignored.
        if (!ids.contains(name))
            ids.insert(name, rows.int64(0));
    }
    // Ends the read, so the cached statement holds no open cursor when the writes begin.
    rows.reset();
    return ids;
}

// A marker as the sync carries it.
struct SyncedMarker {
    qint64 trackId;
    qint64 typeId;
    double position;
    QString label;
    // Any consistent order would do, since it only lines up two lists for comparison. It has to
    // cover the same fields as operator==, or equal sets could sort differently.
    bool operator<(const SyncedMarker& o) const {
        return std::tie(trackId, typeId, position, label) < std::tie(o.trackId, o.typeId, o.position, o.label);
    }
    bool operator==(const SyncedMarker& o) const {
        return trackId == o.trackId && typeId == o.typeId && position == o.position && label == o.label;
    }
};

// Sorted because writeMarkers compares this list element by element with its own sorted one.
QList<SyncedMarker> storedMarkers(Db& db, qint64 markerTypeId) {
    QList<SyncedMarker> markers;
    Statement rows = db.cached(QStringLiteral(
        "SELECT TRACK_LIST_INDEX_LOOKUP, POSITION, NOTE FROM MARKERS WHERE MARKER_TYPE_INDEX_LOOKUP = ?"));
    rows.bind(1, QVariant(markerTypeId));
    while (rows.step())
        markers << SyncedMarker{rows.int64(0), markerTypeId, rows.real(1), rows.text(2)};
    rows.reset();
    std::sort(markers.begin(), markers.end());
    return markers;
}

// Columns not named here, ID and FADE among them, are left to the table; a replace carries neither
// over from the removed rows.
const QString kInsertMarker = QStringLiteral(
    "INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, MARKER_TYPE_INDEX_LOOKUP, NOTE) VALUES (?, ?, ?, ?)");

} // namespace

// Writes the parsed markers in one transaction. With a type, that type's
// rows go first and only its elements are taken; without one, each element
// is taken under the type its name finds and nothing is removed.
XmlMarkerImport::Result XmlMarkerImport::writeMarkers(std::optional<qint64> onlyTypeId,
                                                      const QString& onlyTypeName) const {
    Result result;
    Db* db = ModuleDatabase::myDB();
    if (!db) {
        result.error = QStringLiteral("the working database is not open");
        return result;
    }
    try {
        QHash<QString, qint64> typeIds;
        // With a given type the map holds just that ID, so another type of the same name cannot
        // draw the markers to itself.
        if (onlyTypeId)
            typeIds.insert(onlyTypeName, *onlyTypeId);
        else
            typeIds = firstIdsByName(*db, QStringLiteral("SELECT ID, MARKER_TYPE_NAME FROM MARKER_TYPES"));
        const QHash<QString, qint64> trackIds =
            firstIdsByName(*db, QStringLiteral("SELECT ID, TRACK_NAME FROM TRACK_LIST"));

        QList<SyncedMarker> wanted;
        for (const SyncFile::MarkerEntry& entry : mContent.markers) {
            if (onlyTypeId && entry.markerTypeName != onlyTypeName)
                continue;
            // A stored ID may be any integer, 0 and below included.
            const auto track = trackIds.constFind(entry.trackName);
            const auto type = typeIds.constFind(entry.markerTypeName);
            if (track == trackIds.constEnd() || type == typeIds.constEnd()) {
                // Only elements without a matching track or type count as skipped. When replacing
                // "Hits", a "Cues" element was passed over above and is not counted, while a
                // "Hits" element on an unknown track is.
                ++result.skipped;
                continue;
            }
            wanted << SyncedMarker{*track, *type, entry.position, entry.label};
        }
        if (onlyTypeId) {
            // Markers equal to the project's (in any order) change nothing.
            QList<SyncedMarker> sorted = wanted;
            // A copy is sorted so that wanted keeps the file's order for the inserts. Duplicates
            // count: two equal markers in the file against one stored row is a change.
            std::sort(sorted.begin(), sorted.end());
            if (sorted == storedMarkers(*db, *onlyTypeId)) {
                result.unchanged = true;
                result.ok = true;
                return result;
            }
            SystemLog::info(
                QStringLiteral("removeAllRows SQL = SELECT * FROM MARKERS WHERE MARKER_TYPE_INDEX_LOOKUP = '") +
                QString::number(*onlyTypeId) + QStringLiteral("'"));
        }

        // Opened only after the comparison, so an unchanged set writes no row. The commit is
        // reached only when the delete and every insert went through.
        Transaction tx(*db);
        if (onlyTypeId) {
            Statement remove =
                db->cached(QStringLiteral("DELETE FROM MARKERS WHERE MARKER_TYPE_INDEX_LOOKUP = ?"));
            remove.bind(1, QVariant(*onlyTypeId));
            remove.exec();
            // Read before the inserts, because changes() speaks of the latest statement that wrote
            // rows.
            result.removed = db->changes();
        }
        Statement insert = db->cached(kInsertMarker);
        for (const SyncedMarker& m : wanted) {
            insert.bindAll({QVariant(m.trackId), QVariant(m.position), QVariant(m.typeId), QVariant(m.label)});
            insert.exec();
            // SQLite refuses new bindings on a statement that has run and was not reset.
            insert.reset();
            ++result.added;
        }
        tx.commit();
    } catch (const DbError& e) {
        // Drops the counts gathered so far, since the rows behind them were not committed.
        result = Result();
        result.error = e.message();
        return result;
    }
    for (int i = 0; i < result.added; ++i)
        SystemLog::info(QStringLiteral("AddedMarker"));
    result.ok = true;
    return result;
}

// Elements are matched by exact name, so markerTypeName has to be the name the file uses; if none
// match, the type ends up without markers.
XmlMarkerImport::Result XmlMarkerImport::replaceMarkers(qint64 markerTypeId,
                                                        const QString& markerTypeName) const {
    return writeMarkers(markerTypeId, markerTypeName);
}

// Nothing is compared with the stored rows, so importing the same file twice adds its markers
// twice.
XmlMarkerImport::Result XmlMarkerImport::addMarkers() const {
    return writeMarkers(std::nullopt, QString());
}

// An empty return means success, even if every element was skipped.
QString XmlMarkerImport::importFile(const QString& path) {
    if (!QFileInfo(path).isAbsolute())
        return QStringLiteral("the path is not absolute");
    if (!QFileInfo::exists(path))
        return QStringLiteral("there is no such file");
    XmlMarkerImport importer;
    if (!importer.parseFile(path))
        return importer.errorString();
    const Result result = importer.addMarkers();
    if (!result.ok)
        return QStringLiteral("DB Error: ") + result.error;
    // Marking the project changed happens here, not in writeMarkers; a caller of replaceMarkers
    // has to do it itself.
    if (result.added > 0) {
        App().SaveNeeded = true;
        ModuleGlobal::AutoBackupChangesToSave = true;
    }
    ModuleGlobal::log(QStringLiteral("Imported markers: ") + QString::number(result.added) +
                      QStringLiteral(", skipped: ") + QString::number(result.skipped));
    return {};
}
