#include "markertypes/sync/SyncMarkersNow.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/RowSet.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "markertypes/sync/SyncFile.h"
#include "markertypes/sync/SyncProblems.h"
#include "markertypes/sync/XmlMarkerExport.h"
#include "markertypes/sync/XmlMarkerImport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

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

// What a pass remembers of a sync file, so that the next one can tell an
// untouched file without reading it: its time of last change (to the
// millisecond, UTC) and its size.
QString fileStamp(const QFileInfo& file) {
    return file.lastModified().toUTC().toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
           QString::number(file.size());
}

// Written straight, not through the row functions: the stamp is the pass's
// own bookkeeping, not a change of the project to save or back up.
void storeFileStamp(Db& db, qint64 typeId, const QString& stamp) {
    Statement st = db.cached(QStringLiteral(
        "UPDATE MARKER_TYPES SET MARKER_TYPE_CLOUDSYNC_FILE_MODIFICATION_DATETIME = ? WHERE ID = ?"));
    st.bindAll({QVariant(stamp), QVariant(typeId)});
    st.exec();
}

// Per marker type of the open project, what the last pass that dealt with
// its file left: the working database's version (ModuleDatabase::dataVersion,
// which moves with every row written, by anyone) and the file's stamp. While
// both stay, the next pass has nothing to do for the type.
//
// A file written again within one tick of the file system's clock (a few
// milliseconds, a whole second on some file systems) keeps its time, and
// with a text as long its size: its stamp does not tell the change. So a
// stamp taken while the file's time is that recent is trusted only together
// with what the file held then (its hash), which the next pass compares.
struct Dealt {
    quint64 version = 0;
    QString stamp;
    QByteArray recentContents;
};
constexpr qint64 kFileClockTickMs = 2000;

QByteArray contentsHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

bool changedWithinATick(const QString& path) {
    const QFileInfo file(path);
    return file.exists() && file.lastModified().msecsTo(QDateTime::currentDateTimeUtc()) < kFileClockTickMs;
}

Dealt dealtWith(const QString& path, const QString& stamp) {
    return Dealt{ModuleDatabase::dataVersion(), stamp, changedWithinATick(path) ? contentsHash(path) : QByteArray()};
}
QHash<qint64, Dealt>& broadcastDealt() {
    static QHash<qint64, Dealt> dealt;
    return dealt;
}
QHash<qint64, Dealt>& listenDealt() {
    static QHash<qint64, Dealt> dealt;
    return dealt;
}

bool stillDealtWith(QHash<qint64, Dealt>& dealt, qint64 typeId, const QString& path, const QString& stamp) {
    const auto it = dealt.find(typeId);
    if (it == dealt.end() || it->version != ModuleDatabase::dataVersion() || it->stamp != stamp)
        return false;
    if (it->recentContents.isEmpty())
        return true;
    if (contentsHash(path) != it->recentContents)
        return false;
    // Once the file's time is a tick old, a change would show in its stamp.
    if (!changedWithinATick(path))
        it->recentContents.clear();
    return true;
}

void broadcast(Db& db, const RowSet& type) {
    const qint64 typeId = type.intColumn(QStringLiteral("ID"));
    const QString path = type.stringColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"));
    // Nothing written to the project and nothing done to the file since
    // this type's file was last written whole.
    if (stillDealtWith(broadcastDealt(), typeId, path, fileStamp(QFileInfo(path))))
        return;
    const RowSetPtr rows =
        select(db, QStringLiteral("SELECT * FROM MARKERS WHERE MARKER_TYPE_INDEX_LOOKUP = ?"),
               {QVariant(typeId)}, QStringLiteral("MARKERS"));
    const QString problem = problemKey("broadcast", typeId);
    const QString failed = QStringLiteral("The markers of \"%1\" could not be broadcast to %2: %3.");
    const QString typeName = type.stringColumn(QStringLiteral("MARKER_TYPE_NAME"));
    // A file that no listener would take is not written at all.
    if (rows->rowCount() > SyncFile::kMaxMarkers) {
        SyncProblems::report(problem, failed.arg(typeName, path,
                                                 QStringLiteral("the type has more than %1 markers, "
                                                                "more than a listener takes")
                                                     .arg(SyncFile::kMaxMarkers)));
        broadcastDealt().insert(typeId, dealtWith(path, fileStamp(QFileInfo(path))));
        return;
    }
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
        SyncProblems::clear(problem);
        broadcastDealt().insert(typeId, dealtWith(path, fileStamp(QFileInfo(path))));
        return;
    }
    // A file that was refused is not read again while it and the project
    // stay as they are; a missing folder is looked for again at every pass.
    const QFileInfo refused(path);
    if (refused.exists())
        broadcastDealt().insert(typeId, dealtWith(path, fileStamp(refused)));
    else
        broadcastDealt().remove(typeId);
    SyncProblems::report(problem, failed.arg(typeName, path, error));
}

// The file has been read (its markers taken, or it was refused): it needs
// no other look until it or the project changes. The stamp is written only
// when it differs, so that listeners do not keep one another awake.
void noteFileRead(Db& db, qint64 typeId, const QString& path, const QString& stamp, const QString& stored) {
    if (stamp != stored)
        storeFileStamp(db, typeId, stamp);
    listenDealt().insert(typeId, dealtWith(path, stamp));
}

// True when the type's markers were changed.
bool listen(Db& db, const RowSet& type) {
    const qint64 typeId = type.intColumn(QStringLiteral("ID"));
    const QString name = type.stringColumn(QStringLiteral("MARKER_TYPE_NAME"));
    const QString path = type.stringColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"));
    const QString key = problemKey("listen", typeId);
    // A file that is not there (deleted, moved, its volume unmounted) is
    // passed over without a word; the markers stay until it is back.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QString kept =
        QStringLiteral("The markers of \"%1\" were kept: the sync file %2 could not be read: %3.");
    const QFileInfo file(path);
    if (!file.isAbsolute()) {
        SyncProblems::report(key, kept.arg(name, path, QStringLiteral("the path is not absolute")));
        return false;
    }
    // The file is unchanged since the last pass read it, and nothing has
    // been written to the project since: its markers are in already, or it
    // was refused and has been reported.
    const QString stamp = fileStamp(file);
    const QString stored = type.stringColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILE_MODIFICATION_DATETIME"));
    if (stamp == stored && stillDealtWith(listenDealt(), typeId, path, stamp))
        return false;
    XmlMarkerImport importer;
    if (!importer.parseFile(path)) {
        SyncProblems::report(key, kept.arg(name, path, importer.errorString()));
        noteFileRead(db, typeId, path, stamp, stored);
        return false;
    }
    const XmlMarkerImport::Result result = importer.replaceMarkers(typeId, name);
    if (!result.ok) {
        // Tried again at the next pass.
        SyncProblems::report(key, QStringLiteral("DB Error: ") + result.error);
        return false;
    }
    SyncProblems::clear(key);
    noteFileRead(db, typeId, path, stamp, stored);
    if (result.unchanged || (result.removed == 0 && result.added == 0))
        return false;
    App().SaveNeeded = true;
    ModuleGlobal::AutoBackupChangesToSave = true;
    return true;
}

} // namespace

namespace ModuleGlobal {

bool SyncMarkersNow() {
    return SyncMarkersPass().ranThrough;
}

bool SyncMarkersChangedMarkers() {
    const SyncPassOutcome outcome = SyncMarkersPass();
    return outcome.ranThrough && outcome.markersChanged;
}

SyncPassOutcome SyncMarkersPass() {
    SyncPassOutcome outcome;
    Db* db = ModuleDatabase::myDB();
    if (!db)
        return outcome;
    // Another project: its problems are news, even where they read the same.
    static const Db* lastDatabase = nullptr;
    if (db != lastDatabase) {
        SyncProblems::forgetAll();
        broadcastDealt().clear();
        listenDealt().clear();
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
            if (listen(*db, *listeners))
                outcome.markersChanged = true;
    } catch (const DbError& e) {
        SyncProblems::report(kDatabaseProblem, QStringLiteral("DB Error: ") + e.message());
        return outcome;
    }
    SyncProblems::clear(kDatabaseProblem);
    outcome.ranThrough = true;
    return outcome;
}

} // namespace ModuleGlobal
