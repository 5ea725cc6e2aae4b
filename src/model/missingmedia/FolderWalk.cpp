/*
 * Walks folder trees by recursion under shared bounds, giving the visitor the entries that are not
 * folders; folders are only counted and entered. run() resets the state and prepares each root,
 * then walkFolder() lists, sorts and descends. A false from walkFolder() passes up through the
 * levels above and ends the whole run, while true lets the walk go on.
 */
#include "model/missingmedia/FolderWalk.h"

#include <QDir>

namespace {
bool isHidden(const QFileInfo& entry) {
    return entry.fileName().startsWith(QLatin1Char('.'));
}

// The added slash keeps siblings apart: /media/ab does not lie in /media/a. The folder / has its
// slash already.
bool liesIn(const QString& path, const QString& folder) {
    return path == folder ||
           path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}
} // namespace

void FolderWalk::run(const QString& root, const std::function<bool(const QFileInfo&)>& visitor) {
    run(QStringList{root}, visitor);
}

void FolderWalk::run(const QStringList& roots, const std::function<bool(const QFileInfo&)>& visitor) {
    mVisited = 0;
    mLimitReached = false;
    mStopped = false;
    mWalkedRoots.clear();
    for (const QString& root : roots) {
        const QFileInfo info(root);
        if (root.isEmpty() || !info.isDir())
            continue;
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty())
            continue;
        bool walked = false;
        for (const QString& before : std::as_const(mWalkedRoots))
            walked = walked || liesIn(canonical, before);
        if (walked)
            continue;
        mRoot = QDir::cleanPath(info.absoluteFilePath());
        mCanonicalRoot = canonical;
        const bool goOn = walkFolder(mRoot, 1, visitor);
        mWalkedRoots.insert(canonical);
        if (!goOn || mStopped || mVisited >= mLimits.maxEntries)
            break;
    }
    mRoot.clear();
}

bool FolderWalk::stopAsked() {
    // The flag is latched, so a walk stays stopped even if the other thread clears it again. It
    // announces no other data, so relaxed order is enough.
    if (mStop && mStop->load(std::memory_order_relaxed))
        mStopped = true;
    return mStopped;
}

bool FolderWalk::walkFolder(const QString& folder, int depth,
                            const std::function<bool(const QFileInfo&)>& visitor) {
    // The root is depth 1. A folder that lies too deep is passed over without ending the walk, so
    // its siblings still get their turn.
    if (depth > mLimits.maxDepth) {
        mLimitReached = true;
        return true;
    }
    if (stopAsked())
        return false;
    const QFileInfoList listed = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks,
        QDir::Name | QDir::IgnoreCase);
    // Hidden entries last: a home folder's caches and stores can hold more
    // entries than the bound, and a moved media file is rarely among them.
    QFileInfoList entries;
    entries.reserve(listed.size());
    for (const QFileInfo& entry : listed)
        if (!isHidden(entry))
            entries << entry;
    for (const QFileInfo& entry : listed)
        if (isHidden(entry))
            entries << entry;
    for (const QFileInfo& entry : std::as_const(entries)) {
        // Checked before counting, so one more entry than maxEntries is never counted, however
        // many roots share the bound.
        if (mVisited >= mLimits.maxEntries) {
            mLimitReached = true;
            return false;
        }
        if (stopAsked())
            return false;
        ++mVisited;
        if (mProgress && mVisited % mProgressEvery == 0)
            mProgress(mVisited);
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            // With /data given as the root for /mnt/d, the entry /data/x is looked up as /mnt/d/x.
            const QString path = entry.absoluteFilePath();
            // Links are not followed, so below the root the canonical path
            // is the root's canonical path and the rest as listed.
            if (!mWalkedRoots.isEmpty() && mWalkedRoots.contains(mCanonicalRoot + path.mid(mRoot.size())))
                continue;
            if (!walkFolder(path, depth + 1, visitor))
                return false;
            continue;
        }
        if (!visitor(entry))
            return false;
    }
    return true;
}
