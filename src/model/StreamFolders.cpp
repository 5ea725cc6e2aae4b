/*
 * Makes, removes and cleans up the temporary folders for audio streams, with WorkingFolderLock
 * deciding who may touch a folder. make() claims the lock of a random name before it creates the
 * folder, and both removals delete only from inside removeUnlessInUse(), so a folder in use by
 * another program stays.
 */
#include "model/StreamFolders.h"

#include "core/global/SystemLog.h"
#include "model/WorkingFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace StreamFolders {
namespace {

QString randomName() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // sizeof counts the closing zero byte of the array, hence the - 1: 63 bytes give 62
    // characters, and bounded(62) picks an index from 0 to 61.
    QString name = namePrefix();
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return name;
}

bool removeFolder(const QString& folder) {
    return QDir(folder).removeRecursively();
}

} // namespace

QString namePrefix() {
    return QStringLiteral("vardelos-stream-");
}

QString make() {
    const QDir temp(QDir::tempPath());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString folder = temp.filePath(randomName());
        // The lock first: no other program's clean-up can take the folder
        // between its making and its lock.
        if (QFileInfo(folder).exists() || QFileInfo(folder).isSymLink() || !WorkingFolderLock::claim(folder))
            continue;
        // mkdir makes the folder or fails in one step, so a name taken since the check above is
        // noticed. Mode 0700 keeps other users out.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)
            return folder;
        // Saved at once, since letting go of the lock may change errno.
        const int error = errno;
        // The callback deletes nothing: only the claim is given up, as a folder that exists under
        // this name was made by someone else.
        WorkingFolderLock::removeUnlessInUse(folder, [] { return true; });
        // A taken name is worth another try; a cause such as a full disk or a missing permission
        // would meet the next name too.
        if (error != EEXIST)
            break;
    }
    SystemLog::warning(QStringLiteral("Cannot make a folder for audio streams in ") + temp.path());
    return {};
}

void remove(const QString& folder) {
    // QDir takes an empty path for the current folder, which must not be deleted.
    if (folder.isEmpty())
        return;
    WorkingFolderLock::removeUnlessInUse(folder, [&folder] { return removeFolder(folder); });
}

void removeUnheld() {
    const QDir temp(QDir::tempPath());
    const QStringList names = temp.entryList({namePrefix() + QLatin1Char('*')},
                                             QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString folder = temp.filePath(name);
        const QFileInfo info(folder);
        // The temporary folder is shared, and a matching name does not prove that the folder is
        // this user's.
        if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
            continue;
        const WorkingFolderLock::Removal removal =
            WorkingFolderLock::removeUnlessInUse(folder, [&folder] { return removeFolder(folder); });
        if (removal == WorkingFolderLock::Removal::InUse)
            SystemLog::info(QStringLiteral("Kept the audio streams in ") + folder +
                            QStringLiteral(": another program that runs uses them"));
        else if (removal == WorkingFolderLock::Removal::Removed)
            SystemLog::info(QStringLiteral("Deleted the audio streams in ") + folder);
        else
            SystemLog::warning(QStringLiteral("Could not delete the audio streams in ") + folder);
    }
    WorkingFolderLock::removeLeftOverLocks(temp.path(), namePrefix());
}

} // namespace StreamFolders
