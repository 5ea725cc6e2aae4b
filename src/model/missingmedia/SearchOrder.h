#pragma once

#include <QString>
#include <QStringList>

// Where a walk for moved media files looks first. The entry bound of a walk
// can end it before it has seen the whole home folder, so the folders in
// which a moved file most likely lies are walked before the rest: the
// project's folder, the nearest folders of the file's old place that still
// exist, and the user's media folders. FolderWalk walks the list in order
// and never walks a folder twice.
namespace SearchOrder {

struct Hints {
    // The folder of the open project file; empty for none.
    QString projectFolder;
    // The places the missing files were stored at.
    QStringList oldPaths;
    // The user's media folders (userMediaFolders()).
    QStringList mediaFolders;
};

// The folder that held path or, when it is gone, the nearest of the folders
// above it that still exists; empty for a relative path.
QString nearestExistingFolder(const QString& path);

// The user's music, videos, desktop and documents folders as the desktop
// names them (the XDG user folders), those that exist.
QStringList userMediaFolders();

// The roots of a walk of root, in the order they are walked: root itself
// comes last. For the walk of the home folder (isHome) the project's folder
// and the old places count wherever they lie, except the file system's root,
// its first level ("/media", "/tmp") and the home folder's own folders above
// it, whose walk would cost more than it promises; the media folders count
// when they lie in the home folder. For the walk of a folder the user chose,
// every root lies in that folder.
QStringList roots(const QString& root, bool isHome, const Hints& hints);

} // namespace SearchOrder
