#pragma once

#include <QString>
#include <QtGlobal>

// Which file stands at a path, and as it was written: its device and inode
// (another file moved or copied into its place), its size and the time it
// was last written (the same file written again or cut short). A player
// that has its file open keeps reading what it opened, whatever stands at
// the path now; comparing tells it that the file it would open anew is
// another.
struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;

    static FileIdentity of(const QString& path);
    bool operator==(const FileIdentity&) const = default;
};
