#include "model/WorkingFolderLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <map>
#include <memory>

namespace WorkingFolderLock {
namespace {

// Beside the folder, not in it: the lock can be taken before the folder is
// made (no other program's clean-up can come between), and the folder
// holds only its media.
QString lockPath(const QString& folder) {
    const QFileInfo info(QDir(folder).absolutePath());
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".lock"));
}

QString key(const QString& folder) {
    return QDir(folder).absolutePath();
}

// This program's locks, held until the folder goes or the quit clean-up
// lets go of them. Never destroyed: a program that ends without its
// clean-up leaves locks that count for nothing once it has ended, and no
// unlock at exit meets a folder that has gone meanwhile.
std::map<QString, std::unique_ptr<QLockFile>>& held() {
    static auto* locks = new std::map<QString, std::unique_ptr<QLockFile>>;
    return *locks;
}

std::unique_ptr<QLockFile> newLock(const QString& folder) {
    auto lock = std::make_unique<QLockFile>(lockPath(folder));
    // Held as long as the program uses the folder, however long; only a lock
    // whose program has ended is stale.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

bool claim(const QString& folder) {
    if (held().count(key(folder)))
        return true;
    std::unique_ptr<QLockFile> lock = newLock(folder);
    if (!lock->tryLock(0))
        return false;
    held()[key(folder)] = std::move(lock);
    return true;
}

void release(const QString& folder) {
    held().erase(key(folder));
}

void releaseAll() {
    held().clear();
}

bool heldByAnotherProgram(const QString& folder) {
    if (held().count(key(folder)) || !QFile::exists(lockPath(folder)))
        return false;
    std::unique_ptr<QLockFile> probe = newLock(folder);
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    // Held by a program that runs, or a lock that cannot be read: either
    // way not ours to take away.
    return true;
}

} // namespace WorkingFolderLock
