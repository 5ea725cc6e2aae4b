// What the view of a player shows of the pictures handed to it.
#include "player/PictureView.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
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

namespace {
// What happens to a view's feed, in order.
struct FeedStep {
    enum Kind { Stand, Follow, Preroll, Played, Landed } kind;
    // The frame a picture shows, and the move it came from (or that landed).
    int frame = -1;
    quint64 move = 0;
    // The GUI thread comes to the view after the step.
    bool viewTakes = true;
};
FeedStep stand() {
    return {FeedStep::Stand};
}
FeedStep follow() {
    return {FeedStep::Follow};
}
FeedStep preroll(int frame, quint64 move) {
    return {FeedStep::Preroll, frame, move};
}
FeedStep played(int frame, quint64 move) {
    return {FeedStep::Played, frame, move};
}
FeedStep landed(quint64 move) {
    return {FeedStep::Landed, -1, move};
}
// The next step comes before the GUI thread comes to the view.
FeedStep beforeTheView(FeedStep step) {
    step.viewTakes = false;
    return step;
}

struct FeedCase {
    const char* name;
    std::vector<FeedStep> steps;
    // Each picture drawn, as "frame@step": the frame, and the step (from 0)
    // after which the view drew it.
    std::vector<std::string> drawn;
};
} // namespace

// Standing, the view draws a picture the pipeline prerolled only once the
// move it came from has landed, and never once a newer move has landed:
// moves made faster than the player lands them (a key held down, a drag)
// show the landings in order, and nothing that was only on the way. The
// pictures played are drawn while playing. The GUI thread comes to the
// view after each step, unless told otherwise.
TEST(PictureView, StandingItDrawsThePictureOfTheNewestMoveThatLandedAndNoOther) {
    const std::vector<FeedCase> cases{
        {"a seek's picture waits for its landing", {stand(), preroll(5, 1), landed(1)}, {"5@2"}},
        {"a landing with no picture of its own draws no older seek's picture",
         {stand(), preroll(2, 1), landed(1), preroll(4, 2), landed(3), landed(2)},
         {"2@2"}},
        // Places 2, 4, 5 and 6 asked faster than the player landed: 4's
        // picture came, 5's seek superseded 4's and 6's superseded 5's, and
        // neither 5's nor 6's brought a picture (6 past the film's end).
        {"a superseded seek's picture is never drawn, even when the landing after it brings none",
         {stand(), preroll(2, 1), landed(1), preroll(4, 2), landed(4)},
         {"2@2"}},
        {"a late word of an older move's landing changes nothing",
         {stand(), preroll(8, 2), landed(2), landed(1), follow(), played(7, 1), played(9, 2)},
         {"8@2", "9@6"}},
        {"a drag draws the picture of the seek that landed, not that of the seek it superseded",
         {stand(), preroll(30, 1), preroll(31, 2), landed(2)},
         {"31@3"}},
        {"a key held down draws each landing in order, and nothing late",
         {stand(), preroll(5, 1), landed(1), preroll(6, 2), landed(2), preroll(7, 3), preroll(8, 4),
          landed(4), preroll(7, 3), landed(3)},
         {"5@2", "6@4", "8@7"}},
        {"a landing's picture is drawn although a newer move was asked before it",
         {stand(), preroll(40, 1), stand(), landed(1), preroll(42, 2), landed(2)},
         {"40@3", "42@5"}},
        {"the frames a seek found on its way to the right frame are not drawn",
         {stand(), preroll(9, 1), preroll(8, 2), landed(2)},
         {"8@3"}},
        {"a step's picture is drawn as it lands",
         {stand(), preroll(5, 1), landed(1), preroll(6, 2), landed(2)},
         {"5@2", "6@4"}},
        {"a load's picture of the film's start is not drawn until a seek lands",
         {stand(), preroll(0, 1), preroll(0, 2), landed(2)},
         {"0@3"}},
        // Stopped while playing: frames still played on the way and the
        // frame the pause prerolled are not drawn; the seek to the clock's
        // frame is.
        {"a pause's picture is not drawn, nor frames played after the stop",
         {follow(), played(10, 1), played(11, 1), stand(), played(12, 1), preroll(13, 2), preroll(11, 3),
          landed(3)},
         {"10@1", "11@2", "11@7"}},
        {"a frame played and not yet drawn as the player stops is not drawn",
         {follow(), played(10, 1), beforeTheView(played(11, 1)), stand(), preroll(12, 2), preroll(11, 3), landed(3)},
         {"10@1", "11@6"}},
        // The clock put on the frame the pause prerolled: the player lands
        // there without a move of its own.
        {"a pause's picture is drawn when the player stands on it",
         {follow(), played(10, 1), stand(), preroll(11, 2), landed(2)},
         {"10@1", "11@4"}},
        {"playing after a landing draws the landing's picture and the frames played",
         {stand(), preroll(20, 1), follow(), landed(1), played(21, 1), played(22, 1)},
         {"20@3", "21@4", "22@5"}},
        {"a jump while playing draws the new place, not the old run's frames",
         {follow(), played(20, 1), preroll(50, 2), landed(2), played(21, 1), played(51, 2)},
         {"20@1", "50@3", "51@5"}},
    };
    for (const FeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        PictureView view;
        view.resize(160, 90);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        std::vector<std::string> drawn;
        std::size_t step = 0;
        QObject::connect(&view, &PictureView::pictureShown, [&] {
            drawn.push_back(std::to_string(view.shownFrameStartUs() / 40000) + "@" + std::to_string(step));
        });
        const PictureView::Feed feed = view.feed();
        for (step = 0; step < c.steps.size(); ++step) {
            const FeedStep& s = c.steps[step];
            PictureView::Picture picture = pictureOf({120, 90}, s.frame * 40000LL);
            picture.move = s.move;
            picture.prerolled = s.kind == FeedStep::Preroll;
            switch (s.kind) {
            case FeedStep::Stand:
                feed.stand();
                break;
            case FeedStep::Follow:
                feed.followAll();
                break;
            case FeedStep::Preroll:
            case FeedStep::Played:
                feed.present(picture);
                break;
            case FeedStep::Landed:
                feed.landed(s.move);
                break;
            }
            if (s.viewTakes)
                QCoreApplication::processEvents();
        }
        EXPECT_EQ(drawn, c.drawn);
    }
}
