// Marker creation from the marker-type bar: where the marker lands, the
// label popup (answered, cancelled, closed), the pause for the label, the
// refusals, the Alt press and the settings button.
#include "controls/PopupEntryWindow.h"
#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/markers/MarkersFixture.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

using ModuleGlobal::mPreferences;

namespace {
// Stored markers carry these numbers as their type. The tests use the same numbers as bar
// arguments, in setTypeFlag and when they read a marker back.
constexpr qint64 kChoreo = 1;
constexpr qint64 kAudio = 2;
constexpr qint64 kPyro = 6;
} // namespace

// The presses go through the bar itself, not straight to LozengeButtonAction. With labelling off,
// each press finishes its marker before the next begins. The playheads are not in time order, so
// new markers also land ahead of existing ones.
TEST_F(MarkersFixture, BarPressesCreateMarkersAtTheirPlayheadsAlignedToFrames) {
    mPreferences->pLabelMarkersAtCreation = false;
    // At 25 frames per second one frame lasts 0.04 s, so the expected time is the playhead times
    // 25, rounded, divided by 25: 12.33 becomes 308.25, then 308, then 12.32.
    Window1* w = openOnTrack(120.0, 25);
    const struct {
        double playhead;
        int column; // bar column: 0 Choreo, 1 Audio
        double expected;
    } presses[] = {
        {1.0, 0, 1.0},
        {12.33, 1, 12.32}, // 308.25 frames -> 308
        {61.51, 0, 61.52}, // 1537.75 frames -> 1538
        {0.5, 1, 0.52},    // 12.5 frames -> 13 (half away from zero)
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.playhead);
        setPlayhead(p.playhead);
        pressBarColumn(p.column);
        // The new marker is the only selected row, in the list and stored.
        const int row = list()->selectedRowIndex();
        // The row is used as an index into mMarkersToDraw just below, so a missing selection has
        // to end the test here.
        ASSERT_GE(row, 0);
        EXPECT_EQ(list()->selectedRows().size(), 1);
        EXPECT_NEAR(w->state().mMarkersToDraw[row]->markerPositionSeconds, p.expected, 1e-9);
        EXPECT_TRUE(w->state().mMarkersToDraw[row]->MostRecentlyAdded);
        EXPECT_EQ(w->form().TimerClearLozengeHighlight->runMode(), ModeTimer::Single);
    }
    const QList<Stored> markers = stored();
    ASSERT_EQ(markers.size(), 4);
    // stored() gives the markers in order of position, not of creation. The last press, at 0.5,
    // therefore comes first, which is why index 0 is the one expected to be selected.
    const double positions[] = {0.52, 1.0, 12.32, 61.52};
    const qint64 types[] = {kAudio, kChoreo, kAudio, kChoreo};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(markers[i].position, positions[i], 1e-9);
        EXPECT_EQ(markers[i].type, types[i]);
        EXPECT_EQ(markers[i].note, "");
        // Only the last marker made is stored as selected.
        EXPECT_EQ(markers[i].selected, i == 0 ? "True" : "False");
    }
    // The marker at 61.52 s is one minute, one second and 0.52 x 25 = 13 frames.
    EXPECT_EQ(rows().at(3).time, "00:01:01:13");
    EXPECT_TRUE(App().SaveNeeded);
    // One snapshot per creation.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 3);
    // Without a label nothing touched the transport.
    EXPECT_TRUE(entries.popups.isEmpty());
}

// Calls the handler with a type number, bypassing the bar. The call returns once the label is
// settled, so the checks after it can read the stored result at once.
TEST_F(MarkersFixture, LabelPopupAnsweredKeepsThePressTimeAndTheTypedLabel) {
    Window1* w = openOnTrack(120.0, 25);
    setPlayhead(5.0);
    // The fixture answers popups from this list and records each request in entries.popups, so no
    // real window has to be operated.
    entries.popupAnswers << MarkerDialogs::typed("Bob's hit");
    // Playback goes on while the label is typed: the marker keeps the time
    // of the press.
    entries.whileOpen = [this](const PopupEntryRequest&) { setPlayhead(9.0); };
    markers().LozengeButtonAction(kChoreo);

    // Both the size check and its being an ASSERT matter: first() must not be called on an empty
    // list.
    ASSERT_EQ(entries.popups.size(), 1);
    const PopupEntryRequest& r = entries.popups.first();
    EXPECT_EQ(r.caption, "label");
    EXPECT_EQ(r.text, "");
    EXPECT_TRUE(r.useUIColor);
    EXPECT_EQ(r.uiColor, ModuleGlobal::Color2_Orange);
    EXPECT_NE(r.markerRef, nullptr);
    EXPECT_TRUE(r.DrawUnder);
    EXPECT_EQ(r.within, w);
    // Centred on the marker's x in the timeline, its top inside the timeline.
    const QWidget* content = w->centralWidget();
    // The request's position is in screen coordinates. The canvas is therefore mapped to the
    // central widget and that widget's origin to the screen, and the two are added.
    const QPoint timeline = w->form().canvasTimeline1->mapTo(content, QPoint(0, 0));
    const QPoint origin = content->mapToGlobal(QPoint(0, 0));
    // The top lies three eighths of the canvas height below the canvas's top: a height of 200
    // would give 75. The fraction is cut off after the whole sum is formed, so the expectation has
    // to cast at the same point.
    EXPECT_EQ(r.position.y(),
              static_cast<int>(origin.y() + timeline.y() + w->form().canvasTimeline1->height() * 0.75 / 2.0));
    // The flag that bars further markers during labelling has to be down again, or the next press
    // would create nothing.
    EXPECT_FALSE(w->state().PreventAdditionOfNewMarker);

    const QList<Stored> markers = stored();
    ASSERT_EQ(markers.size(), 1);
    EXPECT_DOUBLE_EQ(markers[0].position, 5.0);
    EXPECT_EQ(markers[0].note, "Bob's hit");
    EXPECT_EQ(rows().at(0).note, "Bob's hit");
}

// Escape alone discards the marker. Losing focus keeps it, with an empty label, just as Return on
// an empty field does.
TEST_F(MarkersFixture, LabelPopupEndingsDecideTheMarker) {
    const struct {
        const char* name;
        PopupEntryResult answer;
        bool created;
        const char* label;
    } endings[] = {
        {"Return", MarkerDialogs::typed("Intro"), true, "Intro"},
        {"Tab", MarkerDialogs::tabbed("Verse"), true, "Verse"},
        {"Return on empty", MarkerDialogs::typed(""), true, ""},
        {"lost focus", MarkerDialogs::closedWithoutEntry(), true, ""},
        {"Escape", MarkerDialogs::cancelled(), false, ""},
    };
    openOnTrack();
    for (const auto& e : endings) {
        SCOPED_TRACE(e.name);
        // Deleting the rows in the database makes each ending start from a count of zero. The undo
        // stack is not reset, so its check further down compares against undoBefore instead of a
        // fixed index.
        ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
        const qint64 undoBefore = ModuleUndoStack::undoStackIndex;
        // Assigning the list, rather than appending to it, drops any answer an earlier ending left
        // unused.
        entries.popupAnswers = {e.answer};
        setPlayhead(3.0);
        markers().LozengeButtonAction(kAudio);
        const QList<Stored> markers = stored();
        // The size check must stop the test on a mismatch, because markers[0] is read next when a
        // marker is expected.
        ASSERT_EQ(markers.size(), e.created ? 1 : 0);
        if (e.created) {
            EXPECT_EQ(markers[0].note, QString::fromLatin1(e.label));
        }
        // The snapshot is taken before the label is asked: a cancel leaves it.
        EXPECT_EQ(ModuleUndoStack::undoStackIndex, undoBefore + 1);
        EXPECT_FALSE(window->state().PreventAdditionOfNewMarker);
    }
}

// Covers both starting states with both a confirmed and a cancelled label: the label's outcome
// must not influence whether playback resumes.
TEST_F(MarkersFixture, PauseForLabelPausesAndResumesOnlyARunningPlayback) {
    mPreferences->pPausePlaybackForLabelEntry = true;
    const struct {
        const char* name;
        bool playing;
        PopupEntryResult answer;
        bool playingAfter;
    } cases[] = {
        {"playing, Return", true, MarkerDialogs::typed("A"), true},
        {"playing, Escape", true, MarkerDialogs::cancelled(), true},
        {"stopped, Return", false, MarkerDialogs::typed("B"), false},
        {"stopped, Escape", false, MarkerDialogs::cancelled(), false},
    };
    Window1* w = openOnTrack();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPlayhead(4.0);
        // One window serves all the cases, so the transport is put into its starting state
        // explicitly each time instead of inheriting it from the case before.
        w->transport().TransportController(c.playing ? ModuleGlobal::TransportControlPlay
                                                     : ModuleGlobal::TransportControlPause);
        bool pausedWhileAsking = false;
        // The state has to be sampled while the popup is open. Once the handler returns, playback
        // has already resumed and the pause can no longer be seen.
        entries.whileOpen = [&](const PopupEntryRequest&) { pausedWhileAsking = !w->state().mIsPlaying; };
        entries.popupAnswers = {c.answer};
        markers().LozengeButtonAction(kChoreo);
        // This holds for the stopped cases too, as a transport that was not running is not running
        // during the popup either. Since the flag starts as false, a popup that was never asked
        // for fails here.
        EXPECT_TRUE(pausedWhileAsking);
        EXPECT_EQ(w->state().mIsPlaying, c.playingAfter);
    }
}

// The pause preference is not set here, so the test depends on the fixture starting with it off.
TEST_F(MarkersFixture, WithoutPauseTheLabelIsAskedWhilePlaybackRuns) {
    Window1* w = openOnTrack();
    w->transport().TransportController(ModuleGlobal::TransportControlPlay);
    // Starting from false makes the test fail if the callback never runs, not just if playback had
    // stopped.
    bool playingWhileAsking = false;
    entries.whileOpen = [&](const PopupEntryRequest&) { playingWhileAsking = w->state().mIsPlaying; };
    entries.popupAnswers = {MarkerDialogs::typed("x")};
    markers().LozengeButtonAction(kChoreo);
    EXPECT_TRUE(playingWhileAsking);
    EXPECT_TRUE(w->state().mIsPlaying);
    EXPECT_EQ(stored().size(), 1);
}

// The default fade is written to the marker whatever the fade timing preference says; that
// preference decides only what the FADE cell shows.
TEST_F(MarkersFixture, NewMarkerTakesTheDefaultFadeEvenWithFadeTimingOff) {
    mPreferences->pLabelMarkersAtCreation = false;
    mPreferences->pUseFadeTimeDefault = 1.5;
    // Guards the precondition in the test's name: if fade timing were on from the start, the
    // checks below would cover a different case.
    ASSERT_FALSE(mPreferences->pUseFadeTimesForMarkers);
    openOnTrack();
    markers().LozengeButtonAction(kChoreo);
    ASSERT_EQ(stored().size(), 1);
    EXPECT_DOUBLE_EQ(stored().first().fade, 1.5);
    // Fade timing off: the FADE cell stays empty.
    EXPECT_EQ(rows().first().fade, "");
}

// A refusal must come before any side effect: no row, no undo snapshot and no popup. The locked
// type is the one case that tells the user why.
TEST_F(MarkersFixture, RefusedPressesCreateNothing) {
    mPreferences->pLabelMarkersAtCreation = false;
    openOnTrack();
    setTypeFlag(kPyro, "MARKER_TYPE_EDITABLE", 0);
    setTypeFlag(kAudio, "MARKER_TYPE_VISABILITY", 0);
    const struct {
        const char* name;
        qint64 type;
        // A null message means that none may be shown; it is compared with an empty list further
        // down.
        const char* message;
    } refusals[] = {
        {"locked type", kPyro, "Marker Type Pyro is locked."},
        {"hidden type", kAudio, nullptr},
        {"unknown type", 99, nullptr},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        messages.clear();
        window->form().TimerClearLozengeHighlight->setRunMode(ModeTimer::Off);
        markers().LozengeButtonAction(r.type);
        EXPECT_TRUE(stored().isEmpty());
        // An empty undo stack has index -1 and the first snapshot makes it 0, so -1 shows that
        // none was taken.
        EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
        // The whole list is compared, so a repeated message fails as well. That works because
        // messages are cleared at the top of each round.
        EXPECT_EQ(messages.pro, r.message ? QStringList{QString::fromLatin1(r.message)} : QStringList{});
        EXPECT_TRUE(entries.popups.isEmpty());
    }
}

// Covers two separate states: no track object at all, then a track object that was only
// default-constructed. A test for null alone would let the second one through.
TEST_F(MarkersFixture, NoTrackOrNoPrimaryFileCreatesNothing) {
    mPreferences->pLabelMarkersAtCreation = false;
    Window1* w = openWindow();
    ASSERT_EQ(w->state().LoadedTrack, nullptr);
    markers().LozengeButtonAction(kChoreo);
    // The timer is started even though the press makes no marker, so that step may not depend on a
    // loaded track.
    EXPECT_EQ(w->form().TimerClearLozengeHighlight->runMode(), ModeTimer::Single);
    // The empty track the window holds after the last track was deleted.
    w->state().LoadedTrack = std::make_shared<Track>();
    markers().LozengeButtonAction(kChoreo);
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QString(), QVariant()), 0);
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
}

// The second press arrives from inside the first one's popup, so the handler is entered again
// before its first call has finished. The inner call has to return without a marker or a popup of
// its own.
TEST_F(MarkersFixture, PressWhileALabelIsAskedCreatesNothingMore) {
    openOnTrack();
    entries.whileOpen = [this](const PopupEntryRequest&) {
        // A second press while the first label is being typed.
        entries.whileOpen = nullptr;
        markers().LozengeButtonAction(kAudio);
    };
    // A single answer is enough, because the nested press may not ask for a label.
    entries.popupAnswers = {MarkerDialogs::typed("first")};
    markers().LozengeButtonAction(kChoreo);
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().first().type, kChoreo);
    EXPECT_EQ(entries.popups.size(), 1);
}

// Newest means added last, not latest in time: the marker at 5.0 is added second but sorts into
// row 0, ahead of the one at 10.0.
TEST_F(MarkersFixture, AltPressSelectsTheNewestMarkerAndCreatesNothing) {
    openOnTrack();
    addMarker(10.0, kChoreo, "old", true);
    addMarker(5.0, kAudio, "newest", false);
    rebuild();
    // The press names Choreo while the newest marker is Audio, so the choice is not limited to the
    // pressed type.
    markers().LozengeButtonSolo(kChoreo);
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
    // The list shows the newest marker alone; the stored selection stays.
    EXPECT_EQ(list()->selectedRows(), QList<int>{0});
    EXPECT_EQ(stored().at(1).selected, "True");
    EXPECT_TRUE(window->state().mMarkersToDraw[1]->mSelected);
}

// The same press is made with and without the flag, so the second half proves that the first
// created nothing because of Alt and not for some other reason.
TEST_F(MarkersFixture, AltHeldTurnsABarPressIntoTheAltPress) {
    mPreferences->pLabelMarkersAtCreation = false;
    Window1* w = openOnTrack();
    w->state().key_AltDown = true;
    pressBarColumn(0);
    EXPECT_TRUE(stored().isEmpty());
    w->state().key_AltDown = false;
    pressBarColumn(0);
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(MarkersFixture, SettingsButtonOpensTheSettingsWindowBelowItsDots) {
    Window1* w = openWindow();
    // Starts at a point the expectations do not allow for, so a hook that is never called is
    // noticed.
    QPoint opened(-1, -1);
    Window1::hooks().openMarkerTypeSettings = [&](int left, int top) { opened = QPoint(left, top); };
    // The settings button is the bar's last column, behind the marker types.
    pressBarColumn(bar()->columnCount() - 1);
    const QWidget* content = w->centralWidget();
    const QPoint origin = content->mapToGlobal(QPoint(0, 0));
    // The left edge is 10 pixels right of the button's centre, converted to screen coordinates;
    // the top is the bar's own top edge.
    EXPECT_EQ(opened.x(), origin.x() + bar()->XPosOfCentreOfSettingsButton + 10);
    EXPECT_EQ(opened.y(), origin.y() + bar()->mapTo(content, QPoint(0, 0)).y());
}

// Creation selects the new marker, and resuming playback afterwards clears that selection again.
// The order matters: the stored selection is written first and survives.
TEST_F(MarkersFixture, PlayResumedAfterTheLabelLeavesNoMarkerSelected) {
    mPreferences->pPausePlaybackForLabelEntry = true;
    Window1* w = openOnTrack();
    w->transport().TransportController(ModuleGlobal::TransportControlPlay);
    entries.popupAnswers = {MarkerDialogs::typed("go")};
    markers().LozengeButtonAction(kChoreo);
    EXPECT_TRUE(w->state().mIsPlaying);
    // Play clears the selection in the list and in memory, not the stored one.
    EXPECT_TRUE(list()->selectedRows().isEmpty());
    EXPECT_FALSE(w->state().mMarkersToDraw[0]->mSelected);
    EXPECT_EQ(stored().at(0).selected, "True");
}

TEST_F(MarkersFixture, SecondPressClosesTheOpenLabelPopup) {
    openOnTrack();
    // The real popup, shown modally within the window.
    Dialogs::set(nullptr);
    bool closedByPress = false;
    // The second press comes once the popup is up, however long that takes.
    QTimer whilePopupShows;
    // LozengeButtonAction does not return while the modal popup is up. The second press therefore
    // comes from a timer, which keeps firing in the popup's own event loop.
    whilePopupShows.setInterval(10);
    QObject::connect(&whilePopupShows, &QTimer::timeout, window, [&] {
        // PopupEntry can still be null on the first ticks, so it is tested before its visibility
        // is asked for.
        if (window->state().PopupEntry.isNull() || !window->state().PopupEntry->isVisible())
            return;
        whilePopupShows.stop();
        EXPECT_TRUE(window->state().PreventAdditionOfNewMarker);
        // The unconfirmed text shows that closing by a press discards what was typed; the note is
        // expected to be empty below.
        window->state().PopupEntry->TextField1->setText("typed but not confirmed");
        markers().LozengeButtonAction(kAudio);
        closedByPress = true;
    });
    whilePopupShows.start();
    // Should the popup stay open, end it so the test cannot hang.
    QTimer::singleShot(30000, window, [] {
        // When no modal window is open there is nothing to end, and the timer does nothing.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    // Blocks until the popup has closed, so both timers have to be running before this call.
    markers().LozengeButtonAction(kChoreo);
    whilePopupShows.stop();
    EXPECT_TRUE(closedByPress) << "the label popup never came up, or the second press did not close it";
    // The first marker is made with the empty label; the second press made
    // nothing.
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().first().type, kChoreo);
    EXPECT_EQ(stored().first().note, "");
    EXPECT_FALSE(window->state().PreventAdditionOfNewMarker);
}
