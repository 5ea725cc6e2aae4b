/*
 * Opens a path once, keeps the descriptor only if it proves to be a regular file, and answers size
 * and reads from it.
 */
#include "player/FileLook.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

FileLook::FileLook(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // Asks the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(fd, &mStatus) != 0 || !S_ISREG(mStatus.st_mode)) {
        ::close(fd);
        return;
    }
    mFd = fd;
}

FileLook::~FileLook() {
    if (mFd >= 0)
        ::close(mFd);
}

qint64 FileLook::size() const {
    // The size at opening; later growth does not show.
    return isOpen() ? static_cast<qint64>(mStatus.st_size) : -1;
}

QByteArray FileLook::readAt(qint64 from, qint64 count) const {
    if (!isOpen() || from < 0 || count <= 0)
        return {};
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 got = 0;
    while (got < count) {
        // A short read goes on where it stopped: 60 of 100 bytes got, the next asks 40 at from +
        // 60.
        const ssize_t n = ::pread(mFd, bytes.data() + got, static_cast<size_t>(count - got), from + got);
        if (n <= 0)
            break;
        got += n;
    }
    // Cuts off the uninitialized tail left when the file ends or a read fails early.
    bytes.truncate(got);
    return bytes;
}
