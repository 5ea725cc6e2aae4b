// The main window's keyboard dispatch: marker-type keys, the built-in Space
// and arrows, and the application shortcuts, called directly and as key
// presses that focused lists pass on.
#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "mainwindow/frame/FrameCommandsFixture.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <functional>

namespace {

class Window1KeyboardTest : public FrameCommandsFixture {
protected:
    // Three tracks; the middle one loaded with markers at 10, 20, 40, 50 s,
    // none selected, the playhead at 30 s, paused.
    Window1* openMiddleTrack() {
        openWithTracks(3);
        type = firstVisibleMarkerType();
        for (double at : {10.0, 20.0, 40.0, 50.0})
            addMarker(trackIds[1], at);
        reset();
        return window;
    }

    void addMarker(qint64 track, double position) {
        DatabaseRow row;
        row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), track);
        row.setDoubleColumn(QStringLiteral("POSITION"), position);
        row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), type);
        row.setTextColumn(QStringLiteral("NOTE"), QString());
        row.setTextColumn(QStringLiteral("M_SELECTED"), QStringLiteral("False"));
        ASSERT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row));
    }

    void reset() {
        if (window->state().mIsPlaying)
            window->transport().TransportController(ModuleGlobal::TransportControlPause);
        window->tracks().LoadTrackIntoWindow1(trackIds[1], 0.0);
        window->markers().UpdateMarkersToListbox();
        window->markers().DeSelectAllMarkers();
        window->transport().UpdateMoviePosition(30.0);
        markersBefore = markerCount();
    }

    // A load ends with two timers that show the timeline again.
    void waitForTheLoadToEnd() {
        Window1Form& f = window->form();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return f.TimerDrawTimelineBuffer->runMode() == ModeTimer::Off &&
                       f.TimerDrawTimelineVisability->runMode() == ModeTimer::Off &&
                       !f.canvasTimeline1->isHidden();
            },
            10000))
            << "the load did not end";
    }

    // Gives a marker type a key and rebuilds the dictionaries.
    void setMarkerTypeKey(qint64 typeId, qint64 key) {
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
            QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_KEYBOARD_SHORTCUT = ? WHERE ID = ?"), {key, typeId}));
        ModuleGlobal::LoadKSC_Dictionaries();
    }

    // Moves an application function to another key and rebuilds.
    void moveFunction(const QString& name, qint64 key) {
        for (KeyboardShortcuts& k : prefs()->pKBShortcuts)
            if (k.kbName == name)
                k.kbKey = key;
        ModuleGlobal::LoadKSC_Dictionaries();
    }

    double playhead() const { return window->state().mPlayheadPositionInSeconds; }
    // The skip to the start moves the players; the playhead follows at the
    // next clock tick.
    double primaryPosition() const { return player(MoviePlayerRole::Primary)->position(); }
    qint64 loadedTrack() const { return window->state().LoadedTrack ? window->state().LoadedTrack->dbIndexID : 0; }
    int selectedMarkerRow() const { return window->form().ListboxMarkers->selectedRowIndex(); }

    qint64 type = 0;
    qint64 markersBefore = 0;
};

TEST_F(Window1KeyboardTest, EachApplicationFunctionActsOnItsDefaultKey) {
    openMiddleTrack();
    // What the step buttons do from the same start, for the two skips.
    window->transport().IconTransportFrameBwd1_Pressed();
    const double afterBackButton = playhead();
    reset();
    window->transport().IconTransportFrameFwd1_Pressed();
    const double afterForwardButton = playhead();
    ASSERT_LT(afterBackButton, 30.0);
    ASSERT_GT(afterForwardButton, 30.0);

    struct Case {
        const char* function;
        qint64 key;
        std::function<void()> check;
    };
    const QList<Case> cases = {
        {"PlayPause", 32, [&] { EXPECT_TRUE(window->state().mIsPlaying); }},
        {"SkipPlayheadBackwards", 28, [&] { EXPECT_DOUBLE_EQ(playhead(), afterBackButton); }},
        {"SkipPlayheadForwards", 29, [&] { EXPECT_DOUBLE_EQ(playhead(), afterForwardButton); }},
        {"PreviousVardelo", 30,
         [&] {
             EXPECT_EQ(selectedMarkerRow(), 1);
             EXPECT_DOUBLE_EQ(playhead(), 20.0);
         }},
        {"NextVardelo", 31,
         [&] {
             EXPECT_EQ(selectedMarkerRow(), 2);
             EXPECT_DOUBLE_EQ(playhead(), 40.0);
         }},
        {"SkipToStart", 44, [&] { EXPECT_DOUBLE_EQ(primaryPosition(), 0.0); }},
        {"PreviousTrack", 60, [&] { EXPECT_EQ(loadedTrack(), trackIds[0]); }},
        {"NextTrack", 62, [&] { EXPECT_EQ(loadedTrack(), trackIds[2]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        reset();
        ASSERT_EQ(ModuleGlobal::dKSC_AppDictionary_asciiKey_name.value(c.key), QLatin1String(c.function));
        EXPECT_TRUE(window->Event_KeyDown(c.key));
        c.check();
        EXPECT_EQ(markerCount(), markersBefore) << "no application function creates a marker";
    }
}

TEST_F(Window1KeyboardTest, PlayPauseTogglesOncePerPress) {
    openMiddleTrack();
    window->Event_KeyDown(32);
    EXPECT_TRUE(window->state().mIsPlaying);
    window->Event_KeyDown(32);
    EXPECT_FALSE(window->state().mIsPlaying);
}

TEST_F(Window1KeyboardTest, MarkerTypeKeyCreatesAMarkerAtThePlayhead) {
    openMiddleTrack();
    setMarkerTypeKey(type, 'm');
    EXPECT_TRUE(window->Event_KeyDown('m'));
    EXPECT_EQ(markerCount(), markersBefore + 1);
    const RowSetPtr newest = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT POSITION, MARKER_TYPE_INDEX_LOOKUP FROM MARKERS ORDER BY ID DESC LIMIT 1"));
    ASSERT_TRUE(newest && !newest->isEmpty());
    EXPECT_DOUBLE_EQ(newest->doubleColumn(QStringLiteral("POSITION")), 30.0);
    EXPECT_EQ(newest->intColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP")), type);
    // Upper and lower case are different keys.
    window->Event_KeyDown('M');
    EXPECT_EQ(markerCount(), markersBefore + 1);
}

TEST_F(Window1KeyboardTest, KeyOfBothDictionariesCreatesTheMarkerThenRunsTheFunction) {
    openMiddleTrack();
    setMarkerTypeKey(type, ',');
    ASSERT_EQ(ModuleGlobal::dKSC_AppDictionary_asciiKey_name.value(','), QStringLiteral("SkipToStart"));
    window->Event_KeyDown(',');
    EXPECT_EQ(markerCount(), markersBefore + 1);
    const RowSetPtr newest = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT POSITION FROM MARKERS ORDER BY ID DESC LIMIT 1"));
    EXPECT_DOUBLE_EQ(newest->doubleColumn(QStringLiteral("POSITION")), 30.0) << "the marker comes first";
    EXPECT_DOUBLE_EQ(primaryPosition(), 0.0);
}

TEST_F(Window1KeyboardTest, UnknownKeysAndKeysWithoutACharacterDoNothingButAreConsumed) {
    openMiddleTrack();
    // Marker types without a key of their own are filed under code 0: a
    // modifier key alone must not create one of them.
    setMarkerTypeKey(type, 0);
    ASSERT_TRUE(ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex.contains(0));
    for (qint64 key : {qint64('x'), qint64(0), qint64(2)}) {
        SCOPED_TRACE(key);
        reset();
        EXPECT_TRUE(window->Event_KeyDown(key));
        EXPECT_EQ(markerCount(), markersBefore);
        EXPECT_DOUBLE_EQ(playhead(), 30.0);
        EXPECT_FALSE(window->state().mIsPlaying);
        EXPECT_EQ(loadedTrack(), trackIds[1]);
        EXPECT_EQ(selectedMarkerRow(), -1);
    }
    QTest::keyClick(window, Qt::Key_Shift);
    EXPECT_EQ(markerCount(), markersBefore);
}

TEST_F(Window1KeyboardTest, FreedKeysKeepTheirBuiltInMeaning) {
    openMiddleTrack();
    moveFunction(QStringLiteral("PlayPause"), 'p');
    moveFunction(QStringLiteral("PreviousVardelo"), 'u');
    window->Event_KeyDown(32);
    EXPECT_TRUE(window->state().mIsPlaying) << "Space still plays";
    window->Event_KeyDown('p');
    EXPECT_FALSE(window->state().mIsPlaying) << "and the new key pauses";

    reset();
    window->Event_KeyDown('u');
    EXPECT_EQ(selectedMarkerRow(), 1);
    window->Event_KeyDown(30);
    EXPECT_EQ(selectedMarkerRow(), 0) << "the freed up arrow still moves one row";

    // Space given to a marker type while no function uses it only creates
    // the marker.
    reset();
    setMarkerTypeKey(type, 32);
    window->Event_KeyDown(32);
    EXPECT_EQ(markerCount(), markersBefore + 1);
    EXPECT_FALSE(window->state().mIsPlaying);
}

TEST_F(Window1KeyboardTest, TrackStepsStopAtTheEndsOfTheList) {
    openMiddleTrack();
    window->tracks().LoadTrackIntoWindow1(trackIds[2], 0.0);
    window->Event_KeyDown('>');
    EXPECT_EQ(loadedTrack(), trackIds[2]);
    window->tracks().LoadTrackIntoWindow1(trackIds[0], 0.0);
    window->Event_KeyDown('<');
    EXPECT_EQ(loadedTrack(), trackIds[0]);
    window->form().lbSources->selectOnlyRow(-1);
    window->Event_KeyDown('<');
    EXPECT_EQ(loadedTrack(), trackIds[0]);
    window->Event_KeyDown('>');
    EXPECT_EQ(loadedTrack(), trackIds[0]) << "no selection: the first row";
    window->Event_KeyDown('>');
    EXPECT_EQ(loadedTrack(), trackIds[1]);
}

TEST_F(Window1KeyboardTest, ShiftStepFollowsTheForwardButton) {
    openMiddleTrack();
    window->transport().TimerKeyShift_KeyDown();
    window->transport().IconTransportFrameFwd1_Pressed();
    const double byButton = playhead();
    reset();
    window->transport().TimerKeyShift_KeyDown();
    window->Event_KeyDown(29);
    EXPECT_DOUBLE_EQ(playhead(), byButton);
    window->transport().TimerKeyShift_KeyUp();
}

TEST_F(Window1KeyboardTest, ArrowsStepThePlayheadAfterTheMouseHasUsedASlider) {
    openMiddleTrack();
    // Where the step buttons take the playhead from 30 s: one frame back,
    // and forward again.
    window->transport().IconTransportFrameBwd1_Pressed();
    const double back = playhead();
    window->transport().IconTransportFrameFwd1_Pressed();
    const double forwardAgain = playhead();
    ASSERT_LT(back, 30.0);
    ASSERT_GT(forwardAgain, back);
    QApplication::setActiveWindow(window);
    Window1Form& f = window->form();
    for (QSlider* slider : {f.RateCtrlSlider, f.VolumeSlider}) {
        SCOPED_TRACE(slider->objectName().toStdString());
        // The keys come while the load is still finishing (its timers show
        // the timeline again), as a user's quick keys would.
        reset();
        window->setFocus();
        ASSERT_TRUE(slider->isVisible());
        // A click beside the thumb moves the slider a page.
        const int before = slider->value();
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, pageUpPoint(slider));
        ASSERT_NE(slider->value(), before) << "the click reached the slider";
        const int clicked = slider->value();
        const double rate = window->state().mRate;
        // The keys come as the platform delivers them: to the window's focus.
        QTest::keyClick(window->windowHandle(), Qt::Key_Left);
        EXPECT_EQ(playhead(), back) << "Left steps the playhead back";
        QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        EXPECT_EQ(playhead(), forwardAgain) << "Right steps it forward";
        // The end of the load leaves the playhead where the keys put it.
        waitForTheLoadToEnd();
        EXPECT_EQ(playhead(), forwardAgain);
        EXPECT_EQ(slider->value(), clicked);
        EXPECT_EQ(window->state().mRate, rate);
        EXPECT_FALSE(slider->hasFocus());
    }
}

TEST_F(Window1KeyboardTest, KeysThatFocusedListsDoNotTakeReachTheWindow) {
    openMiddleTrack();
    setMarkerTypeKey(type, 'm');
    QApplication::setActiveWindow(window);
    for (QWidget* list : {static_cast<QWidget*>(window->form().ListboxMarkers),
                          static_cast<QWidget*>(window->form().lbSources)}) {
        SCOPED_TRACE(list->objectName().toStdString());
        reset();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_TRUE(window->state().mIsPlaying);
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_FALSE(window->state().mIsPlaying);
        QTest::keyClick(list, Qt::Key_M);
        EXPECT_EQ(markerCount(), markersBefore + 1);
        QTest::keyClick(list, Qt::Key_Comma);
        EXPECT_DOUBLE_EQ(primaryPosition(), 0.0);
    }
    // With no list focused, the window takes the key itself.
    reset();
    window->setFocus();
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(selectedMarkerRow(), 2);
}

} // namespace
