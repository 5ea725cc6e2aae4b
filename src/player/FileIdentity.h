#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Which file stands at a path, and as it was written: its device and inode
// (another file moved or copied into its place), its size and the time it
// was last written (the same file written again or cut short). A player
// that has its file open keeps reading what it opened, whatever stands at
// the path now; comparing tells it that the file it would open anew is
// another.
//
// A file still being written (a render or a copy under way) changes all
// the time, yet only after its end: what a player read of it stands. Taken
// with a sample of its bytes (at its start and just before its end), it
// tells such a file, grown since, from one written anew in its place (a
// render started over, a copy over it), which keeps its inode too.
struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    // The bytes at its start and those up to its end, a few KiB each (empty
    // unless taken with its sample).
    QByteArray head;
    QByteArray tail;

    // Its status alone.
    static FileIdentity of(const QString& path);
    // Its status and a sample of its bytes.
    static FileIdentity withSample(const QString& path);
    // The file `now` at the path (its status) is this one, or this one with
    // more written after its end, its sampled bytes where they were: what
    // was read of it stands. (It reads the sampled bytes again only for a
    // file of the same inode that has grown.)
    bool standsIn(const FileIdentity& now, const QString& path) const;

    // The same status: the same file as it was written.
    bool operator==(const FileIdentity& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && modifiedNs == other.modifiedNs;
    }
};
