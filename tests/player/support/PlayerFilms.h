#pragma once

#include "mainwindow/support/RealPlayerMedia.h"

// Films for the pipeline player's tests, made with ffmpeg at test time.

// A silent 320x240 H.264 film at the rate given (as ffmpeg writes it:
// "25", "30000/1001") whose pictures tell their frame in binary, as
// makeNumberedFramesClip's do (numberOfPicture reads them), with a keyframe
// every gop frames. Options go before the output (as "-bf 0",
// "-output_ts_offset 1.4"); the name's ending picks the container. Its
// first picture tells firstNumber, the next one more, and so on (another
// film's pictures are told apart from this one's so).
inline QString makeNumberedFilm(const TempDir& dir, const QString& name, double seconds, const QString& rate,
                                int gop, const QStringList& options = {},
                                const QString& size = QStringLiteral("320x240"), int firstNumber = 0) {
    QString picture = QStringLiteral("color=c=black:size=%3:rate=%1:duration=%2").arg(rate).arg(seconds).arg(size);
    for (int bit = 0; bit < 10; ++bit)
        picture += QStringLiteral(",drawbox=x=%1:y=0:w=32:h=240:color=white:t=fill:"
                                  "enable='eq(mod(floor((n+%3)/%2),2),1)'")
                       .arg(bit * 32)
                       .arg(1 << bit)
                       .arg(firstNumber);
    picture.replace("drawbox=x=", "drawbox=x=iw/320*").replace(":w=32", ":w=iw/10").replace(":h=240", ":h=ih");
    return makeWithFfmpeg(dir, name,
                          QStringList{"-f", "lavfi", "-i", picture, "-c:v", "libx264", "-g", QString::number(gop),
                                      "-keyint_min", QString::number(gop), "-sc_threshold", "0", "-pix_fmt",
                                      "yuv420p"} +
                              options);
}

// A numbered film as makeNumberedFilm's at 25 fps, with a sound sampled
// at 48 kHz beside it (a 440 Hz tone unless a lavfi source is given): the
// picture's codec options and the sound's (as "-c:a ac3"), then any other
// options before the output (as "-f vob"); the name's ending picks the
// container unless they do.
inline QString makeNumberedFilmWithSound(const TempDir& dir, const QString& name, double seconds,
                                         const QStringList& pictureOptions, const QStringList& soundOptions,
                                         const QStringList& options = {}, const QString& sound = {},
                                         const QString& size = QStringLiteral("320x240")) {
    const QString picture = numberedPictures(size, QStringLiteral("25"), seconds);
    const QString source =
        sound.isEmpty() ? QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds) : sound;
    return makeWithFfmpeg(dir, name,
                          QStringList{"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", source} + pictureOptions +
                              soundOptions + options);
}

// A film of numbered pictures whose frames come at uneven times (a
// variable frame rate): frame n at the times listed, in seconds; with a
// tone that runs on through the gaps between them when `withSound`.
// Encoder options may be added (as "-bf 0"); the name's ending picks the
// container.
inline QString makeVariableRateFilm(const TempDir& dir, const QString& name, const QList<double>& times,
                                    const QStringList& options = {}, bool withSound = false) {
    QString picture =
        QStringLiteral("color=c=black:size=320x240:rate=1000:duration=%1").arg(times.last() + 0.2);
    // Frames at the listed times only: select them from a 1000 fps source.
    QStringList picks;
    for (double t : times)
        picks << QStringLiteral("eq(n,%1)").arg(qRound(t * 1000));
    picture += ",select='" + picks.join("+") + "'";
    for (int bit = 0; bit < 10; ++bit)
        picture += QStringLiteral(",drawbox=x=%1:y=0:w=32:h=240:color=white:t=fill:"
                                  "enable='eq(mod(floor(n/%2),2),1)'")
                       .arg(bit * 32)
                       .arg(1 << bit);
    const QStringList sound =
        withSound
            ? QStringList{"-f",   "lavfi",
                          "-i",   QStringLiteral("sine=frequency=440:duration=%1").arg(times.last() + 0.2),
                          "-c:a", "aac"}
            : QStringList{};
    return makeWithFfmpeg(
        dir, name,
        QStringList{"-f", "lavfi", "-i", picture} + sound +
            QStringList{"-fps_mode", "vfr", "-c:v", "libx264", "-g", "1000", "-pix_fmt", "yuv420p"} +
            (name.endsWith(".mp4") ? QStringList{"-video_track_timescale", "1000"} : QStringList{}) +
            options);
}

// An MP4 whose first frame is cut by an edit list: the film is encoded
// with its first second and then told to start a second in (-ss before
// the input, copied), as cameras and editors leave them.
inline QString makeEditListFilm(const TempDir& dir, const QString& name, double seconds, int fps) {
    const QString whole = makeNumberedFilm(dir, "whole-" + name, seconds + 1.0, QString::number(fps), 1000,
                                           {"-bf", "2"});
    if (whole.isEmpty())
        return {};
    return makeWithFfmpeg(dir, name, {"-ss", "1", "-i", whole, "-c", "copy"});
}

// A numbered 25 fps MKV (a keyframe a second) with a run of its bytes cut
// out: the bytes from cutFrom to cutTo, as fractions of the file, are gone,
// as from a copy broken off and joined again. GStreamer's demuxer ends the
// stream where the bytes end, with no error, while the file's header still
// tells the whole duration.
inline QString makeMkvWithBytesCut(const TempDir& dir, const QString& name, double seconds, double cutFrom,
                                   double cutTo) {
    const QString whole = makeNumberedFilm(dir, "whole-" + name, seconds, "25", 25);
    QFile in(whole);
    if (whole.isEmpty() || !in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    const auto from = static_cast<qsizetype>(bytes.size() * cutFrom);
    const auto to = static_cast<qsizetype>(bytes.size() * cutTo);
    const QString out = dir.file(name);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.left(from) + bytes.mid(to)) != bytes.size() - (to - from))
        return {};
    return out;
}
