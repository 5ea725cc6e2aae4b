// Loading a track into the main window.
#include "controls/IconMute.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "mainwindow/tracks/SilenceFile.h"
#include "mainwindow/tracks/TracksFixture.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/MediaTools.h"
#include "model/Track.h"
#include "support/FixtureTools.h"

#include <QHeaderView>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <functional>

using namespace ModuleGlobal;

namespace {
// An undo stack with one snapshot in it.
void fillUndoStack() {
    // The parts have to agree: index 2 needs three entries in each array, 0 to 2, and the snapshot
    // row carries the same index.
    ModuleUndoStack::undoStackIndex = 2;
    ModuleUndoStack::uMarkerListScrollPosArray = {0, 0, 0};
    ModuleUndoStack::uPlayheadPositionArray = {0.0, 0.0, 0.0};
    DatabaseRow row;
    row.setIntegerColumn("UNDO_STACK_INDEX", 2);
    row.setDoubleColumn("POSITION", 1.0);
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(ModuleDatabase::dbaAddRow("UNDO_MARKERS", row));
}
} // namespace

class TrackLoad : public TracksFixture {};

// Opening the window loads the first track. The test then puts the window in a state that differs
// from a fresh load in many places, loads the second track and checks that each of them was
// replaced, emptied or stopped.
TEST_F(TrackLoad, LoadSetsTheWindowsStateAndPlayersAndClearsUndo) {
    const qint64 intro = addMediaTrack("Intro", 1, mediaFile("intro.mov"));
    const QString outroFile = mediaFile("outro.mov");
    // The 42 seconds and 25 frames differ from the defaults of 60 and 30 that the first track
    // gets, so a value left over from it would show.
    const qint64 outro = addMediaTrack("Outro", 2, outroFile, {}, {}, 42.0, 25);
    addMarker(outro, 1.0);
    addMarker(outro, 2.0);
    addMarker(intro, 3.0);
    Window1* w = openWindow();
    // The fraction is cut off on the way to the slider: 200.7 becomes 200, not 201.
    gMasterVolume = 200.7;
    Window1Form& f = w->form();
    ASSERT_EQ(w->state().mCurrentTrack_DB_IndexID, intro);
    // Opening the window already made one scan, so the load below must bring the count to 2.
    ASSERT_EQ(scans, 1);
    // Things the load must replace or empty.
    fillUndoStack();
    // The key 999 stands for outdated content; it must be gone once the dictionary is built again.
    dKSC_LozengeDict_asciiKey_DBIndex.clear();
    dKSC_LozengeDict_asciiKey_DBIndex.insert(999, 999);
    f.RateCtrlSlider->setValue(200);
    w->state().mLastPositionInSeconds = 3.0;
    // Firing both timers by hand completes the opening load and shows the timeline. Only then can
    // the test see the next load hide it.
    f.TimerDrawTimelineBuffer->fire();
    f.TimerDrawTimelineVisability->fire();
    ASSERT_TRUE(f.canvasTimeline1->isVisible());
    // Playback is running when the load begins, so the checks of mIsPlaying and isPlaying() prove
    // that the load stops it.
    w->transport().TransportController(TransportControlPlay);

    w->tracks().LoadTrackIntoWindow1(outro, 0.0);

    const Window1State& s = w->state();
    // Stops the test here if no track was loaded, since the next line dereferences the pointer.
    ASSERT_TRUE(s.LoadedTrack);
    EXPECT_EQ(s.LoadedTrack->dbIndexID, outro);
    EXPECT_EQ(s.mCurrentTrack_DB_IndexID, outro);
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(scannedWithin, w);
    EXPECT_FALSE(s.mIsPlaying);
    EXPECT_FALSE(primary()->isPlaying());
    EXPECT_EQ(primary()->file(), outroFile);
    EXPECT_EQ(primary()->duration(), 42.0);
    // Empty slots and the routed player keep the silent placeholder.
    const QString silence = SilenceFile::path();
    // The second track has no secondary or tertiary file and no routed audio, so these three
    // players have nothing else to hold.
    EXPECT_EQ(secondary()->file(), silence);
    EXPECT_EQ(tertiary()->file(), silence);
    EXPECT_EQ(routed()->file(), silence);
    EXPECT_EQ(QFileInfo(silence).fileName(), "Silence.wav");
    // The size is compared with the generated bytes, so a placeholder that was only partly written
    // would fail.
    EXPECT_EQ(QFile(silence).size(), SilenceFile::wavBytes().size());
    EXPECT_EQ(f.VolumeSlider->value(), 200);
    EXPECT_EQ(f.RateCtrlSlider->value(), 100);
    EXPECT_EQ(s.mLastPositionInSeconds, 69.0);
    EXPECT_EQ(f.LabelFPS->text(), "25 FPS");
    EXPECT_EQ(f.UITrackProgressLabels1->TrackLabel, "Outro");
    // The second track has two markers and the first has one: a 3 would mean that both were drawn,
    // a 1 that the old track's were kept.
    EXPECT_EQ(s.mMarkersToDraw.size(), 2);
    EXPECT_EQ(f.ListboxMarkers->rowCount(), 2);
    // Row indexes start at 0 and prefixes at 1, so the second row is index 1 with the prefix "2.".
    EXPECT_EQ(f.lbSources->selectedRowIndexes(), QList<int>({1}));
    EXPECT_EQ(f.lbSources->cellText(1, 0), "2.");
    EXPECT_EQ(w->titleText(), "Vardelos v0.82 - Outro");
    // The undo stack never crosses a track change.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
    // The snapshot rows live in the database, so resetting the index alone would leave them
    // behind.
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount("UNDO_MARKERS", {}, {}), 0);
    // The key dictionaries are rebuilt from the marker types.
    EXPECT_FALSE(dKSC_LozengeDict_asciiKey_DBIndex.contains(999));
    // The timeline comes back through the two finishing timers.
    EXPECT_FALSE(f.canvasTimeline1->isVisible());
    EXPECT_TRUE(f.canvasTimelineScrollbar->isVisible());
    // The first timer is armed but has not run yet. Firing the two in this order completes the
    // load without waiting for real time to pass.
    EXPECT_EQ(f.TimerDrawTimelineBuffer->runMode(), ModeTimer::Single);
    f.TimerDrawTimelineBuffer->fire();
    f.TimerDrawTimelineVisability->fire();
    EXPECT_TRUE(f.canvasTimeline1->isVisible());
    // Nothing was missing: no message, no editor.
    EXPECT_TRUE(messages.all().isEmpty());
    EXPECT_TRUE(opener.openings.isEmpty());
}

TEST_F(TrackLoad, FrameRateLabelFollowsTheTrack) {
    // The order matters: 50 has no label of its own and expects the text that the case with 25
    // left.
    const struct {
        qint64 rate;
        const char* label;
    } cases[] = {{24, "24 FPS"}, {1000, "1/1000"}, {25, "25 FPS"}, {50, "25 FPS"}, {30, "30 FPS"}};
    Window1* w = openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // The tracks are added after the window has opened and all have the same sorting number.
        // That does no harm, because the load finds its track by id.
        const qint64 id = addMediaTrack("T", 1, mediaFile("t.mov"), {}, {}, 60.0, c.rate);
        w->tracks().LoadTrackIntoWindow1(id, 0.0);
        // Another rate leaves the previous track's text.
        EXPECT_EQ(w->form().LabelFPS->text(), c.label);
    }
}

TEST_F(TrackLoad, RateControlsShowOnlyForASingleMediumWithoutLtc) {
    const QString film = mediaFile("film.mov");
    const QString other = mediaFile("other.mov");
    const qint64 plain = addMediaTrack("Plain", 1, film);
    const qint64 second = addMediaTrack("Second", 2, film, other);
    // media.file() only names a path and creates nothing, so the third slot is filled with a
    // missing file. That alone is enough to hide the controls.
    const qint64 third = addMediaTrack("Third", 3, film, {}, media.file("gone.mov"));
    const qint64 ltc = addMediaTrack("Ltc", 4, film);
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL("UPDATE TRACK_LIST SET LTC_STRIPE = ? WHERE ID = ?", {1, ltc}));
    Window1* w = openWindow();
    Window1Form& f = w->form();
    // The plain track comes back between the others so that the controls are showing before each
    // load that must hide them. Otherwise a load that left them hidden would pass unnoticed.
    const struct {
        qint64 id;
        bool shown;
    } cases[] = {{second, false}, {plain, true}, {third, false}, {plain, true}, {ltc, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The slider is moved before each load, so the return to 100 is checked for the tracks
        // with hidden controls too.
        f.RateCtrlSlider->setValue(250);
        w->tracks().LoadTrackIntoWindow1(c.id, 0.0);
        EXPECT_EQ(f.RateCtrlSlider->value(), 100);
        EXPECT_EQ(f.RateCtrlSlider->isVisible(), c.shown);
        EXPECT_EQ(f.RateCtrlLabel->isVisible(), c.shown);
        EXPECT_EQ(f.RateCtrlReset->isVisible(), c.shown);
    }
}

TEST_F(TrackLoad, AMissingPrimaryThatIsNotFoundKeepsSilenceAndAsksToLocate) {
    addMediaTrack("Lost", 1, media.file("lost.mov"));
    Window1* w = openWindow();
    // No answer was prepared, so the locator returns an empty name and the load treats the file as
    // not found. It is asked with the full path, but the fixture records only the file name.
    EXPECT_EQ(locatorAsked, QStringList({"lost.mov"}));
    EXPECT_EQ(primary()->file(), SilenceFile::path());
    // The clip length is that of the placeholder in the player, not the 60 seconds stored for the
    // track.
    EXPECT_EQ(w->transport().lengthOfClip(), SilenceFile::duration());
    EXPECT_FALSE(w->form().canvasTimelineScrollbar->isVisible());
    EXPECT_EQ(messages.pro, QStringList({"Media Files Not Found. Please Locate."}));
    // The track editor opens on the track, in edit mode.
    EXPECT_EQ(opener.openings, QList<bool>({true}));
}

TEST_F(TrackLoad, AMovedFileFoundByTheLocatorTakesTheSlotAndTheRow) {
    // The row points to a folder "old" while the file lies directly in the media folder. Only the
    // file name is the same, and that is what the locator's answers are keyed by.
    const qint64 id = addMediaTrack("Moved", 1, media.file("old/moved.mov"), media.file("gone.wav"));
    const QString found = mediaFile("moved.mov");
    locatorAnswers.insert("moved.mov", found);
    Window1* w = openWindow();
    ASSERT_TRUE(w->state().LoadedTrack);
    // The search goes on after the primary file is found: the slots are asked for in order, one
    // question for each missing file.
    EXPECT_EQ(locatorAsked, QStringList({"moved.mov", "gone.wav"}));
    // The found path has to reach the player, the loaded track and the database row. If the row
    // were left out, the next load would search again.
    EXPECT_EQ(primary()->file(), found);
    EXPECT_EQ(w->state().LoadedTrack->trackFilePrimary, found);
    EXPECT_EQ(trackColumn(id, "TRACK_FILEPATH_PRIMARY").toString(), found);
    // addMediaTrack() leaves this flag cleared, so it was raised after the track had been added.
    EXPECT_TRUE(App().SaveNeeded);
    // The secondary file is still missing: the player keeps silence and the
    // load ends asking for it.
    EXPECT_EQ(secondary()->file(), SilenceFile::path());
    EXPECT_EQ(messages.pro, QStringList({"Media Files Not Found. Please Locate."}));
}

TEST_F(TrackLoad, AMovedPrimaryFoundAgainEndsWithoutAMessage) {
    addMediaTrack("Moved", 1, media.file("old/moved.mov"));
    // The counterpart of the test above: with the only missing file found, no message and no
    // editor may follow.
    locatorAnswers.insert("moved.mov", mediaFile("moved.mov"));
    Window1* w = openWindow();
    EXPECT_EQ(primary()->file(), w->state().LoadedTrack->trackFilePrimary);
    EXPECT_TRUE(messages.all().isEmpty());
    EXPECT_TRUE(opener.openings.isEmpty());
}

TEST_F(TrackLoad, APrimaryFileThatDoesNotOpenLeavesThePlayerWithoutAMovie) {
    addMediaTrack("Broken", 1, mediaFile("broken.mov"));
    Window1* w = openWindow();
    const qint64 id = w->state().mCurrentTrack_DB_IndexID;
    // The player refuses only from here on, so the opening load has succeeded and there is a movie
    // to lose. The file exists on disk, so this is a failure to open and not a search for a
    // missing file.
    primary()->openSucceeds = false;
    w->tracks().LoadTrackIntoWindow1(id, 5.0);
    EXPECT_FALSE(primary()->hasMovie());
    EXPECT_EQ(w->transport().lengthOfClip(), 0.0);
    // No clip length, no start position.
    EXPECT_EQ(w->state().mPlayheadPositionInSeconds, 0.0);
}

TEST_F(TrackLoad, WhereThePlayheadEnds) {
    // The track's remembered position, or 0 with skip-to-start on, whatever
    // the start position; the load puts it there itself, and the timers that
    // show the timeline again leave it.
    const struct {
        // The starts cover 0, a point inside the 60 seconds, the very end, a point past it and a
        // negative one. Within each setting of skipToStart the expected end is the same for all of
        // them.
        bool skipToStart;
        double start;
        double ends;
    } cases[] = {
        {true, 0.0, 0.0},    {false, 0.0, 12.5},  {true, 10.0, 0.0},   {false, 10.0, 12.5},
        {false, 60.0, 12.5}, {false, 75.0, 12.5}, {false, -1.0, 12.5},
    };
    const qint64 id = addMediaTrack("T", 1, mediaFile("t.mov"), mediaFile("t2.mov"), {}, 60.0);
    // With an offset of 2 seconds the secondary player must stand at 14.5 when the playhead is at
    // 12.5, and at 2 when it is at 0.
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
        "UPDATE TRACK_LIST SET PERSISTANT_USER_POSITION = ?, TRACK_FILE_SECONDARY_OFFSET = ? WHERE ID = ?",
        {12.5, 2.0, id}));
    Window1* w = openWindow();
    Window1Form& f = w->form();
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("skip %1 start %2").arg(c.skipToStart).arg(c.start).toStdString());
        mPreferences->pSkipToStartOnTrackChange = c.skipToStart;
        // Moves the playhead away first, so that 0 or 12.5 afterwards is the work of the load and
        // not a leftover of the previous case.
        w->transport().UpdateMoviePosition(5.0);
        w->tracks().LoadTrackIntoWindow1(id, c.start);
        // The checks come before the timers in the loop body. The first pass sees the state as the
        // load returns, then fires the timers, and the second pass sees what they left.
        for (const char* when : {"as the load returns", "after the finishing timers"}) {
            SCOPED_TRACE(when);
            EXPECT_EQ(w->state().mPlayheadPositionInSeconds, c.ends);
            EXPECT_EQ(primary()->position(), c.ends);
            EXPECT_EQ(secondary()->position(), c.ends + 2.0);
            f.TimerDrawTimelineBuffer->fire();
            f.TimerDrawTimelineVisability->fire();
        }
        EXPECT_TRUE(f.canvasTimeline1->isVisible());
        // The row keeps its remembered position either way.
        EXPECT_EQ(trackColumn(id, "PERSISTANT_USER_POSITION").toDouble(), 12.5);
    }
}

TEST_F(TrackLoad, AStepOrSeekMadeAsSoonAsTheLoadReturnsStands) {
    const qint64 id = addMediaTrack("T", 1, mediaFile("t.mov"), {}, {}, 60.0);
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
        "UPDATE TRACK_LIST SET PERSISTANT_USER_POSITION = ? WHERE ID = ?", {12.5, id}));
    Window1* w = openWindow();
    Window1Form& f = w->form();
    Window1Transport& t = w->transport();
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"a seek", [&] { t.UpdateMoviePosition(20.0); }},
        {"a step forward", [&] { t.IconTransportFrameFwd1_Pressed(); }},
        {"a step back", [&] { t.IconTransportFrameBwd1_Pressed(); }},
        {"Right", [&] { w->Event_KeyDown(29); }},
    };
    // With skip-to-start off the load ends at 12.5, which leaves room for a step in either
    // direction.
    mPreferences->pSkipToStartOnTrackChange = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t.UpdateMoviePosition(30.0);
        w->tracks().LoadTrackIntoWindow1(id, 0.0);
        ASSERT_EQ(w->state().mPlayheadPositionInSeconds, 12.5);
        c.act();
        // The new position is read instead of calculated, so the test does not depend on the size
        // of a step.
        const double moved = w->state().mPlayheadPositionInSeconds;
        // An action that moved nothing would make the comparisons below pass without proving
        // anything.
        ASSERT_NE(moved, 12.5);
        // The load's finishing timers run after the user's move.
        f.TimerDrawTimelineBuffer->fire();
        f.TimerDrawTimelineVisability->fire();
        EXPECT_EQ(w->state().mPlayheadPositionInSeconds, moved);
        EXPECT_EQ(primary()->position(), moved);
    }
}

TEST_F(TrackLoad, EachPlayerOpensOnlyWhatItIsToHold) {
    // A new source rebuilds a real player's pipeline: each player gets the
    // silent placeholder only where it keeps it.
    const QString a = mediaFile("a.mov");
    const QString b = mediaFile("b.mov");
    const QString c = mediaFile("c.mov");
    const QString d = mediaFile("d.mov");
    const QString routedFile = mediaFile("AudioLeftMono.wav");
    const qint64 full = addMediaTrack("Full", 1, a, b, c);
    const qint64 single = addMediaTrack("Single", 2, d);
    const qint64 routedTrack = addMediaTrack("Routed", 3, d);
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
        "UPDATE TRACK_LIST SET TRACK_AUDIO_SETTING = ?, TRACK_AUDIO_PRIMARY_LEFT_MONO = ? WHERE ID = ?",
        {1, routedFile, routedTrack}));
    const QString gone = media.file("gone.mov");
    const qint64 missing = addMediaTrack("Missing", 4, a, gone);
    Window1* w = openWindow();
    // The first load in the table starts from a track that fills three players, so the secondary
    // and tertiary players really have to change to the placeholder.
    ASSERT_EQ(w->state().mCurrentTrack_DB_IndexID, full);
    const QString silence = SilenceFile::path();
    // The order must match the lists in opens, as both are read with the same index.
    const QList<FakeMoviePlayer*> players = {primary(), secondary(), tertiary(), routed()};
    // Each list holds every file a player opens during one load, in order. A primary list of just
    // {d} therefore also rules out a placeholder opened on the way, while {silence, a} requires
    // one before the track's own file.
    const struct {
        qint64 track;
        QList<QStringList> opens; // primary, secondary, tertiary, routed
    } loads[] = {
        {single, {{d}, {silence}, {silence}, {silence}}},
        {routedTrack, {{d}, {silence}, {silence}, {routedFile}}},
        {full, {{a}, {b}, {c}, {silence}}},
        // Their own files again, for players that may need them fresh.
        {full, {{a}, {b}, {c}, {silence}}},
        // A search for a moved file waits: meanwhile every player holds the
        // placeholder.
        {missing, {{silence, a}, {silence}, {silence}, {silence}}},
        {full, {{a}, {b}, {c}, {silence}}},
    };
    int n = 0;
    for (const auto& load : loads) {
        SCOPED_TRACE("load " + std::to_string(n++));
        // Without this the calls of the opening load and of earlier cases would be counted again.
        for (FakeMoviePlayer* p : players)
            p->calls.clear();
        w->tracks().LoadTrackIntoWindow1(load.track, 0.0);
        for (int i = 0; i < players.size(); ++i) {
            SCOPED_TRACE(players[i]->objectName().toStdString());
            QStringList opened;
            // A recorded call has the form open(path): five characters before the path and one
            // after it. For "open(x.mov)", 11 characters long, mid(5, 5) gives "x.mov". as_const
            // keeps the loop from detaching the shared list.
            for (const QString& call : std::as_const(players[i]->calls))
                if (call.startsWith("open("))
                    opened << call.mid(5, call.size() - 6);
            EXPECT_EQ(opened, load.opens[i]);
        }
    }
    // Where each player ends, as it always has.
    EXPECT_EQ(primary()->file(), a);
    EXPECT_EQ(secondary()->file(), b);
    EXPECT_EQ(tertiary()->file(), c);
    EXPECT_EQ(routed()->file(), silence);
}

TEST_F(TrackLoad, AnIdWithoutARowChangesNothing) {
    const qint64 id = addMediaTrack("T", 1, mediaFile("t.mov"));
    Window1* w = openWindow();
    // The timeline has to be visible first; a load that got as far as hiding it would then be
    // noticed.
    w->form().TimerDrawTimelineBuffer->fire();
    w->form().TimerDrawTimelineVisability->fire();
    ASSERT_TRUE(w->form().canvasTimeline1->isVisible());
    // Comparing pointers shows that it is the same object and not an equal track loaded again.
    // Holding on to it also keeps its address from being reused by a new one.
    const std::shared_ptr<Track> before = w->state().LoadedTrack;
    w->tracks().LoadTrackIntoWindow1(id + 100, 0.0);
    EXPECT_EQ(w->state().LoadedTrack, before);
    EXPECT_EQ(w->state().mCurrentTrack_DB_IndexID, id);
    EXPECT_TRUE(w->form().canvasTimeline1->isVisible());
    // The one scan is from opening the window.
    EXPECT_EQ(scans, 1);
}

TEST_F(TrackLoad, OnlyTheLoadedRowIsSelectedAfterwards) {
    addMediaTrack("A", 1, mediaFile("a.mov"));
    const qint64 b = addMediaTrack("B", 2, mediaFile("b.mov"));
    addMediaTrack("C", 3, mediaFile("c.mov"));
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    // With all three rows selected, the load has to clear two of them and not just add its own.
    list->selectAll();
    ASSERT_EQ(list->selectedRowIndexes().size(), 3);
    w->tracks().LoadTrackIntoWindow1(b, 0.0);
    EXPECT_EQ(list->selectedRowIndexes(), QList<int>({1}));
}

TEST_F(TrackLoad, MarkerRowHeightFollowsThePreferenceAbove15) {
    const qint64 id = addMediaTrack("T", 1, mediaFile("t.mov"));
    Window1* w = openWindow();
    QHeaderView* rows = w->form().ListboxMarkers->verticalHeader();
    mPreferences->pRowHeight = 20;
    w->tracks().LoadTrackIntoWindow1(id, 0.0);
    EXPECT_EQ(rows->defaultSectionSize(), 20);
    // 15 is not above the limit, so the height stays at the 20 set before and does not go back to
    // some default.
    mPreferences->pRowHeight = 15;
    w->tracks().LoadTrackIntoWindow1(id, 0.0);
    EXPECT_EQ(rows->defaultSectionSize(), 20);
}

namespace {
QString makeTone(const QString& path) {
    // One second of a 440 Hz sine in two channels. It has to be real audio because ffmpeg reads it
    // again in the test below; the text that mediaFile() writes could not be decoded.
    return makeWithFfmpeg(path, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2"});
}
} // namespace

// The stored path of the routed file leads nowhere. The load must return with that path unchanged,
// and the remade file reaches the player, the track and the row later, while the event loop runs.
TEST_F(TrackLoad, AMissingRoutedAudioFileIsMadeAgainWithoutHoldingUpTheLoad) {
    const QString tone = makeTone(media.file("tone.wav"));
    ASSERT_MADE(tone);
    const qint64 id = addMediaTrack("Routed", 1, tone, {}, {}, 1.0);
    const QString gone = media.file("gone/AudioLeftMono.wav");
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
        "UPDATE TRACK_LIST SET TRACK_AUDIO_SETTING = ?, TRACK_AUDIO_PRIMARY_LEFT_MONO = ? WHERE ID = ?",
        {1, gone, id}));
    Window1* w = openWindow();
    // The load is over before ffmpeg is: the routed file is not made yet.
    ASSERT_TRUE(w->state().LoadedTrack);
    EXPECT_EQ(w->state().LoadedTrack->trackAudioLeftMono, gone);
    // The player may hold the placeholder until the file is ready, so the name is checked; the old
    // path ends in the same name, so it is excluded as well. qWaitFor() keeps events running and
    // gives up after 60 seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return routed()->file() != gone && routed()->file().endsWith("AudioLeftMono.wav"); }, 60000));
    const QString made = routed()->file();
    EXPECT_TRUE(QFileInfo::exists(made));
    // The new file is put in the application folder, not at the old path, so the row has to be
    // changed to match.
    EXPECT_TRUE(made.startsWith(appFolder.path()));
    EXPECT_EQ(w->state().LoadedTrack->trackAudioLeftMono, made);
    EXPECT_EQ(trackColumn(id, "TRACK_AUDIO_PRIMARY_LEFT_MONO").toString(), made);
    // The routed file plays; the primary player is silent.
    EXPECT_EQ(primary()->volume(), 0);
}
