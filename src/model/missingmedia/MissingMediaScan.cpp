/*
 * Matches missing slots to files by exact name and exact probed duration. indexPass() first
 * gathers the candidate paths of each name, from a helper or one walk, and then tests them slot by
 * slot; folderPass() tests files while it walks. Both measure with probe() and report through
 * found(). The marks in mDone and the durations in mProbed last from one pass to the next, so a
 * folder pass after the index pass deals only with the slots left over. Callbacks run on the
 * thread that calls the pass and have to be set before it.
 */
#include "model/missingmedia/MissingMediaScan.h"

#include "core/global/ModuleGlobal.h"
#include "model/MediaTools.h"
#include "model/Track.h"
#include "model/missingmedia/FolderWalk.h"
#include "model/missingmedia/MissingMedia.h"
#include "model/missingmedia/SearchOrder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace {
// The shortest digits that read back as the same double, so two durations that differ in the exact
// comparison also look different in the log.
QString decimal(double value) {
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString entriesText(const QString& root, qint64 entries) {
    return QStringLiteral("Looking through %1: %2 files and folders")
        .arg(QDir::toNativeSeparators(root))
        .arg(entries);
}
} // namespace

MissingMediaScan::Request MissingMediaScan::requestFor(const QList<Track>& tracks, const QString& folder) {
    Request request;
    request.folder = folder;
    if (!ModuleGlobal::globalDbFile.isEmpty())
        request.projectFolder = QFileInfo(ModuleGlobal::globalDbFile).absolutePath();
    // A slot's position in wanted identifies it for the whole scan: mDone, found() and the walk's
    // table use it as an index, so the list must not be reordered once the scan is built.
    for (qsizetype i = tracks.size() - 1; i >= 0; --i) {
        const Track& track = tracks.at(i);
        for (MissingMedia::Slot slot : MissingMedia::kSlots) {
            if (!MissingMedia::slotIsMissing(track, slot))
                continue;
            const QString& stored = MissingMedia::slotFile(track, slot);
            const QString name = QFileInfo(stored).fileName();
            // A stored path that ends in a slash has no file name, which leaves nothing to search
            // for.
            if (!name.isEmpty())
                request.wanted.append(
                    {track.dbIndexID, slot, name, MissingMedia::slotDuration(track, slot), stored});
        }
    }
    request.index = MediaIndexSearch::currentConfig();
    request.ffprobe = MediaTools::toolPath(QStringLiteral("ffprobe"));
    request.ffprobeMs = MediaTools::limits().ffprobeMs;
    return request;
}

// mDone takes its size from mRequest, not from the parameter, which has been moved from by then;
// this relies on mRequest being declared before mDone. The stop flag is not owned and must outlive
// the scan; without one the scan cannot be stopped.
MissingMediaScan::MissingMediaScan(Request request, const std::atomic<bool>* stop)
    : mRequest(std::move(request)), mStop(stop), mDone(mRequest.wanted.size(), false) {}

void MissingMediaScan::log(const QString& line, bool warning) {
    if (mLog)
        mLog(line, warning);
}

void MissingMediaScan::progress(const QString& text) {
    if (mProgress)
        mProgress(text);
}

// Slots already filled give no hint, so the roots of a later walk may come in another order than
// those of the first.
QStringList MissingMediaScan::walkRoots(const QString& root, bool isHome) const {
    SearchOrder::Hints hints;
    hints.projectFolder = mRequest.projectFolder;
    hints.mediaFolders = mRequest.index.mediaFolders;
    for (qsizetype i = 0; i < mRequest.wanted.size(); ++i)
        if (!mDone[i])
            hints.oldPaths << mRequest.wanted[i].oldPath;
    return SearchOrder::roots(root, isHome, hints);
}

bool MissingMediaScan::anyLeft() const {
    return mDone.contains(false);
}

// The slot is marked before the callback runs, so a callback that asks anyLeft() already gets the
// new answer.
void MissingMediaScan::found(int wanted, const QString& path) {
    mDone[wanted] = true;
    if (mFound)
        mFound({mRequest.wanted[wanted].trackId, mRequest.wanted[wanted].slot, path});
}

// Failures are remembered as 0 like any other result, so an unreadable file costs one ffprobe run
// even when several slots bear its name. The 0 cannot be taken for a match, because both passes
// refuse a stored duration of 0.
double MissingMediaScan::probe(const QString& path) {
    // As Track::GetDuration probes: 0 for a file ffprobe cannot read.
    const auto known = mProbed.constFind(path);
    if (known != mProbed.constEnd())
        return known.value();
    double duration = 0.0;
    if (!MediaTools::isAcceptablePath(path)) {
        log(QStringLiteral("Not an absolute local path: ") + path, true);
    } else if (mRequest.ffprobe.isEmpty()) {
        // The status runProgram() uses for a program that could not be started, given here without
        // trying because there is no ffprobe path.
        log(QStringLiteral("Error 127"));
    } else {
        progress(QStringLiteral("Checking ") + QDir::toNativeSeparators(path));
        const QStringList arguments = MediaTools::durationProbeArguments(path);
        log(MediaTools::commandLineForLog(mRequest.ffprobe, arguments));
        const MediaIndexSearch::Run run =
            MediaIndexSearch::runProgram(mRequest.ffprobe, arguments, mRequest.ffprobeMs, mStop);
        if (run.status != 0) {
            log(QStringLiteral("Error ") + QString::number(run.status));
        } else {
            if (!run.output.isEmpty())
                log(QString::fromUtf8(run.output));
            duration = MediaTools::parseDuration(run.output);
        }
    }
    // A run that was stopped is asked again by a later search.
    if (!stopped())
        mProbed.insert(path, duration);
    return duration;
}

// Works in two stages: it collects the candidates of each name, then tests them for the slots in
// request order. It does not consult mDone, so it belongs before folderPass(), not after it.
void MissingMediaScan::indexPass() {
    const QList<Wanted>& wanted = mRequest.wanted;
    QSet<QString> names;
    for (const Wanted& w : wanted)
        names.insert(w.name);
    if (names.isEmpty())
        return;
    const QString& folder = mRequest.folder;
    // The candidates of each name, in the order the index gave them; one
    // question (or one walk) for each name, however many slots bear it.
    QHash<QString, MediaIndexSearch::Result> candidates;
    if (mRequest.index.walks()) {
        const QString root = folder.isEmpty() ? mRequest.index.home : folder;
        const MediaIndexSearch::WalkResult walked = MediaIndexSearch::walkFor(
            names, walkRoots(root, folder.isEmpty()), mStop,
            [this](const QString& walking, qint64 entries) { progress(entriesText(walking, entries)); },
            mRequest.index.walkLimits);
        // A walk cut off by its limit still hands over the paths it had found, and these are
        // tested below.
        if (walked.limitReached)
            log(QStringLiteral("The search of ") + root + QStringLiteral(" stopped after ") +
                    QString::number(walked.entries) + QStringLiteral(" entries"),
                true);
        if (walked.stopped)
            return;
        // A stopped walk has returned by now, so the folder counts as walked only when the walk
        // ended by itself or at its limit.
        if (!folder.isEmpty())
            mWalkedRoot = folder;
        // Each name gets an entry, with an empty path list where the walk met no such file, so the
        // loop below can log "walk" as the method for it.
        for (const QString& name : std::as_const(names))
            candidates.insert(name, {0, walked.paths.value(name), QStringLiteral("walk")});
    } else {
        int asked = 0;
        // Names are asked once and counted without repeats: slots wanting a.mov, a.mov and b.mov
        // lead to two questions, shown as "1 of 2" and "2 of 2".
        for (const Wanted& w : wanted) {
            if (candidates.contains(w.name))
                continue;
            progress(QStringLiteral("Searching the index for %1 (%2 of %3)")
                         .arg(w.name)
                         .arg(++asked)
                         .arg(names.size()));
            candidates.insert(w.name, MediaIndexSearch::find(mRequest.index, w.name, folder, mStop));
            if (stopped())
                return;
        }
    }
    for (qsizetype i = 0; i < wanted.size() && !stopped(); ++i) {
        const Wanted& w = wanted[i];
        const MediaIndexSearch::Result& result = candidates[w.name];
        log(QStringLiteral("MML: searching ") + result.method + QStringLiteral(" for ") + w.name +
            (folder.isEmpty() ? QString() : QStringLiteral(" in ") + folder));
        // The failure belongs to this name's question only, so slots with other names are still
        // tried.
        if (result.status != 0) {
            log(QStringLiteral("Error ") + QString::number(result.status));
            continue;
        }
        if (!result.paths.isEmpty())
            log(result.paths.join(QLatin1Char('\n')));
        for (const QString& path : result.paths) {
            // An index can name a file that has since gone or changed, so each path is checked on
            // the disk before the costly probe: it must be a file of at least 6 bytes.
            const QFileInfo candidate(path);
            log(QStringLiteral("MML: testing file: ") + candidate.absoluteFilePath());
            // Another file that happens to last as long is never taken: the
            // name must be the missing file's.
            if (!candidate.isFile() || candidate.size() <= 5 || candidate.fileName() != w.name)
                continue;
            // With a stored duration of 0 no file can match, so ffprobe is not run. Both values
            // are then 0, which is why the comparison below tests w.duration again: 0 == 0 would
            // otherwise take the first candidate.
            const double probed = w.duration == 0.0 ? 0.0 : probe(candidate.absoluteFilePath());
            // A stopped ffprobe run also comes back as 0, which says nothing about the file, so
            // the pass ends before logging or comparing it.
            if (stopped())
                return;
            log(QStringLiteral("MML: file duration: ") + decimal(probed) +
                QStringLiteral(" passed in duration: ") + decimal(w.duration));
            // There is no tolerance: a stored 12.48 does not match a probed 12.480001. The first
            // match ends the search for this slot.
            if (w.duration != 0.0 && probed == w.duration) {
                found(static_cast<int>(i), candidate.absoluteFilePath());
                break;
            }
        }
    }
}

void MissingMediaScan::folderPass() {
    const QString& folder = mRequest.folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !anyLeft() || stopped())
        return;
    // The index pass walked this folder already and took the first file of
    // each name and duration, as this walk would.
    if (mWalkedRoot == folder)
        return;
    // Maps each name to the open slots that bear it: if slots 0 and 2 both want a.mov, the entry
    // is a.mov with 0 and 2. Most files walked past then cost one lookup and no probe.
    QHash<QString, QList<int>> byName;
    for (qsizetype i = 0; i < mRequest.wanted.size(); ++i)
        if (!mDone[i])
            byName[mRequest.wanted[i].name] << static_cast<int>(i);
    FolderWalk walker(mRequest.index.walkLimits);
    walker.setStopFlag(mStop);
    walker.setProgress(
        500, [this, &walker](qint64 entries) { progress(entriesText(walker.currentRoot(), entries)); });
    walker.run(walkRoots(folder, false), [&](const QFileInfo& entry) {
        const auto bearers = byName.constFind(entry.fileName());
        if (bearers == byName.constEnd())
            return true;
        // The entry is probed at most once, and only when a missing slot
        // bears its name.
        bool probed = false;
        double duration = 0.0;
        // One probe serves all bearers of the name. With a file of 10.0 seconds and slots storing
        // 10.0, 10.0 and 12.0, the first two are filled and the third stays open for another file
        // of that name further on.
        for (int i : bearers.value()) {
            const double stored = mRequest.wanted[i].duration;
            if (mDone[i] || stored == 0.0)
                continue;
            if (!probed) {
                duration = probe(entry.absoluteFilePath());
                probed = true;
            }
            // Returning false ends the walk; the check comes before the comparison because an
            // interrupted probe gives no real duration.
            if (stopped())
                return false;
            if (duration == stored)
                found(i, entry.absoluteFilePath());
        }
        return true;
    });
    if (walker.limitReached())
        log(QStringLiteral("The search of ") + folder + QStringLiteral(" stopped after ") +
                QString::number(walker.entriesVisited()) + QStringLiteral(" entries"),
            true);
}
