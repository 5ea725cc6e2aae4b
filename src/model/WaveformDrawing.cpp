/*
 * Turns 16-bit samples into a two-colour waveform picture with one band per channel.
 * ColumnAverages must know the total frame count up front; it then takes the samples in
 * consecutive pieces through add() and gives bar heights, which picture() paints. draw() follows
 * that path for samples in memory, drawFile() for a WAV file whose layout readLayout() has found.
 * drawFileInBackground() runs drawFile() on a pool thread and hands the result back through the
 * application's event loop.
 */
#include "model/WaveformDrawing.h"

#include "model/MediaTools.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace WaveformDrawing {

namespace {

// Sums of absolute samples, channel by channel. One and two channels take
// 16 lanes at a time (an even count, so a lane always holds one channel of
// a stereo pair), in 32-bit blocks short enough never to overflow.
template <int Channels>
void accumulate(const qint16* p, qint64 count, int channels, qint64* sums) {
    if constexpr (Channels == 1 || Channels == 2) {
        constexpr int kLanes = 16;
        // 4096 samples a lane: at most 2^27 in a 32-bit lane.
        constexpr qint64 kBlock = 65536;
        // Counts samples, not frames. Since a block is an even number of samples, each block of a
        // stereo signal starts on the first channel again.
        qint64 left = count * Channels;
        while (left > 0) {
            const qint64 n = std::min<qint64>(left, kBlock);
            qint32 lanes[kLanes] = {};
            qint64 k = 0;
            for (; k + kLanes <= n; k += kLanes)
                for (int l = 0; l < kLanes; ++l)
                    lanes[l] += p[k + l] < 0 ? -static_cast<qint32>(p[k + l]) : p[k + l];
            for (int l = 0; l < kLanes; ++l)
                sums[Channels == 1 ? 0 : (l & 1)] += lanes[l];
            // At most 15 samples remain here, and only in the last block, as 65536 is a multiple
            // of 16. k starts at a multiple of 16, so its lowest bit still tells the two channels
            // apart.
            for (; k < n; ++k)
                sums[Channels == 1 ? 0 : (k & 1)] += p[k] < 0 ? -static_cast<qint32>(p[k]) : p[k];
            p += n;
            left -= n;
        }
    } else {
        // Here the channel count is known only at run time, so p moves on by one whole frame per
        // round.
        for (qint64 i = 0; i < count; ++i, p += channels)
            for (int ch = 0; ch < channels; ++ch)
                sums[ch] += p[ch] < 0 ? -static_cast<qint32>(p[ch]) : p[ch];
    }
}

} // namespace

ColumnAverages::ColumnAverages(qint64 frames, int channels, int width)
    : mChannels(channels > 0 ? channels : 0), mWidth(width > 0 ? width : 0) {
    // Each column needs at least one frame; with fewer frames than columns nothing is sized.
    if (mChannels == 0 || mWidth == 0 || frames < mWidth)
        return;
    mPerColumn = frames / mWidth;
    // The last column also takes the remainder: 1003 frames over 10 columns make nine columns of
    // 100 frames and a last one of 103.
    mLastColumn = frames - mPerColumn * (mWidth - 1);
    mSums.assign(static_cast<size_t>(mChannels), 0);
    mMagnitudes.assign(static_cast<size_t>(mChannels) * mWidth, 0);
}

// Runs only when a column has all its frames, and a column has at least one, so the division by
// mInColumn is never by zero.
void ColumnAverages::closeColumn() {
    for (int ch = 0; ch < mChannels; ++ch) {
        // The average as a 16-bit sample (so 32768 wraps to -32768), then
        // its magnitude.
        const auto average = static_cast<qint16>(mSums[static_cast<size_t>(ch)] / mInColumn);
        // Magnitudes lie channel after channel: at a width of 800, column 5 of the second channel
        // is entry 805. Widening before the minus sign lets -32768 become 32768.
        mMagnitudes[static_cast<size_t>(ch) * mWidth + mColumn] = average < 0 ? -static_cast<qint64>(average) : average;
        mSums[static_cast<size_t>(ch)] = 0;
    }
    ++mColumn;
    mInColumn = 0;
}

void ColumnAverages::add(const qint16* samples, qint64 frames) {
    if (!valid())
        return;
    // Frames past the last column are ignored.
    while (frames > 0 && mColumn < mWidth) {
        const qint64 columnSize = mColumn == mWidth - 1 ? mLastColumn : mPerColumn;
        // A column may span several calls. With columns of 100 frames and 30 already in, a piece
        // of 250 is taken as 70, 100 and 80, and those last 80 wait in mInColumn and mSums for the
        // next call.
        const qint64 take = std::min(frames, columnSize - mInColumn);
        if (mChannels == 1)
            accumulate<1>(samples, take, 1, mSums.data());
        else if (mChannels == 2)
            accumulate<2>(samples, take, 2, mSums.data());
        else
            accumulate<0>(samples, take, mChannels, mSums.data());
        samples += take * mChannels;
        frames -= take;
        mInColumn += take;
        if (mInColumn == columnSize)
            closeColumn();
    }
}

// For a band of 100, magnitude 32767 gives 100 and 16384 gives 50. Even 32768 stays within the
// band as long as the band is below 16384 pixels.
std::vector<int> ColumnAverages::heights(int band) const {
    std::vector<int> h(mMagnitudes.size());
    // Scaled to the band, rounded to nearest.
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<int>((mMagnitudes[i] * band + 16383) / 32767);
    return h;
}

QImage picture(const std::vector<int>& heights, int channels, int width, int height) {
    if (channels <= 0 || width <= 0 || height <= 0 || heights.size() != static_cast<size_t>(channels) * width)
        return {};
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        return {};
    // Pixel value 0 is transparent and 1 is the waveform's colour, so the fill with 0 below clears
    // the whole picture.
    image.setColorTable({qRgba(0, 0, 0, 0), kColour});
    image.fill(0);
    // Rows left over by the division stay transparent at the bottom: a height of 101 with two
    // channels gives bands of 50 and one spare row. With more channels than rows the band is 0 and
    // nothing is painted.
    const int band = height / channels;
    for (int ch = 0; ch < channels && band > 0; ++ch) {
        const int* h = heights.data() + static_cast<size_t>(ch) * width;
        for (int y = 0; y < band; ++y) {
            uchar* row = image.scanLine(ch * band + y);
            for (int x = 0; x < width; ++x) {
                // Centres the bar in its band: a height of 31 in a band of 100 starts at row 34
                // and ends at row 64. A height of 0 paints nothing.
                const int start = (band - h[x]) / 2;
                // Format_Mono keeps the leftmost pixel in the highest bit, so x = 10 sets 0x20 in
                // byte 1.
                if (y >= start && y < start + h[x])
                    row[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
            }
        }
    }
    return image;
}

QImage draw(const qint16* samples, qint64 frames, int channels, int width, int height) {
    ColumnAverages columns(frames, channels, width);
    // This check has to come before the division of height by channels.
    if (!samples || !columns.valid() || height <= 0)
        return {};
    columns.add(samples, frames);
    return picture(columns.heights(height / channels), channels, width, height);
}

QImage toArgb32(const QImage& image) {
    // Images without a palette, a null image included, go back unchanged.
    const QImage::Format format = image.format();
    if (format != QImage::Format_Mono && format != QImage::Format_MonoLSB && format != QImage::Format_Indexed8)
        return image;
    QList<QRgb> table = image.colorTable();
    // Padded to 256 entries, so that any 8-bit pixel value finds one; values beyond the image's
    // own table come out opaque black.
    table.resize(256, qRgba(0, 0, 0, 255));
    QImage out(image.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return image;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* in = image.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (format == QImage::Format_Indexed8) {
            for (int x = 0; x < width; ++x)
                row[x] = table[in[x]];
            continue;
        }
        const bool msbFirst = format == QImage::Format_Mono;
        for (int x = 0; x < width; x += 8) {
            const uchar bits = in[x >> 3];
            // The last byte of a row may be only partly used: at a width of 21 it holds 5 pixels.
            const int n = std::min(8, width - x);
            for (int i = 0; i < n; ++i)
                row[x + i] = table[msbFirst ? (bits >> (7 - i)) & 1 : (bits >> i) & 1];
        }
    }
    return out;
}

namespace {

quint16 le16(const char* p) {
    // Going through uchar keeps a byte of 0x80 or more from being sign-extended where char is
    // signed. Reading byte by byte also works at any alignment and on either byte order.
    return static_cast<quint16>(static_cast<uchar>(p[0]) | (static_cast<uchar>(p[1]) << 8));
}
quint32 le32(const char* p) { return le16(p) | (static_cast<quint32>(le16(p + 2)) << 16); }
quint64 le64(const char* p) { return le32(p) | (static_cast<quint64>(le32(p + 4)) << 32); }

// Where the samples of a WAV file start and what they are.
struct WavLayout {
    qint64 dataStart = 0;
    qint64 frames = 0;
    int channels = 0;
    quint32 rate = 0;
    // Empty on success; when it is set, the other fields are still zero.
    QString error;
};

// Walks the chunks from byte 12 on, within the first 64 KiB only, so the header of the data chunk
// has to lie there, after the format chunk.
WavLayout readLayout(QFile& file) {
    WavLayout layout;
    const qint64 size = file.size();
    // Everything before the samples; ffmpeg writes a few hundred bytes.
    const QByteArray head = file.read(65536);
    const auto fail = [&layout](const QString& why) {
        layout.error = why;
        return layout;
    };
    if (head.size() < 12)
        return fail(QStringLiteral("the file is too short."));
    const char* base = head.constData();
    const bool rf64 = std::memcmp(base, "RF64", 4) == 0;
    if ((!rf64 && std::memcmp(base, "RIFF", 4) != 0) || std::memcmp(base + 8, "WAVE", 4) != 0)
        return fail(QStringLiteral("not a WAV file."));
    quint64 ds64Data = 0;
    int channels = 0, bits = 0, blockAlign = 0;
    quint32 rate = 0;
    bool pcm = false;
    qint64 at = 12;
    while (at + 8 <= head.size()) {
        const char* chunk = base + at;
        const quint64 declared = le32(chunk + 4);
        const qint64 body = at + 8;
        const qint64 inHead = head.size() - body;
        if (std::memcmp(chunk, "ds64", 4) == 0 && inHead >= 16) {
            // The 64-bit size of the data is the second field of this chunk, after the 64-bit size
            // of the whole file.
            ds64Data = le64(chunk + 8 + 8);
        } else if (std::memcmp(chunk, "fmt ", 4) == 0 && inHead >= 16) {
            const char* f = chunk + 8;
            const quint16 tag = le16(f);
            channels = le16(f + 2);
            rate = le32(f + 4);
            blockAlign = le16(f + 12);
            bits = le16(f + 14);
            // Tag 0xFFFE is the extensible format, whose real tag stands at offset 24 of the chunk
            // body; hence the 26 bytes needed to read it.
            pcm = tag == 1 || (tag == 0xFFFE && declared >= 26 && inHead >= 26 && le16(f + 24) == 1);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk that comes before the format chunk fails here too, since pcm is still
            // false.
            if (!pcm || bits != 16 || channels <= 0 || blockAlign != 2 * channels)
                return fail(QStringLiteral("not 16-bit PCM."));
            const qint64 left = size - body;
            quint64 bytes = declared;
            if (rf64 && declared == 0xFFFFFFFFu)
                bytes = ds64Data;
            // A length the writer could not fill in reads to the end.
            if (bytes == 0 || bytes == 0xFFFFFFFFu || bytes > static_cast<quint64>(left))
                bytes = static_cast<quint64>(std::max<qint64>(left, 0));
            layout.dataStart = body;
            // An incomplete last frame is dropped: 1003 bytes of stereo make 250 frames.
            layout.frames = static_cast<qint64>(bytes / static_cast<quint64>(blockAlign));
            layout.channels = channels;
            layout.rate = rate;
            return layout;
        }
        // Chunk bodies are padded to an even length, so a declared 5 bytes take up 6. A length
        // reaching past the head ends the loop.
        at = body + static_cast<qint64>(declared) + static_cast<qint64>(declared & 1);
    }
    return fail(QStringLiteral("it holds no samples."));
}

} // namespace

Result drawFile(const QString& wavFile, int width, int height) {
    Result result;
    const auto fail = [&result, &wavFile](const QString& why) {
        result.error = QStringLiteral("Cannot read the decoded samples in ") + wavFile + QStringLiteral(": ") + why;
        return result;
    };
    QFile file(wavFile);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const WavLayout layout = readLayout(file);
    if (!layout.error.isEmpty())
        return fail(layout.error);
    if (layout.rate > 0) {
        // As ffprobe gives it: microseconds, rounded to nearest.
        const qint64 micros = (layout.frames * 1000000 + layout.rate / 2) / layout.rate;
        result.duration = static_cast<double>(micros) / 1e6;
    }
    // A width of 0 or less asks for the one that fits the duration, so the duration has to be
    // worked out first.
    if (width <= 0)
        width = MediaTools::waveformWidth(result.duration);
    // Stored before the checks below, so a result that fails there still carries its width and
    // duration.
    result.width = width;
    if (width <= 0) {
        result.error = QStringLiteral("%1 is too short for a waveform.").arg(wavFile);
        return result;
    }
    ColumnAverages columns(layout.frames, layout.channels, width);
    if (!columns.valid() || height <= 0) {
        result.error = QStringLiteral("Too few samples in %1 for a waveform %2 pixels wide.").arg(wavFile).arg(width);
        return result;
    }
    if (!file.seek(layout.dataStart))
        return fail(file.errorString());
    // Read in pieces of whole frames, so the samples never all sit in memory.
    const qint64 frameBytes = 2LL * layout.channels;
    // About 256 KiB at a time: 65536 frames for stereo.
    const qint64 pieceFrames = std::max<qint64>(1, (1 << 18) / frameBytes);
    std::vector<qint16> piece(static_cast<size_t>(pieceFrames * layout.channels));
    qint64 left = layout.frames;
    while (left > 0) {
        const qint64 want = std::min(left, pieceFrames);
        const qint64 got = file.read(reinterpret_cast<char*>(piece.data()), want * frameBytes);
        if (got != want * frameBytes)
            return fail(got < 0 ? file.errorString() : QStringLiteral("the file ends early."));
        // WAV samples are little-endian. After a shorter last piece the vector's end holds old
        // samples that are swapped again, but add() reads only the frames just read.
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
            for (qint16& s : piece)
                s = static_cast<qint16>(qFromLittleEndian(static_cast<quint16>(s)));
        columns.add(piece.data(), want);
        left -= want;
    }
    result.image = picture(columns.heights(height / layout.channels), layout.channels, width, height);
    QBuffer buffer(&result.png);
    buffer.open(QIODevice::WriteOnly);
    if (result.image.isNull() || !result.image.save(&buffer, "PNG")) {
        result.error = QStringLiteral("The waveform picture could not be made.");
        // Image and bytes are dropped together, so a failed encoding leaves neither.
        result.image = QImage();
        result.png.clear();
    }
    return result;
}

// The folder is removed with its contents when the last shared pointer to it goes.
std::shared_ptr<QTemporaryDir> makeSamplesFolder() {
    return std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vardelos-waveform-XXXXXX"));
}

// The task holds keep while it reads, so a temporary folder passed in lasts until drawFile() is
// done. The callback runs on the application object's thread, so the receiver should live there as
// well.
void drawFileInBackground(const QString& wavFile, int width, int height, QObject* receiver,
                          std::shared_ptr<void> keep, std::function<void(const Result&)> then) {
    QPointer<QObject> target(receiver);
    QThreadPool::globalInstance()->start([wavFile, width, height, target, keep = std::move(keep),
                                          then = std::move(then)]() mutable {
        // Shared, so that the queued call carries a pointer and not the picture itself.
        auto result = std::make_shared<Result>(drawFile(wavFile, width, height));
        // The folder may go as soon as the file has been read.
        keep.reset();
        // The answer goes through the application object, which outlives
        // any receiver; the receiver itself is only looked at on its thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, result, then = std::move(then)] {
                // If the receiver was destroyed in the meantime, the result is dropped and the
                // callback does not run.
                if (target)
                    then(*result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace WaveformDrawing
