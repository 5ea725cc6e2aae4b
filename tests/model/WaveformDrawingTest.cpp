// The waveform drawn in the program against the picture of ffmpeg's
// showwavespic filter, both from the same sources made by ffmpeg at test
// time: the two must agree pixel for pixel, whatever the channel count, the
// level and how the samples divide into columns.
#include "model/WaveformDrawing.h"
#include "model/MediaTools.h"
#include "model/TrackPicture.h"
#include "support/FixtureTools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One sound to draw: the name also becomes part of the test's name, and width is the number of
// columns asked of both ffmpeg and the program.
struct Source {
    const char* name;
    // lavfi source graph; its output is the audio.
    const char* graph;
    int width;
};

// Levels from silence to full scale (-1.0 becomes -32768, whose average
// wraps as a 16-bit sample), odd channel counts whose bands leave rows
// over, and widths that leave a long last column.
const Source kSources[] = {
    {"stereo tones", "aevalsrc='0.5*sin(2*PI*440*t)|sin(2*PI*660*t)':d=3:s=44100", 90},
    {"mono noise", "anoisesrc=d=2:c=pink:a=0.8:seed=7,aformat=channel_layouts=mono", 77},
    {"three channels", "aevalsrc='sin(2*PI*200*t)|0.2*sin(2*PI*300*t)|0.7*random(0)-0.35':d=1:s=22050", 61},
    {"seven channels", "anoisesrc=d=1:seed=9,aformat=channel_layouts=6.1", 40},
    {"full scale negative", "aevalsrc=-1:d=1:s=8000,aformat=channel_layouts=stereo", 33},
    {"silence with a burst", "aevalsrc='if(between(t,0.4,0.45),0.9*sin(2*PI*100*t),0)':d=1:s=44100", 300},
    {"long last column", "aevalsrc='0.3*sin(2*PI*5*t)':d=0.125:s=8000", 300},
};

// GoogleTest finds this through the type's namespace, so it must stay beside Source. Without it a
// failing parameter would be printed as raw bytes.
void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

class WaveformDrawingMatchesFfmpeg : public ::testing::TestWithParam<Source> {};

TEST_P(WaveformDrawingMatchesFfmpeg, PixelForPixel) {
    const Source& source = GetParam();
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("source.wav"));
    const QString png = dir.filePath(QStringLiteral("ffmpeg.png"));
    ASSERT_MADE(makeWithFfmpeg(wav, {"-filter_complex", QString::fromUtf8(source.graph), "-f", "wav"}));
    // The picture as the program once had ffmpeg draw it.
    ASSERT_TRUE(runFixtureFfmpeg(MediaTools::waveformArguments(wav, source.width, png),
                                 QStringLiteral("ffmpeg.png")));
    QImage expected(png);
    ASSERT_FALSE(expected.isNull());
    // The comparisons below need one format: QImage takes pictures of different formats as
    // unequal.
    expected = expected.convertToFormat(QImage::Format_ARGB32);

    const WaveformDrawing::Result drawn = WaveformDrawing::drawFile(wav, source.width, 300);
    const QImage image = WaveformDrawing::toArgb32(drawn.image);
    ASSERT_TRUE(drawn.error.isEmpty()) << drawn.error.toStdString();
    // The sizes must agree before the loop, which reads the pixels of both pictures with the
    // coordinates of one.
    ASSERT_EQ(image.size(), expected.size());
    // Counts the differing pixels but reports only the first five, as a shifted picture could
    // otherwise print thousands of lines. The count goes up only where the pixels differ, since &&
    // stops before it otherwise.
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (image.pixel(x, y) != expected.pixel(x, y) && differing++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << image.pixel(x, y)
                              << " against " << expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // The PNG bytes hold the same picture, as a track's picture reads it.
    const TrackPicture stored = TrackPicture::fromPng(drawn.png);
    EXPECT_EQ(stored.image().format(), QImage::Format_ARGB32);
    EXPECT_EQ(stored.image(), expected);
}

INSTANTIATE_TEST_SUITE_P(Sources, WaveformDrawingMatchesFfmpeg, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             // GoogleTest allows only letters, digits and underscores in such
                             // names, so "stereo tones" becomes "stereo_tones". The names must
                             // stay distinct after this, as duplicates are refused.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

TEST(WaveformDrawing, AnRf64FileDrawsLikeItsRiffTwin) {
    // Samples past 4 GB come as RF64, whose sizes sit in a chunk of their own.
    QTemporaryDir dir;
    const QString riff = dir.filePath(QStringLiteral("riff.wav"));
    const QString rf64 = dir.filePath(QStringLiteral("rf64.wav"));
    const QStringList source{"-f", "lavfi", "-i", "aevalsrc='0.6*sin(2*PI*3*t)|0.2*sin(2*PI*7*t)':d=1:s=8000"};
    ASSERT_MADE(makeWithFfmpeg(riff, source + QStringList{"-f", "wav"}));
    // The option forces the RF64 header on a file of one second, so no file of 4 GB is needed.
    ASSERT_MADE(makeWithFfmpeg(rf64, source + QStringList{"-f", "wav", "-rf64", "always"}));
    QFile file(rf64);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Makes sure that ffmpeg really wrote the other header; with two RIFF files the comparison
    // would prove nothing.
    ASSERT_TRUE(file.read(4) == "RF64");
    const WaveformDrawing::Result a = WaveformDrawing::drawFile(riff, 0, 300);
    const WaveformDrawing::Result b = WaveformDrawing::drawFile(rf64, 0, 300);
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    ASSERT_TRUE(b.error.isEmpty()) << b.error.toStdString();
    // A width of 0: 30 pixels for each second of the file.
    EXPECT_EQ(a.width, 30);
    EXPECT_DOUBLE_EQ(a.duration, 1.0);
    EXPECT_EQ(b.width, 30);
    EXPECT_EQ(a.image, b.image);
}

TEST(WaveformDrawing, FewerFramesThanColumnsDrawNothing) {
    // Four samples make two frames of two channels. Three columns are more than the frames can
    // fill and give a null picture, while two columns get one frame each and are drawn.
    const qint16 samples[4] = {100, -100, 200, -200};
    EXPECT_TRUE(WaveformDrawing::draw(samples, 2, 2, 3, 300).isNull());
    EXPECT_FALSE(WaveformDrawing::draw(samples, 2, 2, 2, 300).isNull());
    // A zero for the third argument gives a null picture too, without an error.
    EXPECT_TRUE(WaveformDrawing::draw(samples, 2, 0, 2, 300).isNull());
}

// Four ways to fail: a sound WAV file with 32-bit float samples, one with no format chunk, one
// that ends after four bytes, and one that does not exist. Each must give an error and no picture.
TEST(WaveformDrawing, FilesThatAreNotSixteenBitPcmAreRefused) {
    QTemporaryDir dir;
    const QString floats = dir.filePath(QStringLiteral("float.wav"));
    ASSERT_MADE(makeWithFfmpeg(floats, {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "pcm_f32le"}));
    const QString text = dir.filePath(QStringLiteral("text.wav"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the text contains zero bytes, at which a plain string would
        // end. The data tag follows WAVE directly, with neither a format before it nor a size
        // after it.
        f.write("RIFF\x10\0\0\0WAVEdata", 16);
    }
    const QString truncated = dir.filePath(QStringLiteral("short.wav"));
    {
        QFile f(truncated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF", 4);
    }
    for (const QString& file : {floats, text, truncated, dir.filePath(QStringLiteral("missing.wav"))}) {
        const WaveformDrawing::Result r = WaveformDrawing::drawFile(file, 10, 300);
        EXPECT_FALSE(r.error.isEmpty()) << file.toStdString();
        EXPECT_TRUE(r.image.isNull());
        // The message has to name the file it is about.
        EXPECT_TRUE(r.error.contains(file)) << r.error.toStdString();
    }
}

TEST(WaveformDrawing, TheBackgroundDrawingAnswersOnTheReceiversThread) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_MADE(makeWithFfmpeg(wav, {"-f", "lavfi", "-i", "sine=d=1", "-f", "wav"}));
    auto kept = std::make_shared<int>(1);
    // The pointer is moved into the call below, so the test keeps no share of its own. Once this
    // watch has expired, the drawing has let go of the object as well.
    std::weak_ptr<int> keptWatch = kept;

    QObject receiver;
    bool answered = false;
    WaveformDrawing::drawFileInBackground(wav, 30, 300, &receiver, std::move(kept),
                                          [&](const WaveformDrawing::Result& r) {
                                              EXPECT_EQ(QThread::currentThread(), receiver.thread());
                                              EXPECT_TRUE(r.error.isEmpty());
                                              EXPECT_EQ(r.image.width(), 30);
                                              answered = true;
                                          });
    // A limit of one minute turns an answer that never comes into a failed check instead of a test
    // that hangs.
    const QDeadlineTimer deadline(60000);
    while (!answered && !deadline.hasExpired()) {
        // The answer is delivered on this thread, which therefore has to keep handling events
        // while it waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_TRUE(answered) << "the background drawing of a one-second tone never answered";
    EXPECT_TRUE(keptWatch.expired());

    // A receiver gone before the answer hears nothing.
    auto gone = std::make_unique<QObject>();
    bool heard = false;
    WaveformDrawing::drawFileInBackground(wav, 30, 300, gone.get(), nullptr,
                                          [&](const WaveformDrawing::Result&) { heard = true; });
    // The receiver is destroyed before this thread handles another event, so no answer can have
    // been delivered yet.
    gone.reset();
    // First the pool finishes its work, then the events it left are handled. Without both steps
    // the check could pass merely because the answer was still on its way.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
}

} // namespace
