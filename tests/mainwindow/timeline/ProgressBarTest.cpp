// The playback progress bar and its time labels, alone and in the window.
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineFixture.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <vector>

TEST(ProgressLabelsTest, TimesAreWholeSecondsAsMinutesPointSeconds) {
    const struct {
        double seconds;
        const char* text;
    } rows[] = {
        {0.0, "0.00"},     {0.49, "0.00"},   {0.5, "0.01"},    {59.5, "1.00"},   {125.4, "2.05"},
        {3599.4, "59.59"}, {3600, "1:0.00"}, {3661, "1:1.01"}, {3725, "1:2.05"}, {36000, "10:0.00"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(UITrackProgressLabels::secondsToHHMMSS(r.seconds), r.text) << r.seconds;
}

TEST(ProgressLabelsTest, ElapsedAndRemainingWithAGuardForNoDuration) {
    UITrackProgressLabels labels;
    labels.UpdateMe(0.0, 12.0);
    EXPECT_EQ(labels.cTimeElapsed(), "0.00");
    EXPECT_EQ(labels.cTimeRemaining(), "0.00");
    labels.UpdateMe(200.0, 75.2);
    EXPECT_EQ(labels.cTimeElapsed(), "1.15");
    EXPECT_EQ(labels.cTimeRemaining(), "2.05"); // 124.8 s still to play, no sign
    labels.resize(750, 43);
    labels.TrackLabel = "Intro";
    EXPECT_FALSE(labels.grab().isNull());
}

TEST(ProgressLabelsTest, AHugeTrackNameIsDrawnAsItsVisibleStart) {
    const QString huge(5 * 1024 * 1024, QLatin1Char('n'));
    const auto draw = [](const QString& name) {
        UITrackProgressLabels labels;
        labels.resize(750, 43);
        labels.UpdateMe(200.0, 75.2);
        labels.TrackLabel = name;
        return labels.grab().toImage();
    };
    EXPECT_EQ(draw(huge), draw(huge.left(20000)));
}

TEST(ProgressBarTest, APlayingBarAndItsTimesLeaveOnScreenWhatAWholePaintShows) {
    // As in the window: the bar lies on the labels, which lie on a panel.
    QWidget panel;
    panel.resize(790, 60);
    QPalette dark = panel.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    panel.setPalette(dark);
    panel.setAutoFillBackground(true);
    auto* labels = new UITrackProgressLabels(&panel);
    labels->setGeometry(20, 8, 750, 43);
    labels->TrackLabel = QStringLiteral("Intro");
    auto* bar = new UITrackProgressBar(labels);
    bar->setGeometry(50, 8, 650, 25);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 30000));
    const auto onScreen = [&] {
        return panel.screen()->grabWindow(panel.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto paintedAfresh = [&] { return panel.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const struct {
        double seconds;
        bool handle;
    } steps[] = {
        {0.0, false},   {0.1, false},  {0.6, false},  {1.0, true},   {1.4, true},    {59.4, true},
        {59.6, false},  {100.0, false}, {199.4, false}, {199.6, true}, {200.0, true}, {0.0, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.seconds);
        if (step.handle != bar->mDrawDragHandle) {
            if (step.handle)
                bar->MouseEnter();
            else
                bar->MouseExit();
        }
        bar->UpdateMe(200.0, step.seconds);
        labels->UpdateMe(200.0, step.seconds);
        EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() == paintedAfresh(); }, 5000));
    }
}

TEST(ProgressBarTest, DragsRaiseTheTimeUnderTheMouseWithinTheBar) {
    UITrackProgressBar bar;
    bar.resize(650, 25);
    bar.UpdateMe(130.0, 0.0);
    QSignalSpy dragged(&bar, &UITrackProgressBar::BarWasDragged);
    bar.MouseDown(10, 12);
    EXPECT_TRUE(dragged.isEmpty()) << "the press itself does not seek";
    const struct {
        int x;
        bool raises;
        double seconds;
    } rows[] = {
        {325, true, 65.0},  {325, false, 0},    {-30, true, 0.0}, {-60, true, 0.0}, {0, false, 0},
        {680, true, 130.0}, {700, true, 130.0}, {650, false, 0},  {65, true, 13.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        dragged.clear();
        bar.MouseDrag(r.x, 12);
        ASSERT_EQ(dragged.size(), r.raises ? 1 : 0);
        if (r.raises) {
            EXPECT_DOUBLE_EQ(dragged.first().first().toDouble(), r.seconds);
        }
    }
}

// Each drag is a move wherever its first motion ends, on the pixel the last
// drag ended on too: the place may have gone elsewhere since (Skip to End,
// a step, play), and a drag that asked for nothing left it there. Within a
// drag, a motion to the x it stands on asks for nothing new.
TEST(ProgressBarTest, EveryDragRaisesItsFirstMotionWhereverItEnds) {
    UITrackProgressBar bar;
    bar.resize(650, 25);
    bar.UpdateMe(130.0, 0.0);
    QSignalSpy dragged(&bar, &UITrackProgressBar::BarWasDragged);
    const struct {
        const char* what;
        // Where the press is, and where the pointer goes from there.
        int press;
        std::vector<int> moves;
        // What is raised, in order.
        std::vector<double> raised;
    } drags[] = {
        {"the first drag, to the bar's start", 20, {0}, {0.0}},
        {"a drag to the middle", 300, {325, 325}, {65.0}},
        {"a drag whose one motion ends where the last drag's did", 330, {325}, {65.0}},
        {"one that goes and comes back", 325, {325, 330, 325}, {65.0, 66.0, 65.0}},
        {"one past the end", 600, {700}, {130.0}},
        {"one past the end again, its motions there asking nothing new", 640, {680, 650}, {130.0}},
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.what);
        dragged.clear();
        bar.MouseDown(drag.press, 12);
        for (const int x : drag.moves)
            bar.MouseDrag(x, 12);
        bar.MouseUp(drag.moves.back(), 12);
        // The window moves the place elsewhere between drags.
        bar.UpdateMe(130.0, 130.0);
        std::vector<double> raised;
        for (const QList<QVariant>& signal : std::as_const(dragged))
            raised.push_back(signal.first().toDouble());
        EXPECT_EQ(raised, drag.raised);
    }
}

TEST(ProgressBarTest, TheHandleStaysWhileTheButtonIsHeld) {
    UITrackProgressBar bar;
    bar.MouseEnter();
    EXPECT_TRUE(bar.mDrawDragHandle);
    bar.MouseDown(5, 5);
    bar.MouseExit();
    EXPECT_TRUE(bar.mDrawDragHandle) << "pressed and outside";
    bar.MouseUp(900, 5);
    EXPECT_FALSE(bar.mMouseIsDown);
    EXPECT_TRUE(bar.mDrawDragHandle) << "released outside: until the mouse comes and goes";
    bar.MouseEnter();
    bar.MouseExit();
    EXPECT_FALSE(bar.mDrawDragHandle);
    bar.MouseDown(5, 5);
    bar.LostFocus();
    EXPECT_FALSE(bar.mMouseIsDown);
    // No duration: the bar draws its track alone.
    bar.resize(100, 25);
    bar.UpdateMe(0.0, 3.0);
    EXPECT_EQ(bar.cPercentageElasped(), 0.0);
    EXPECT_FALSE(bar.grab().isNull());
}

TEST_F(TimelineFixture, DraggingTheBarSeeksAndBringsTheViewToThePlayhead) {
    addTrackWithWaveform("Hundred", 100.0);
    Window1* w = openOnTrack();
    UITrackProgressBar* bar = w->form().UITrackProgressBar1;
    ASSERT_EQ(bar->width(), 650);
    w->form().TimerClockUpdaterSlow->fire();
    ASSERT_DOUBLE_EQ(bar->mDurationSeconds, 100.0);
    // The view shows the second half of the track at zoom 2.
    scrollbar()->XWidth = 377;
    scrollbar()->ScrollStartPixelX = 377;
    timeline().canvasTimelineScrollbar_MouseWasDragged(2.0, 1.0);

    // Inside the view: a seek, the view stays.
    bar->MouseDown(0, 12);
    bar->MouseDrag(520, 12);
    EXPECT_NEAR(w->state().mPlayheadPositionInSeconds, 80.0, 1e-9);
    EXPECT_NEAR(player(MoviePlayerRole::Primary)->position(), 80.0, 1e-9);
    EXPECT_FALSE(scrollbar()->TimerSmoothScroll.isActive());
    // A pixel between frames (80.1538 s): the nearest frame at 25 fps, the
    // one the clock shows.
    bar->MouseDrag(521, 12);
    EXPECT_NEAR(w->state().mPlayheadPositionInSeconds, 80.16, 1e-9);
    EXPECT_NEAR(player(MoviePlayerRole::Primary)->requestedPosition, 80.16, 1e-9);
    // Left of the view: the view glides to the playhead's place.
    bar->MouseDrag(130, 12);
    EXPECT_NEAR(w->state().mPlayheadPositionInSeconds, 20.0, 1e-9);
    EXPECT_LT(w->transport().cPlayheadPositionInPixels(), 0);
    EXPECT_TRUE(scrollbar()->TimerSmoothScroll.isActive());
    finishGlide();
    EXPECT_EQ(scrollbar()->ScrollStartPixelX, 75); // 0.2 of 377
    EXPECT_GE(w->transport().cPlayheadPositionInPixels(), 0);
    bar->MouseUp(130, 12);

    // The feed follows the player.
    player(MoviePlayerRole::Primary)->mPosition = 42.0;
    w->form().TimerClockUpdaterSlow->fire();
    EXPECT_DOUBLE_EQ(bar->mPositionSeconds, 42.0);
    EXPECT_DOUBLE_EQ(w->form().UITrackProgressLabels1->mPositionSeconds, 42.0);
}

TEST_F(TimelineFixture, WithoutATrackTheBarChangesNothing) {
    Window1* w = openWindow();
    UITrackProgressBar* bar = w->form().UITrackProgressBar1;
    bar->UpdateMe(100.0, 0.0);
    const int calls = player(MoviePlayerRole::Primary)->calls.size();
    bar->MouseDown(0, 12);
    bar->MouseDrag(300, 12);
    EXPECT_EQ(w->state().mPlayheadPositionInSeconds, 0.0);
    EXPECT_EQ(player(MoviePlayerRole::Primary)->calls.size(), calls);
    // Nor does the feed while the player holds no movie.
    w->form().UITrackProgressLabels1->UpdateMe(0.0, 0.0);
    w->form().TimerClockUpdaterSlow->fire();
    EXPECT_EQ(bar->mDurationSeconds, 100.0);
}
