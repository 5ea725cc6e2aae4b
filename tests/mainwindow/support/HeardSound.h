#pragma once

#include "player/PipelinePlayer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// What the pipeline players give the sound device, in time with the clock
// as a sound card takes it, after the player's volume: raw 16-bit mono
// samples at 48 kHz, written to a folder, a file for each run a pipeline
// plays from one place (each file a player opens, each seek: a plain file
// sink would empty its file at a flushing seek). Set while this lives.
class HeardSound {
public:
    static constexpr int kRate = 48000;

    HeardSound() {
        qputenv("VARDELOS_PLAYER_AUDIO_SINK",
                ("audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=" + QString::number(kRate) +
                 ",channels=1 ! multifilesink sync=true next-file=discont location=" +
                 mDir.file(QStringLiteral("heard-%n-%05d.raw")))
                    .toUtf8());
    }
    ~HeardSound() { qunsetenv("VARDELOS_PLAYER_AUDIO_SINK"); }

    // What was heard of each run that gave more than silence: its tone, in
    // Hz, by file.
    QMap<QString, double> loud() const {
        QMap<QString, double> found;
        for (const QFileInfo& file : written()) {
            const double tone = toneOf(file.filePath());
            if (tone > 0.0)
                found.insert(file.fileName(), tone);
        }
        return found;
    }

    // The files written, with their sizes, for a failure's message.
    std::string told() const {
        std::string told;
        for (const QFileInfo& file : written())
            told += file.fileName().toStdString() + " (" + std::to_string(file.size()) + " bytes) ";
        return told;
    }

private:
    QFileInfoList written() const {
        return QDir(mDir.path()).entryInfoList({QStringLiteral("heard-*.raw")}, QDir::Files);
    }

    // The tone in Hz, from the median spacing of the rising zero crossings
    // within the 10 ms blocks that are not silent (a median, so the seam
    // where a run starts or a buffer was late does not shift it); 0 for
    // less than 0.1 s of sound.
    static double toneOf(const QString& path) {
        constexpr int kBlock = kRate / 100;
        constexpr int kQuiet = 300;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 0.0;
        const QByteArray raw = file.readAll();
        const auto sample = [&](qsizetype i) { return double(qFromLittleEndian<qint16>(raw.constData() + 2 * i)); };
        int loudBlocks = 0;
        std::vector<double> periods;
        for (qsizetype block = 0; (block + 1) * kBlock <= raw.size() / 2; ++block) {
            const qsizetype first = block * kBlock;
            double largest = 0;
            for (qsizetype i = first; i < first + kBlock; ++i)
                largest = std::max(largest, std::abs(sample(i)));
            if (largest < kQuiet)
                continue;
            ++loudBlocks;
            double lastRise = -1.0;
            for (qsizetype i = std::max<qsizetype>(first, 1); i < first + kBlock; ++i) {
                const double before = sample(i - 1);
                const double after = sample(i);
                if (before >= 0 || after < 0)
                    continue;
                // Where the rise crosses zero, between the two samples.
                const double rise = double(i - 1) + before / (before - after);
                if (lastRise >= 0.0)
                    periods.push_back(rise - lastRise);
                lastRise = rise;
            }
        }
        if (loudBlocks < 10 || periods.empty())
            return 0.0;
        std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
        return kRate / periods[periods.size() / 2];
    }

    TempDir mDir;
};
