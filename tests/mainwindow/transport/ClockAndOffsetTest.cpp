// The playhead clock: its text, its tick, the go-to-time entry and the
// overlay's fade; and the new offset taken from the playhead.
#include "controls/IconTCClock.h"
#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/transport/TransportFixture.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

using namespace ModuleGlobal;

namespace {
// Both texts are compared whole with what the program shows, down to the trailing space, so a
// change of wording there has to be made here too.
const char* const kNegativeOffset = "This would become a negative offset in the past and is not allowed.";
const char* const kBadEntry = "Expected entry to be in the format hh:mm:ss:ff seperated by colon : ";
} // namespace

TEST_F(TransportFixture, ClockTextCarriesFramesAndAddsTheShownOffset) {
    Window1* w = openWithTrack();
    Track& track = *state().LoadedTrack;
    const struct {
        // Frames per second, or 1000 for a clock that shows milliseconds after a dot.
        qint64 format;
        double offset;
        // The offset counts only while it is shown: the same 3600 gives 01:00:00:00 when true and
        // 00:00:00:00 when false.
        bool showOffset;
        double seconds;
        const char* text;
    } cases[] = {
        {25, 0, false, 3725.04, "01:02:05:01"},   {1000, 0, false, 1.5, "00:00:01.500"},
        {30, 0, false, 59.99, "00:01:00:00"},     {1000, 0, false, 3599.9996, "01:00:00.000"},
        {25, 0, false, 0.98, "00:00:01:00"},      {24, 0, false, 0.979, "00:00:00:23"},
        {24, 0, false, 360001.5, "100:00:01:12"}, {30, 3600, true, 0, "01:00:00:00"},
        {30, 3600, false, 0, "00:00:00:00"},      {25, 10.5, true, 1.0, "00:00:11:13"},
        {30, -10, true, 5, "-00:00:05:00"},
    };
    // The time is rounded to whole frames before it is split into fields, so a rounded-up frame
    // carries. 59.99 s at 30 is 1799.7 frames, taken as 1800, which reads 00:01:00:00 and never
    // frame 30. With offset 10.5 and 1.0 s at 25 the sum is 287.5 frames, taken as 288, hence 11 s
    // and frame 13. A sum below zero, such as -10 + 5, shows its size behind a minus sign.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        track.tcFrameRate = c.format;
        track.tcOffset = c.offset;
        mPreferences->pShowOffset = c.showOffset;
        EXPECT_EQ(w->transport().PlayheadDisplay(c.seconds), c.text);
    }
}

TEST_F(TransportFixture, ClockTickRedrawsOnlyWhenThePlayerMoved) {
    TrackSetup t;
    t.offset = 3600.0;
    Window1* w = openWithTrack(t);
    mPreferences->pShowOffset = true;
    w->transport().UpdateMoviePosition(2.5);
    tickClock();
    EXPECT_EQ(form().IconTCClock1->Timecode, "01:00:02:15");
    EXPECT_EQ(form().IconTCClock2Overlay->Timecode, "01:00:02:15");
    // The tick remembers the position it drew; the next tick compares the player's place with it
    // to decide whether to draw at all.
    EXPECT_EQ(state().mLastPositionInSeconds, 2.5);

    // Paused and unmoved: the tick writes nothing, even after the playhead
    // was changed by hand.
    form().IconTCClock1->Timecode = "unchanged";
    // The comparison is with the player's position, not with this field, so a playhead changed
    // here is neither drawn nor overwritten.
    state().mPlayheadPositionInSeconds = 7.0;
    tickClock();
    EXPECT_EQ(form().IconTCClock1->Timecode, "unchanged");
    EXPECT_EQ(state().mPlayheadPositionInSeconds, 7.0);

    // Without a movie the clock keeps its text.
    primary()->close();
    // The position now differs from the last one drawn, so only the missing movie can keep the
    // tick from redrawing.
    primary()->mPosition = 30.0;
    tickClock();
    EXPECT_EQ(form().IconTCClock1->Timecode, "unchanged");
}

TEST_F(TransportFixture, ClockClickAsksForATimeInOffsetTime) {
    TrackSetup t;
    t.offset = 3600.0;
    Window1* w = openWithTrack(t);
    mPreferences->pShowOffset = false;
    w->transport().UpdateMoviePosition(10.0);
    // The answer has to be prepared before the click that opens the popup. It is read in offset
    // time: 01:00:20:00 is 3620 s, less the offset of 3600 leaves the playhead at 20.
    popups.typeAndReturn("01:00:20:00");
    emit form().IconTCClock1->Pressed();
    ASSERT_EQ(popups.popupRequests.size(), 1);
    const PopupEntryRequest& r = popups.popupRequests.first();
    EXPECT_EQ(r.text, "01:00:10:00"); // the offset is in, whatever the clock shows
    EXPECT_EQ(r.caption, "set playhead position to:");
    EXPECT_TRUE(r.DrawUnder);
    EXPECT_TRUE(r.holdPosition);
    EXPECT_EQ(r.within, w);
    // Centred under the clock.
    const IconTCClock* clock = form().IconTCClock1;
    const QPoint clockAt = clock->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(r.position, QPoint(clockAt.x() + clock->width() / 2 - 145, clockAt.y() + clock->height()));
    EXPECT_EQ(state().mPlayheadPositionInSeconds, 20.0);
    EXPECT_EQ(primary()->requestedPosition, 20.0);

    // The free form works too.
    popups.typeAndReturn("1h30s");
    emit form().IconTCClock1->Pressed();
    EXPECT_EQ(state().mPlayheadPositionInSeconds, 30.0);
}

TEST_F(TransportFixture, ClockEntryThatIsCancelledOrRejectedLeavesThePlayhead) {
    TrackSetup t;
    t.offset = 3600.0;
    Window1* w = openWithTrack(t);
    mPreferences->pShowOffset = false;
    w->transport().UpdateMoviePosition(10.0);

    // Escape is a silent way out, while the unreadable entry further down brings exactly one
    // message. Neither moves the playhead.
    popups.escape();
    emit form().IconTCClock1->Pressed();
    EXPECT_EQ(state().mPlayheadPositionInSeconds, 10.0);
    EXPECT_TRUE(messages.pro.isEmpty());

    popups.typeAndReturn("not a time");
    emit form().IconTCClock1->Pressed();
    EXPECT_EQ(state().mPlayheadPositionInSeconds, 10.0);
    EXPECT_EQ(messages.pro, QStringList({kBadEntry}));
}

TEST_F(TransportFixture, ClockClickWithoutTracksAsksNothing) {
    openWindow();
    emit form().IconTCClock1->Pressed();
    EXPECT_TRUE(popups.popupRequests.isEmpty());
}

TEST_F(TransportFixture, OverlayHidesOnTheFiftyFirstFadeStep) {
    openWithTrack();
    IconTCClock* overlay = form().IconTCClock2Overlay;
    ModeTimer* fade = form().TimerClockOverlayColor;
    overlay->ClockTransparancy = 0;
    overlay->show();
    fade->setRunMode(ModeTimer::Multiple);
    // The timer is fired by hand, so no real time passes. The loop ends when the fade stops its
    // own timer; the limit of 1000 keeps the test from hanging if it never does.
    int steps = 0;
    while (fade->isRunning() && steps < 1000) {
        fade->fire();
        ++steps;
        if (steps == 50) {
            // Asked relative to the parent, so that the answer depends on the overlay's own state
            // and not on whether the window is on screen.
            EXPECT_TRUE(overlay->isVisibleTo(overlay->parentWidget()));
        }
    }
    EXPECT_EQ(steps, 51);
    EXPECT_EQ(overlay->ClockTransparancy, 100);
    EXPECT_TRUE(overlay->isHidden());
}

TEST_F(TransportFixture, NewOffsetMakesTheTypedTimeThePlayheadsTimecode) {
    TrackSetup t;
    t.frameRate = 25;
    Window1* w = openWithTrack(t);
    mPreferences->pShowOffset = false;
    // Cleared after the setup, so that the check below proves the new offset set it.
    App().SaveNeeded = false;
    w->transport().UpdateMoviePosition(10.0);
    // The tick records 10 s as the last position drawn, which the check on that field further down
    // starts from.
    tickClock();
    ASSERT_EQ(form().IconTCClock1->Timecode, "00:00:10:00");
    const double last = state().mLastPositionInSeconds;

    popups.typeAndReturn("01:00:00:00");
    w->transport().NewOffsetFromCurrentTime();
    ASSERT_EQ(popups.popupRequests.size(), 1);
    EXPECT_EQ(popups.popupRequests.first().caption, "new time at current position");
    EXPECT_EQ(popups.popupRequests.first().text, "00:00:10:00");
    // The typed time less the playhead: 3600 - 10 = 3590. The track in memory and its database row
    // must both get it.
    EXPECT_DOUBLE_EQ(state().LoadedTrack->tcOffset, 3590.0);
    EXPECT_DOUBLE_EQ(
        ModuleDatabase::dbaSingleDoubleQuery("TRACK_LIST", "ID", trackId, "TRACK_OFFSET", QString()), 3590.0);
    // Taking a new offset also switches its display on; otherwise the clock would not show the
    // time just typed.
    EXPECT_TRUE(mPreferences->pShowOffset);
    EXPECT_TRUE(App().SaveNeeded);
    // The remembered position is put back by a second so that it no longer equals the player's.
    // Without this the paused player would look unmoved and the next tick would leave the old text
    // standing.
    EXPECT_EQ(state().mLastPositionInSeconds, last - 1.0);
    EXPECT_TRUE(messages.pro.isEmpty());
    // The next tick shows offset time.
    tickClock();
    EXPECT_EQ(form().IconTCClock1->Timecode, "01:00:00:00");
}

TEST_F(TransportFixture, NewOffsetOfZeroIsAcceptedAndBelowZeroRefused) {
    TrackSetup t;
    t.frameRate = 25;
    t.offset = 5.0;
    Window1* w = openWithTrack(t);
    mPreferences->pShowOffset = false;

    // The playhead on a frame, its own time typed: offset 0.
    w->transport().UpdateMoviePosition(10.0);
    popups.typeAndReturn("00:00:10:00");
    w->transport().NewOffsetFromCurrentTime();
    // The new offset replaces the old one and is not added to it: 10 - 10 = 0, and the former 5
    // plays no part. Zero is still allowed.
    EXPECT_EQ(state().LoadedTrack->tcOffset, 0.0);
    EXPECT_TRUE(mPreferences->pShowOffset);

    // Between two frames, where the clock leaves the playhead while the
    // film plays, the frame before typed: refused, nothing changes.
    mPreferences->pShowOffset = false;
    state().LoadedTrack->tcOffset = 5.0;
    // UpdateMoviePosition would move the playhead to the nearest frame, so the player's place is
    // set directly and the tick carries it over. The typed 10 s less 10.01 gives -0.01, just below
    // zero.
    primary()->mPosition = 10.01;
    tickClock();
    ASSERT_DOUBLE_EQ(state().mPlayheadPositionInSeconds, 10.01);
    popups.typeAndReturn("00:00:10:00");
    w->transport().NewOffsetFromCurrentTime();
    EXPECT_EQ(messages.pro, QStringList({kNegativeOffset}));
    EXPECT_EQ(state().LoadedTrack->tcOffset, 5.0);
    EXPECT_FALSE(mPreferences->pShowOffset);
}

TEST_F(TransportFixture, NewOffsetFromAnUnreadableEntryShowsBothMessages) {
    Window1* w = openWithTrack();
    w->transport().UpdateMoviePosition(10.0);
    popups.typeAndReturn("ten past");
    w->transport().NewOffsetFromCurrentTime();
    // The format message does not end the matter: the refusal of a negative offset follows it, in
    // this order, and the offset stays 0.
    EXPECT_EQ(messages.pro, QStringList({kBadEntry, kNegativeOffset}));
    EXPECT_EQ(state().LoadedTrack->tcOffset, 0.0);
}

TEST_F(TransportFixture, NewOffsetPopupClosedWithoutReturnChangesNothing) {
    TrackSetup t;
    t.offset = 12.0;
    Window1* w = openWithTrack(t);
    mPreferences->pShowOffset = false;
    w->transport().UpdateMoviePosition(10.0);
    popups.escape();
    w->transport().NewOffsetFromCurrentTime();
    // The popup did open, so the unchanged offset and preference are due to the escape and not to
    // a call that did nothing.
    EXPECT_EQ(popups.popupRequests.size(), 1);
    EXPECT_EQ(state().LoadedTrack->tcOffset, 12.0);
    EXPECT_FALSE(mPreferences->pShowOffset);
    EXPECT_TRUE(messages.pro.isEmpty());
}

TEST_F(TransportFixture, NewOffsetWithoutTracksDoesNothing) {
    Window1* w = openWindow();
    // With no track there is nothing to give an offset to, so the call ends before the popup is
    // asked for.
    w->transport().NewOffsetFromCurrentTime();
    EXPECT_TRUE(popups.popupRequests.isEmpty());
}
