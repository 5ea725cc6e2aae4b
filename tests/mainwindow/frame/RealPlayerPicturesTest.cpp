// What the real player's view shows: pictures of the view's size, in the
// film's colours whatever its depth and sampling, made only once the view
// has a size, and drawn in the shape the film is seen in.
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "support/TempDir.h"

#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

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
    if (!view || !player.open(clip, 2.0) || !QTest::qWaitFor([&] { return showsItsFile(&player); }, 30000))
        return nullptr;
    return view;
}

// The view of a player with video, of the size given and shown, once the
// player has loaded the clip and stands; null when it has not.
QWidget* standingView(MoviePlayer& player, const QString& clip, double seconds, const QSize& size) {
    QWidget* view = player.view();
    if (!view)
        return nullptr;
    view->resize(size);
    view->show();
    if (!player.open(clip, seconds) || !QTest::qWaitFor([&] { return showsItsFile(&player); }, 30000))
        return nullptr;
    player.Stop();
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
// The same for a real player's view.
void expectDrawnAs(const MoviePlayer& player, const QSize& picture) {
    expectDrawnIn(*player.view(), shownPicture(&player), picture);
}

} // namespace

TEST(RealPlayerPictures, ThePlayersFramesReachTheViewAtItsSize) {
    TempDir dir;
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 2.0);
    ASSERT_MADE(clip);
    const std::unique_ptr<MoviePlayer> made = makeRealPlayer(true);
    MoviePlayer& player = *made;
    QWidget* view = standingView(player, clip, 2.0, QSize(160, 90));
    ASSERT_NE(view, nullptr) << "the clip did not load";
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
}

// What the GStreamer sink hands over for clips of the formats shows come in
// (4:2:2 as YUV422P, ProRes as AYUV, 10-bit as P010) is turned into a
// picture off the GUI thread, in the clip's colours.
TEST(RealPlayerPictures, ClipsOfEveryDepthAndSamplingAreTurnedOffTheGuiThread) {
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
        const QImage picture = shownPicture(&player);
        const QRgb seen = picture.pixel(picture.width() / 2, picture.height() / 2);
        EXPECT_NEAR(qRed(seen), 0xC0, 10);
        EXPECT_NEAR(qGreen(seen), 0x30, 10);
        EXPECT_NEAR(qBlue(seen), 0x10, 10);
    }
}

// A view that has no size yet turns nothing; its first size shows the
// latest frame.
TEST(RealPlayerPictures, AViewOfNoSizeYetConvertsNothing) {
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
    EXPECT_EQ(picturesShown(&player), 0);

    view->resize(160, 90);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picturesShown(&player) > 0; }, 30000)) << "the frame kept was not shown";
    EXPECT_FALSE(shownPicture(&player).isNull());
}

// What the real player shows of films whose pixels are not square: they are
// drawn at the width they are seen in; films of square pixels stay as they
// are.
TEST(RealPlayerPictures, FilmsAreDrawnInTheShapeTheyAreSeenIn) {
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
        ASSERT_NE(standingView(player, file, 1.0, QSize(753, 424)), nullptr) << "the clip did not load";
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownPicture(&player).size() == clip.picture; }, 30000))
            << "drawn " << shownPicture(&player).width() << "x" << shownPicture(&player).height();
        expectDrawnAs(player, clip.picture);
    }
}
