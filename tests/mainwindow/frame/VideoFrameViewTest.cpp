// The video view's pictures: frames read straight from their planes into a
// picture of the view's size, with the colours of the frame's matrix, and
// the real player's frames reaching the view.
#include "mainwindow/frame/QtMoviePlayer.h"
#include "mainwindow/frame/VideoFrameView.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "support/TempDir.h"

#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <cstring>
#include <gtest/gtest.h>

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

} // namespace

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

TEST(VideoFrameView, ThePlayersFramesReachTheViewAtItsSize) {
    pinGStreamerBackend();
    TempDir dir;
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 2.0);
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg is not available";
    QtMoviePlayer player(true);
    auto* view = qobject_cast<VideoFrameView*>(player.view());
    ASSERT_NE(view, nullptr);
    view->resize(160, 90);
    view->show();
    ASSERT_TRUE(player.open(clip, 2.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isLoaded(); }, 30000)) << "the clip did not load";
    player.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->picturesShown() > 0; }, 30000)) << "no picture reached the view";
    const QImage first = view->picture();
    EXPECT_LE(first.width(), 160);
    EXPECT_LE(first.height(), 90);
    EXPECT_FALSE(first.isNull());

    // A new size makes the picture anew for it.
    const int shown = view->picturesShown();
    view->resize(80, 45);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->picturesShown() > shown; }, 30000));
    EXPECT_LE(view->picture().width(), 80);

    // Closing the player leaves the view black.
    player.close();
    EXPECT_TRUE(view->picture().isNull());
    delete view;
}
