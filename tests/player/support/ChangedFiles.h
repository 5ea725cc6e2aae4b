#pragma once

#include "support/ToolWait.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

// Changes made to a film's file on disk, as they are made to a film in
// use: each a real write, rename or truncation of the file.

// Copies a file over another, byte for byte into the same file, as a copy
// of a film rendered again over the old one writes it.
inline bool copyOver(const QString& from, const QString& to) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = in.readAll();
    return out.write(bytes) == bytes.size();
}

// Moves a copy of a file into another's place, as a program that saves
// through a file of its own does.
inline bool moveInto(const QString& from, const QString& to) {
    return QFile::copy(from, to + ".new") && std::rename(qPrintable(to + ".new"), qPrintable(to)) == 0;
}

// Cuts a file short to that share of its bytes, as a copy that never
// finished leaves it.
inline bool cutShort(const QString& file, double share) {
    return QFile(file).resize(static_cast<qint64>(QFileInfo(file).size() * share));
}

// The number of the last frame that can be read of a film of numbered
// pictures at 25 fps (one cut short ends before its header's length), as
// ffprobe reads its packets; -1 when it cannot be read.
inline qint64 lastReadableFrame(const QString& file) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time",
                            "-of", "csv=p=0", file});
    if (!waitForTool(probe, 600000))
        return -1;
    double last = -1.0;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double t = line.trimmed().toDouble(&ok);
        if (ok)
            last = std::max(last, t);
    }
    return last < 0.0 ? -1 : std::llround(last * 25);
}
