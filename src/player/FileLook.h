#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <sys/stat.h>

// A look at a few bytes of a regular file that never waits on what stands
// at its path: it is opened without waiting (a pipe or a device there is
// not looked at: opening one to read could wait for ever, and reading it
// takes its data), read at places, and closed when the look ends. The
// player's thread looks at its file this way, so a path that has become a
// pipe, or a share that has stopped answering its opens, cannot hold it.
class FileLook {
public:
    explicit FileLook(const QString& path);
    ~FileLook();
    FileLook(const FileLook&) = delete;
    FileLook& operator=(const FileLook&) = delete;

    // A regular file stands at the path and is open.
    bool isOpen() const { return mFd >= 0; }
    // Its status as opened (only while open).
    const struct stat& status() const { return mStatus; }
    qint64 size() const;
    // The bytes from `from` on, `count` of them or fewer at its end; none
    // where it cannot be read.
    QByteArray readAt(qint64 from, qint64 count) const;

private:
    int mFd = -1;
    struct stat mStatus {};
};
