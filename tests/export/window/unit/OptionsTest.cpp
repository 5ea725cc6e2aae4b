// The option controls of the export window: what each writes into the
// shared export settings, the refresh that makes the settings consistent,
// the range labels, Restore Default and the preferences written on close.
#include "ExportWindowFixture.h"

#include "controls/Appearance.h"
#include "controls/Faders.h"
#include "controls/IconGenericCycleButton.h"
#include "controls/IconMute.h"
#include "core/global/ModuleGlobal.h"
#include "export/window/ExportWindowBackground.h"
#include "export/window/SegmentedButton.h"
#include "export/window/lbMarkerTypeExportNew.h"
#include "export/window/lbTrackListExportNew.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ModuleGlobal;

namespace {

// Adds nothing to the shared fixture but a suite name of its own. Tests set settings() first and
// then call open(), whose refresh reads them. Each further open() makes a new window, so controls
// must be reached through the reference it returns and not through an earlier one.
class ExportOptions : public ExportWindowFixture {};

TEST_F(ExportOptions, EachCycleButtonWritesItsSettingAndShowsItsOption) {
    // Set to a known colour before the window is made, for the comparison with the button's label
    // further down.
    ui_ColorOfTheDay = Color7_Cyan;
    WindowExportMaster& w = open();
    ExportSettings& s = settings();
    struct Step {
        IconGenericCycleButton* button;
        // A function instead of a value, so that the setting is read afresh after each press. The
        // qint64 brings flags and enumerations to one type.
        std::function<qint64()> field;
        QList<QPair<QString, qint64>> presses; // shown option and field value after each press
    };
    // The presses start from the default settings, so the first option listed is the one after the
    // default. Each list ends back on the default, which keeps one button's presses from affecting
    // the next.
    const QList<Step> steps = {
        {w.buttonAppearanceCues,
         [&] { return qint64(s.SetCueAppearance); },
         {{"Set Cues to Vardelo Colours", 1}, {"Default Cue Appearance", 0}}},
        {w.buttonInfoColumn,
         [&] { return qint64(s.VardeloNameAsInfoColumn); },
         {{"Leave Info Column Empty", 0}, {"Set info Column to Vardelo Type Name", 1}}},
        {w.buttonTimecodePool,
         [&] { return qint64(s.pTimecodeExport); },
         {{"Merge Tracks To Single Timecode", ExportTimecodeMergeTracks},
          {"Use Cue TrigTime Only", ExportTimecodeTrigTimeOnly},
          {"Timecode Pool Per Track", ExportTimecodePerTrack}}},
        {w.buttonVardeloPlaybacks,
         [&] { return qint64(s.pVardeloExport); },
         {{"Sequence Per Vardelo Type", ExecPerVardelo}, {"Combine In One Sequence", SingleExecAllVardelos}}},
    };
    for (const Step& step : steps) {
        for (const auto& [option, value] : step.presses) {
            SCOPED_TRACE(option.toStdString());
            click(step.button);
            EXPECT_EQ(step.button->currentOption(), option);
            EXPECT_EQ(step.field(), value);
        }
    }
    // The pool colours option shows only with a sequence per marker type.
    click(w.buttonVardeloPlaybacks);
    // Clicking a hidden button would prove nothing, so the test stops if the grouping did not
    // bring it up.
    ASSERT_TRUE(w.buttonAppearancePools->isVisible());
    click(w.buttonAppearancePools);
    EXPECT_TRUE(s.SetPoolAppearance);
    EXPECT_EQ(w.buttonAppearancePools->currentOption(), "Set Pool Objects to Vardelo Colours");
    // The label takes the colour of the day while the option is on and goes back to 0 when it is
    // off.
    EXPECT_EQ(w.buttonAppearancePools->LabelColor, ui_ColorOfTheDay);
    click(w.buttonAppearancePools);
    EXPECT_FALSE(s.SetPoolAppearance);
    EXPECT_EQ(w.buttonAppearancePools->LabelColor, 0u);
}

TEST_F(ExportOptions, TrackGroupingIsTwiceTheMarkerGroupingPlusTheTrackOption) {
    struct Case {
        int vardeloPresses; // from "Combine In One Sequence"
        int trackPresses;   // from the first option of the pair
        qint64 pVardeloExport;
        int trackIndex;
        QString trackOption;
    };
    // The same track press means different things in the two marker groupings, as each has its own
    // pair of options. The last case presses twice and comes round to the first option of the
    // pair.
    const QList<Case> cases = {
        {0, 0, SingleExecAllVardelos, 0, "All Tracks On Single Executor"},
        {0, 1, SingleExecAllVardelos, 1, "Executor Per Track"},
        {1, 0, ExecPerVardelo, 0, "Single Page"},
        {1, 1, ExecPerVardelo, 1, "Page Per Track"},
        {0, 2, SingleExecAllVardelos, 0, "All Tracks On Single Executor"},
    };
    addTrack(1, "Intro", 1, 1);
    addType(1, "Hits", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackOption.toStdString());
        // Assigns defaults into the shared object instead of replacing it, so the pointer in
        // ModuleGlobal stays valid for the window made next.
        settings() = ExportSettings();
        WindowExportMaster& w = open();
        for (int i = 0; i < c.vardeloPresses; ++i)
            click(w.buttonVardeloPlaybacks);
        for (int i = 0; i < c.trackPresses; ++i)
            click(w.buttonTrackPlaybacks);
        EXPECT_EQ(settings().pVardeloExport, c.pVardeloExport);
        EXPECT_EQ(w.buttonTrackPlaybacks->OptionIndex, c.trackIndex);
        EXPECT_EQ(w.buttonTrackPlaybacks->currentOption(), c.trackOption);
        // The button only knows its index within the pair, 0 or 1. Doubling the marker grouping
        // selects the pair, so the order of both enumerations is part of this rule.
        EXPECT_EQ(qint64(settings().pTrackExport), 2 * qint64(settings().pVardeloExport) + c.trackIndex);
        // The Export's recomputation agrees.
        w.ReCalcuateExportTypes();
        EXPECT_EQ(qint64(settings().pTrackExport), 2 * qint64(settings().pVardeloExport) + c.trackIndex);
    }
}

TEST_F(ExportOptions, ChangingTheMarkerGroupingPutsTheTracksOnTheFirstOptionOfTheNewPair) {
    // The shown option is derived from the stored grouping when the window opens, before any
    // press.
    settings().pTrackExport = ExportTracksExecPerTrack;
    WindowExportMaster& w = open();
    EXPECT_EQ(w.buttonTrackPlaybacks->currentOption(), "Executor Per Track");
    click(w.buttonVardeloPlaybacks);
    // The tracks stood on the second option of their pair. The index is not carried over, or this
    // would read "Page Per Track".
    EXPECT_EQ(w.buttonTrackPlaybacks->currentOption(), "Single Page");
    EXPECT_EQ(settings().pTrackExport, ExportTracksSinglePage);
    click(w.buttonTrackPlaybacks);
    EXPECT_EQ(settings().pTrackExport, ExportTracksPagePerTrack);
    click(w.buttonVardeloPlaybacks);
    // The same rule in the other direction: from a page per track back to the single executor, not
    // to an executor per track.
    EXPECT_EQ(settings().pTrackExport, ExportTracksSingleExec);
}

TEST_F(ExportOptions, RefreshShowsWhichColumnsApplyForEachGrouping) {
    // The bools say which columns and controls apply, and the last two fields are the numbers the
    // track fader drawing must take over.
    struct Case {
        ExportTypesVardelos vardelo;
        ExportTypesTracks tracks;
        bool typeExecColumn, trackExecColumn, pools, fixActive;
        int faderQty, pageQty;
    };
    // The executor number belongs either to the marker types or to the tracks, so the first two
    // flags are opposites in all four groupings. Fix is active in the last one alone.
    const QList<Case> cases = {
        {SingleExecAllVardelos, ExportTracksSingleExec, false, true, false, false, 1, 1},
        {SingleExecAllVardelos, ExportTracksExecPerTrack, false, true, false, false, 3, 1},
        {ExecPerVardelo, ExportTracksSinglePage, true, false, true, false, 3, 1},
        {ExecPerVardelo, ExportTracksPagePerTrack, true, false, true, true, 3, 2},
    };
    // The text colours of a heading whose column applies and of one whose column does not. They
    // must match the colours the window sets.
    const QColor active = QColor(0xE3, 0xE3, 0xE3), dimmed = QColor(0x34, 0x36, 0x38);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tracks));
        settings().pVardeloExport = c.vardelo;
        settings().pTrackExport = c.tracks;
        WindowExportMaster& w = open();
        EXPECT_EQ(w.lbMarkerTypeExportNew1->DisplayExecIDColumn, c.typeExecColumn);
        EXPECT_EQ(w.lbTrackListExport1->DisplayExecIDColumn, c.trackExecColumn);
        // Unlike the executor column, the page column is in use in each of the four groupings.
        EXPECT_TRUE(w.lbTrackListExport1->DisplayPageColumn);
        EXPECT_EQ(w.buttonAppearancePools->isVisible(), c.pools);
        // The label beside the pool colours button has to be shown and hidden together with it.
        EXPECT_EQ(w.Label10->isVisible(), c.pools);
        EXPECT_EQ(w.Label6->palette().color(QPalette::WindowText), c.typeExecColumn ? active : dimmed);
        EXPECT_EQ(w.Label16->palette().color(QPalette::WindowText), c.typeExecColumn ? active : dimmed);
        EXPECT_EQ(w.Label7->palette().color(QPalette::WindowText), c.trackExecColumn ? active : dimmed);
        EXPECT_EQ(w.Label17->palette().color(QPalette::WindowText), c.fixActive ? active : dimmed);
        EXPECT_EQ(w.FadersTracks->FaderQty, c.faderQty);
        EXPECT_EQ(w.FadersTracks->PageQty, c.pageQty);
        EXPECT_EQ(w.FadersVardelos->Colourful, c.vardelo == ExecPerVardelo);
    }
}

TEST_F(ExportOptions, OnlyTheGrandMA2SegmentWorks) {
    WindowExportMaster& w = open();
    EXPECT_EQ(w.SegmentedButton1->selectedSegment(), 1);
    EXPECT_EQ(settings().ExportType, ExportTypeGrandMA2);
    // The segments on either side of the working one answer with a message, after which both the
    // selection and the stored type are back where they were.
    for (int segment : {0, 2}) {
        SCOPED_TRACE(segment);
        // Emptied on each pass, because the comparison below asks for exactly one message.
        messages.clear();
        w.SegmentedButton1->segment(segment)->click();
        EXPECT_EQ(messages.pro, QStringList{"Coming Soon..."});
        EXPECT_EQ(w.SegmentedButton1->selectedSegment(), 1);
        EXPECT_EQ(settings().ExportType, ExportTypeGrandMA2);
    }
}

TEST_F(ExportOptions, NumberFieldsWriteThePoolNumbersAndTheLatency) {
    WindowExportMaster& w = open();
    struct Case {
        QLineEdit* field;
        const char* typed;
        // A pointer to member lets one table cover three settings; it is applied to the live
        // settings object in the loop.
        qint64 ExportSettings::*member;
        qint64 value;
    };
    // The last case leaves the field empty, which stores 0 for the time being. A 0 does not
    // outlast the next refresh, which raises a pool number below 1 to 1.
    const QList<Case> cases = {
        {w.TextField1, "101", &ExportSettings::FirstSequencePoolID, 101},
        {w.TextField2, "7", &ExportSettings::FirstTimecodePoolID, 7},
        {w.TextField3, "12", &ExportSettings::pGlobalNegativeOffsetFrames, 12},
        {w.TextField1, "", &ExportSettings::FirstSequencePoolID, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clearing is itself a change of text. In the case with nothing to type, it is what writes
        // the 0.
        c.field->clear();
        QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(settings().*(c.member), c.value);
    }
    // Digits only, at most four in the pool fields and two in the latency field.
    w.TextField1->clear();
    // The letter is refused and the digits go on, giving 1234; the 5 would be a fifth digit and is
    // refused too.
    QTest::keyClicks(w.TextField1, "12a345");
    EXPECT_EQ(w.TextField1->text(), "1234");
    w.TextField3->clear();
    QTest::keyClicks(w.TextField3, "123");
    EXPECT_EQ(w.TextField3->text(), "12");
}

TEST_F(ExportOptions, RangeLabelsFollowTheGroupingTheTicksAndTheFields) {
    // Three ticked tracks and two ticked marker types take part in the counts below. The unticked
    // extra of each kind would show up as a number that is too high.
    for (int i = 1; i <= 3; ++i)
        addTrack(i, QStringLiteral("T%1").arg(i), i, 1);
    addTrack(4, "Off", 4, 1, 0);
    addType(1, "A", 1);
    addType(2, "B", 2);
    addType(3, "Off", 3, "Goto", 0, 0);
    struct Case {
        ExportTypesVardelos vardelo;
        ExportTypesTracks tracks;
        ExportTimecodes timecode;
        QString first;
        QString sequenceLabel, timecodeLabel;
        bool timecodeRow;
    };
    // A label shows first number + count - 1. A sequence per type and a page per track need 2 * 3
    // = 6 sequences, so 101 runs to 106; a single page needs 2, so 5 runs to 6. Timecodes start at
    // 101: three tracks end at 103, merged tracks at 101, and with TrigTime only the count is 0,
    // which gives 100 in a hidden row.
    const QList<Case> cases = {
        {ExecPerVardelo, ExportTracksPagePerTrack, ExportTimecodePerTrack, "101", "to 106", "to 103", true},
        {SingleExecAllVardelos, ExportTracksSingleExec, ExportTimecodeMergeTracks, "101", "to 101", "to 101",
         true},
        {SingleExecAllVardelos, ExportTracksExecPerTrack, ExportTimecodeTrigTimeOnly, "101", "to 103",
         "to 100", false},
        {ExecPerVardelo, ExportTracksSinglePage, ExportTimecodePerTrack, "5", "to 6", "to 103", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequenceLabel.toStdString());
        settings().pVardeloExport = c.vardelo;
        settings().pTrackExport = c.tracks;
        settings().pTimecodeExport = c.timecode;
        settings().FirstTimecodePoolID = 101;
        WindowExportMaster& w = open();
        // Setting the text is enough to update the range label at once, with no refresh in
        // between.
        w.TextField1->setText(c.first);
        EXPECT_EQ(w.Label9->text(), c.sequenceLabel);
        EXPECT_EQ(w.Label14->text(), c.timecodeLabel);
        // The casts give the differently typed controls one common type, which the braced list
        // needs for the loop.
        for (QWidget* part : {static_cast<QWidget*>(w.Label14), static_cast<QWidget*>(w.TextField2),
                              static_cast<QWidget*>(w.Label15), static_cast<QWidget*>(w.Canvas2)})
            EXPECT_EQ(part->isVisible(), c.timecodeRow);
    }
    // Ticks follow on the window's next timer tick; with no ticked track an
    // executor per track takes no sequence.
    settings().pVardeloExport = SingleExecAllVardelos;
    settings().pTrackExport = ExportTracksExecPerTrack;
    WindowExportMaster& w = open();
    w.TextField1->setText("1");
    w.lbTrackListExport1->SelectAllOrNone(false);
    // Polls for up to ten seconds, as the label follows the ticks by a timer and not within the
    // call. With no track ticked the range is 1 + 0 - 1 = 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Label9->text() == "to 0"; }, 10000))
        << "the sequence range never followed the unticked tracks; it reads "
        << w.Label9->text().toStdString();

    // Only 1 takes the singular; 0 reads "frames" like the larger numbers.
    for (const auto& [latency, unit] :
         QList<QPair<QString, QString>>{{"1", "frame"}, {"0", "frames"}, {"2", "frames"}}) {
        w.TextField3->setText(latency);
        EXPECT_EQ(w.Label18->text(), unit);
    }
}

TEST_F(ExportOptions, RefreshMakesTheSettingsConsistent) {
    // A value outside the enumeration, as a damaged preferences file might hold. The refresh falls
    // back to one sequence for all types, and the page per track, which belongs to the other pair,
    // falls back with it.
    settings().pVardeloExport = static_cast<ExportTypesVardelos>(5);
    settings().pTrackExport = ExportTracksPagePerTrack;
    settings().FirstSequencePoolID = 0;
    settings().FirstTimecodePoolID = -4;
    settings().pGlobalNegativeOffsetFrames = 3;
    settings().ExportType = ExportTypeSpreadsheet;
    WindowExportMaster& w = open();
    EXPECT_EQ(settings().pVardeloExport, SingleExecAllVardelos);
    EXPECT_EQ(settings().pTrackExport, ExportTracksSingleExec);
    EXPECT_EQ(settings().FirstSequencePoolID, 1);
    EXPECT_EQ(settings().FirstTimecodePoolID, 1);
    // A valid setting has to survive: the refresh corrects single values and does not reset the
    // whole object to its defaults.
    EXPECT_EQ(settings().pGlobalNegativeOffsetFrames, 3);
    EXPECT_EQ(settings().ExportType, ExportTypeGrandMA2);
    // The fields must show the corrected numbers, not those found when the window opened.
    EXPECT_EQ(w.TextField1->text(), "1");
    EXPECT_EQ(w.TextField2->text(), "1");
    EXPECT_EQ(w.TextField3->text(), "3");
    EXPECT_EQ(w.buttonVardeloPlaybacks->currentOption(), "Combine In One Sequence");
}

TEST_F(ExportOptions, SingleGroupingsShowTheTopMostNumbersWithoutWritingThem) {
    struct Case {
        ExportTypesVardelos vardelo;
        ExportTypesTracks tracks;
        QStringList pageCells, execCells; // shown, top to bottom
    };
    // Pages empty, 7, 3 from the top; executors empty, 0, 9.
    const QList<Case> cases = {
        {SingleExecAllVardelos, ExportTracksSingleExec, {"7", "7", "7"}, {"9", "9", "9"}},
        {ExecPerVardelo, ExportTracksSinglePage, {"7", "7", "7"}, {"", "", ""}},
        {SingleExecAllVardelos, ExportTracksExecPerTrack, {"", "7", "3"}, {"", "", "9"}},
        {ExecPerVardelo, ExportTracksPagePerTrack, {"", "7", "3"}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tracks));
        TearDown();
        SetUp();
        // C is unticked and still supplies the shared executor 9, so the search does not look at
        // ticks.
        const QList<qint64> ids = {addTrack(1, "A", QVariant(), QVariant()), addTrack(2, "B", 7, 0),
                                   addTrack(3, "C", 3, 9, 0)};
        settings().pVardeloExport = c.vardelo;
        settings().pTrackExport = c.tracks;
        // Cleared after the tracks are added and before the window is made, so that opening it is
        // covered by the check as well.
        App().SaveNeeded = false;
        WindowExportMaster& w = open();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(w.lbTrackListExport1->cellText(i, 3), c.pageCells[i]) << "row " << i;
            EXPECT_EQ(w.lbTrackListExport1->cellText(i, 4), c.execCells[i]) << "row " << i;
        }
        // The tracks keep their own numbers.
        EXPECT_FALSE(stored("TRACK_LIST", ids[0], "TRACK_EXPORT_PAGE").isValid());
        // The number shown in all rows is for display only. Writing it back would lose what each
        // track needs in a grouping with numbers of its own.
        EXPECT_EQ(storedInt("TRACK_LIST", ids[1], "TRACK_EXPORT_PAGE"), 7);
        EXPECT_EQ(storedInt("TRACK_LIST", ids[2], "TRACK_EXPORT_PAGE"), 3);
        EXPECT_FALSE(stored("TRACK_LIST", ids[0], "TRACK_EXPORT_EXEC_ID").isValid());
        EXPECT_EQ(storedInt("TRACK_LIST", ids[1], "TRACK_EXPORT_EXEC_ID"), 0);
        EXPECT_EQ(storedInt("TRACK_LIST", ids[2], "TRACK_EXPORT_EXEC_ID"), 9);
        EXPECT_FALSE(App().SaveNeeded);
    }
    // With no number anywhere the shared page and executor are 1.
    TearDown();
    SetUp();
    const qint64 lone = addTrack(1, "A");
    WindowExportMaster& w = open();
    // The fallback of 1 is shown as well without being stored, so the track still counts as having
    // no number.
    EXPECT_EQ(w.lbTrackListExport1->cellText(0, 3), "1");
    EXPECT_EQ(w.lbTrackListExport1->cellText(0, 4), "1");
    EXPECT_FALSE(stored("TRACK_LIST", lone, "TRACK_EXPORT_PAGE").isValid());
}

TEST_F(ExportOptions, LookingAtTheWindowKeepsEveryTracksOwnNumbers) {
    // Numbers set for one executor per track; the stored grouping is the
    // default single executor.
    const QList<qint64> ids = {addTrack(1, "A", 1, 1), addTrack(2, "B", 1, 2), addTrack(3, "C", 2, 1)};
    // Takes the moment of the check as text for the failure trace, since the same expectations run
    // twice.
    const auto expectOwnNumbers = [&](const char* when) {
        SCOPED_TRACE(when);
        const QList<std::pair<qint64, qint64>> own = {{1, 1}, {1, 2}, {2, 1}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(storedInt("TRACK_LIST", ids[i], "TRACK_EXPORT_PAGE"), own[i].first) << "row " << i;
            EXPECT_EQ(storedInt("TRACK_LIST", ids[i], "TRACK_EXPORT_EXEC_ID"), own[i].second) << "row " << i;
        }
    };
    App().SaveNeeded = false;
    WindowExportMaster& w = open();
    EXPECT_EQ(settings().pTrackExport, ExportTracksSingleExec);
    // Closing writes the preferences, but it must leave the tracks and the project's need to be
    // saved alone.
    w.close();
    expectOwnNumbers("open and closed");
    EXPECT_FALSE(App().SaveNeeded);

    // Through every grouping and back to one executor per track.
    WindowExportMaster& again = open();
    // The three presses and Restore Default pass through the groupings that show a shared number
    // or a blank executor. The track press after them returns to the one in which both numbers are
    // the track's own.
    click(again.buttonVardeloPlaybacks); // single page
    click(again.buttonTrackPlaybacks);   // page per track
    click(again.buttonVardeloPlaybacks); // single executor
    click(again.buttonLoadDefaults);
    ASSERT_EQ(settings().pTrackExport, ExportTracksSingleExec);
    click(again.buttonTrackPlaybacks);
    ASSERT_EQ(settings().pTrackExport, ExportTracksExecPerTrack);
    expectOwnNumbers("after every grouping");
    EXPECT_FALSE(App().SaveNeeded);
    QStringList pages, execs;
    for (int row = 0; row < 3; ++row) {
        pages << again.lbTrackListExport1->cellText(row, 3);
        execs << again.lbTrackListExport1->cellText(row, 4);
    }
    // The cells are read too, since correct stored numbers would not show whether the list still
    // displayed a shared one.
    EXPECT_EQ(pages, (QStringList{"1", "1", "2"}));
    EXPECT_EQ(execs, (QStringList{"1", "2", "1"}));
}

TEST_F(ExportOptions, RestoreDefaultShowsTheDefaultsAndKeepsTheSharedObject) {
    // The address is kept because the settings are reached through this shared pointer. Restoring
    // must change the object in place, or a holder of the old address would miss the defaults.
    ExportSettings* shared = ModuleGlobal::currentExportSettings;
    // The settings below are moved off their defaults first, so that a control left out of the
    // restore shows its old value.
    settings().pVardeloExport = ExecPerVardelo;
    settings().pTrackExport = ExportTracksPagePerTrack;
    settings().pTimecodeExport = ExportTimecodeTrigTimeOnly;
    settings().SetPoolAppearance = true;
    settings().SetCueAppearance = true;
    settings().VardeloNameAsInfoColumn = false;
    settings().FirstSequencePoolID = 50;
    settings().FirstTimecodePoolID = 60;
    settings().pGlobalNegativeOffsetFrames = 4;
    WindowExportMaster& w = open();
    click(w.buttonLoadDefaults);
    EXPECT_EQ(ModuleGlobal::currentExportSettings, shared);
    EXPECT_EQ(w.buttonVardeloPlaybacks->currentOption(), "Combine In One Sequence");
    EXPECT_EQ(w.buttonTrackPlaybacks->currentOption(), "All Tracks On Single Executor");
    EXPECT_EQ(w.buttonAppearancePools->currentOption(), "Default Pool Appearance");
    // Follows from the restored grouping: one sequence for all types has no use for the pool
    // colours option.
    EXPECT_FALSE(w.buttonAppearancePools->isVisible());
    EXPECT_EQ(w.buttonAppearanceCues->currentOption(), "Default Cue Appearance");
    EXPECT_EQ(w.buttonInfoColumn->currentOption(), "Set info Column to Vardelo Type Name");
    EXPECT_EQ(w.buttonTimecodePool->currentOption(), "Timecode Pool Per Track");
    EXPECT_EQ(w.TextField1->text(), "1");
    EXPECT_EQ(w.TextField2->text(), "1");
    EXPECT_EQ(w.TextField3->text(), "0");
    EXPECT_EQ(settings().ExportType, ExportTypeGrandMA2);
    EXPECT_EQ(settings().pTimecodeExport, ExportTimecodePerTrack);
    // Nothing is written until the window closes.
    EXPECT_FALSE(QFile::exists(prefsFile));
}

TEST_F(ExportOptions, ClosingWritesThePreferencesWithTheExportSettings) {
    for (const char* how : {"close button", "Ctrl+W"}) {
        SCOPED_TRACE(how);
        // Removes the file of the previous pass, so each way of closing has to write its own.
        QFile::remove(prefsFile);
        WindowExportMaster& w = open();
        w.TextField1->setText("321");
        // A changed field stays in the shared settings; the file must not appear before the window
        // closes.
        EXPECT_FALSE(QFile::exists(prefsFile));
        if (QByteArray(how) == "Ctrl+W") {
            w.activateWindow();
            // The shortcut is sent to the window as a key press and needs it to be active, which
            // the window system may grant with some delay.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 30000));
            QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier);
        } else {
            w.close();
        }
        EXPECT_FALSE(w.isVisible());
        QFile file(prefsFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Looks for the typed number, so a file written from settings older than the last edit
        // does not pass.
        EXPECT_TRUE(file.readAll().contains("321"));
    }
}

TEST_F(ExportOptions, EscapeAndReturnInAFieldNeitherCloseNorPressAnything) {
    WindowExportMaster& w = open();
    // Return and Enter are separate keys in Qt, the second being the one on the keypad, so each
    // needs its own pass.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(int(key));
        QTest::keyClick(w.TextField1, key);
        EXPECT_TRUE(w.isVisible());
        // A key that reached one of the other segments would have left its "Coming Soon..."
        // message here.
        EXPECT_TRUE(messages.all().isEmpty());
        EXPECT_EQ(w.SegmentedButton1->selectedSegment(), 1);
    }
    EXPECT_FALSE(QFile::exists(prefsFile));
}

} // namespace

namespace {

TEST_F(ExportOptions, BackgroundIsLightOnlyOnALightDesktopWithoutForcedDarkness) {
    struct Case {
        bool forceDark, systemDark;
        QRgb colour;
    };
    // The light colour needs both flags to be off; forced darkness wins over a light desktop.
    const QList<Case> cases = {
        {true, false, 0x161616}, {true, true, 0x161616}, {false, true, 0x161616}, {false, false, 0xECECEC}};
    // Remembered because the desktop mode is state outside this window, and it is put back after
    // the cases for the tests that follow.
    const bool wasDark = systemIsInDarkMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.forceDark) + std::to_string(c.systemDark));
        ForceDarkModeAlways = c.forceDark;
        setSystemIsInDarkMode(c.systemDark);
        // Opened only after both flags are set, so that the background is drawn for this case from
        // the start.
        WindowExportMaster& w = open();
        const QImage picture = w.Background->grab().toImage();
        // The mask drops the alpha byte, leaving red, green and blue for the comparison with the
        // table.
        EXPECT_EQ(picture.pixel(5, 600) & 0xFFFFFF, c.colour);
    }
    setSystemIsInDarkMode(wasDark);
    // The select icons of both lists never show.
    WindowExportMaster& w = open();
    for (IconMute* icon :
         {w.IconSelectAll, w.IconSelectNone, w.IconSelectAllMarkerTypes, w.IconSelectNoneMarkerTypes})
        EXPECT_FALSE(icon->isVisible());
}

} // namespace
