// The arrangement of the video players in the movie area and the timeline's
// height for the multi-track view.
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/FormCanvas.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/tracks/MoviePlayerArrangement.h"
#include "mainwindow/tracks/TracksFixture.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"

#include <QTest>

namespace A = MoviePlayerArrangement;

namespace {
// Gives a rectangle as "231,219 754x597", so that SCOPED_TRACE can name the table row a failed
// check belongs to.
std::string text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
} // namespace

// The height follows from the width: 754 * 9 / 16 is 424.1, so 424, and the player is centred down
// at 219 + (597 - 424) / 2, cut to 305. Where that height exceeds the area, the excess in whole
// pixels comes off the width too: 424.1 is 8 over 416, so the width becomes 746 and x moves by 4
// to 235.
TEST(MoviePlayerArrangement, SinglePlayerFillsTheAreaAt16To9) {
    const struct {
        QRect area;
        // In the same coordinates as the area, not relative to its corner.
        QRect player;
    } cases[] = {
        // The form's movie area.
        {{231, 219, 754, 597}, {231, 305, 754, 424}},
        // Low and wide: 162 pixels come off both sides, one pixel higher
        // than the area, centred across.
        {{231, 219, 1000, 400}, {312, 219, 838, 401}},
        {{231, 219, 754, 416}, {235, 219, 746, 416}},
        // Exactly 16:9.
        {{0, 0, 1600, 900}, {0, 0, 1600, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.area));
        EXPECT_EQ(A::single(c.area), c.player);
    }
}

// Margins of 20 pixels lie above, between and below the players, and the rest is shared out. For
// two players in 597 pixels that is (597 - 60) / 2 = 268.5, so 269 high and 268.5 * 16 / 9 = 477
// wide. The second starts at 239 + 269 + 20 = 528. For three it is (597 - 80) / 3, so 172.
TEST(MoviePlayerArrangement, StackedPlayersKeepTheirMarginsAndMayStickOut) {
    const struct {
        QRect area;
        int count;
        // From the top down. The whole list is compared, so a missing or an extra player fails as
        // well.
        QList<QRect> players;
    } cases[] = {
        {{231, 219, 754, 597}, 2, {{369, 239, 477, 269}, {369, 528, 477, 269}}},
        {{231, 219, 754, 597}, 3, {{455, 239, 306, 172}, {455, 431, 306, 172}, {455, 623, 306, 172}}},
        // Two players in a narrow area are wider than it, centred on it.
        {{100, 0, 300, 598}, 2, {{11, 20, 478, 269}, {11, 309, 478, 269}}},
        // A movie area lower than its margins gives the players no size.
        {{0, 0, 300, 50}, 3, {{150, 20, 0, 0}, {150, 40, 0, 0}, {150, 60, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.area) + " x" + std::to_string(c.count));
        EXPECT_EQ(A::stacked(c.area, c.count), c.players);
    }
}

// Case does not matter, and what is not a known audio ending counts as video: "iff" from .aiff, a
// name without an ending, and even "ab", which is shorter than three characters.
TEST(MoviePlayerArrangement, VideoTestLooksAtTheLastThreeCharactersOnly) {
    const struct {
        const char* file;
        bool video;
    } cases[] = {
        {"/m/a.mov", true},  {"/m/a.mp4", true},         {"/m/a.MP3", false}, {"/m/a.wav", false},
        {"/m/a.Caf", false}, {"/m/a.swa", false},        {"/m/a.aiff", true}, {"/m/noending", true},
        {"ab", true},        {"/m/track.wav.mov", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(A::isVideo(QString::fromLatin1(c.file)), c.video);
    }
}

TEST(MoviePlayerArrangement, ChoiceFollowsTheVideoSlots) {
    const struct {
        bool p, s, t;
        A::Layout layout;
        // Slot numbers from the top down: 0 primary, 1 secondary, 2 tertiary. Slots without video
        // are skipped, so {0, 2} puts the tertiary player directly below the primary one.
        QList<int> order;
    } cases[] = {
        {true, true, true, A::Layout::Three, {0, 1, 2}}, {true, true, false, A::Layout::Two, {0, 1}},
        {true, false, true, A::Layout::Two, {0, 2}},     {false, true, true, A::Layout::Two, {1, 2}},
        {true, false, false, A::Layout::Single, {0}},    {false, true, false, A::Layout::Single, {1}},
        {false, false, true, A::Layout::Single, {2}},    {false, false, false, A::Layout::None, {}},
    };
    for (const auto& c : cases) {
        const A::Choice choice = A::choose(c.p, c.s, c.t);
        EXPECT_EQ(choice.layout, c.layout);
        EXPECT_EQ(choice.order, c.order);
    }
}

// A player wider than its area has a negative offset from it, so both signs matter. Rounding by
// adding a half and flooring would turn -89.5 into -89, and flooring alone would turn -89.9 into
// -90.
TEST(MoviePlayerArrangement, RoundingTakesHalvesAwayFromZeroAndCutsTowardZero) {
    EXPECT_EQ(A::nearest(268.5), 269);
    EXPECT_EQ(A::nearest(-89.5), -90);
    EXPECT_EQ(A::nearest(400.4), 400);
    EXPECT_EQ(A::cut(162.9), 162);
    EXPECT_EQ(A::cut(-89.9), -89);
}

TEST(MoviePlayerArrangement, TimelineHeightGrowsByALanePerVisibleMarkerType) {
    // Without lanes the number of types has no effect: the scrollbar is at 50 + 150 + 4 = 204, the
    // movie area at 204 + 10 + 4 = 218, and 876 - 218 - 60 = 598 pixels are left for it.
    const A::TimelineHeights off = A::timelineHeights(false, 7, 10, 50, 60, 876);
    EXPECT_EQ(off.timelineHeight, 150);
    EXPECT_EQ(off.scrollbarTop, 204);
    EXPECT_EQ(off.moviesTop, 218);
    EXPECT_EQ(off.moviesHeight, 598);
    // Each lane adds 26 pixels: 150 + 7 * 26 = 332. What lies below moves down by the same 182,
    // and the movie area pays for it.
    const A::TimelineHeights on = A::timelineHeights(true, 7, 10, 50, 60, 1000);
    EXPECT_EQ(on.timelineHeight, 332);
    EXPECT_EQ(on.scrollbarTop, 386);
    EXPECT_EQ(on.moviesTop, 400);
    EXPECT_EQ(on.moviesHeight, 1000 - 460);
    // Many lanes in a low window: the movie area gets no height, not a negative one.
    EXPECT_EQ(A::timelineHeights(true, 30, 10, 50, 60, 630).moviesHeight, 0);
}

// ---- in the window ----

namespace {
// One load of a track in a window of the given size, with the place each player must have
// afterwards.
struct WindowCase {
    QSize window;
    // Video slots of the loaded track: "v" a film, "a" an audio file, "" empty.
    const char* media[3];
    // Primary, secondary, tertiary, in the order of the media slots.
    QRect players[3];
};
} // namespace

class MoviePlayerLayoutInWindow : public TracksFixture {};

// One window serves all cases, so each load also has to undo the layout left by the one before it.
TEST_F(MoviePlayerLayoutInWindow, PlayersOfZeroToThreeVideoFilesAtSeveralWindowSizes) {
    const QRect parkedP(0, -1000, 108, 192), parkedS(500, -1000, 108, 192), parkedT(1000, -1000, 108, 192);
    // A player taken out of the layout is moved away but keeps its size, so this is the size set
    // before each load. The parked places above, used when no slot holds video, have a size of
    // their own.
    const QRect away(-10000, -10000, 273, 156);
    const WindowCase cases[] = {
        // The form's size: movie area 231, 219, 754 x 597.
        {{1500, 876}, {"a", "", ""}, {parkedP, parkedS, parkedT}},
        {{1500, 876}, {"v", "", ""}, {{231, 305, 754, 424}, away, away}},
        {{1500, 876}, {"v", "v", ""}, {{369, 239, 477, 269}, {369, 528, 477, 269}, away}},
        {{1500, 876}, {"v", "", "v"}, {{369, 239, 477, 269}, away, {369, 528, 477, 269}}},
        {{1500, 876}, {"a", "v", "v"}, {away, {369, 239, 477, 269}, {369, 528, 477, 269}}},
        {{1500, 876}, {"v", "v", "v"}, {{455, 239, 306, 172}, {455, 431, 306, 172}, {455, 623, 306, 172}}},
        // A film and a WAV file: the second player keeps the fixed place and
        // size the load gave it.
        {{1500, 876}, {"v", "a", ""}, {{231, 305, 754, 424}, {231, 481, 273, 156}, away}},
        // The smallest window: movie area 231, 219, 454 x 351.
        {{1200, 630}, {"v", "", ""}, {{231, 267, 454, 255}, away, away}},
        {{1200, 630}, {"v", "v", ""}, {{329, 239, 259, 146}, {329, 405, 259, 146}, away}},
        {{1200, 630}, {"v", "v", "v"}, {{378, 239, 161, 90}, {378, 349, 161, 90}, {378, 459, 161, 90}}},
        // A large window: movie area 231, 219, 1154 x 721.
        {{1900, 1000}, {"v", "", ""}, {{231, 255, 1154, 649}, away, away}},
        {{1900, 1000}, {"v", "v", ""}, {{514, 239, 588, 331}, {514, 590, 588, 331}, away}},
        {{1900, 1000}, {"v", "v", "v"}, {{618, 239, 380, 214}, {618, 473, 380, 214}, {618, 707, 380, 214}}},
    };
    const QString film = mediaFile("film.mov");
    const QString sound = mediaFile("sound.wav");
    // Any kind other than "v" and "a" gives a null string, which stands for an empty slot.
    auto file = [&](const char* kind) {
        return QByteArray(kind) == "v" ? film : QByteArray(kind) == "a" ? sound : QString();
    };
    Window1* w = openWindow();
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width()) + "x" + std::to_string(c.window.height()) + " " +
                     c.media[0] + c.media[1] + c.media[2]);
        // Each case adds a track of its own to the same database, so it is loaded by its id and
        // not by its place in the list.
        const qint64 id = addMediaTrack("T", 1, file(c.media[0]), file(c.media[1]), file(c.media[2]));
        w->resize(c.window);
        QCoreApplication::processEvents();
        // The movie area takes up the whole change of the window's size. If it did not, the
        // expected places below would mean nothing, so the test stops here.
        ASSERT_EQ(w->form().grpCanvasMovies->size(), QSize(754, 597) + (c.window - QSize(1500, 876)));
        // Every load starts from the form's places of the players.
        for (FakeMoviePlayer* p : {primary(), secondary(), tertiary()})
            p->view()->setGeometry(455, 239, 273, 156);
        w->tracks().LoadTrackIntoWindow1(id, 0.0);
        EXPECT_EQ(primary()->view()->geometry(), c.players[0]);
        EXPECT_EQ(secondary()->view()->geometry(), c.players[1]);
        EXPECT_EQ(tertiary()->view()->geometry(), c.players[2]);
    }
}

// No track is loaded between the two checks, so the new places can come only from the resize. With
// 721 pixels of height each player gets (721 - 60) / 2 = 330.5, so 331.
TEST_F(MoviePlayerLayoutInWindow, ResizingTheWindowLaysThePlayersOutAgain) {
    addMediaTrack("T", 1, mediaFile("film.mov"), mediaFile("second.mov"));
    Window1* w = openWindow();
    EXPECT_EQ(primary()->view()->geometry(), QRect(369, 239, 477, 269));
    w->resize(1900, 1000);
    // Lets the pending resize and layout events run before the places are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(primary()->view()->geometry(), QRect(514, 239, 588, 331));
    EXPECT_EQ(secondary()->view()->geometry(), QRect(514, 590, 588, 331));
}

TEST_F(MoviePlayerLayoutInWindow, NothingMovesWhileNoPlayerHoldsAMovie) {
    Window1* w = openWindow();
    ASSERT_FALSE(primary()->hasMovie());
    // With no track loaded, a layout that ran regardless would give the players new places or
    // sizes.
    w->tracks().AutoArrangeMoviePlayers();
    EXPECT_EQ(primary()->view()->pos(), QPoint(-10000, -10000));
    EXPECT_EQ(primary()->view()->size(), QSize(273, 156));
}

// The choice of layout cannot rest on the file the player holds: that one ends in "wav", which
// counts as audio, while the track's own path ends in "mov".
TEST_F(MoviePlayerLayoutInWindow, AMissingVideoFileStillCountsAsVideo) {
    addMediaTrack("T", 1, media.file("gone.mov"));
    Window1* w = openWindow();
    ASSERT_TRUE(w->state().LoadedTrack);
    // The player holds the silent placeholder and is laid out all the same.
    EXPECT_TRUE(primary()->file().endsWith("Silence.wav"));
    EXPECT_EQ(primary()->view()->geometry(), QRect(231, 305, 754, 424));
}

// Showing or hiding a player by hand only moves it. Each player has its own fixed place, and
// hidden ones go far outside the window.
TEST_F(MoviePlayerLayoutInWindow, FixedPlacesAndParkingKeepThePlayersSize) {
    Window1* w = openWindow();
    // A size that neither the form nor a layout gives, so a size set along the way would show.
    secondary()->view()->resize(100, 50);
    w->tracks().MoviePlayerVisability(secondary(), true);
    EXPECT_EQ(secondary()->view()->geometry(), QRect(231, 481, 100, 50));
    w->tracks().MoviePlayerVisability(primary(), true);
    EXPECT_EQ(primary()->view()->pos(), QPoint(231, 75));
    w->tracks().MoviePlayerVisability(tertiary(), true);
    EXPECT_EQ(tertiary()->view()->pos(), QPoint(596, 481));
    w->tracks().MoviePlayerVisability(secondary(), false);
    EXPECT_EQ(secondary()->view()->geometry(), QRect(-10000, -10000, 100, 50));
}

// Runs the height calculation through the real widgets, into the multi-track view and back, with
// the film laid out anew.
TEST_F(MoviePlayerLayoutInWindow, MultiTrackViewMakesRoomForTheLanes) {
    addMediaTrack("T", 1, mediaFile("film.mov"));
    Window1* w = openWindow();
    Window1Form& f = w->form();
    ModuleGlobal::mPreferences->pExpandTimeline = true;
    // Set by hand because the height is worked out from this count; seven lanes give the 332
    // below.
    w->state().mNumberOfVisibleMarkerTypes = 7;
    w->tracks().AutoArrangeTimelineHeight();
    EXPECT_EQ(f.canvasTimeline1->height(), 332);
    EXPECT_EQ(f.canvasTimelineScrollbar->y(), 386);
    // The area is now 416 high, less than the 424 that a width of 754 asks for, so the film
    // becomes 746 wide.
    EXPECT_EQ(f.grpCanvasMovies->geometry(), QRect(231, 400, 754, 876 - 460));
    // The film follows its smaller area.
    EXPECT_EQ(primary()->view()->geometry(), A::single(f.grpCanvasMovies->geometry()));

    ModuleGlobal::mPreferences->pExpandTimeline = false;
    w->tracks().AutoArrangeTimelineHeight();
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(231, 50, 754, 150));
    EXPECT_EQ(f.canvasTimelineScrollbar->y(), 204);
    // The calculated area starts one pixel higher than the form's own 219 and is one pixel higher
    // in size than its 597, so going back does not restore the starting geometry exactly.
    EXPECT_EQ(f.grpCanvasMovies->geometry(), QRect(231, 218, 754, 598));
}
