/*
 * Makes a silent WAV file in memory and keeps a copy of it on disk. path() builds the bytes on
 * each call, compares their length with the file that is there, and writes the file only when it
 * is missing or differs in size.
 */
#include "mainwindow/tracks/SilenceFile.h"

#include "core/global/SystemLog.h"
#include "model/MediaTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace SilenceFile {

namespace {
constexpr quint32 kSampleRate = 8000;
constexpr quint16 kChannels = 1;
constexpr quint16 kBitsPerSample = 16;
constexpr quint32 kSeconds = 1;

void append32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void append16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
} // namespace

double duration() {
    return static_cast<double>(kSeconds);
}

QByteArray wavBytes() {
    // 1 channel * 16 bits / 8 = 2 bytes per sample frame, so one second takes 8000 * 1 * 2 = 16000
    // data bytes.
    const quint32 blockAlign = kChannels * kBitsPerSample / 8;
    const quint32 dataSize = kSampleRate * kSeconds * blockAlign;
    QByteArray out;
    out.reserve(static_cast<int>(44 + dataSize));
    out.append("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 + 16000 = 16036 for a file of 16044.
    append32(out, 36 + dataSize);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    append32(out, 16);
    append16(out, 1); // PCM
    append16(out, kChannels);
    append32(out, kSampleRate);
    append32(out, kSampleRate * blockAlign);
    append16(out, static_cast<quint16>(blockAlign));
    append16(out, kBitsPerSample);
    out.append("data", 4);
    append32(out, dataSize);
    out.append(QByteArray(static_cast<int>(dataSize), '\0'));
    return out;
}

QString path() {
    const QString folder = MediaTools::applicationFolder();
    const QString file = QDir(folder).absoluteFilePath(QStringLiteral("Silence.wav"));
    const QByteArray bytes = wavBytes();
    const QFileInfo info(file);
    // Only type and size are compared, not the content.
    if (info.isFile() && !info.isSymLink() && info.size() == bytes.size())
        return file;
    if (!QDir().mkpath(folder)) {
        SystemLog::warning(QStringLiteral("Cannot make the folder for Silence.wav: ") + folder);
        return {};
    }
    // QSaveFile puts the file in place at commit, so a failed write leaves no half-written
    // Silence.wav.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        SystemLog::warning(QStringLiteral("Cannot write ") + file + QStringLiteral(": ") + out.errorString());
        return {};
    }
    return file;
}

} // namespace SilenceFile
