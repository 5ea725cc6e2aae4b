#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryDir;

// The waveform picture drawn from decoded 16-bit samples, pixel for pixel
// the picture of ffmpeg's "showwavespic=s=WxH:colors=0x959595:split_channels=1":
// the samples are cut into W columns (total / W samples each, the last
// column also taking the rest); each channel has a band of H / channels
// rows, top to bottom in channel order; in each column a channel's band
// gets a bar centred on the band, as high as the column's average absolute
// sample scaled to the band. Drawing it here, from a file ffmpeg decoded
// for the routed files anyway, spares ffmpeg buffering the whole decode.
// The picture has two colours (transparent and kColour), which is also how
// its PNG is written: a small file, quickly made and read.
namespace WaveformDrawing {

constexpr QRgb kColour = 0xFF959595;

// The running column averages of a known number of frames, fed in pieces.
class ColumnAverages {
public:
    ColumnAverages(qint64 frames, int channels, int width);
    // False when there are fewer frames than columns (no picture) or no
    // channels.
    bool valid() const { return mPerColumn > 0 && mChannels > 0; }
    // Interleaved samples, `frames` x channels of them, in file order.
    void add(const qint16* samples, qint64 frames);
    // The bar heights in a band of `band` rows, channel by channel, a row
    // of `width` for each; columns not complete have height 0.
    std::vector<int> heights(int band) const;

private:
    void closeColumn();

    qint64 mPerColumn = 0;
    qint64 mLastColumn = 0;
    int mChannels = 0;
    int mWidth = 0;
    int mColumn = 0;
    qint64 mInColumn = 0;
    std::vector<qint64> mSums;
    // Each complete column's average magnitude, channel by channel.
    std::vector<qint64> mMagnitudes;
};

// The picture from bar heights as ColumnAverages gives them.
QImage picture(const std::vector<int>& heights, int channels, int width, int height);

// Interleaved samples, frames x channels of them.
// A null picture when there are fewer frames than columns or no channels.
QImage draw(const qint16* samples, qint64 frames, int channels, int width, int height);

struct Result {
    // The two-colour picture and its PNG bytes.
    QImage image;
    QByteArray png;
    // The samples' duration as ffprobe gives it, and the picture's width.
    double duration = 0.0;
    int width = 0;
    // Empty on success.
    QString error;
};

// The picture of a 16-bit PCM WAV file as ffmpeg writes it (RIFF or RF64,
// plain or extensible format), read piece by piece, or why there is none.
// A width of 0 or less: 30 pixels a second of the file's own duration.
Result drawFile(const QString& wavFile, int width, int height);

// A new temporary folder for one run's decoded samples; check isValid().
std::shared_ptr<QTemporaryDir> makeSamplesFolder();

// drawFile on a worker thread; then() runs on the GUI thread unless
// `receiver` is gone by then. `keep` lives until the drawing has ended (the
// temporary folder of the file, say).
void drawFileInBackground(const QString& wavFile, int width, int height, QObject* receiver,
                          std::shared_ptr<void> keep, std::function<void(const Result&)> then);

// A two-colour or palette picture as a 32-bit one with alpha (the form the
// timeline draws from); other pictures as they are.
QImage toArgb32(const QImage& image);

} // namespace WaveformDrawing
