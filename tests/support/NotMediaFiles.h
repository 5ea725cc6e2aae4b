#pragma once

#include "support/FixtureTools.h"

#include <QFile>
#include <QString>
#include <QStringList>

// Files a user may drop by mistake that hold no sound and no film, made at
// test time. ffprobe reads a text file of a few kilobytes as a stream of
// text art with a duration, and a picture as a one-frame video.
namespace NotMediaFiles {

// Some 2.5 KB of plain text lines.
inline bool writeTextNotes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (int line = 0; line < 60; ++line)
        f.write(QStringLiteral("cue %1: lights up on the stage left riser\n").arg(line).toUtf8());
    return true;
}

// A small JPEG picture (one frame of ffmpeg's test pattern) at the path;
// empty, as makeWithFfmpeg, when it could not be made.
inline QString makeJpeg(const QString& path) {
    return makeWithFfmpeg(path, {"-f", "lavfi", "-i", "testsrc=size=160x120", "-frames:v", "1"});
}

} // namespace NotMediaFiles
