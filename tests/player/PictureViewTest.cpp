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
