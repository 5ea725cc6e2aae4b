// What the view of a player shows of the pictures handed to it.
#include "player/PictureView.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {
PictureView::Picture pictureOf(QSize size, qint64 startUs) {
    PictureView::Picture picture;
    picture.image = QImage(size, QImage::Format_RGB32);
    picture.image.fill(Qt::red);
    picture.startUs = startUs;
    picture.durationUs = 40000;
    picture.startNs = startUs * 1000;
    picture.endNs = (startUs + 40000) * 1000;
    return picture;
}
} // namespace

// A picture made for the view's old size, still on its way when the view
// shrank (handed over before or after), is never drawn: the next one, made
// at the new size, is.
TEST(PictureView, APictureMadeBeforeTheViewShrankIsNotDrawn) {
    PictureView view;
    view.resize(160, 90);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    std::vector<int> widths;
    QObject::connect(&view, &PictureView::pictureShown, [&] { widths.push_back(view.picture().width()); });
    const PictureView::Feed feed = view.feed();
    feed.present(pictureOf({120, 90}, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.picturesShown() == 1; }));

    feed.present(pictureOf({120, 90}, 40000));
    view.resize(80, 45);
    QCoreApplication::processEvents();
    feed.present(pictureOf({120, 90}, 80000));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.shownFrameStartUs(), 0) << "a picture of the old size was drawn";

    feed.present(pictureOf({60, 45}, 120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 120000; }));
    EXPECT_EQ(widths, (std::vector<int>{120, 60}));
}

// A view too small to fit pictures to is given them at the film's own
// size, and shows them.
TEST(PictureView, AViewTooSmallToFitToShowsThePicturesItIsGiven) {
    PictureView view;
    view.resize(10, 10);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.feed().present(pictureOf({320, 240}, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.picturesShown() == 1; }));
    EXPECT_EQ(view.picture().width(), 320);
}

// Standing, moves made faster than the player shows their frames (an arrow
// key held down, a drag): the newest place wins. The frame of a place
// passed on the way is shown once the player has come to that place (its
// seek or step landed there), even when a newer place was asked meanwhile,
// and passes the places asked before it; the frame of a place passed that
// comes without the player landing there (its seek superseded), a frame of
// no place asked, one of a place already passed, and the film's start the
// view stood at for the load are not shown. A frame the player came to by a
// move and handed over is shown although newer places were asked before
// the view took it.
TEST(PictureView, AMoveOnShowsTheFramesOfThePlacesThePlayerCameToOnItsWayAndNoOther) {
    PictureView view;
    view.resize(160, 90);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    std::vector<qint64> shown;
    QObject::connect(&view, &PictureView::pictureShown, [&] { shown.push_back(view.shownFrameStartUs()); });
    const PictureView::Feed feed = view.feed();
    const auto frame = [](int n) { return pictureOf({120, 90}, n * 40000LL); };
    const auto at = [](int n) { return n * 0.04 + 0.001; };
    const auto landsAt = [&](int n) {
        feed.present(frame(n));
        feed.seekLanded(at(n));
    };

    // A load stands at the start and shows it; the window then puts the
    // film at frame 2 and a key moves on to 3 before frame 2 came: frame 2
    // is no place passed (the view has shown no place a move asked yet),
    // nor, later, the start.
    feed.holdPlace(0.0);
    feed.present(frame(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.picturesShown() == 1; }));
    feed.holdPlace(at(2), true);
    feed.holdPlace(at(3), true);
    landsAt(2);
    landsAt(0);
    feed.present(frame(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 120000; }));
    EXPECT_EQ(shown, (std::vector<qint64>{0, 120000}));

    // Held down: 4, 5, 6, 7 asked before the player comes to 5, then 7.
    // The frame of 5 waits for the player's landing there; 4 was passed by
    // 5; 9 was never asked; the frame of 6 came, but the player never
    // landed there.
    shown.clear();
    for (const int n : {4, 5, 6, 7})
        feed.holdPlace(at(n), true);
    feed.present(frame(5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.empty()) << "the frame of a place passed was shown before the player came there";
    feed.seekLanded(at(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 200000; }));
    landsAt(4);
    landsAt(9);
    feed.present(frame(6));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.shownFrameStartUs(), 200000);
    feed.present(frame(7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 280000; }));
    // Standing at 7, shown: a late frame of 6 is no longer on the way.
    landsAt(6);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, (std::vector<qint64>{200000, 280000}));

    // A jump from a place whose frame has been shown passes nothing.
    shown.clear();
    feed.holdPlace(at(20), true);
    landsAt(7);
    feed.present(frame(20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 800000; }));
    EXPECT_EQ(shown, (std::vector<qint64>{800000}));

    // A drag: 30 then 31 asked before 30's seek landed, which 31's
    // superseded; 30's frame, handed over as its seek was flushed, is never
    // shown, only 31's.
    shown.clear();
    feed.holdPlace(at(30), true);
    feed.holdPlace(at(31), true);
    feed.present(frame(30));
    feed.present(frame(31));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 31 * 40000; }));
    EXPECT_EQ(shown, (std::vector<qint64>{31 * 40000}));

    // The player came to 40 (its frame handed over) as 42 was asked, before
    // it told its landing: the frame of 40 is still shown, then 42's.
    shown.clear();
    feed.holdPlace(at(40), true);
    feed.holdPlace(at(41), true);
    feed.present(frame(40));
    feed.holdPlace(at(42), true);
    feed.seekLanded(at(40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 40 * 40000; }));
    feed.present(frame(42));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 42 * 40000; }));
    EXPECT_EQ(shown, (std::vector<qint64>{40 * 40000, 42 * 40000}));

    // The player came to 50 and handed over its frame, and 51 and 52 were
    // asked before the view took it (key repeats that come between a
    // picture and the view, press after press, would leave it showing
    // nothing while the key is held): the frame of 50 is still shown, then
    // the newest place's.
    shown.clear();
    feed.holdPlace(at(50), true);
    landsAt(50);
    feed.holdPlace(at(51), true);
    feed.holdPlace(at(52), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 50 * 40000; }));
    feed.present(frame(52));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 52 * 40000; }));
    EXPECT_EQ(shown, (std::vector<qint64>{50 * 40000, 52 * 40000}));

    // A pause stands where the film played to, and the window then puts the
    // clock back on a frame of its frame format: the frame the pause found,
    // not yet taken, lies past that place and is never shown.
    shown.clear();
    feed.followAll();
    feed.holdPlace(at(61));
    feed.present(frame(61));
    feed.holdPlace(at(60), true);
    QCoreApplication::processEvents();
    feed.present(frame(60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrameStartUs() == 60 * 40000; }));
    EXPECT_EQ(shown, (std::vector<qint64>{60 * 40000}));
}
