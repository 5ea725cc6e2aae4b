/*
 * Works out from the folder the user picked where the console's plug-in folder belongs, and
 * creates it. prepare checks the choice, lets plan derive both paths, then makes the console
 * folder and the plug-ins folder inside it; failures are thrown as ExportFailure. plan itself
 * leaves questions about the disk to the two functions passed to it.
 */
#include "export/writer/ExportDestination.h"

#include "export/writer/ConsoleFormat.h"
#include "export/writer/ExportFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// Looks at the last part of the path only and ignores case, so /media/GMA2 counts as gma2.
bool isNamed(const QString& path, const char* name) {
    return QFileInfo(path).fileName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString parentOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// mkdir adds a single level, so the parent has to exist already; a file of the same name is an
// error.
void makeFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (info.exists() || !QDir().mkdir(path))
        throw ExportFailure(QStringLiteral("the folder \"") + path +
                            QStringLiteral("\" could not be created."));
}

} // namespace

bool ExportDestination::isVolumeRoot(const QString& folder) {
    if (QDir(folder).isRoot())
        return true;
    // isRoot knows / or C:/, while a mounted drive is found by comparing its mount point with the
    // folder.
    const QStorageInfo storage(folder);
    return storage.isValid() && QDir::cleanPath(storage.rootPath()) == QDir::cleanPath(folder);
}

// Finds an existing GMA2 for gma2, so that a case-sensitive file system does not get a second
// folder.
QString ExportDestination::existingChild(const QString& folder, const QString& name) {
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return QDir(folder).filePath(name);
}

ExportDestination::Plan ExportDestination::plan(const QString& chosenFolder,
                                                const VolumeRootTest& isVolumeRoot,
                                                const ChildLookup& childNamed) {
    const auto child = [&](const QString& folder, const char* name) {
        return childNamed ? childNamed(folder, QLatin1String(name))
                          : QDir(folder).filePath(QLatin1String(name));
    };
    const char* gma2 = ConsoleFormat::kConsoleFolder;
    const char* dot2 = ConsoleFormat::kOtherConsoleFolder;
    const QString chosen = QDir::cleanPath(chosenFolder);
    const QString parent = parentOf(chosen);

    Plan p;
    // The order of the tests matters: the parent is tested before the folder itself, so
    // /a/gma2/dot2 stays with /a/gma2.
    if (isVolumeRoot(chosen)) {
        // Nothing above it: the volume itself is the root.
        p.consoleFolder = isNamed(chosen, gma2) ? chosen : child(chosen, gma2);
    } else if (isNamed(parent, gma2)) {
        // Inside the console folder, e.g. its plugins or importexport folder.
        p.consoleFolder = parent;
    } else if (isNamed(parent, dot2)) {
        // Inside the other console's folder: the console folder goes beside
        // it, or onto the volume when that folder is a volume itself.
        p.consoleFolder = child(isVolumeRoot(parent) ? parent : parentOf(parent), gma2);
    } else if (isNamed(chosen, gma2)) {
        p.consoleFolder = chosen;
    } else if (isNamed(chosen, dot2)) {
        // /a/dot2 gives /a/gma2, beside it.
        p.consoleFolder = child(parent, gma2);
    } else {
        // /a/show gives /a/show/gma2.
        p.consoleFolder = child(chosen, gma2);
    }
    p.pluginsFolder = child(p.consoleFolder, ConsoleFormat::kPluginsFolder);
    return p;
}

QString ExportDestination::prepare(const QString& chosenFolder) {
    const QFileInfo info(chosenFolder);
    if (chosenFolder.isEmpty() || !info.isAbsolute() || !info.isDir())
        throw ExportFailure(QStringLiteral("the folder \"") + chosenFolder +
                            QStringLiteral("\" is not a folder."));
    const Plan p =
        plan(info.absoluteFilePath(), &ExportDestination::isVolumeRoot, &ExportDestination::existingChild);
    // The console folder comes first because makeFolder cannot create the plug-ins folder without
    // it.
    makeFolder(p.consoleFolder);
    makeFolder(p.pluginsFolder);
    return p.pluginsFolder;
}
