#include "model/missingmedia/MissingMedia.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "model/missingmedia/FolderWalk.h"
#include "model/missingmedia/MediaIndexSearch.h"

#include <QFileInfo>
#include <QLocale>

namespace MissingMedia {
namespace {

QList<Track> gMissingTrackList;

QString decimal(double value) {
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// A candidate of a slot: the same name, and the stored duration, which must
// be a real one.
bool durationMatches(const QString& candidate, double storedDuration, double* probed) {
    *probed = 0.0;
    if (storedDuration == 0.0)
        return false;
    *probed = Track::GetDuration(candidate);
    return *probed == storedDuration;
}

} // namespace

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

bool collectMissingTracks() {
    gMissingTrackList.clear();
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(QStringLiteral("SELECT * FROM TRACK_LIST"));
    if (!rows)
        return false;
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
        Track track;
        if (track.LoadRecordFromDB(rows->intColumn(QStringLiteral("ID"))) && trackHasMissingSlot(track))
            gMissingTrackList.append(track);
    }
    return !gMissingTrackList.isEmpty();
}

bool MissingMediaCheck(const Track& track) {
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

QString MissingMediaLocator(const QString& missingFile, double storedDuration, const QString& folder) {
    const QString name = QFileInfo(missingFile).fileName();
    if (name.isEmpty())
        return {};
    const MediaIndexSearch::Result found = MediaIndexSearch::find(name, folder);
    SystemLog::notice(QStringLiteral("MML: searching ") + found.method + QStringLiteral(" for ") + name +
                      (folder.isEmpty() ? QString() : QStringLiteral(" in ") + folder));
    if (found.status != 0) {
        SystemLog::notice(QStringLiteral("Error ") + QString::number(found.status));
        return {};
    }
    if (!found.paths.isEmpty())
        SystemLog::notice(found.paths.join(QLatin1Char('\n')));
    for (const QString& path : found.paths) {
        const QFileInfo candidate(path);
        SystemLog::notice(QStringLiteral("MML: testing file: ") + candidate.absoluteFilePath());
        // Another file that happens to last as long is never taken: the name
        // must be the missing file's.
        if (!candidate.isFile() || candidate.size() <= 5 || candidate.fileName() != name)
            continue;
        double probed = 0.0;
        const bool matches = durationMatches(candidate.absoluteFilePath(), storedDuration, &probed);
        SystemLog::notice(QStringLiteral("MML: file duration: ") + decimal(probed) +
                          QStringLiteral(" passed in duration: ") + decimal(storedDuration));
        if (matches)
            return candidate.absoluteFilePath();
    }
    return {};
}

void MissingMediaFolderSearchSpotlight(const QString& folder) {
    for (qsizetype i = gMissingTrackList.size() - 1; i >= 0; --i) {
        Track& track = gMissingTrackList[i];
        for (Slot slot : kSlots) {
            if (!slotIsMissing(track, slot))
                continue;
            const QString found =
                MissingMediaLocator(slotFile(track, slot), slotDuration(track, slot), folder);
            if (found.isEmpty())
                continue;
            slotFile(track, slot) = found;
            track.UpdateDBRecord();
        }
    }
}

void MissingMediaFolderSearchManual(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    FolderWalk walker;
    walker.run(folder, [](const QFileInfo& entry) {
        const QString entryName = entry.fileName();
        // The entry is probed at most once, and only when a missing slot
        // bears its name.
        bool probed = false;
        double duration = 0.0;
        for (qsizetype i = gMissingTrackList.size() - 1; i >= 0; --i) {
            Track& track = gMissingTrackList[i];
            for (Slot slot : kSlots) {
                if (!slotIsMissing(track, slot) || QFileInfo(slotFile(track, slot)).fileName() != entryName)
                    continue;
                const double stored = slotDuration(track, slot);
                if (stored == 0.0)
                    continue;
                if (!probed) {
                    duration = Track::GetDuration(entry.absoluteFilePath());
                    probed = true;
                }
                if (duration != stored)
                    continue;
                slotFile(track, slot) = entry.absoluteFilePath();
                track.UpdateDBRecord();
            }
        }
        return true;
    });
    if (walker.limitReached())
        SystemLog::warning(QStringLiteral("The search of ") + folder + QStringLiteral(" stopped after ") +
                           QString::number(walker.entriesVisited()) + QStringLiteral(" entries"));
}

bool noMediaMissing() {
    for (const Track& track : std::as_const(gMissingTrackList))
        if (trackHasMissingSlot(track))
            return false;
    return true;
}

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
