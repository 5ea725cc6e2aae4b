#include "model/WorkingFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// This program's locks: the open lock files, held until the folder goes or
// the quit clean-up lets go of them. A record lock belongs to the process
// and goes when any of its descriptors of the file is closed, so the
// program never has two of one lock file open at once.
std::mutex gMutex;
std::map<QString, int>& held() {
    static auto* locks = new std::map<QString, int>;
    return *locks;
}

bool setLock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// Opens the lock file (made when missing) and takes a lock of `type`; -1
// when another program holds one in the way. The file locked is the one
// that bears the name afterwards: a clean-up that removed it between the
// open and the lock leaves a file nobody else looks at.
int takeLock(const QString& path, short type) {
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A link in the lock's place (in a folder other users can write
        // to) is never followed.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return -1;
        if (!setLock(fd, type)) {
            ::close(fd);
            return -1;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    return -1;
}

// Whether a process other than this one holds a lock on the open file.
bool lockedElsewhere(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // This process's own locks never stand in the way: what is reported
    // belongs to another one. A lock that cannot be read counts as held.
    return ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

void releaseLocked(const QString& folder) {
    const auto it = held().find(key(folder));
    if (it == held().end())
        return;
    ::close(it->second);
    held().erase(it);
}

} // namespace

bool claim(const QString& folder) {
    const std::lock_guard guard(gMutex);
    if (held().count(key(folder)))
        return true;
    // Alone on the name for a moment (nobody else uses or makes it), then
    // shared, so that another program opening the project can hold it too.
    const int fd = takeLock(lockPath(folder), F_WRLCK);
    if (fd < 0)
        return false;
    setLock(fd, F_RDLCK);
    held()[key(folder)] = fd;
    return true;
}

bool use(const QString& folder, const QString& applicationFolder) {
    if (folder.isEmpty() || applicationFolder.isEmpty())
        return true;
    const QString path = key(folder);
    if (QFileInfo(path).absolutePath() != QDir(applicationFolder).absolutePath() || !QFileInfo(path).isDir())
        return true;
    const std::lock_guard guard(gMutex);
    if (held().count(path))
        return true;
    const int fd = takeLock(lockPath(path), F_RDLCK);
    if (fd < 0)
        return false;
    held()[path] = fd;
    return true;
}

void release(const QString& folder) {
    const std::lock_guard guard(gMutex);
    releaseLocked(folder);
}

void releaseAll() {
    const std::lock_guard guard(gMutex);
    for (const auto& [folder, fd] : held())
        ::close(fd);
    held().clear();
}

bool heldByAnotherProgram(const QString& folder) {
    const std::lock_guard guard(gMutex);
    const auto it = held().find(key(folder));
    if (it != held().end())
        return lockedElsewhere(it->second);
    const QByteArray name = QFile::encodeName(lockPath(folder));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool elsewhere = lockedElsewhere(fd);
    ::close(fd);
    return elsewhere;
}

Removal removeUnlessInUse(const QString& folder, const std::function<bool()>& remove) {
    const std::lock_guard guard(gMutex);
    releaseLocked(folder);
    const QString path = lockPath(folder);
    // Held alone while the folder goes: a program that opens the project
    // now finds the lock taken and does not count on the folder.
    const int fd = takeLock(path, F_WRLCK);
    if (fd < 0)
        return Removal::InUse;
    const bool removed = remove();
    if (removed)
        QFile::remove(path);
    ::close(fd);
    return removed ? Removal::Removed : Removal::Failed;
}

void removeLeftOverLocks(const QString& root, const QString& prefix) {
    const QDir dir(root);
    const QStringList locks = dir.entryList({QLatin1Char('.') + prefix + QStringLiteral("*.lock")},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& lock : locks) {
        const QString folder = dir.filePath(lock.mid(1, lock.size() - 1 - 5));
        const QFileInfo info(folder);
        if (info.exists() || info.isSymLink() || QFileInfo(dir.filePath(lock)).ownerId() != ::getuid())
            continue;
        removeUnlessInUse(folder, [] { return true; });
    }
}

} // namespace WorkingFolderLock
