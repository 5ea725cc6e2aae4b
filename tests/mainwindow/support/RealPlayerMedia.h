#pragma once

#include "support/TempDir.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// For tests on the real players: the multimedia backend is chosen at the
// first player of the process, and GStreamer runs without a sound card.
inline void pinGStreamerBackend() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

// A file made by ffmpeg from the arguments into the folder; empty when
// ffmpeg is missing or fails.
inline QString makeWithFfmpeg(const TempDir& dir, const QString& name, const QStringList& arguments) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    const QString out = dir.file(name);
    QProcess p;
    p.start(ffmpeg, QStringList{"-hide_banner", "-loglevel", "error"} + arguments + QStringList{"-y", out});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return out;
}

// An H.264 clip at 25 fps with a tone, made with ffmpeg into the folder;
// its only keyframe is its first frame, so that every seek decodes from the
// start as in a long-GOP camera file. A larger size makes its seeks slower;
// encoder options may be added. Empty when ffmpeg is missing or fails.
inline QString makeH264Clip(const TempDir& dir, const QString& name, double seconds,
                            const QString& size = QStringLiteral("320x240"), const QStringList& options = {}) {
    const QString length = QString::number(seconds);
    return makeWithFfmpeg(dir, name,
                          QStringList{"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25:duration=" + length,
                                      "-f", "lavfi", "-i", "sine=frequency=440:duration=" + length, "-c:v", "libx264",
                                      "-g", "250", "-keyint_min", "250", "-sc_threshold", "0", "-pix_fmt", "yuv420p",
                                      "-c:a", "aac", "-shortest"} +
                              options);
}
