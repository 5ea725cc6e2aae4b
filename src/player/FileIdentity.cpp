/*
 * Boils a file's status down to a value that can be compared, with bytes from both ends kept
 * beside it. The comparison settles what it can from status alone and opens the file again only
 * when it has grown in place.
 */
#include "player/FileIdentity.h"

#include "player/FileLook.h"

#include <QFile>
#include <algorithm>
#include <sys/stat.h>

namespace {
// The bytes sampled at a file's start and before its end.
constexpr qint64 kSampleBytes = 4096;

FileIdentity fromStatus(const struct stat& status) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = static_cast<quint64>(status.st_dev);
    identity.inode = static_cast<quint64>(status.st_ino);
    identity.size = static_cast<qint64>(status.st_size);
    identity.modifiedNs = static_cast<qint64>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return identity;
}

// The bytes at `from`, all `count` of them, or none.
QByteArray readAll(const FileLook& file, qint64 from, qint64 count) {
    const QByteArray bytes = file.readAt(from, count);
    return bytes.size() == count ? bytes : QByteArray();
}
} // namespace

FileIdentity FileIdentity::of(const QString& path) {
    struct stat status {};
    // A path that cannot be read gives the default identity, so two such results compare equal.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return fromStatus(status);
}

FileIdentity FileIdentity::withSample(const QString& path) {
    const FileLook file(path);
    if (!file.isOpen())
        return of(path);
    FileIdentity identity = fromStatus(file.status());
    // A file of 10000 bytes gives a tail from 5904; one under 4096 gives its whole content as both
    // samples.
    const qint64 count = std::min(identity.size, kSampleBytes);
    identity.head = readAll(file, 0, count);
    identity.tail = readAll(file, identity.size - count, count);
    return identity;
}

bool FileIdentity::standsIn(const FileIdentity& now, const QString& path) const {
    if (now == *this)
        return true;
    // An empty sample (not taken, read short, or of an empty file) cannot vouch for growth.
    if (!exists || !now.exists || now.device != device || now.inode != inode || now.size <= size ||
        head.isEmpty() || tail.isEmpty())
        return false;
    const FileLook file(path);
    if (!file.isOpen())
        return false;
    // Device and inode are compared again because the path may have changed hands since `now` was
    // taken. The tail is sought before the old end, not the new one.
    return static_cast<quint64>(file.status().st_ino) == inode &&
           static_cast<quint64>(file.status().st_dev) == device && readAll(file, 0, head.size()) == head &&
           readAll(file, size - tail.size(), tail.size()) == tail;
}
