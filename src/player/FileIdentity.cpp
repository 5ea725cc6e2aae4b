#include "player/FileIdentity.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
QByteArray readAt(int fd, qint64 from, qint64 count) {
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, bytes.data() + got, static_cast<size_t>(count - got), from + got);
        if (n <= 0)
            return {};
        got += n;
    }
    return bytes;
}

// A regular file opened to read; -1 for anything else (opening a pipe, or
// a device, to read could wait for ever, and reading it takes its data).
int openRegular(const QString& path, struct stat* status) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, status) != 0 || !S_ISREG(status->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

FileIdentity FileIdentity::of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return fromStatus(status);
}

FileIdentity FileIdentity::withSample(const QString& path) {
    struct stat status {};
    const int fd = openRegular(path, &status);
    if (fd < 0)
        return of(path);
    FileIdentity identity = fromStatus(status);
    const qint64 count = std::min(identity.size, kSampleBytes);
    identity.head = readAt(fd, 0, count);
    identity.tail = readAt(fd, identity.size - count, count);
    ::close(fd);
    return identity;
}

bool FileIdentity::standsIn(const FileIdentity& now, const QString& path) const {
    if (now == *this)
        return true;
    if (!exists || !now.exists || now.device != device || now.inode != inode || now.size <= size ||
        head.isEmpty() || tail.isEmpty())
        return false;
    struct stat status {};
    const int fd = openRegular(path, &status);
    if (fd < 0)
        return false;
    const bool same = static_cast<quint64>(status.st_ino) == inode &&
                      static_cast<quint64>(status.st_dev) == device && readAt(fd, 0, head.size()) == head &&
                      readAt(fd, size - tail.size(), tail.size()) == tail;
    ::close(fd);
    return same;
}
