#include "model/missingmedia/FolderWalk.h"

#include <QDir>

void FolderWalk::run(const QString& root, const std::function<bool(const QFileInfo&)>& visitor) {
    mVisited = 0;
    mLimitReached = false;
    mStopped = false;
    const QFileInfo info(root);
    if (root.isEmpty() || !info.isDir())
        return;
    walkFolder(info.absoluteFilePath(), 1, visitor);
}

bool FolderWalk::walkFolder(const QString& folder, int depth,
                            const std::function<bool(const QFileInfo&)>& visitor) {
    if (depth > mLimits.maxDepth) {
        mLimitReached = true;
        return true;
    }
    if (mStop && mStop->load(std::memory_order_relaxed)) {
        mStopped = true;
        return false;
    }
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks,
        QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (mVisited >= mLimits.maxEntries) {
            mLimitReached = true;
            return false;
        }
        if (mStop && mStop->load(std::memory_order_relaxed)) {
            mStopped = true;
            return false;
        }
        ++mVisited;
        if (mProgress && mVisited % mProgressEvery == 0)
            mProgress(mVisited);
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (!walkFolder(entry.absoluteFilePath(), depth + 1, visitor))
                return false;
            continue;
        }
        if (!visitor(entry))
            return false;
    }
    return true;
}
