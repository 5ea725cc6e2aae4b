#pragma once

#include "support/FixtureTools.h"
#include "support/NumberedPictures.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtEndian>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

// An H.264 clip at 25 fps with a tone, made with ffmpeg into the folder;
// its only keyframe is its first frame, so that every seek decodes from the
// start as in a long-GOP camera file. A larger size makes its seeks slower;
// encoder options may be added. Empty, as makeWithFfmpeg, when it could
// not be made.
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

// A clip as makeH264Clip's (25 fps, a tone, its only keyframe its first
// frame unless the options say otherwise) whose pictures tell their frame
// as makeNumberedFramesClip's do, at any size: ten columns across the
// picture, white where the frame's number has a 1 in binary (numberOfPicture
// reads them). Empty, as makeWithFfmpeg, when it could not be made.
inline QString makeNumberedH264Clip(const TempDir& dir, const QString& name, double seconds,
                                    const QString& size = QStringLiteral("320x240"),
                                    const QStringList& options = {}) {
    const QString length = QString::number(seconds);
    const QString picture = numberedPictures(size, QStringLiteral("25"), seconds);
    return makeWithFfmpeg(dir, name,
                          QStringList{"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                                      "sine=frequency=440:duration=" + length, "-c:v", "libx264", "-g", "250",
                                      "-keyint_min", "250", "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a",
                                      "aac", "-shortest"} +
                              options);
}

// A silent H.264 clip at 25 fps whose pictures tell their frame: each is one
// grey, frameGrey(n) for frame n; its only keyframe is its first frame.
// Encoder options may be added (as "-bf 0" for no B-frames). Empty, as
// makeWithFfmpeg, when it could not be made.
inline QString makeFrameNumberClip(const TempDir& dir, const QString& name, double seconds,
                                   const QStringList& options = {}) {
    return makeWithFfmpeg(
        dir, name,
        QStringList{"-f", "lavfi", "-i",
                    "color=c=black:size=320x240:rate=25:duration=" + QString::number(seconds) +
                        ",geq=lum='16+4*mod(N,50)':cb=128:cr=128",
                    "-c:v", "libx264", "-g", "250", "-keyint_min", "250", "-sc_threshold", "0", "-pix_fmt",
                    "yuv420p"} +
            options);
}

// A silent 320x240 H.264 clip at fps frames a second whose pictures tell
// their frame in full: ten columns, white where the frame's number has a 1
// in binary (the lowest bit on the left), black for a 0. Its only keyframe
// is its first frame. Encoder options may be added (as "-bf 0" for no
// B-frames). Empty, as makeWithFfmpeg, when it could not be made.
inline QString makeNumberedFramesClip(const TempDir& dir, const QString& name, double seconds, int fps,
                                      const QStringList& options = {}) {
    QString picture = QStringLiteral("color=c=black:size=320x240:rate=%1:duration=%2").arg(fps).arg(seconds);
    for (int bit = 0; bit < 10; ++bit)
        picture += QStringLiteral(",drawbox=x=%1:y=0:w=32:h=240:color=white:t=fill:"
                                  "enable='eq(mod(floor(n/%2),2),1)'")
                       .arg(bit * 32)
                       .arg(1 << bit);
    return makeWithFfmpeg(dir, name,
                          QStringList{"-f", "lavfi", "-i", picture, "-c:v", "libx264", "-g", "1000", "-keyint_min",
                                      "1000", "-sc_threshold", "0", "-pix_fmt", "yuv420p"} +
                              options);
}

// The frame a picture of that clip shows; -1 for no picture.
inline qint64 numberOfPicture(const QImage& picture) {
    if (picture.isNull())
        return -1;
    qint64 number = 0;
    for (int bit = 0; bit < 10; ++bit) {
        const int x = static_cast<int>((bit + 0.5) * picture.width() / 10);
        if (picture.pixelColor(x, picture.height() / 2).green() > 128)
            number |= qint64(1) << bit;
    }
    return number;
}

// The frame a picture of that clip shows, of the 50 around the frame near
// (its greys repeat every 50 frames); -1 for a picture that is not of it.
inline qint64 frameOfPicture(const QImage& picture, qint64 near) {
    if (picture.isNull())
        return -1;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    // Studio-range grey 16 + 4k comes out as about 4.66 k on the full scale.
    const int k = static_cast<int>(std::lround(c.green() * 219.0 / 255.0 / 4.0));
    if (k < 0 || k >= 50 || std::abs(c.red() - c.blue()) > 12)
        return -1;
    const qint64 shift = ((k - near % 50) % 50 + 75) % 50 - 25;
    return near + shift;
}

// A file with two AAC streams (3 s unless told), with an H.264 picture or without (sound
// alone): a mono 440 Hz stream first, a stereo 1000 Hz stream second; the
// stereo one is the default stream when stereoIsDefault, else the mono one.
// Empty, as makeWithFfmpeg, when it could not be made.
inline QString makeTwoStreamFile(const TempDir& dir, const QString& name, bool withPicture,
                                 bool stereoIsDefault = true, double seconds = 3.0) {
    const QString length = QString::number(seconds);
    QStringList args;
    if (withPicture)
        args << "-f" << "lavfi" << "-i" << "testsrc=size=160x120:rate=25:duration=" + length;
    const QString first = withPicture ? "1" : "0";
    const QString second = withPicture ? "2" : "1";
    args << "-f" << "lavfi" << "-i" << "sine=frequency=440:duration=" + length
         << "-f" << "lavfi" << "-i" << "sine=frequency=1000:duration=" + length
         << "-filter_complex" << "[" + second + ":a]pan=stereo|c0=c0|c1=c0[stereo]";
    if (withPicture)
        args << "-map" << "0:v" << "-c:v" << "libx264" << "-pix_fmt" << "yuv420p";
    args << "-map" << first + ":a" << "-map" << "[stereo]" << "-c:a" << "aac";
    args << "-disposition:a:0" << (stereoIsDefault ? "0" : "default");
    args << "-disposition:a:1" << (stereoIsDefault ? "default" : "0");
    return makeWithFfmpeg(dir, name, args);
}

// The channels of each audio stream of a file, in order (ffprobe).
inline QList<int> audioChannels(const QString& file) {
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        return {};
    QProcess p;
    p.start(ffprobe, {"-v", "quiet", "-select_streams", "a", "-show_entries", "stream=channels", "-of", "json", file});
    if (!p.waitForFinished(60000))
        return {};
    QList<int> channels;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue& s : root.value("streams").toArray())
        channels << s.toObject().value("channels").toInt();
    return channels;
}

// The frequency in Hz of the tone that the first channel of an audio file
// holds in its first second, from the zero crossings of its samples: of
// the file's audio stream given (0: the first), else of ffmpeg's choice. 0
// when it cannot be read.
inline double toneFrequency(const QString& file, int audioStream = -1) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return 0.0;
    constexpr int kRate = 48000;
    QProcess p;
    QStringList args{"-v", "error", "-i", file};
    if (audioStream >= 0)
        args << "-map" << "0:a:" + QString::number(audioStream);
    p.start(ffmpeg, args + QStringList{"-t", "1", "-af", "pan=mono|c0=c0", "-ar", QString::number(kRate), "-f",
                                       "s16le", "-"});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return 0.0;
    const QByteArray raw = p.readAllStandardOutput();
    const qsizetype samples = raw.size() / 2;
    if (samples < kRate / 2)
        return 0.0;
    int crossings = 0;
    qint16 before = qFromLittleEndian<qint16>(raw.constData());
    for (qsizetype i = 1; i < samples; ++i) {
        const qint16 sample = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
        if ((before < 0) != (sample < 0))
            ++crossings;
        before = sample;
    }
    return crossings / 2.0 * kRate / static_cast<double>(samples);
}

// A 320x240 H.264 clip at 25 fps without sound, every frame a keyframe,
// whose frame at breakAtSeconds is listed in the file's sample table with a
// size no sample can have: GStreamer's MP4 reader stops the stream there
// with an error ("Internal data stream error"), and a player playing
// through it is left with a broken stream, as when the stream fails in a
// race. Numbered, its pictures tell their frame (see numberOfPicture).
// Empty, as makeWithFfmpeg, when it could not be made.
inline QString makeClipThatBreaks(const TempDir& dir, const QString& name, double seconds,
                                  double breakAtSeconds, bool numbered = false) {
    const QString picture = numbered ? numberedPictures(QStringLiteral("320x240"), QStringLiteral("25"), seconds)
                                     : "testsrc=size=320x240:rate=25:duration=" + QString::number(seconds);
    const QString clip = makeWithFfmpeg(dir, name,
                                        {"-f", "lavfi", "-i", picture,
                                         "-c:v", "libx264", "-g", "1", "-pix_fmt", "yuv420p"});
    if (clip.isEmpty())
        return {};
    QFile file(clip);
    if (!file.open(QIODevice::ReadWrite))
        return fixtureNotMade(name, file.errorString());
    QByteArray bytes = file.readAll();
    // The sample size table: its tag, version and flags, a size for all
    // samples (0: each has its own), the count, then one size per sample.
    const qsizetype table = bytes.indexOf("stsz");
    const auto frame = static_cast<quint32>(std::lround(breakAtSeconds * 25));
    if (table < 0 || table + 16 > bytes.size() ||
        qFromBigEndian<quint32>(bytes.constData() + table + 8) != 0 ||
        qFromBigEndian<quint32>(bytes.constData() + table + 12) <= frame)
        return fixtureNotMade(name, QStringLiteral("ffmpeg's file has no sample size table of one size a frame"));
    const qsizetype entry = table + 16 + 4 * qsizetype(frame);
    qToBigEndian<quint32>(0x7ffffff0u, bytes.data() + entry);
    if (!file.seek(0) || file.write(bytes) != bytes.size())
        return fixtureNotMade(name, file.errorString());
    return clip;
}

namespace mp4detail {
// An MP4 box: its size, its type and what it holds.
inline QByteArray box(const QByteArray& type, const QByteArray& payload) {
    QByteArray out(8, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(8 + payload.size()), out.data());
    out.replace(4, 4, type);
    return out + payload;
}

inline quint32 word(const QByteArray& bytes, qsizetype at) {
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

inline QByteArray words(std::initializer_list<quint32> values) {
    QByteArray out;
    for (const quint32 v : values) {
        char b[4];
        qToBigEndian<quint32>(v, b);
        out.append(b, 4);
    }
    return out;
}

// The box again, with the boxes it holds rebuilt, and the sample-to-chunk
// and chunk-offset tables replaced.
inline QByteArray rebuilt(const QByteArray& type, const QByteArray& payload, const QByteArray& stsc,
                          const QByteArray& stco) {
    if (type == "stsc")
        return box(type, stsc);
    if (type == "stco")
        return box(type, stco);
    if (type != "moov" && type != "trak" && type != "mdia" && type != "minf" && type != "stbl")
        return box(type, payload);
    QByteArray inner;
    for (qsizetype at = 0; at + 8 <= payload.size();) {
        const quint32 size = word(payload, at);
        if (size < 8 || at + size > payload.size())
            return {};
        const QByteArray child = rebuilt(payload.mid(at + 4, 4), payload.mid(at + 8, size - 8), stsc, stco);
        if (child.isEmpty())
            return {};
        inner += child;
        at += size;
    }
    return box(type, inner);
}
} // namespace mp4detail

// Rewrites an MP4 of one track, whose index (moov) ends the file, so that
// each sample is a chunk of its own: a sample listed with a size no sample
// can have then spoils itself alone, not the samples after it in its
// chunk (whose places are reckoned from its size). False when the file is
// not laid out so.
inline bool giveEachSampleItsOwnChunk(QByteArray& bytes) {
    using namespace mp4detail;
    const qsizetype moov = bytes.lastIndexOf("moov") - 4;
    if (moov < 0 || word(bytes, moov) != bytes.size() - moov)
        return false;
    const qsizetype stsz = bytes.indexOf("stsz", moov) + 4;
    const qsizetype stsc = bytes.indexOf("stsc", moov) + 4;
    const qsizetype stco = bytes.indexOf("stco", moov) + 4;
    if (stsz < 4 || stsc < 4 || stco < 4 || word(bytes, stsz + 4) != 0)
        return false;
    const quint32 samples = word(bytes, stsz + 8);
    const quint32 runs = word(bytes, stsc + 4);
    const quint32 chunks = word(bytes, stco + 4);
    QByteArray offsets = words({0, samples});
    quint32 sample = 0;
    for (quint32 chunk = 1; chunk <= chunks; ++chunk) {
        // The run of the table that the chunk falls in: the last that starts
        // at it or before.
        quint32 perChunk = 0;
        for (quint32 r = 0; r < runs && word(bytes, stsc + 8 + 12 * r) <= chunk; ++r)
            perChunk = word(bytes, stsc + 8 + 12 * r + 4);
        quint32 offset = word(bytes, stco + 8 + 4 * (chunk - 1));
        for (quint32 i = 0; i < perChunk && sample < samples; ++i, ++sample) {
            offsets += words({offset});
            offset += word(bytes, stsz + 12 + 4 * sample);
        }
    }
    if (sample != samples)
        return false;
    const QByteArray index =
        rebuilt("moov", bytes.mid(moov + 8), words({0, 1, 1, 1, 1}), offsets);
    if (index.isEmpty())
        return false;
    bytes = bytes.left(moov) + index;
    return true;
}

// A silent 320x240 H.264 clip at 25 fps whose pictures tell their frame as
// makeNumberedFramesClip's do, every frame a keyframe, whose one frame at
// damagedAtSeconds is listed with a size no sample can have: GStreamer's
// MP4 reader stops the stream with an error when it reads that frame (a
// few seconds before it is shown, as it reads ahead), and every other
// frame can be read, before and after it. Empty, as makeWithFfmpeg, when it
// could not be made.
inline QString makeClipDamagedAt(const TempDir& dir, const QString& name, double seconds,
                                 double damagedAtSeconds) {
    const QString clip = makeNumberedFramesClip(dir, name, seconds, 25, {"-g", "1", "-keyint_min", "1"});
    if (clip.isEmpty())
        return {};
    QFile file(clip);
    if (!file.open(QIODevice::ReadWrite))
        return fixtureNotMade(name, file.errorString());
    QByteArray bytes = file.readAll();
    if (!giveEachSampleItsOwnChunk(bytes))
        return fixtureNotMade(name, QStringLiteral("ffmpeg's file is not one track with its index at the end"));
    const qsizetype table = bytes.indexOf("stsz", bytes.lastIndexOf("moov"));
    const auto frame = static_cast<quint32>(std::lround(damagedAtSeconds * 25));
    if (table < 0 || mp4detail::word(bytes, table + 12) <= frame)
        return fixtureNotMade(name, QStringLiteral("ffmpeg's file has fewer frames than the damaged one"));
    qToBigEndian<quint32>(0x7ffffff0u, bytes.data() + table + 16 + 4 * qsizetype(frame));
    if (!file.resize(0) || !file.seek(0) || file.write(bytes) != bytes.size())
        return fixtureNotMade(name, file.errorString());
    return clip;
}

// A camera's film: H.264 with a tone (or silent, when not `withSound`) in
// an MPEG transport stream of packets of `packetSize` bytes (192 as
// AVCHD's .mts on a card, 188 as a broadcast's or a recorder's), 25 fps, a
// keyframe every 12 frames, whose pictures tell their frame as
// makeNumberedFramesClip's do; then the bytes from `from` to `to` of its
// length (fractions, 0.4 to 0.45 for 5 % from 40 %) are cut out, as a copy
// broken off and joined again would lose them, wherever packets begin or
// end. Empty, as makeWithFfmpeg, when it could not be made.
inline QString makeCameraFilmWithBytesCut(const TempDir& dir, const QString& name, int packetSize,
                                          bool withSound, double seconds, double from, double to) {
    QStringList options{"-g", "12",     "-keyint_min",       "12",
                        "-f", "mpegts", "-mpegts_m2ts_mode", packetSize == 192 ? "1" : "0"};
    if (!withSound)
        options << "-an";
    const QString clip = makeNumberedH264Clip(dir, name, seconds, QStringLiteral("320x240"), options);
    if (clip.isEmpty())
        return {};
    QFile file(clip);
    if (!file.open(QIODevice::ReadWrite))
        return fixtureNotMade(name, file.errorString());
    QByteArray bytes = file.readAll();
    const auto cutFrom = static_cast<qsizetype>(bytes.size() * from);
    const auto cutTo = static_cast<qsizetype>(bytes.size() * to);
    bytes.remove(cutFrom, cutTo - cutFrom);
    if (!file.resize(0) || !file.seek(0) || file.write(bytes) != bytes.size())
        return fixtureNotMade(name, file.errorString());
    return clip;
}

// A film of numbered pictures with a tone (makeNumberedH264Clip's, a
// keyframe every 12 frames), or silent when not `withSound`, in the
// container the name's ending picks, frame n at n / 25 s (the sound of a
// Matroska film in FLAC, which starts with the picture; a WebM film's
// pictures in VP8 and its sound in Opus, kept from being shifted by the
// sound's lead-in; an AVI film's pictures with no B-frames, as AVI keeps
// no picture times of its own, and its sound as PCM, which leaves the
// pictures' times as they are), whose bytes from `from` to `to` of its
// length (fractions, 0.4 to 0.45 for 5 % from 40 %) are overwritten with
// zeros, as a copy from a disk that could not read them leaves them (in
// an AVI film from the start of the picture they begin in, in a Matroska
// or WebM film from the start of the cluster: a picture whose start is
// left is decoded smeared there, and nothing tells it). Empty, as
// makeWithFfmpeg, when it could not be made.
inline QString makeFilmWithZerosOver(const TempDir& dir, const QString& name, double seconds, double from,
                                     double to, bool withSound = true) {
    QStringList options{"-g", "12", "-keyint_min", "12"};
    if (name.endsWith(QLatin1String(".mkv")))
        options << "-c:a" << "flac";
    if (name.endsWith(QLatin1String(".webm")))
        options +=
            QStringList{"-c:v", "libvpx", "-b:v", "1M", "-c:a", "libopus", "-avoid_negative_ts", "disabled"};
    if (name.endsWith(QLatin1String(".avi")))
        options += QStringList{"-bf", "0", "-c:a", "pcm_s16le"};
    if (!withSound)
        options << "-an";
    const QString clip = makeNumberedH264Clip(dir, name, seconds, QStringLiteral("320x240"), options);
    if (clip.isEmpty())
        return {};
    QFile file(clip);
    if (!file.open(QIODevice::ReadWrite))
        return fixtureNotMade(name, file.errorString());
    auto zeroFrom = static_cast<qint64>(file.size() * from);
    const char* const startOf = name.endsWith(QLatin1String(".avi")) ? "00dc"
                                : name.endsWith(QLatin1String(".mp4")) || name.endsWith(QLatin1String(".mov"))
                                    ? nullptr
                                    : "\x1F\x43\xB6\x75";
    if (startOf) {
        zeroFrom = file.readAll().lastIndexOf(startOf, zeroFrom);
        if (zeroFrom < 0)
            return fixtureNotMade(name, QStringLiteral("ffmpeg's file holds no picture before the zeros"));
    }
    const QByteArray zeros(static_cast<qsizetype>(file.size() * to) - zeroFrom, '\0');
    if (!file.seek(zeroFrom) || file.write(zeros) != zeros.size())
        return fixtureNotMade(name, file.errorString());
    return clip;
}

// The header of one fragment of a fragmented MP4 film (as ffmpeg makes it
// with "-movflags +empty_moov+default_base_moof -frag_duration 1000000":
// one fragment a second, the n-th holding second n), broken on disk while
// a player has the film open, as a read that fails would break it.
// GStreamer's MP4 reader reads a fragmented film's fragments as it plays:
// when it comes to the broken one (a second or so before it is shown, as
// it reads ahead) it stops the stream with an error. mend() puts the
// header back, so that the file opened again plays on; the fragment is
// mended when this goes.
class BrokenFragment {
public:
    BrokenFragment(const QString& file, int second) : mFile(file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite))
            return;
        const QByteArray bytes = f.readAll();
        int fragments = 0;
        for (qsizetype at = 0; at + 8 <= bytes.size();) {
            const quint32 size = mp4detail::word(bytes, at);
            if (size < 8)
                return;
            if (bytes.mid(at + 4, 4) == "moof" && fragments++ == second) {
                mWas = bytes.mid(at, 4);
                char bogus[4];
                qToBigEndian<quint32>(0x7ffffff0u, bogus);
                if (f.seek(at) && f.write(bogus, 4) == 4 && f.flush())
                    mAt = at;
                return;
            }
            at += size;
        }
    }
    ~BrokenFragment() { mend(); }
    BrokenFragment(const BrokenFragment&) = delete;
    BrokenFragment& operator=(const BrokenFragment&) = delete;

    bool isBroken() const { return mAt >= 0; }
    void mend() {
        if (mAt < 0)
            return;
        QFile f(mFile);
        if (f.open(QIODevice::ReadWrite) && f.seek(mAt) && f.write(mWas) == mWas.size() && f.flush())
            mAt = -1;
    }

private:
    QString mFile;
    qint64 mAt = -1;
    QByteArray mWas;
};
