// The video view's pictures: frames read straight from their planes into a
// picture of the view's size, with the colours of the frame's matrix, and
// the real player's frames reaching the view.
#include "mainwindow/frame/VideoFrameView.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "mainwindow/frame/QtMoviePlayer.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Yuv {
    uchar y, u, v;
};

// A frame whose left half has one colour and right half another, in the
// given 4:2:0 layout (limited range, BT.601).
QVideoFrame twoColourFrame(QVideoFrameFormat::PixelFormat layout, const QSize& size, Yuv left, Yuv right) {
    QVideoFrameFormat format(size, layout);
    format.setColorSpace(QVideoFrameFormat::ColorSpace_BT601);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    const int w = size.width();
    for (int row = 0; row < size.height(); ++row) {
        uchar* y = frame.bits(0) + row * frame.bytesPerLine(0);
        for (int x = 0; x < w; ++x)
            y[x] = x < w / 2 ? left.y : right.y;
    }
    for (int row = 0; row < size.height() / 2; ++row) {
        for (int x = 0; x < w / 2; ++x) {
            const Yuv& c = x < w / 4 ? left : right;
            if (layout == QVideoFrameFormat::Format_NV12) {
                uchar* uv = frame.bits(1) + row * frame.bytesPerLine(1);
                uv[2 * x] = c.u;
                uv[2 * x + 1] = c.v;
            } else {
                frame.bits(1)[row * frame.bytesPerLine(1) + x] = c.u;
                frame.bits(2)[row * frame.bytesPerLine(2) + x] = c.v;
            }
        }
    }
    frame.unmap();
    return frame;
}

void expectColour(const QImage& picture, QPoint at, QRgb expected) {
    const QRgb seen = picture.pixel(at);
    EXPECT_NEAR(qRed(seen), qRed(expected), 6) << "at " << at.x() << "," << at.y();
    EXPECT_NEAR(qGreen(seen), qGreen(expected), 6) << "at " << at.x() << "," << at.y();
    EXPECT_NEAR(qBlue(seen), qBlue(expected), 6) << "at " << at.x() << "," << at.y();
}

using Format = QVideoFrameFormat;

// One frame layout, with the 8-bit components of its left and right halves
// (Y, U, V; or R, G, B, A) and the colours they must show as.
struct LayoutCase {
    const char* name;
    Format::PixelFormat layout;
    Format::ColorSpace space;
    Format::ColorRange range;
    std::array<int, 4> left, right;
    QRgb leftShown, rightShown;
};

void putWord(uchar* at, int value) {
    at[0] = static_cast<uchar>(value & 0xff);
    at[1] = static_cast<uchar>(value >> 8);
}

// The start of a row of a plane.
using RowOf = std::function<uchar*(int plane, int row)>;

// Writes one pixel's components where the layout keeps them; a chroma
// sample shared by several pixels is written by each of them alike.
void writePixel(const RowOf& row, Format::PixelFormat layout, int x, int y, const std::array<int, 4>& c) {
    uchar* luma = row(0, y);
    switch (layout) {
    case Format::Format_YUV420P:
    case Format::Format_YV12:
    case Format::Format_YUV422P: {
        const int chromaRow = layout == Format::Format_YUV422P ? y : y / 2;
        const int u = layout == Format::Format_YV12 ? 2 : 1;
        luma[x] = c[0];
        row(u, chromaRow)[x / 2] = c[1];
        row(3 - u, chromaRow)[x / 2] = c[2];
        break;
    }
    case Format::Format_YUV420P10:
        putWord(luma + 2 * x, c[0] * 4);
        putWord(row(1, y / 2) + 2 * (x / 2), c[1] * 4);
        putWord(row(2, y / 2) + 2 * (x / 2), c[2] * 4);
        break;
    case Format::Format_NV12:
    case Format::Format_NV21: {
        const bool vFirst = layout == Format::Format_NV21;
        luma[x] = c[0];
        row(1, y / 2)[2 * (x / 2) + (vFirst ? 1 : 0)] = c[1];
        row(1, y / 2)[2 * (x / 2) + (vFirst ? 0 : 1)] = c[2];
        break;
    }
    case Format::Format_P010:
        // 10 bits in the high bits of each word.
        putWord(luma + 2 * x, (c[0] * 4) << 6);
        putWord(row(1, y / 2) + 4 * (x / 2), (c[1] * 4) << 6);
        putWord(row(1, y / 2) + 4 * (x / 2) + 2, (c[2] * 4) << 6);
        break;
    case Format::Format_P016:
        putWord(luma + 2 * x, c[0] * 257);
        putWord(row(1, y / 2) + 4 * (x / 2), c[1] * 257);
        putWord(row(1, y / 2) + 4 * (x / 2) + 2, c[2] * 257);
        break;
    case Format::Format_AYUV: {
        const uchar bytes[] = {255, uchar(c[0]), uchar(c[1]), uchar(c[2])};
        std::memcpy(luma + 4 * x, bytes, 4);
        break;
    }
    case Format::Format_UYVY:
    case Format::Format_YUYV: {
        uchar* pair = luma + 4 * (x / 2);
        const bool uyvy = layout == Format::Format_UYVY;
        pair[(uyvy ? 1 : 0) + 2 * (x % 2)] = c[0];
        pair[uyvy ? 0 : 1] = c[1];
        pair[uyvy ? 2 : 3] = c[2];
        break;
    }
    case Format::Format_Y8:
        luma[x] = c[0];
        break;
    case Format::Format_Y16:
        putWord(luma + 2 * x, c[0] * 257);
        break;
    default: {
        // 32-bit RGB: the layout's name spells its byte order.
        const QString order = Format::pixelFormatToString(layout).left(4);
        for (int i = 0; i < 4; ++i) {
            const int component = QStringLiteral("RGB").indexOf(order[i]);
            luma[4 * x + i] = component >= 0 ? c[component] : c[3];
        }
        break;
    }
    }
}

void writeHalves(const LayoutCase& c, const QSize& size, const RowOf& row) {
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            writePixel(row, c.layout, x, y, x < size.width() / 2 ? c.left : c.right);
}

Format formatOf(const LayoutCase& c, const QSize& size) {
    Format format(size, c.layout);
    format.setColorSpace(c.space);
    format.setColorRange(c.range);
    return format;
}

// A frame of the case's layout whose halves have the case's two colours.
QVideoFrame frameOf(const LayoutCase& c, const QSize& size) {
    QVideoFrame frame(formatOf(c, size));
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    if (c.layout == Format::Format_Jpeg) {
        QImage image(size, QImage::Format_RGB32);
        for (int x = 0; x < size.width(); ++x) {
            const auto& rgb = x < size.width() / 2 ? c.left : c.right;
            for (int y = 0; y < size.height(); ++y)
                image.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 100);
        EXPECT_LE(jpeg.size(), frame.mappedBytes(0));
        std::memcpy(frame.bits(0), jpeg.constData(), std::min<qsizetype>(jpeg.size(), frame.mappedBytes(0)));
    } else {
        writeHalves(c, size, [&frame](int plane, int r) { return frame.bits(plane) + r * frame.bytesPerLine(plane); });
    }
    frame.unmap();
    return frame;
}

// Qt 6.4 lays out the frames it makes itself in YUV422P and YUV420P10
// wrongly (their chroma planes lie past the memory it takes), so these
// are made here as planes. The sink's own frames are right (the real-player
// test below shows a 4:2:2 clip in its colours).
bool qtMakesWrongly(Format::PixelFormat layout) {
    return layout == Format::Format_YUV422P || layout == Format::Format_YUV420P10;
}

struct OwnPlanes {
    std::vector<uchar> data[3];
    VideoFrameView::Planes planes;
};

OwnPlanes planesOf(const LayoutCase& c, const QSize& size) {
    const int bytes = c.layout == Format::Format_YUV420P10 ? 2 : 1;
    const int chromaRows = c.layout == Format::Format_YUV422P ? size.height() : size.height() / 2;
    const int strides[] = {size.width() * bytes, size.width() / 2 * bytes, size.width() / 2 * bytes};
    const int rows[] = {size.height(), chromaRows, chromaRows};
    OwnPlanes own;
    own.planes.count = 3;
    for (int i = 0; i < 3; ++i) {
        own.data[i].resize(strides[i] * rows[i]);
        own.planes.bits[i] = own.data[i].data();
        own.planes.bytesPerLine[i] = strides[i];
    }
    writeHalves(c, size, [&](int plane, int r) { return own.data[plane].data() + r * strides[plane]; });
    return own;
}

constexpr auto BT601 = Format::ColorSpace_BT601;
constexpr auto BT709 = Format::ColorSpace_BT709;
constexpr auto BT2020 = Format::ColorSpace_BT2020;
constexpr auto Limited = Format::ColorRange_Video;
constexpr auto Full = Format::ColorRange_Full;
constexpr std::array<int, 4> kRed601{81, 90, 240, 0};
constexpr std::array<int, 4> kBlue601{41, 240, 110, 0};
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
// Two colours whose components all differ, so that any byte read from the
// wrong place shows.
constexpr std::array<int, 4> kOrange{200, 100, 50, 255};
constexpr std::array<int, 4> kSky{30, 160, 220, 255};
const QRgb kOrangeShown = qRgb(200, 100, 50);
const QRgb kSkyShown = qRgb(30, 160, 220);

const LayoutCase kLayouts[] = {
    {"YUV420P", Format::Format_YUV420P, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    {"YV12", Format::Format_YV12, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    {"NV12", Format::Format_NV12, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    {"NV21", Format::Format_NV21, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    // ProRes 422 and H.264 4:2:2.
    {"YUV422P", Format::Format_YUV422P, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    {"YUV422P BT.709", Format::Format_YUV422P, BT709, Limited, {63, 102, 240, 0}, {32, 240, 118, 0}, kRed, kBlue},
    // 10-bit H.264, HEVC and VP9.
    {"P010", Format::Format_P010, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    {"P010 BT.2020", Format::Format_P010, BT2020, Limited, {74, 97, 240, 0}, {29, 240, 119, 0}, kRed, kBlue},
    {"P016", Format::Format_P016, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    {"YUV420P10", Format::Format_YUV420P10, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    // 4:4:4 (ProRes 4444, H.264 and VP9 4:4:4).
    {"AYUV", Format::Format_AYUV, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    {"AYUV full range", Format::Format_AYUV, BT601, Full, {76, 85, 255, 0}, {29, 255, 107, 0}, kRed, kBlue},
    {"UYVY", Format::Format_UYVY, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    {"YUYV", Format::Format_YUYV, BT601, Limited, kRed601, kBlue601, kRed, kBlue},
    {"Y8", Format::Format_Y8, BT601, Full, {200, 0, 0, 0}, {40, 0, 0, 0}, qRgb(200, 200, 200), qRgb(40, 40, 40)},
    {"Y16", Format::Format_Y16, BT601, Limited, {235, 0, 0, 0}, {16, 0, 0, 0}, qRgb(255, 255, 255), qRgb(0, 0, 0)},
    {"ARGB8888", Format::Format_ARGB8888, BT601, Full, kOrange, kSky, kOrangeShown, kSkyShown},
    {"XRGB8888", Format::Format_XRGB8888, BT601, Full, kOrange, kSky, kOrangeShown, kSkyShown},
    {"BGRA8888", Format::Format_BGRA8888, BT601, Full, kOrange, kSky, kOrangeShown, kSkyShown},
    {"BGRX8888", Format::Format_BGRX8888, BT601, Full, kOrange, kSky, kOrangeShown, kSkyShown},
    {"ABGR8888", Format::Format_ABGR8888, BT601, Full, kOrange, kSky, kOrangeShown, kSkyShown},
    {"XBGR8888", Format::Format_XBGR8888, BT601, Full, kOrange, kSky, kOrangeShown, kSkyShown},
    {"RGBA8888", Format::Format_RGBA8888, BT601, Full, kOrange, kSky, kOrangeShown, kSkyShown},
    {"RGBX8888", Format::Format_RGBX8888, BT601, Full, kOrange, kSky, kOrangeShown, kSkyShown},
    // Alpha: drawn over the view's black.
    {"RGBA8888 half transparent", Format::Format_RGBA8888, BT601, Full, {200, 100, 50, 128}, kSky,
     qRgb(100, 50, 25), kSkyShown},
    {"BGRA8888 premultiplied", Format::Format_BGRA8888_Premultiplied, BT601, Full, {100, 50, 25, 128}, kSky,
     qRgb(100, 50, 25), kSkyShown},
    // A layout read by Qt's own conversion.
    {"Jpeg", Format::Format_Jpeg, BT601, Full, kOrange, kSky, kOrangeShown, kSkyShown},
};

// An ffmpeg clip of one colour (0xC03010) with the given video codec
// options; empty when ffmpeg is missing or fails.
QString makeColourClip(const TempDir& dir, const QString& name, const QStringList& codec) {
    return makeWithFfmpeg(dir, name,
                          QStringList{"-f", "lavfi", "-i", "color=c=0xC03010:size=320x240:rate=25:duration=2"} + codec);
}

// The view of a player with video once the player has loaded the clip;
// null when it has not.
QWidget* loadedView(MoviePlayer& player, const QString& clip) {
    QWidget* view = player.view();
    if (!view || !player.open(clip, 2.0) || !QTest::qWaitFor([&] { return isLoaded(&player); }, 30000))
        return nullptr;
    return view;
}

// Where the picture stands in what the view draws: the first column and
// the width of the run of columns that are not black on its middle row.
struct Span {
    int left = -1;
    int width = 0;
};
Span drawnSpan(QWidget& view) {
    const QImage shot = view.grab().toImage();
    const int y = shot.height() / 2;
    Span span;
    for (int x = 0; x < shot.width(); ++x) {
        const QRgb c = shot.pixel(x, y);
        if (std::max({qRed(c), qGreen(c), qBlue(c)}) < 40)
            continue;
        if (span.left < 0)
            span.left = x;
        span.width = x - span.left + 1;
    }
    return span;
}

// The picture is as large as the view allows in the shape it is seen in,
// and drawn in its middle with black bars beside it.
void expectDrawnIn(QWidget& view, const QImage& shown, const QSize& picture) {
    EXPECT_EQ(shown.size(), picture);
    const Span span = drawnSpan(view);
    EXPECT_NEAR(span.left, (view.width() - picture.width()) / 2, 1);
    EXPECT_NEAR(span.width, picture.width(), 2);
}
void expectDrawnAs(VideoFrameView& view, const QSize& picture) {
    expectDrawnIn(view, view.picture(), picture);
}
// The same for a real player's view, of either kind.
void expectDrawnAs(const MoviePlayer& player, const QSize& picture) {
    expectDrawnIn(*player.view(), shownPicture(&player), picture);
}

} // namespace

TEST(VideoFrameView, EveryLayoutBecomesAPictureOfTheViewsSizeOnItsWorker) {
    VideoFrameView view;
    view.resize(32, 32);
    view.show();
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        const QSize size(64, 32);
        QImage picture;
        if (qtMakesWrongly(c.layout)) {
            const OwnPlanes own = planesOf(c, size);
            picture = VideoFrameView::pictureOf(formatOf(c, size), own.planes, view.size());
        } else {
            const int shown = view.picturesShown();
            view.feed().present(frameOf(c, size));
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.picturesShown() > shown; }, 10000)) << "no picture";
            picture = view.picture();
        }
        ASSERT_EQ(picture.size(), QSize(32, 16)) << "the view's size, in the frame's proportions";
        expectColour(picture, {4, 8}, c.leftShown);
        expectColour(picture, {28, 8}, c.rightShown);
    }
    EXPECT_EQ(view.conversionsOnGuiThread(), 0);
}

TEST(VideoFrameView, AFrameBecomesAPictureOfTheViewsSizeInItsOwnColours) {
    const Yuv red{81, 90, 240};
    const Yuv blue{41, 240, 110};
    for (const auto layout : {QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::Format_NV12}) {
        SCOPED_TRACE(static_cast<int>(layout));
        const QVideoFrame frame = twoColourFrame(layout, QSize(64, 32), red, blue);
        const QImage small = VideoFrameView::pictureOf(frame, QSize(32, 32));
        ASSERT_EQ(small.size(), QSize(32, 16)) << "the frame's proportions";
        expectColour(small, {4, 8}, qRgb(255, 0, 0));
        expectColour(small, {28, 8}, qRgb(0, 0, 255));
        // Never made larger than the frame itself.
        EXPECT_EQ(VideoFrameView::pictureOf(frame, QSize(1000, 1000)).size(), QSize(64, 32));
        EXPECT_TRUE(VideoFrameView::pictureOf(frame, QSize()).isNull());
    }
}

// The frame a picture shows and the frame that holds a place, with the
// times GStreamer gives: in whole microseconds cut from nanoseconds, the
// first picture of a paused seek starting at the place sought (its end the
// frame's own), and one that ends where the place begins cut to nothing.
TEST(VideoFrameView, AFrameIsKnownByItsNumberWhateverItsTimesAreCutTo) {
    // 30 fps after two B-frames: frame n from 66666.67 + n * 33333.33 us.
    const VideoFrameView::FrameGrid at30{66666, 1e6 / 30.0};
    const VideoFrameView::FrameGrid at24{0, 1e6 / 24.0};
    const struct {
        const char* what;
        VideoFrameView::FrameGrid grid;
        qint64 startUs, endUs;
        qint64 frame;
    } pictures[] = {
        {"played", at30, 3599999, 3633333, 106},
        {"a seek to 3.550 s", at30, 3616666, 3633333, 106},
        {"a seek to 1.033 s", at30, 1099666, 1100000, 30},
        {"a seek to 15.000 s, cut to nothing", at30, 15066666, 15066666, 449},
        {"a seek to 15.001 s", at30, 15067666, 15099999, 450},
        {"the first", at30, 66666, 99999, 0},
        {"at 24 fps, a seek to 4.166 s", at24, 4166000, 4166666, 99},
        {"at 24 fps, a seek to 4.167 s", at24, 4167000, 4208333, 100},
        {"without an end", at24, 4166667, -1, 100},
        {"no time", at24, -1, -1, -1},
    };
    for (const auto& p : pictures)
        EXPECT_EQ(p.grid.frameOf(p.startUs, p.endUs), p.frame) << p.what;
    const struct {
        const char* what;
        VideoFrameView::FrameGrid grid;
        double us;
        qint64 frame;
    } places[] = {
        {"15 s after B-frames", at30, 15e6 + 66666, 450},
        {"frame 106's start", at30, 106 / 30.0 * 1e6 + 66666, 106},
        {"a millisecond before frame 31", at30, 1033000 + 66666, 30},
        {"33 ms at 24 fps", at24, 33000, 0},
        {"42 ms at 24 fps", at24, 42000, 1},
        {"before the first frame", at24, -5000, 0},
    };
    for (const auto& p : places)
        EXPECT_EQ(p.grid.frameAt(p.us), p.frame) << p.what;
    EXPECT_EQ(VideoFrameView::FrameGrid{}.frameAt(1000.0), -1) << "no grid known";
}

// A paused player going back to a frame it has just shown: the view shows
// that frame at once from its last pictures, and until told otherwise no
// frame that does not hold the moment (the next one, which a pause brings);
// then the newest frame kept away.
TEST(VideoFrameView, ShownOnlyTheFrameOfAMomentItShowsNoOtherUntilToldOtherwise) {
    VideoFrameView view;
    view.resize(32, 16);
    view.show();
    // Frame n is grey 40 + 20 n and lasts 40 ms from n * 40 ms.
    const auto frameAt = [](int n, bool withEnd = true) {
        const uchar y = static_cast<uchar>(40 + 20 * n);
        QVideoFrame frame =
            twoColourFrame(QVideoFrameFormat::Format_YUV420P, QSize(64, 32), {y, 128, 128}, {y, 128, 128});
        frame.setStartTime(n * 40000);
        frame.setEndTime(withEnd ? (n + 1) * 40000 : -1);
        return frame;
    };
    const auto frameOf = [](const QImage& picture) {
        const int grey = qGreen(picture.pixel(picture.width() / 2, picture.height() / 2));
        return static_cast<int>(std::lround((grey * 219.0 / 255.0 + 16.0 - 40.0) / 20.0));
    };
    QList<int> shown;
    QObject::connect(&view, &VideoFrameView::pictureShown, &view, [&] { shown << frameOf(view.picture()); });
    const auto present = [&](const QVideoFrame& frame) {
        const int before = view.picturesShown();
        view.feed().present(frame);
        return QTest::qWaitFor([&] { return view.picturesShown() > before; }, 10000);
    };
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(present(frameAt(n))) << "frame " << n << " was not shown";

    const VideoFrameView::FrameGrid grid{0, 40000.0};
    shown.clear();
    ASSERT_TRUE(view.showOnlyFrame(2, grid)) << "frame 2 is among the last pictures";
    EXPECT_EQ(shown, QList<int>{2}) << "shown at once";
    view.feed().present(frameAt(5));
    ASSERT_TRUE(present(frameAt(2))) << "the frame is shown";
    EXPECT_EQ(shown, (QList<int>{2, 2})) << "frame 5 was shown";

    // Told otherwise, the newest frame kept away is shown.
    view.feed().present(frameAt(6));
    shown.clear();
    view.showAllFrames();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
    EXPECT_EQ(shown, QList<int>{6});
    ASSERT_TRUE(present(frameAt(7))) << "every frame is shown again";

    // A frame none of the last pictures shows changes nothing now; it is
    // shown when it comes. A frame without an end is known by its start.
    shown.clear();
    EXPECT_FALSE(view.showOnlyFrame(9, grid));
    EXPECT_TRUE(shown.isEmpty());
    view.feed().present(frameAt(8));
    ASSERT_TRUE(present(frameAt(9, false)));
    EXPECT_EQ(shown, QList<int>{9});
    view.showAllFrames();
    EXPECT_FALSE(view.showOnlyFrame(8, grid)) << "frame 8 never reached a picture";
    EXPECT_TRUE(view.showOnlyFrame(9, grid));
    view.showAllFrames();

    // A new file: nothing of the last one is shown for a moment.
    view.clear();
    EXPECT_FALSE(view.showOnlyFrame(7, grid));
    EXPECT_EQ(view.conversionsOnGuiThread(), 0);
}

// Frames come at their stored size; a frame of pixels wider than high
// (16:9 stored 720 x 576) is drawn at its width times the pixels' shape.
TEST(VideoFrameView, PicturesTakeTheShapeTheFrameIsSeenIn) {
    const Yuv red{81, 90, 240};
    const Yuv blue{41, 240, 110};
    const struct {
        const char* what;
        QSize frame;
        double pixelAspect;
        QSize picture;
    } cases[] = {
        {"16:9 stored 720 x 576", {720, 576}, 64.0 / 45.0, {753, 424}},
        {"4:3 of square pixels", {640, 480}, 1.0, {565, 424}},
        {"4:3 stored 720 x 576", {720, 576}, 16.0 / 15.0, {565, 424}},
        {"pixels higher than wide", {640, 480}, 0.5, {282, 424}},
    };
    VideoFrameView view;
    view.resize(753, 424);
    view.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.clear();
        view.setPixelAspect(c.pixelAspect);
        const int shown = view.picturesShown();
        view.feed().present(twoColourFrame(QVideoFrameFormat::Format_YUV420P, c.frame, red, blue));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.picturesShown() > shown; }, 10000)) << "no picture";
        expectDrawnAs(view, c.picture);
        // Each half of the frame keeps its half of the picture.
        expectColour(view.picture(), {c.picture.width() / 4, c.picture.height() / 2}, qRgb(255, 0, 0));
        expectColour(view.picture(), {c.picture.width() * 3 / 4, c.picture.height() / 2}, qRgb(0, 0, 255));
    }

    // Told after the frame has come (the file's probe answers later than
    // its first frame), the view makes the picture anew in the new shape.
    view.clear();
    view.setPixelAspect(1.0);
    view.feed().present(twoColourFrame(QVideoFrameFormat::Format_YUV420P, {720, 576}, red, blue));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.picture().size() == QSize(530, 424); }, 10000));
    view.setPixelAspect(64.0 / 45.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.picture().size() == QSize(753, 424); }, 10000))
        << view.picture().width() << "x" << view.picture().height();
    expectDrawnAs(view, {753, 424});
    EXPECT_EQ(view.conversionsOnGuiThread(), 0);

    // Never made larger than the frame as it is seen.
    const QVideoFrame frame = twoColourFrame(QVideoFrameFormat::Format_YUV420P, {720, 576}, red, blue);
    EXPECT_EQ(VideoFrameView::pictureOf(frame, QSize(2000, 2000), 64.0 / 45.0).size(), QSize(1024, 576));
}

TEST(VideoFrameView, ThePlayersFramesReachTheViewAtItsSize) {
    pinGStreamerBackend();
    TempDir dir;
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 2.0);
    ASSERT_MADE(clip);
    const std::unique_ptr<MoviePlayer> made = makeRealPlayer(true);
    MoviePlayer& player = *made;
    QWidget* view = player.view();
    ASSERT_NE(view, nullptr);
    view->resize(160, 90);
    view->show();
    ASSERT_TRUE(player.open(clip, 2.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isLoaded(&player); }, 30000)) << "the clip did not load";
    player.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picturesShown(&player) > 0; }, 30000)) << "no picture reached the view";
    const QImage first = shownPicture(&player);
    EXPECT_LE(first.width(), 160);
    EXPECT_LE(first.height(), 90);
    EXPECT_FALSE(first.isNull());

    // A new size makes the picture anew for it.
    const int shown = picturesShown(&player);
    view->resize(80, 45);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picturesShown(&player) > shown; }, 30000));
    EXPECT_LE(shownPicture(&player).width(), 80);

    // Closing the player leaves the view black.
    player.close();
    EXPECT_TRUE(shownPicture(&player).isNull());
    // (The pipeline player deletes its own view.)
    if (qobject_cast<VideoFrameView*>(view))
        delete view;
}

// What the GStreamer sink hands over for clips of the formats shows come in
// (4:2:2 as YUV422P, ProRes as AYUV, 10-bit as P010) is turned into a
// picture off the GUI thread, in the clip's colours.
TEST(VideoFrameViewRealPlayer, ClipsOfEveryDepthAndSamplingAreTurnedOffTheGuiThread) {
    pinGStreamerBackend();
    TempDir dir;
    const struct {
        const char* name;
        QStringList codec;
    } clips[] = {
        {"h264-422.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv422p"}},
        {"h264-10bit.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p10le"}},
        {"prores-422.mov", {"-c:v", "prores_ks", "-profile:v", "2"}},
    };
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.name);
        const QString file = makeColourClip(dir, QString::fromLatin1(clip.name), clip.codec);
        ASSERT_MADE(file);
        const std::unique_ptr<MoviePlayer> made = makeRealPlayer(true);
        MoviePlayer& player = *made;
        QWidget* view = loadedView(player, file);
        ASSERT_NE(view, nullptr) << "the clip did not load";
        view->resize(160, 120);
        view->show();
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return picturesShown(&player) >= 3; }, 30000)) << "no pictures";
        player.Stop();
        // Qt's frames are turned into pictures by the view's own workers;
        // the pipeline player's by its pipeline, on its streaming threads.
        if (auto* frames = qobject_cast<VideoFrameView*>(view)) {
            EXPECT_GT(frames->conversions(), 0);
            EXPECT_EQ(frames->conversionsOnGuiThread(), 0);
        }
        const QImage picture = shownPicture(&player);
        const QRgb seen = picture.pixel(picture.width() / 2, picture.height() / 2);
        EXPECT_NEAR(qRed(seen), 0xC0, 10);
        EXPECT_NEAR(qGreen(seen), 0x30, 10);
        EXPECT_NEAR(qBlue(seen), 0x10, 10);
    }
}

// A view that has no size yet turns nothing; its first size shows the
// latest frame.
TEST(VideoFrameViewRealPlayer, AViewOfNoSizeYetConvertsNothing) {
    pinGStreamerBackend();
    TempDir dir;
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 2.0);
    ASSERT_MADE(clip);
    const std::unique_ptr<MoviePlayer> made = makeRealPlayer(true);
    MoviePlayer& player = *made;
    QWidget* view = loadedView(player, clip);
    ASSERT_NE(view, nullptr) << "the clip did not load";
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() >= 0.5; }, 30000)) << "the clip did not play";
    player.Stop();
    if (auto* frames = qobject_cast<VideoFrameView*>(view)) {
        EXPECT_EQ(frames->conversions(), 0);
    }
    EXPECT_EQ(picturesShown(&player), 0);

    view->resize(160, 90);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picturesShown(&player) > 0; }, 30000)) << "the frame kept was not shown";
    EXPECT_FALSE(shownPicture(&player).isNull());
}

// What the real player shows of films whose pixels are not square: Qt's
// frames come at their stored size, so the view of a player with the
// file's probe attached draws them at the width they are seen in; films of
// square pixels stay as they are.
TEST(VideoFrameViewRealPlayer, FilmsAreDrawnInTheShapeTheyAreSeenIn) {
    pinGStreamerBackend();
    TempDir dir;
    const struct {
        const char* name;
        const char* size;
        const char* pixelShape;
        QSize picture;
    } clips[] = {
        {"pal-16x9.mp4", "720x576", "64/45", {753, 424}},
        {"square-4x3.mp4", "640x480", "1", {565, 424}},
    };
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.name);
        const QString file = makeWithFfmpeg(
            dir, QString::fromLatin1(clip.name),
            {"-f", "lavfi", "-i",
             QStringLiteral("color=c=0xC03010:size=%1:rate=25:duration=1").arg(clip.size), "-vf",
             QStringLiteral("setsar=%1").arg(clip.pixelShape), "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        ASSERT_MADE(file);
        const std::unique_ptr<MoviePlayer> made = makeRealPlayer(true);
        MoviePlayer& player = *made;
        // The pipeline player takes the pixels' shape from its film's caps.
        if (qobject_cast<QtMoviePlayer*>(&player))
            PlayerFileProbe::attach(&player, PlayerFileProbe::Sound::Silent);
        QWidget* view = player.view();
        ASSERT_NE(view, nullptr);
        view->resize(753, 424);
        view->show();
        ASSERT_TRUE(player.open(file, 1.0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return isLoaded(&player); }, 30000)) << "the clip did not load";
        player.Stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownPicture(&player).size() == clip.picture; }, 30000))
            << "drawn " << shownPicture(&player).width() << "x" << shownPicture(&player).height();
        expectDrawnAs(player, clip.picture);
    }
}
