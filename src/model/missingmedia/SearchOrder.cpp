#include "model/missingmedia/SearchOrder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace SearchOrder {
namespace {

bool strictlyIn(const QString& path, const QString& folder) {
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The parent of a folder; empty at the file system's root.
QString parentOf(const QString& folder) {
    const QString parent = QFileInfo(folder).absolutePath();
    return parent == folder ? QString() : parent;
}

} // namespace

QString nearestExistingFolder(const QString& path) {
    if (path.isEmpty() || QDir::isRelativePath(path))
        return {};
    QString folder = QFileInfo(QDir::cleanPath(path)).absolutePath();
    while (!folder.isEmpty() && !QFileInfo(folder).isDir())
        folder = parentOf(folder);
    return folder;
}

QStringList userMediaFolders() {
    // On Linux QStandardPaths reads the user folders file
    // (user-dirs.dirs) and falls back on the usual names under home.
    QStringList folders;
    const QString home = QDir::homePath();
    for (const auto location : {QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation,
                                QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // A user folder set to home itself names nothing in particular.
        if (!folder.isEmpty() && QFileInfo(folder).isDir() &&
            QDir::cleanPath(folder) != QDir::cleanPath(home) && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QStringList roots(const QString& root, bool isHome, const Hints& hints) {
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return {root};
    QStringList ordered;
    QSet<QString> taken{canonicalRoot};
    auto offer = [&](const QString& folder, bool anywhere) {
        if (folder.isEmpty())
            return;
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || taken.contains(canonical) || !QFileInfo(canonical).isDir())
            return;
        if (!anywhere || !isHome) {
            if (!strictlyIn(canonical, canonicalRoot))
                return;
        } else if (canonical.count(QLatin1Char('/')) < 2 || strictlyIn(canonicalRoot, canonical)) {
            // "/", "/media" or a folder above home.
            return;
        }
        taken.insert(canonical);
        ordered << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    };
    offer(hints.projectFolder, true);
    // Each file's nearest folder first, then the folder above each, where a
    // file moved to a neighbouring folder is found.
    QStringList nearest;
    for (const QString& path : hints.oldPaths)
        nearest << nearestExistingFolder(path);
    for (const QString& folder : std::as_const(nearest))
        offer(folder, true);
    for (const QString& folder : std::as_const(nearest))
        if (!folder.isEmpty())
            offer(parentOf(folder), true);
    for (const QString& folder : hints.mediaFolders)
        offer(folder, false);
    ordered << root;
    return ordered;
}

} // namespace SearchOrder
