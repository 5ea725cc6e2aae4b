#pragma once

#include "model/Track.h"
#include "model/missingmedia/MissingMediaScan.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>

// Media files that are no longer where a track stored them, and how they are
// found again. A found file must have the missing file's name and the
// duration ffprobe reported when the file was placed in the track; a stored
// duration of 0 (the first probe failed) never matches.
namespace MissingMedia {

enum Slot { Primary, Secondary, Tertiary };
constexpr Slot kSlots[] = {Primary, Secondary, Tertiary};

QString& slotFile(Track& track, Slot slot);
const QString& slotFile(const Track& track, Slot slot);
double slotDuration(const Track& track, Slot slot);
// The slot holds a file and no file exists there (asked anew every time).
bool slotIsMissing(const Track& track, Slot slot);
bool trackHasMissingSlot(const Track& track);
// "Primary", "Secondary" or "Tertiary".
QString slotName(Slot slot);

// The tracks the Missing Media Locator works on: each track that had a
// missing file when the list was filled, in TRACK_LIST order. The searches
// change these objects in place and write their rows.
QList<Track>& MissingTrackList();
// Empties the list and fills it from every TRACK_LIST row with a missing
// file. True when the list is not empty.
bool collectMissingTracks();

// The check of one track at the end of its load: logs each missing slot and,
// when one is missing, says "Media Files Not Found. Please Locate." and opens
// the track editor on it. True when a file was missing.
bool MissingMediaCheck(const Track& track);

// Searches the machine (or only below folder) for a missing file: the first
// file of the same name whose probed duration equals storedDuration, or an
// empty path. Safe on any thread: it only logs. A raised stop flag ends it
// at its next entry or within a moment of a running program (empty path);
// progress, when given, hears what it is doing, on the searching thread.
QString MissingMediaLocator(const QString& missingFile, double storedDuration, const QString& folder,
                            const std::atomic<bool>* stop = nullptr,
                            std::function<void(const QString& text)> progress = {});

// The index pass over the list, last track first: each missing slot that is
// found takes the found file and its track is written.
void MissingMediaFolderSearchSpotlight(const QString& folder);
// The walk of folder and every folder below it (nothing when folder is empty
// or not a folder): a file whose name equals a missing slot's file name and
// whose duration matches fills that slot; one file may fill several slots.
void MissingMediaFolderSearchManual(const QString& folder);
// Puts a found file into its slot of the listed track and writes the track;
// false when the track is no longer listed.
bool applyFound(const MissingMediaScan::Found& found);
// No track of the list has a missing slot left.
bool noMediaMissing();
// The IDs of the listed tracks that miss nothing and have a primary file
// (those whose waveform the completion test draws again).
QList<qint64> completeTracksWithPrimary();

} // namespace MissingMedia
