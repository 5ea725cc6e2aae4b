#pragma once

#include "model/missingmedia/MediaIndexSearch.h"

#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

class Track;

// The search for missing media files, free of the GUI: it works on copies
// of the missing slots (file name and stored duration) and hands back what
// it found, so that it can run on a worker thread while the tracks and
// their rows stay with the GUI thread. A file is found when it has the
// missing file's name and ffprobe gives the stored duration for it; a stored
// duration of 0 never matches. Every outside program and the walks end
// promptly once the stop flag is set.
class MissingMediaScan {
public:
    // One missing slot of a track (slot: 0 primary, 1 secondary, 2 tertiary).
    struct Wanted {
        qint64 trackId = 0;
        int slot = 0;
        QString name;
        double duration = 0.0;
        // Where the file was stored: the walks look near it first.
        QString oldPath;
    };
    struct Found {
        qint64 trackId = 0;
        int slot = 0;
        QString path;
    };
    struct Request {
        // The chosen folder; empty for none.
        QString folder;
        // The open project file's folder, which the walks take first; empty
        // for none.
        QString projectFolder;
        // In the order the slots are tried: the listed tracks last first,
        // within a track primary, secondary, tertiary.
        QList<Wanted> wanted;
        MediaIndexSearch::Config index;
        QString ffprobe;
        int ffprobeMs = 30 * 1000;
    };
    // A request for the missing slots of tracks, read on the GUI thread.
    static Request requestFor(const QList<Track>& tracks, const QString& folder);

    MissingMediaScan(Request request, const std::atomic<bool>* stop = nullptr);

    // Lines for the system log (warning: its warning level).
    void onLog(std::function<void(const QString& line, bool warning)> log) { mLog = std::move(log); }
    // What the search is doing, for a person to read.
    void onProgress(std::function<void(const QString& text)> progress) { mProgress = std::move(progress); }
    // Each slot as soon as its file is found.
    void onFound(std::function<void(const Found&)> found) { mFound = std::move(found); }

    // The index: for each missing slot, the first file the index names with
    // the slot's name and duration. Without a helper, one walk of the folder
    // (or of the home folder) for all names at once.
    void indexPass();
    // The walk of the folder and every folder below it (nothing without a
    // folder): a file whose name and duration are a missing slot's fills
    // that slot; one file may fill several slots. Skipped when the index
    // pass already walked that same folder.
    void folderPass();

    bool anyLeft() const;
    bool stopped() const { return mStop && mStop->load(std::memory_order_relaxed); }

private:
    double probe(const QString& path);
    // The roots of a walk of root in the order they are walked, near the
    // slots still missing first.
    QStringList walkRoots(const QString& root, bool isHome) const;
    void found(int wanted, const QString& path);
    void log(const QString& line, bool warning = false);
    void progress(const QString& text);

    Request mRequest;
    const std::atomic<bool>* mStop;
    QList<bool> mDone;
    QHash<QString, double> mProbed;
    QString mWalkedRoot;
    std::function<void(const QString&, bool)> mLog;
    std::function<void(const QString&)> mProgress;
    std::function<void(const Found&)> mFound;
};
