// The main window's timers: their periods and run modes as built, and what
// each tick does, driven with players on a virtual clock.
#include "controls/IconListShowHide.h"
#include "controls/IconTCClock.h"
#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "controls/IconTransportPlayPause.h"
#include "controls/ModifierKeyAlt.h"
#include "controls/ModifierKeyCommand.h"
#include "controls/ModifierKeyShift.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/FormCanvas.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/PassThread.h"
#include "mainwindow/frame/UpdateCheckConnection.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"
#include "model/Track.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
// A media file that exists (the track load opens only files that are there).
QString existingFile(const TempDir& dir, const QString& name) {
    // Opening for writing creates an empty file, which stays on disk when the QFile goes out of
    // scope. It lasts no longer than the TempDir, so the caller must keep that alive while the
    // track is in use. The check is an EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    QFile file(dir.file(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
}
} // namespace

namespace {
ModeTimer* modeTimer(Window1* w, const char* name) {
    // The result is null both for an unknown name and for an object of another class, so callers
    // check it before use.
    return qobject_cast<ModeTimer*>(w->form().object(QString::fromLatin1(name)));
}
} // namespace

// The window opens without a track here, so the timers that a track load or playback would start
// are still Off. The run modes listed are those of an idle window, not fixed properties of the
// timers.
TEST_F(Window1Fixture, TimersHaveTheirPeriodsAndRunModes) {
    Window1* w = openWindow();
    const struct {
        const char* name;
        int period;
        ModeTimer::RunMode mode;
    } timers[] = {
        {"TimerSourcesHide", 1, ModeTimer::Off},
        {"TimerSourcesShow", 1, ModeTimer::Off},
        {"TimerClockUpdater", 33, ModeTimer::Multiple},
        {"TimerClockUpdaterSlow", 20, ModeTimer::Multiple},
        {"TimerDrawTimelineBuffer", 10, ModeTimer::Off},
        {"TimerScrollLozenges", 1, ModeTimer::Off},
        {"TimerClockOverlayColor", 10, ModeTimer::Off},
        {"TimerTimelineScrollPosition", 50, ModeTimer::Off},
        {"TimerTransportAutoScroll", 29, ModeTimer::Off},
        {"TimerAutoSave", 60000, ModeTimer::Off},
        {"TimerDrawTimelineVisability", 50, ModeTimer::Off},
        {"TimerUpdateClosebutton", 1000, ModeTimer::Multiple},
        {"URLCheckUpdatesTimer", 3000, ModeTimer::Single},
        {"SyncMarkersTimer", 2000, ModeTimer::Multiple},
    };
    for (const auto& t : timers) {
        SCOPED_TRACE(t.name);
        ModeTimer* timer = modeTimer(w, t.name);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->Period(), t.period);
        EXPECT_EQ(timer->runMode(), t.mode);
    }
    // The modifier key pollers are plain repeating QTimers without a run mode, so interval and
    // single-shot flag are checked instead. The casts give the list one common element type.
    for (QTimer* poller :
         {static_cast<QTimer*>(w->form().TimerKeyShift), static_cast<QTimer*>(w->form().TimerKeyCommand),
          static_cast<QTimer*>(w->form().TimerKeyAlt)}) {
        EXPECT_EQ(poller->interval(), 100);
        EXPECT_TRUE(poller->isActive());
        EXPECT_FALSE(poller->isSingleShot());
    }
    // The marker types bar's rebuild arms a 75 ms single shot that clears
    // its highlight: the one armed as the window opened fires once and is
    // off, and a rebuild arms it again, to fire once.
    {
        SCOPED_TRACE("TimerClearLozengeHighlight");
        ModeTimer* timer = modeTimer(w, "TimerClearLozengeHighlight");
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->Period(), 75);
        EXPECT_TRUE(QTest::qWaitFor([&] { return timer->runMode() == ModeTimer::Off; }, 10000))
            << "the single shot the opening armed did not fire";
        // The spy is attached after the opening's shot has fired, so it counts the rebuild's shot
        // alone.
        QSignalSpy fired(timer, &ModeTimer::Action);
        // Any column other than -1 would do: it gives the timer a highlight to clear, seen as -1
        // at the end.
        w->form().lbMarkerTypes1->mHighlightColumn = 2;
        w->form().lbMarkerTypes1->DrawLozenges();
        EXPECT_EQ(timer->runMode(), ModeTimer::Single);
        EXPECT_TRUE(QTest::qWaitFor([&] { return fired.count() > 0; }, 10000)) << "the rebuild's single shot did not fire";
        EXPECT_EQ(fired.count(), 1);
        EXPECT_EQ(timer->runMode(), ModeTimer::Off);
        EXPECT_EQ(w->form().lbMarkerTypes1->mHighlightColumn, -1);
    }
    EXPECT_EQ(w->form().ThreadAutoSaveAction->Priority, 1);
    EXPECT_EQ(w->form().SyncMarkersThread->Priority, 2);
    EXPECT_TRUE(w->form().URLCheckForUpdates->AllowCertificateValidation);
}

// This fixes the contract the other tests rely on: fire() runs a tick by hand, but it obeys the
// run mode and does nothing when the timer is Off. A test that drives a timer by hand must
// therefore find it running or set its mode first.
TEST_F(Window1Fixture, ModeTimerSingleTurnsItselfOffAndOffNeverFires) {
    ModeTimer timer(5, ModeTimer::Single);
    int fired = 0;
    QObject::connect(&timer, &ModeTimer::Action, [&] { ++fired; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 10000)) << "the single timer never fired";
    // The timer is already Off when the wait returns, so Single needs no reset by its user.
    EXPECT_EQ(timer.runMode(), ModeTimer::Off);
    // Several periods more: a busy machine can only make this wait longer,
    // which gives a second firing more chances to show.
    QTest::qWait(30);
    EXPECT_EQ(fired, 1);
    timer.fire();
    EXPECT_EQ(fired, 1);
    timer.setRunMode(ModeTimer::Multiple);
    // One firing is already counted, so reaching 3 takes two more and proves repetition.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired >= 3; }, 10000))
        << "the repeating timer fired " << fired - 1 << " times";
    timer.setRunMode(ModeTimer::Off);
    // No event loop runs between switching off and reading the count, so no tick can slip in
    // between.
    const int after = fired;
    QTest::qWait(30);
    EXPECT_EQ(fired, after);
}

TEST_F(Window1Fixture, ClockTickFollowsThePrimaryPlayerOnlyWhenItMoved) {
    // A file that is there: a player left with the silent placeholder
    // stands while the others play.
    const TempDir media;
    addTrack("Intro", 1, existingFile(media, "intro.wav"), 60.0, 25);
    Window1* w = openWindow();
    FakeMoviePlayer* primary = player(MoviePlayerRole::Primary);
    Window1Form& f = w->form();

    // The load set 69.0 so that the first tick redraws even at 0.
    f.TimerClockUpdater->fire();
    // The stored 69.0 differs from the player's 0, so this tick counts as a move and overwrites
    // it.
    EXPECT_EQ(w->state().mLastPositionInSeconds, 0.0);
    EXPECT_EQ(f.IconTCClock1->Timecode, "00:00:00:00");

    w->transport().TransportController(ModuleGlobal::TransportControlPlay);
    ASSERT_TRUE(primary->isPlaying());
    // 61.52 s is more than the track's 60 s, so the player reaches its end and stops by itself.
    primary->advance(61.52);
    EXPECT_FALSE(primary->isPlaying()); // played to its end: 60 s
    // Setting the field directly moves the player without any call from the window, so the tick
    // has to find the new position by itself.
    primary->mPosition = 3.02;          // somewhere else, paused
    f.TimerClockUpdater->fire();
    EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, 3.02);
    EXPECT_DOUBLE_EQ(w->state().mLastPositionInSeconds, 3.02);
    // 3.02 s at 25 frames a second is 75.5 frames, rounded to 76: three seconds and one frame. The
    // main clock and the overlay get the same text.
    EXPECT_EQ(f.IconTCClock1->Timecode, "00:00:03:01");
    EXPECT_EQ(f.IconTCClock2Overlay->Timecode, "00:00:03:01");

    // Unmoved: the tick writes nothing.
    f.IconTCClock1->Timecode = "untouched";
    f.TimerClockUpdater->fire();
    EXPECT_EQ(f.IconTCClock1->Timecode, "untouched");
}

// Play starts the two scroll timers along with the player. When the player runs past its 2 s, the
// window itself must notice, clear its playing flag, return the button to the play symbol and stop
// the auto scroll, with no further command.
TEST_F(Window1Fixture, EndOfMediaStopsPlayback) {
    const TempDir media;
    addTrack("Intro", 1, existingFile(media, "intro.wav"), 2.0);
    Window1* w = openWindow();
    w->transport().TransportController(ModuleGlobal::TransportControlPlay);
    EXPECT_TRUE(w->state().mIsPlaying);
    EXPECT_EQ(w->form().TimerTransportAutoScroll->runMode(), ModeTimer::Multiple);
    EXPECT_EQ(w->form().TimerTimelineScrollPosition->runMode(), ModeTimer::Multiple);
    player(MoviePlayerRole::Primary)->advance(2.5);
    EXPECT_FALSE(w->state().mIsPlaying);
    EXPECT_TRUE(w->form().IconTransportPlayPause1->DrawPlaySymbol);
    EXPECT_EQ(w->form().TimerTransportAutoScroll->runMode(), ModeTimer::Off);
    // The Qt player's stop would rewind; the window's stop keeps the place,
    // on the last frame (frame format 30).
    EXPECT_NEAR(player(MoviePlayerRole::Primary)->position(), 2.0 - 1.0 / 30.0, 1e-9);
}

TEST_F(Window1Fixture, ProgressTickFeedsTheBarAndItsLabels) {
    const TempDir media;
    addTrack("Intro", 1, existingFile(media, "intro.wav"), 60.0);
    Window1* w = openWindow();
    // The player is only moved, not started: the slow tick reports the position while paused too.
    player(MoviePlayerRole::Primary)->setPosition(12.5);
    // One tick hands the same duration and position to the bar and to its labels; the name comes
    // from the loaded track.
    w->form().TimerClockUpdaterSlow->fire();
    EXPECT_EQ(w->form().UITrackProgressBar1->mDurationSeconds, 60.0);
    EXPECT_EQ(w->form().UITrackProgressBar1->mPositionSeconds, 12.5);
    EXPECT_EQ(w->form().UITrackProgressLabels1->mDurationSeconds, 60.0);
    EXPECT_EQ(w->form().UITrackProgressLabels1->mPositionSeconds, 12.5);
    EXPECT_EQ(w->form().UITrackProgressLabels1->TrackLabel, "Intro");
}

TEST_F(Window1Fixture, KeyPollersSetTheFlagsAndTheStepSets) {
    Window1* w = openWindow();
    Qt::KeyboardModifiers held = Qt::NoModifier;
    // The lambda captures held by reference, so assigning to held below changes what the three
    // pollers see at their next tick.
    auto keys = [&] { return held; };
    Window1Form& f = w->form();
    f.TimerKeyShift->keyboardModifiers = keys;
    f.TimerKeyCommand->keyboardModifiers = keys;
    f.TimerKeyAlt->keyboardModifiers = keys;
    // The ticks are called directly, so the result depends neither on the 100 ms period nor on the
    // real keyboard.
    auto tickAll = [&] {
        f.TimerKeyShift->tick();
        f.TimerKeyCommand->tick();
        f.TimerKeyAlt->tick();
    };
    // Each key is followed by a row with none held, to show that release restores the normal step
    // pair 4 and 5. Shift and Command change the pair on the buttons; Alt sets its flag and leaves
    // the pair alone. Command is read from Qt's ControlModifier, which on a Mac is the Command
    // key.
    const struct {
        Qt::KeyboardModifiers held;
        bool shift, command, alt;
        qint64 back, forward;
    } steps[] = {
        {Qt::ShiftModifier, true, false, false, 6, 7},   {Qt::NoModifier, false, false, false, 4, 5},
        {Qt::ControlModifier, false, true, false, 8, 9}, {Qt::NoModifier, false, false, false, 4, 5},
        {Qt::AltModifier, false, false, true, 4, 5},     {Qt::NoModifier, false, false, false, 4, 5},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.held));
        held = s.held;
        tickAll();
        EXPECT_EQ(w->state().key_ShiftDown, s.shift);
        EXPECT_EQ(w->state().key_CommandDown, s.command);
        EXPECT_EQ(w->state().key_AltDown, s.alt);
        EXPECT_EQ(f.IconTransportFrameBwd1->mValue, s.back);
        EXPECT_EQ(f.IconTransportFrameFwd1->mValue, s.forward);
    }
}

// The tick copies SaveNeeded both ways, so the mark also goes away after a save. Qt's
// window-modified flag carries it.
TEST_F(Window1Fixture, CloseButtonMarkFollowsUnsavedChanges) {
    Window1* w = openWindow();
    App().SaveNeeded = true;
    w->form().TimerUpdateClosebutton->fire();
    EXPECT_TRUE(w->isWindowModified());
    App().SaveNeeded = false;
    w->form().TimerUpdateClosebutton->fire();
    EXPECT_FALSE(w->isWindowModified());
}

TEST_F(Window1Fixture, SyncTimerStartsAPassOnlyWhenAllowed) {
    Window1* w = openWindow();
    int passes = 0;
    Window1::hooks().SyncMarkersNow = [&] {
        ++passes;
        // False reports that the pass changed no markers; the next test returns true.
        return false;
    };
    PassThread* thread = w->form().SyncMarkersThread;
    // A tick starts a pass when syncing is allowed, playback is stopped and no pass is under way.
    // The first row meets all three conditions, and each later row breaks exactly one.
    const struct {
        bool sync, playing, running, starts;
    } cases[] = {
        {true, false, false, true},
        {false, false, false, false}, // the mouse is on the timeline or the list
        {true, true, false, false},   // playback runs
        {true, false, true, false},   // the previous pass has not ended
    };
    for (const auto& c : cases) {
        // Packs the three flags into one number for the failure message: 101 is sync on, not
        // playing, pass running.
        SCOPED_TRACE(c.sync * 100 + c.playing * 10 + c.running);
        w->state().SyncMarkers = c.sync;
        w->state().mIsPlaying = c.playing;
        if (c.running) {
            // Start queues the pass for the event loop, so it is still waiting when the timer
            // fires below.
            ASSERT_TRUE(thread->Start());
        }
        // Read after Start but before the queued pass has run, so that pass is part of the
        // difference.
        const int before = thread->passCount();
        w->form().SyncMarkersTimer->fire();
        QCoreApplication::processEvents();
        // In the running case the one pass counted is the one queued beforehand; a second would
        // mean the tick had started another.
        EXPECT_EQ(thread->passCount() - before, c.running ? 1 : c.starts ? 1 : 0);
        EXPECT_FALSE(thread->isRunning());
    }
    EXPECT_EQ(passes, 2); // the first case and the pass that was already queued
}

TEST_F(Window1Fixture, SyncPassThatChangedMarkersRebuildsTheListOnce) {
    const qint64 track = addTrack("Intro", 1, "/media/intro.wav", 60.0);
    Window1* w = openWindow();
    ASSERT_TRUE(w->state().mMarkersToDraw.isEmpty());
    const qint64 type = w->state().dCurrentMarkerTypes2.value("0");
    // Stands in for a sync that adds a marker: it writes to the database alone and returns true.
    // The window's own marker list knows nothing of the row until the pass ends and reloads it.
    Window1::hooks().SyncMarkersNow = [&] {
        DatabaseRow row;
        row.setIntegerColumn("TRACK_LIST_INDEX_LOOKUP", track);
        row.setDoubleColumn("POSITION", 1.0);
        row.setIntegerColumn("MARKER_TYPE_INDEX_LOOKUP", type);
        row.setTextColumn("NOTE", "from the sync file");
        row.setTextColumn("M_SELECTED", "False");
        EXPECT_TRUE(ModuleDatabase::dbaAddRow("MARKERS", row));
        return true;
    };
    w->form().SyncMarkersTimer->fire();
    // Runs the waiting pass at once instead of through the event loop; the assertion also proves
    // that the tick queued one.
    ASSERT_TRUE(w->form().SyncMarkersThread->runQueuedPass());
    ASSERT_EQ(w->state().mMarkersToDraw.size(), 1);
    EXPECT_EQ(w->state().mMarkersToDraw.first()->markerLabel, "from the sync file");
    EXPECT_EQ(w->form().ListboxMarkers->rowCount(), 1);
    // With a marker in the list, the hint about adding some is no longer shown.
    EXPECT_FALSE(w->form().LabelAddVardelosHint->isVisible());
}

TEST_F(Window1Fixture, AutoSaveTimerStartsThePassOnlyForAnExistingFolder) {
    TempDir dir;
    Window1* w = openWindow();
    int passes = 0;
    int folderTests = 0;
    Window1::hooks().AutoSaveActionByThread = [&] {
        ++passes;
        return true;
    };
    // Counts how often the folder is looked for again, which happens on a tick that finds it
    // missing.
    Window1::hooks().AutoBackupTestFolderExists = [&] { ++folderTests; };

    ModuleGlobal::AutoBackupFolderItem = dir.file("gone");
    // The timer is Off as built, and fire() would then do nothing.
    w->form().TimerAutoSave->setRunMode(ModeTimer::Multiple);
    w->form().TimerAutoSave->fire();
    // Gives a wrongly queued pass the chance to run; without this the zero below would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(folderTests, 1);

    ModuleGlobal::AutoBackupFolderItem = dir.path();
    w->form().TimerAutoSave->fire();
    // A period that ends while the pass waits starts no second one.
    w->form().TimerAutoSave->fire();
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 1);
    // Still 1 from the missing folder: the ticks that found the folder did not ask for the test.
    EXPECT_EQ(folderTests, 1);
}

// No hook is set, so the window's own backup code runs, called directly without timer or thread.
// The change flag decides whether it copies, and the copy lands in the Backups folder under the
// temporary directory.
TEST_F(Window1Fixture, BuiltInBackupPassCopiesOnlyWhenSomethingChanged) {
    TempDir dir;
    ModuleGlobal::globalDbFile = dir.file("Show1.vdlop");
    ModuleGlobal::mPreferences->pAutoBackupLocation = "'Backups' Subfolder";
    ModuleGlobal::AutoBackupFolderItem = dir.path();
    Window1* w = openWindow();
    const QDir backups(dir.file("Backups"));

    ModuleGlobal::AutoBackupChangesToSave = false;
    w->ThreadAutoSaveAction_Run();
    EXPECT_TRUE(backups.isEmpty(QDir::Files));

    ModuleGlobal::AutoBackupChangesToSave = true;
    w->ThreadAutoSaveAction_Run();
    EXPECT_EQ(backups.entryList(QDir::Files).size(), 1);
    // The pass clears the flag after copying, so another pass without a new change would add no
    // file.
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
}

// Both ways of asking use the same connection and hook, so the flag is what tells them apart. It
// must be written on every request: the menu's check follows an automatic one here and has to turn
// the flag back to false.
TEST_F(Window1Fixture, UpdateCheckTimerAndMenuTellTheirKind) {
    Window1* w = openWindow();
    QList<bool> requests;
    Window1::hooks().checkForUpdates = [&](bool automatic) { requests << automatic; };
    w->form().URLCheckUpdatesTimer->fire();
    EXPECT_TRUE(w->form().URLCheckForUpdates->Window1UpdateRequestWasAutomaic);
    EXPECT_TRUE(w->handleMenuItem("FileCheckForUpdates"));
    EXPECT_FALSE(w->form().URLCheckForUpdates->Window1UpdateRequestWasAutomaic);
    EXPECT_EQ(requests, QList<bool>({true, false}));
    // The timer is a single shot, so firing it by hand used it up and no second automatic check
    // follows.
    EXPECT_EQ(w->form().URLCheckUpdatesTimer->runMode(), ModeTimer::Off);
}

TEST_F(Window1Fixture, TrackPanelSlidesOutAndBackOnePixelPerTick) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    ASSERT_FALSE(f.IconListShowHide1->statusIsHidden);
    emit f.IconListShowHide1->Pressed();
    EXPECT_TRUE(f.IconListShowHide1->statusIsHidden);
    ASSERT_EQ(f.TimerSourcesHide->runMode(), ModeTimer::Multiple);
    int ticks = 0;
    // No event loop runs inside the loop, so the timer's real 1 ms period adds no ticks and the
    // count is exact. The limit of 1000 ends the test if the timer never stops.
    while (f.TimerSourcesHide->isRunning() && ticks < 1000) {
        f.TimerSourcesHide->fire();
        ++ticks;
    }
    // The panel is 230 pixels wide and moves one pixel per tick.
    EXPECT_EQ(ticks, 230);
    // QRect::right() is the last pixel inside, x + width - 1, so the added 1 gives the true edge:
    // 0 means the panel is just out of view.
    EXPECT_EQ(f.grpCanvasSourceList->geometry().right() + 1, 0);
    EXPECT_EQ(f.lbSources->geometry().x(), -230); // the list followed its panel
    // The timeline takes over the panel's space, 754 + 230 = 984, while its right edge stays at
    // 985.
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(1, 50, 984, 150));
    EXPECT_EQ(f.grpCanvasMovies->geometry(), QRect(1, 219, 984, 597));
    EXPECT_TRUE(f.canvasTimelineScrollbar->isVisible());
    EXPECT_EQ(f.canvasTimelineScrollbar->width(), 984);

    emit f.IconListShowHide1->Pressed();
    ASSERT_EQ(f.TimerSourcesShow->runMode(), ModeTimer::Multiple);
    ticks = 0;
    while (f.TimerSourcesShow->isRunning() && ticks < 1000) {
        f.TimerSourcesShow->fire();
        ++ticks;
    }
    // The way back takes the same number of ticks and must restore the starting layout exactly, or
    // repeated use would make the panels drift.
    EXPECT_EQ(ticks, 230);
    EXPECT_EQ(f.grpCanvasSourceList->geometry().x(), 0);
    EXPECT_EQ(f.lbSources->geometry(), QRect(0, 70, 230, 716));
    EXPECT_EQ(f.canvasTimeline1->geometry(), QRect(231, 50, 754, 150));
}

TEST_F(Window1Fixture, OverlayClockFadesOutAndHides) {
    Window1* w = openWindow();
    IconTCClock* overlay = w->form().IconTCClock2Overlay;
    overlay->show();
    // Starts near the end of the fade: each tick adds 2, so two ticks reach 100.
    overlay->ClockTransparancy = 96;
    w->form().TimerClockOverlayColor->setRunMode(ModeTimer::Multiple);
    w->form().TimerClockOverlayColor->fire();
    EXPECT_EQ(overlay->ClockTransparancy, 98);
    w->form().TimerClockOverlayColor->fire();
    EXPECT_EQ(overlay->ClockTransparancy, 100);
    EXPECT_TRUE(overlay->isVisible());
    // The tick that reaches 100 leaves the clock shown; it is the next one that hides it and
    // switches the timer off.
    w->form().TimerClockOverlayColor->fire();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(w->form().TimerClockOverlayColor->runMode(), ModeTimer::Off);
}

TEST_F(Window1Fixture, TrackLoadShowsTheTimelineThroughTwoTimers) {
    addTrack("Intro", 1, "/media/intro.wav", 60.0);
    Window1* w = openWindow();
    Window1Form& f = w->form();
    // The load keeps the timeline hidden and leaves the first timer running, otherwise the fire()
    // below would have no effect.
    ASSERT_FALSE(f.canvasTimeline1->isVisible());
    f.TimerDrawTimelineBuffer->fire();
    EXPECT_EQ(f.TimerDrawTimelineBuffer->runMode(), ModeTimer::Off);
    // The first timer switches itself off and arms the second; the timeline stays hidden until
    // that one fires. Code that needs a visible timeline after a load has to wait for both.
    EXPECT_EQ(f.TimerDrawTimelineVisability->runMode(), ModeTimer::Single);
    EXPECT_FALSE(f.canvasTimeline1->isVisible());
    f.TimerDrawTimelineVisability->fire();
    EXPECT_TRUE(f.canvasTimeline1->isVisible());
}
