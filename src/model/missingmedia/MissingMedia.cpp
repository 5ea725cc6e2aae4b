/*
 * Keeps one list, held for the whole program, of the tracks with missing files, and repairs its
 * entries as files turn up. collectMissingTracks() fills it, the folder searches copy its missing
 * slots into a MissingMediaScan, and applyFound() takes each hit back into the list and the
 * database. The list has no lock, so whatever fills, reads or repairs it must stay on one thread.
 * MissingMediaLocator() keeps off the list and searches for a single file it is given.
 */
#include "model/missingmedia/MissingMedia.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "model/missingmedia/MissingMediaScan.h"

#include <QFileInfo>

namespace MissingMedia {
namespace {

QList<Track> gMissingTrackList;

} // namespace

// Primary leaves the switch and takes the last return, so a value outside the enum ends at the
// primary file too. The reference points into track: assigning to it changes track, and it must
// not outlive it.
QString& slotFile(Track& track, Slot slot) {
    switch (slot) {
    case Secondary:
        return track.trackFileSecondary;
    case Tertiary:
        return track.trackFileTertiary;
    case Primary:
        break;
    }
    return track.trackFilePrimary;
}

// The cast only lets both overloads share one switch; the result is const again, so nothing is
// written through it.
const QString& slotFile(const Track& track, Slot slot) {
    return slotFile(const_cast<Track&>(track), slot);
}

double slotDuration(const Track& track, Slot slot) {
    switch (slot) {
    case Secondary:
        return track.trackFileSecondaryProbeDuration;
    case Tertiary:
        return track.trackFileTertiaryProbeDuration;
    case Primary:
        break;
    }
    return track.trackFilePrimaryProbeDuration;
}

bool slotIsMissing(const Track& track, Slot slot) {
    switch (slot) {
    case Secondary:
        return track.FileIsMissingSecondary();
    case Tertiary:
        return track.FileIsMissingTertiary();
    case Primary:
        break;
    }
    return track.FileIsMissingPrimary();
}

bool trackHasMissingSlot(const Track& track) {
    for (Slot slot : kSlots)
        if (slotIsMissing(track, slot))
            return true;
    return false;
}

QString slotName(Slot slot) {
    switch (slot) {
    case Secondary:
        return QStringLiteral("Secondary");
    case Tertiary:
        return QStringLiteral("Tertiary");
    case Primary:
        break;
    }
    return QStringLiteral("Primary");
}

QList<Track>& MissingTrackList() {
    return gMissingTrackList;
}

// The list is emptied before the query runs, so false can mean a failed query as well as no
// missing file, and the list is empty either way. References to earlier entries are invalid after
// this call.
bool collectMissingTracks() {
    gMissingTrackList.clear();
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(QStringLiteral("SELECT * FROM TRACK_LIST"));
    if (!rows)
        return false;
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
        Track track;
        // Each row is read again through Track by its ID; one that fails to load is left out and
        // the loop goes on.
        if (track.LoadRecordFromDB(rows->intColumn(QStringLiteral("ID"))) && trackHasMissingSlot(track))
            gMissingTrackList.append(track);
    }
    return !gMissingTrackList.isEmpty();
}

bool MissingMediaCheck(const Track& track) {
    // Indexed by the Slot value, so the order must follow the enum: lines[1] belongs to Secondary.
    static const char* const lines[] = {"PRIMARY FILE IS MISSING", "SECONDARY FILE IS MISSING",
                                        "TERTIARY FILE IS MISSING"};
    bool missing = false;
    for (Slot slot : kSlots) {
        if (slotIsMissing(track, slot)) {
            ModuleGlobal::log(QString::fromLatin1(lines[slot]));
            missing = true;
        }
    }
    if (missing) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("Media Files Not Found. Please Locate."));
        Track::EditTrack();
    }
    return missing;
}

namespace {
// A search run on this thread: its lines go to the system log at once.
void runHere(MissingMediaScan& scan) {
    scan.onLog([](const QString& line, bool warning) {
        if (warning)
            SystemLog::warning(line);
        else
            SystemLog::notice(line);
    });
}
} // namespace

QString MissingMediaLocator(const QString& missingFile, double storedDuration, const QString& folder,
                            const std::atomic<bool>* stop, std::function<void(const QString& text)> progress) {
    const QString name = QFileInfo(missingFile).fileName();
    if (name.isEmpty())
        return {};
    // Passing no tracks gives a request with no wanted slots but with the search ways and ffprobe
    // settings filled in. The one slot added below has track ID 0, which is harmless because the
    // callback reads only the path.
    MissingMediaScan::Request request = MissingMediaScan::requestFor({}, folder);
    request.wanted.append({0, Primary, name, storedDuration, missingFile});
    MissingMediaScan scan(request, stop);
    runHere(scan);
    if (progress)
        scan.onProgress(std::move(progress));
    QString found;
    scan.onFound([&found](const MissingMediaScan::Found& f) { found = f.path; });
    scan.indexPass();
    // A raised flag wins over a hit: a file found just before the stop is dropped as well.
    return stop && stop->load() ? QString() : found;
}

// Looks the track up by ID rather than by position, so a result that arrives late still meets the
// right track. For example, track 7 with slot 1 sets trackFileSecondary of the first listed track
// whose ID is 7.
bool applyFound(const MissingMediaScan::Found& found) {
    for (Track& track : gMissingTrackList) {
        if (track.dbIndexID != found.trackId)
            continue;
        slotFile(track, static_cast<Slot>(found.slot)) = found.path;
        track.UpdateDBRecord();
        return true;
    }
    return false;
}

void MissingMediaFolderSearchSpotlight(const QString& folder) {
    // The request holds copies of the slots, so applyFound() can change the listed tracks while
    // the scan is still going through them.
    MissingMediaScan scan(MissingMediaScan::requestFor(gMissingTrackList, folder));
    runHere(scan);
    scan.onFound(&applyFound);
    scan.indexPass();
}

void MissingMediaFolderSearchManual(const QString& folder) {
    MissingMediaScan scan(MissingMediaScan::requestFor(gMissingTrackList, folder));
    runHere(scan);
    scan.onFound(&applyFound);
    scan.folderPass();
}

bool noMediaMissing() {
    for (const Track& track : std::as_const(gMissingTrackList))
        if (trackHasMissingSlot(track))
            return false;
    return true;
}

// Goes from the end of the list to its start, so the IDs come in reverse list order.
QList<qint64> completeTracksWithPrimary() {
    QList<qint64> ids;
    for (qsizetype i = gMissingTrackList.size() - 1; i >= 0; --i) {
        const Track& track = gMissingTrackList.at(i);
        if (!trackHasMissingSlot(track) && !track.trackFilePrimary.isEmpty())
            ids << track.dbIndexID;
    }
    return ids;
}

} // namespace MissingMedia
