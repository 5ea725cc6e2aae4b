#include "markertypes/sync/SyncMarkersNow.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/RowSet.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "markertypes/sync/SyncProblems.h"
#include "markertypes/sync/XmlMarkerExport.h"
#include "markertypes/sync/XmlMarkerImport.h"

#include <QFileInfo>

namespace {

const QString kDatabaseProblem = QStringLiteral("database");

RowSetPtr select(Db& db, const QString& sql, const QVariantList& params, const QString& table) {
    Statement st = db.prepare(sql);
    st.bindAll(params);
    return RowSet::fromStatement(db, st, table);
}

QString problemKey(const char* direction, qint64 typeId) {
    return QLatin1String(direction) + QLatin1Char(':') + QString::number(typeId);
}

void broadcast(Db& db, const RowSet& type) {
    const qint64 typeId = type.intColumn(QStringLiteral("ID"));
    const QString path = type.stringColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"));
    const RowSetPtr rows =
        select(db, QStringLiteral("SELECT * FROM MARKERS WHERE MARKER_TYPE_INDEX_LOOKUP = ?"),
               {QVariant(typeId)}, QStringLiteral("MARKERS"));
    XmlMarkerExport exporter;
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
        Marker m;
        m.markerUID = rows->intColumn(QStringLiteral("ID"));
        m.markerPositionSeconds = rows->doubleColumn(QStringLiteral("POSITION"));
        m.markerTypeIndexLookup = rows->intColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"));
        m.markerLabel = rows->stringColumn(QStringLiteral("NOTE"));
        m.markerFade = rows->doubleColumn(QStringLiteral("FADE"));
        exporter.markersToExport << m;
    }
    QString error;
    if (exporter.writeXMLMarkers(path, &error)) {
        SyncProblems::clear(problemKey("broadcast", typeId));
        return;
    }
    SyncProblems::report(problemKey("broadcast", typeId),
                         QStringLiteral("The markers of \"%1\" could not be broadcast to %2: %3.")
                             .arg(type.stringColumn(QStringLiteral("MARKER_TYPE_NAME")), path, error));
}

void listen(const RowSet& type) {
    const qint64 typeId = type.intColumn(QStringLiteral("ID"));
    const QString name = type.stringColumn(QStringLiteral("MARKER_TYPE_NAME"));
    const QString path = type.stringColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"));
    const QString key = problemKey("listen", typeId);
    // A file that is not there (deleted, moved, its volume unmounted) is
    // passed over without a word; the markers stay until it is back.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QString kept =
        QStringLiteral("The markers of \"%1\" were kept: the sync file %2 could not be read: %3.");
    if (!QFileInfo(path).isAbsolute()) {
        SyncProblems::report(key, kept.arg(name, path, QStringLiteral("the path is not absolute")));
        return;
    }
    XmlMarkerImport importer;
    if (!importer.parseFile(path)) {
        SyncProblems::report(key, kept.arg(name, path, importer.errorString()));
        return;
    }
    const XmlMarkerImport::Result result = importer.replaceMarkers(typeId, name);
    if (!result.ok) {
        SyncProblems::report(key, QStringLiteral("DB Error: ") + result.error);
        return;
    }
    SyncProblems::clear(key);
    if (result.removed > 0 || !importer.content().markers.isEmpty()) {
        App().SaveNeeded = true;
        ModuleGlobal::AutoBackupChangesToSave = true;
    }
}

} // namespace

namespace ModuleGlobal {

bool SyncMarkersNow() {
    Db* db = ModuleDatabase::myDB();
    if (!db)
        return false;
    // Another project: its problems are news, even where they read the same.
    static const Db* lastDatabase = nullptr;
    if (db != lastDatabase) {
        SyncProblems::forgetAll();
        lastDatabase = db;
    }
    try {
        const RowSetPtr broadcasters =
            select(*db, QStringLiteral("SELECT * FROM MARKER_TYPES WHERE MARKER_TYPE_CLOUDSYNC = ?"),
                   {QVariant(qint64(1))}, QStringLiteral("MARKER_TYPES"));
        for (broadcasters->moveFirst(); !broadcasters->afterLastRow(); broadcasters->moveNext())
            broadcast(*db, *broadcasters);

        const RowSetPtr listeners =
            select(*db, QStringLiteral("SELECT * FROM MARKER_TYPES WHERE MARKER_TYPE_CLOUDSYNC = ?"),
                   {QVariant(qint64(2))}, QStringLiteral("MARKER_TYPES"));
        for (listeners->moveFirst(); !listeners->afterLastRow(); listeners->moveNext())
            listen(*listeners);
    } catch (const DbError& e) {
        SyncProblems::report(kDatabaseProblem, QStringLiteral("DB Error: ") + e.message());
        return false;
    }
    SyncProblems::clear(kDatabaseProblem);
    return true;
}

} // namespace ModuleGlobal
