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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A film whose file stops answering, as one on a network share that went
// away: the film is moved aside and a named pipe nothing writes to stands
// at its path, so that whoever opens it waits. putBack() moves the pipe
// aside and the film back into its place (a reader still waiting on the
// pipe keeps waiting). Gone, it lets go of every reader still waiting on
// the pipe (a writer comes and goes, and the reads under way end).
class FileThatDoesNotAnswer {
public:
    explicit FileThatDoesNotAnswer(const QString& film)
        : mFilm(film), mAside(film + QStringLiteral(".aside")), mPipe(film + QStringLiteral(".pipe")) {
        mMade = std::rename(qPrintable(mFilm), qPrintable(mAside)) == 0 && ::mkfifo(QFile::encodeName(mFilm).constData(), 0600) == 0;
    }
    ~FileThatDoesNotAnswer() {
        const QByteArray pipe = QFile::encodeName(mPutBack ? mPipe : mFilm);
        // Opened without waiting: there when a reader waits on the pipe.
        const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        ::unlink(pipe.constData());
        if (!mPutBack)
            std::rename(qPrintable(mAside), qPrintable(mFilm));
    }
    FileThatDoesNotAnswer(const FileThatDoesNotAnswer&) = delete;
    FileThatDoesNotAnswer& operator=(const FileThatDoesNotAnswer&) = delete;

    bool made() const { return mMade; }
    bool putBack() {
        // (Renamed in place: a copy would open the pipe and wait.)
        mPutBack = std::rename(qPrintable(mFilm), qPrintable(mPipe)) == 0 &&
                   std::rename(qPrintable(mAside), qPrintable(mFilm)) == 0;
        return mPutBack;
    }

private:
    QString mFilm;
    QString mAside;
    QString mPipe;
    bool mMade = false;
    bool mPutBack = false;
};
