#pragma once

#include <QFileInfo>
#include <QString>
#include <functional>

// A depth-first walk of a folder tree in the order in which the file system
// lists each folder: a sub-folder is walked before the next entry of its
// folder. Symbolic links are neither followed nor visited, so a link that
// leads back up cannot make the walk endless; the depth and the number of
// entries are bounded as well.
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

    qint64 entriesVisited() const { return mVisited; }
    // The walk stopped at a limit before it had seen everything.
    bool limitReached() const { return mLimitReached; }

private:
    bool walkFolder(const QString& folder, int depth, const std::function<bool(const QFileInfo&)>& visitor);

    Limits mLimits;
    qint64 mVisited = 0;
    bool mLimitReached = false;
};
