#pragma once

#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// A depth-first walk of one or more folder trees: a sub-folder is walked
// before the next entry of its folder. Within a folder the entries come in
// name order (ignoring case), except that hidden entries (whose names start
// with a dot: caches, settings, version-control stores), which that order
// puts first, come after all the others. Symbolic links are neither followed
// nor visited, so a link that leads back up cannot make the walk endless;
// the depth and the number of entries are bounded as well.
class FolderWalk {
public:
    struct Limits {
        int maxDepth = 32;
        qint64 maxEntries = 200000;
    };

    FolderWalk() = default;
    explicit FolderWalk(Limits limits) : mLimits(limits) {}

    // Visits every entry (files and folders) below root. The visitor returns
    // false to end the walk. Does nothing when root is not a folder.
    void run(const QString& root, const std::function<bool(const QFileInfo&)>& visitor);
    // The same for several roots, one after the other, under one bound of
    // entries for all of them. No folder is walked twice: a root that lies
    // in a root walked before is passed over, and a walk does not go down
    // into a root walked before it.
    void run(const QStringList& roots, const std::function<bool(const QFileInfo&)>& visitor);

    // A flag that ends the walk at the next entry once it is set (another
    // thread may set it); nullptr for none.
    void setStopFlag(const std::atomic<bool>* stop) { mStop = stop; }
    // Called with the number of entries seen so far, every `every` entries.
    void setProgress(qint64 every, std::function<void(qint64)> progress) {
        mProgressEvery = every;
        mProgress = std::move(progress);
    }

    // The root being walked, as it was given (for progress texts).
    const QString& currentRoot() const { return mRoot; }
    qint64 entriesVisited() const { return mVisited; }
    bool stopped() const { return mStopped; }
    // The walk stopped at a limit before it had seen everything.
    bool limitReached() const { return mLimitReached; }

private:
    bool walkFolder(const QString& folder, int depth, const std::function<bool(const QFileInfo&)>& visitor);
    bool stopAsked();

    Limits mLimits;
    const std::atomic<bool>* mStop = nullptr;
    qint64 mProgressEvery = 0;
    std::function<void(qint64)> mProgress;
    QString mRoot;
    // The root's path with its links resolved: the folders walked are
    // compared in this form, as two spellings may name one folder.
    QString mCanonicalRoot;
    QSet<QString> mWalkedRoots;
    qint64 mVisited = 0;
    bool mLimitReached = false;
    bool mStopped = false;
};
