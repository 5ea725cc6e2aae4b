// The transport buttons, the modifier pollers and the step sets they choose,
// and the marker-type bar's hosting: arrow buttons, scroll timer, keys.
#include "controls/IconGenericButtonLeftRight.h"
#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "controls/IconTransportPlayPause.h"
#include "controls/IconTransportSkipToEnd.h"
#include "controls/IconTransportSkipToStart.h"
#include "controls/ModifierKeyAlt.h"
#include "controls/ModifierKeyCommand.h"
#include "controls/ModifierKeyShift.h"
#include "core/database/ModuleDatabase.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/transport/TransportFixture.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"

#include <QTest>

using namespace ModuleGlobal;

namespace {

// Counts the key presses that reach a widget.
class KeyCounter : public QObject {
public:
    int presses = 0;

protected:
    // Returning false passes the event on, so counting does not change who handles the key. One
    // counter may sit on several objects, and a press that travels through two of them then counts
    // twice.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return false;
    }
};

} // namespace

// Drives the modifier keys by hand: a test sets the state of the keys through pollKeys and then
// emits button signals or fires timers itself, so nothing depends on a real keyboard or on elapsed
// time.
class TransportButtons : public TransportFixture {
protected:
    // A member and not a local, because the functions given to the pollers read it on later ticks,
    // after pollKeys has returned.
    Qt::KeyboardModifiers held = Qt::NoModifier;
    // The pollers read `held` and tick once each.
    void pollKeys(Qt::KeyboardModifiers keys) {
        held = keys;
        Window1Form& f = form();
        // The order matters when several keys are down: Shift ticks before Command, so with both
        // held Command has the last word on the step set. The casts give the list one common
        // pointer type.
        for (ModifierKeyPoller* poller : {static_cast<ModifierKeyPoller*>(f.TimerKeyShift),
                                          static_cast<ModifierKeyPoller*>(f.TimerKeyCommand),
                                          static_cast<ModifierKeyPoller*>(f.TimerKeyAlt)}) {
            // Captures the fixture and not the argument, so a poller that ticks again later sees
            // the latest value of held.
            poller->keyboardModifiers = [this] { return held; };
            poller->tick();
        }
    }
};

TEST_F(TransportButtons, ModifiersChooseTheStepSetOfButtonsAndCommands) {
    openWithTrack();
    Window1Form& f = form();
    const struct {
        const char* name;
        Qt::KeyboardModifiers keys;
        qint64 back, forward;
        // Seconds the playhead moves on one forward press. At 30 frames a second, 1/3 is ten
        // frames and 1/30 is a single frame.
        double forwardStep;
    } cases[] = {
        {"none", Qt::NoModifier, 4, 5, 1 / 3.0},
        {"Shift", Qt::ShiftModifier, 6, 7, 1.0},
        {"Command", Qt::ControlModifier, 8, 9, 1 / 30.0},
        {"released", Qt::NoModifier, 4, 5, 1 / 3.0},
    };
    // The rows share one window and run in order. The last row repeats the first one's numbers to
    // show that letting go of Command brings the plain set back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pollKeys(c.keys);
        EXPECT_EQ(f.IconTransportFrameBwd1->mValue, c.back);
        EXPECT_EQ(f.IconTransportFrameFwd1->mValue, c.forward);
        // Forward is pressed first, which leaves the back button a full step of room even when the
        // playhead starts at 0. The back press must undo it, so the next row starts from the same
        // position.
        const double before = state().mPlayheadPositionInSeconds;
        // Emitting the signal directly bypasses the mouse handling, so the highlight is set by
        // hand; only then does finding it false show that the press handler cleared it.
        f.IconTransportFrameFwd1->mHighlight = true;
        emit f.IconTransportFrameFwd1->Pressed();
        EXPECT_NEAR(state().mPlayheadPositionInSeconds - before, c.forwardStep, 1e-9);
        EXPECT_FALSE(f.IconTransportFrameFwd1->mHighlight);
        f.IconTransportFrameBwd1->mHighlight = true;
        emit f.IconTransportFrameBwd1->Pressed();
        EXPECT_NEAR(state().mPlayheadPositionInSeconds, before, 1e-9);
        EXPECT_FALSE(f.IconTransportFrameBwd1->mHighlight);
    }
}

TEST_F(TransportButtons, ReleasingEitherModifierGoesBackToThePlainSet) {
    openWithTrack();
    pollKeys(Qt::ShiftModifier);
    pollKeys(Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(form().IconTransportFrameFwd1->mValue, 9); // the key pressed last
    // Command is let go while Shift stays down. The forward value goes from 9 to 5 and not to
    // Shift's 7, although key_ShiftDown remains true.
    pollKeys(Qt::ShiftModifier);
    EXPECT_EQ(form().IconTransportFrameBwd1->mValue, 4);
    EXPECT_EQ(form().IconTransportFrameFwd1->mValue, 5);
    EXPECT_TRUE(state().key_ShiftDown);
    EXPECT_FALSE(state().key_CommandDown);
}

TEST_F(TransportButtons, AltTakesTheColourOfTheUpperSelectedMarker) {
    openWithTrack();
    addMarker(1.0, 2);
    addMarker(2.0, 4);
    rebuildList();
    lbMarkersList* list = form().ListboxMarkers;
    list->setRowSelected(0, true);
    list->setRowSelected(1, true);
    const Color upper = state().mMarkersToDraw[0]->markerColor();
    // With equal colours the checks below could not tell the upper marker from the lower one.
    ASSERT_NE(upper, state().mMarkersToDraw[1]->markerColor());
    form().IconTransportFrameFwd1->ButtonColor = 0x324E6B;
    pollKeys(Qt::AltModifier);
    EXPECT_TRUE(state().key_AltDown);
    EXPECT_EQ(form().IconTransportFrameFwd1->ButtonColor, upper);
    EXPECT_EQ(form().IconTransportFrameBwd1->ButtonColor, upper);
    pollKeys(Qt::NoModifier);
    EXPECT_FALSE(state().key_AltDown);
    EXPECT_EQ(form().IconTransportFrameFwd1->ButtonColor, upper); // kept, drawn only with Alt
}

TEST_F(TransportButtons, AltWithoutASelectionKeepsTheButtonColour) {
    openWithTrack();
    addMarker(1.0, 2);
    rebuildList();
    // Makes the precondition explicit, whatever selection the rebuild may have left.
    form().ListboxMarkers->clearSelection();
    form().IconTransportFrameFwd1->ButtonColor = 0x123456;
    pollKeys(Qt::AltModifier);
    EXPECT_TRUE(state().key_AltDown);
    EXPECT_EQ(form().IconTransportFrameFwd1->ButtonColor, 0x123456u);
}

TEST_F(TransportButtons, PlayPauseTogglesOnItsOwnSymbol) {
    openWithTrack();
    IconTransportPlayPause* button = form().IconTransportPlayPause1;
    ASSERT_TRUE(button->DrawPlaySymbol);
    emit button->Pressed();
    EXPECT_TRUE(state().mIsPlaying);
    EXPECT_FALSE(button->DrawPlaySymbol);
    emit button->Pressed();
    EXPECT_FALSE(state().mIsPlaying);
    EXPECT_TRUE(button->DrawPlaySymbol);

    // After a skip to the end the button shows play, so the press plays.
    emit button->Pressed();
    // The skip arrives during playback and must turn the symbol back to play, since the next press
    // is expected to start playback and not to pause.
    emit form().IconTransportSkipToEnd1->Pressed();
    EXPECT_TRUE(button->DrawPlaySymbol);
    emit button->Pressed();
    EXPECT_TRUE(state().mIsPlaying);
    // Checks the player itself as well as the state flag, as the two could disagree.
    EXPECT_TRUE(primary()->isPlaying());
}

TEST_F(TransportButtons, PlayPauseWithoutATrackOnlyClearsItsHighlight) {
    openWindow();
    // Drops what opening the window logged, so the empty log at the end speaks for the press
    // alone.
    clearLogs();
    IconTransportPlayPause* button = form().IconTransportPlayPause1;
    const bool symbol = button->DrawPlaySymbol;
    button->mHighlight = true;
    emit button->Pressed();
    EXPECT_FALSE(button->mHighlight);
    EXPECT_EQ(button->DrawPlaySymbol, symbol);
    EXPECT_FALSE(state().mIsPlaying);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(TransportButtons, SkipButtonsSkipAndClearTheirHighlight) {
    openWithTrack();
    form().IconTransportSkipToEnd1->mHighlight = true;
    emit form().IconTransportSkipToEnd1->Pressed();
    // The last frame of the 60 s media at frame format 30.
    EXPECT_NEAR(primary()->requestedPosition, 59.0 + 29.0 / 30.0, 1e-9);
    EXPECT_FALSE(form().IconTransportSkipToEnd1->mHighlight);
    form().IconTransportSkipToStart1->mHighlight = true;
    emit form().IconTransportSkipToStart1->Pressed();
    EXPECT_EQ(primary()->requestedPosition, 0.0);
    EXPECT_FALSE(form().IconTransportSkipToStart1->mHighlight);
}

TEST_F(TransportButtons, LozengeArrowsScrollTheBarStepByStep) {
    openWithTrack();
    lbMarkerTypes* bar = form().lbMarkerTypes1;
    ModeTimer* timer = form().TimerScrollLozenges;
    // Fires the timer by hand until it stops itself and returns the number of ticks. The cap of
    // 10000 turns a timer that does not stop into a failed count instead of a hang.
    const auto runTimer = [&] {
        int ticks = 0;
        while (timer->isRunning() && ticks < 10000) {
            timer->fire();
            ++ticks;
        }
        return ticks;
    };

    // Everything fits: the right arrow does nothing.
    bar->mSumOfColumnWidths = bar->width();
    emit form().IconLozengeScrollRight->Pressed();
    EXPECT_EQ(timer->runMode(), ModeTimer::Off);

    // 120 pixels too wide: one pixel a tick, then the stopping tick.
    bar->mSumOfColumnWidths = bar->width() + 120;
    // The overflow is the sum of the column widths less the bar's width, here 120, and that is the
    // target position the press stores for the timer.
    emit form().IconLozengeScrollRight->Pressed();
    EXPECT_EQ(state().mLozengeScrollPosForTimer, 120);
    EXPECT_EQ(runTimer(), 121);
    EXPECT_EQ(bar->scrollPosition(), 120);
    // Asks for visibility relative to the parent, so the answer does not depend on the window
    // being shown on screen.
    EXPECT_TRUE(form().IconLozengeScrollLeft->isVisibleTo(form().IconLozengeScrollLeft->parentWidget()));
    EXPECT_FALSE(form().IconLozengeScrollRight->isVisibleTo(form().IconLozengeScrollRight->parentWidget()));

    // Left from 8: 6, 4, 2, 0, then the stopping tick.
    bar->setScrollPosition(8);
    emit form().IconLozengeScrollLeft->Pressed();
    QList<qint64> seen;
    while (timer->isRunning()) {
        timer->fire();
        seen << bar->scrollPosition();
    }
    // Leftward scrolling takes two pixels a tick. The second 0 is the stopping tick, which leaves
    // the position alone.
    EXPECT_EQ(seen, QList<qint64>({6, 4, 2, 0, 0}));
    EXPECT_TRUE(form().IconLozengeScrollRight->isVisibleTo(form().IconLozengeScrollRight->parentWidget()));

    // At 0 the left arrow only runs the navigation once.
    emit form().IconLozengeScrollLeft->Pressed();
    EXPECT_EQ(runTimer(), 1);
}

TEST_F(TransportButtons, AltPressOnAMarkerTypeButtonCreatesNoMarker) {
    openWithTrack();
    // Sets the flag directly, without a poller, so the step set and button colours play no part
    // here.
    state().key_AltDown = true;
    emit form().lbMarkerTypes1->ButtonWasPressed(typeOfLane(0));
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount("MARKERS", QString(), QVariant()), 0);
    // The highlight timer is still armed for one shot, so the pressed button loses its highlight
    // even though no marker was made.
    EXPECT_EQ(form().TimerClearLozengeHighlight->runMode(), ModeTimer::Single);
}

TEST_F(TransportButtons, HighlightTimerClearsThePressedButton) {
    openWithTrack();
    form().lbMarkerTypes1->mHighlightColumn = 2;
    form().TimerClearLozengeHighlight->setRunMode(ModeTimer::Single);
    form().TimerClearLozengeHighlight->fire();
    // -1 stands for no highlighted column, as 0 is a valid index.
    EXPECT_EQ(form().lbMarkerTypes1->mHighlightColumn, -1);
}

TEST_F(TransportButtons, BarConsumesTheArrowKeysOnly) {
    Window1* w = openWithTrack();
    addMarker(1.0, 0);
    addMarker(2.0, 0);
    rebuildList();
    lbMarkersList* list = form().ListboxMarkers;
    list->setSelectedRowIndex(0);
    lbMarkerTypes* bar = form().lbMarkerTypes1;
    KeyCounter counter;
    // Qt offers a key press that a widget ignores to its parents, so watching the central widget
    // and the window shows whether the bar let it through.
    w->installEventFilter(&counter);
    w->centralWidget()->installEventFilter(&counter);
    // The result tells whether the key was consumed: 31 moves the selection down a row, 30 moves
    // it up, and 32 is declined.
    EXPECT_TRUE(w->transport().lbMarkerTypes1_KeyDown(31));
    EXPECT_EQ(list->selectedRowIndex(), 1);
    EXPECT_TRUE(w->transport().lbMarkerTypes1_KeyDown(30));
    EXPECT_EQ(list->selectedRowIndex(), 0);
    EXPECT_FALSE(w->transport().lbMarkerTypes1_KeyDown(32));

    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Down);
    EXPECT_EQ(list->selectedRowIndex(), 1);
    EXPECT_EQ(counter.presses, 0); // the window never saw it
    QTest::keyClick(bar, Qt::Key_A);
    // Not an exact count, because the same press can pass both watched objects.
    EXPECT_GT(counter.presses, 0);
    w->removeEventFilter(&counter);
    w->centralWidget()->removeEventFilter(&counter);
}
