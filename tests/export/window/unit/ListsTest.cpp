// The two export lists: their rows, the column arithmetic, and every click
// that writes a column of MARKER_TYPES or TRACK_LIST.
#include "ExportWindowFixture.h"

#include "core/global/ModuleGlobal.h"
#include "export/window/lbMarkerTypeExportNew.h"
#include "export/window/lbTrackListExportNew.h"

#include <QPixmap>
#include <QScrollBar>
#include <QTest>

using namespace ModuleGlobal;

namespace {

// Table names for stored(), storedInt() and storedColumn(), so an expectation reads the project
// itself and not the list cell that should mirror it.
const QString M = QStringLiteral("MARKER_TYPES");
const QString T = QStringLiteral("TRACK_LIST");

// The tests here address cells by bare column numbers. In the marker type list 0 is the name, 1
// the tick, 2 the executor, 3 the playback style and 4 Fix. In the track list 0 is the numbered
// name, 1 the plain name, 2 the tick, 3 the page and 4 the executor. Inserting a column in either
// list shifts these numbers throughout the file.
class ExportLists : public ExportWindowFixture {
protected:
    // Dereferences the window, so it may be used only after open().
    lbMarkerTypeExportNew& types() { return *window->lbMarkerTypeExportNew1; }
    lbTrackListExportNew& tracks() { return *window->lbTrackListExport1; }
    // Reads the cells from top to bottom, so the result follows the row order on screen and not
    // the order in which the test added its records.
    QStringList column(ExportListBox& list, int c) {
        QStringList texts;
        for (int r = 0; r < list.rowCount(); ++r)
            texts << list.cellText(r, c);
        return texts;
    }
    // Values come back in the order of the ids passed in, which lets a test list them by creation
    // whatever the sorting on screen.
    QList<qint64> storedColumn(const QString& table, const QList<qint64>& ids, const QString& c) {
        QList<qint64> values;
        for (qint64 id : ids)
            values << storedInt(table, id, c);
        return values;
    }
    // Call it before open(). Both settings are set together because a page per track belongs to
    // the sequence per marker type grouping; the window's refresh would put an unmatched pair
    // right.
    void perType() {
        settings().pVardeloExport = ExecPerVardelo;
        settings().pTrackExport = ExportTracksPagePerTrack;
    }
};

TEST_F(ExportLists, ColumnHitTestAndCentres) {
    addType(1, "A");
    open();
    ASSERT_EQ(types().columnWidthArray, (QList<int>{170, 45, 45, 45, 45}));
    // The widths add up to 350, with columns starting at 0, 170, 215, 260 and 305. A start belongs
    // to its own column, so 169 is still column 0 and 170 is column 1. Positions left of the list
    // or from 350 on fall back to column 0.
    const QList<QPair<int, int>> hits = {{0, 0},   {169, 0}, {170, 1}, {214, 1}, {215, 2},
                                         {349, 4}, {350, 0}, {360, 0}, {-3, 0}};
    for (const auto& [x, c] : hits)
        EXPECT_EQ(types().whatColumnWasClicked(x), c) << "x = " << x;
    // A centre is the column's start plus half its width in whole pixels: 170 / 2 = 85 for the
    // name, then 170 + 22 = 192 for the first column of 45.
    const QList<int> centres = {85, 192, 237, 282, 327};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(types().centreXPosOfColumn(c), centres[c]) << "column " << c;
    // Rows are 40 pixels high, so the centre lies at 20 + 40 * row; row 9 gives 380. No row needs
    // to exist for this, as the list holds one type.
    EXPECT_EQ(types().centreYPosOfRow(0), 20);
    EXPECT_EQ(types().centreYPosOfRow(1), 60);
    EXPECT_EQ(types().centreYPosOfRow(9), 380);
    EXPECT_EQ(types().topY(), 15);
    EXPECT_EQ(types().sizeHalfOfGraphic(), 5);
    // The track list takes its widths from its own width of 325.
    EXPECT_EQ(tracks().columnWidthArray, (QList<int>{186, 0, 31, 46, 46}));
}

TEST_F(ExportLists, TrackNamesFollowTheNumberingOption) {
    const QList<QPair<QString, QString>> cases = {{"'1.' Track Name", "3. Intro"},
                                                  {"'[1]' Track Name", "[3] Intro"},
                                                  {"'1-' Track Name", "3 - Intro"},
                                                  {"No Prefix", "Intro"},
                                                  {"anything else", "Intro"}};
    // A static function of its three arguments, so it is checked before any window exists. An
    // option it does not know gives the plain name.
    for (const auto& [numbering, shown] : cases)
        EXPECT_EQ(lbTrackListExportNew::displayName(numbering, "3", "Intro"), shown);
    // The stored sorting numbers, gaps included.
    mPreferences->pTrackNumbering = "'[1]' Track Name";
    // Number 3 is left out on purpose: the third row must read [4], which a prefix counted from
    // the row would get wrong.
    for (int n : {1, 2, 4})
        addTrack(n, QStringLiteral("T%1").arg(n));
    open();
    EXPECT_EQ(column(tracks(), 0), (QStringList{"[1] T1", "[2] T2", "[4] T4"}));
    // Column 1 keeps the name without its prefix. It has a width of 0, so the user does not see
    // it.
    EXPECT_EQ(column(tracks(), 1), (QStringList{"T1", "T2", "T4"}));
}

TEST_F(ExportLists, MarkerTypeRowsShowTheStoredExportColumns) {
    perType();
    // Added in reverse of their sorting numbers, so that row order and creation order differ. One
    // has executor 0 and the other none at all, and both store a Fix flag of 1.
    const qint64 zero = addType(2, "Zero", 0, "Temp", 1);
    const qint64 none = addType(1, "None", QVariant(), "Go", 1, 0);
    open();
    // In SORTING_NUMBER order.
    EXPECT_EQ(column(types(), 0), (QStringList{"None", "Zero"}));
    EXPECT_FALSE(types().isTicked(0));
    EXPECT_TRUE(types().isTicked(1));
    // A stored executor of 0 shows as an empty cell. The tag still tells it from a missing number:
    // "0" here, and empty for the type without one.
    EXPECT_EQ(types().cellText(1, 2), "");
    EXPECT_EQ(types().cellTag(1, 2), "0");
    EXPECT_EQ(types().cellTag(0, 2), "");
    EXPECT_EQ(column(types(), 3), (QStringList{"Go", "Temp"}));
    // Fix applies to the Temp type with a page per track; the Go type's
    // stored flag does not apply and is left as it is.
    EXPECT_EQ(column(types(), 4), (QStringList{"", "Fix"}));
    // The tag carries the state of Fix, "1" for set and "0" for not set, while the text says
    // whether Fix applies to the row.
    EXPECT_EQ(types().cellTag(1, 4), "1");
    EXPECT_EQ(storedInt(M, none, "MARKER_TYPE_EXPORT_FIX"), 1);
    EXPECT_EQ(storedInt(M, zero, "MARKER_TYPE_EXPORT_FIX"), 1);
}

// Runs with the default settings, which combine all marker types in one sequence; perType() is
// left out for that reason.
TEST_F(ExportLists, CombinedGroupingShowsNoExecutorColumnsAndWritesNothing) {
    const qint64 id = addType(1, "Hits", 4, "Temp", 1);
    open();
    App().SaveNeeded = false;
    window->UpdateUI();
    // The type does store executor 4 and style Temp. The cells are blank because the grouping has
    // no use for them, not because the data is missing.
    EXPECT_EQ(column(types(), 2), QStringList{""});
    EXPECT_EQ(column(types(), 3), QStringList{""});
    EXPECT_EQ(storedInt(M, id, "MARKER_TYPE_EXPORT_FIX"), 1);
    // Clicks on the executor, style and Fix cells do nothing.
    for (int c : {2, 3, 4})
        types().CellClickCode(0, c);
    // A click let through on column 2 would have asked for an entry, and one on column 3 would
    // have moved the style from Temp on to Go.
    EXPECT_TRUE(dialogs.popupRequests.isEmpty());
    EXPECT_EQ(stored(M, id, "MARKER_TYPE_EXPORT_PLAYBACK_STYLE").toString(), "Temp");
}

TEST_F(ExportLists, TickingAMarkerTypeWritesItsEnableFlag) {
    perType();
    const qint64 id = addType(1, "Hits", 5);
    open();
    clickCell(&types(), 0, 1);
    EXPECT_FALSE(types().isTicked(0));
    EXPECT_EQ(storedInt(M, id, "MARKER_TYPE_EXPORT_ENABLE"), 0);
    // Unticking blanks the executor cell but leaves the stored number alone, which is how the 5
    // can return with the next tick.
    EXPECT_EQ(types().cellText(0, 2), "");
    clickCell(&types(), 0, 1);
    EXPECT_TRUE(types().isTicked(0));
    EXPECT_EQ(storedInt(M, id, "MARKER_TYPE_EXPORT_ENABLE"), 1);
    EXPECT_EQ(types().cellText(0, 2), "5");
    // The name acts as the tick: list and project never disagree.
    clickCell(&types(), 0, 0);
    EXPECT_FALSE(types().isTicked(0));
    EXPECT_EQ(storedInt(M, id, "MARKER_TYPE_EXPORT_ENABLE"), 0);
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_TRUE(AutoBackupChangesToSave);
}

// An entry in the executor cell of row 0 is special: it becomes the start of a count down the
// list, where an entry in a later row sets that row alone.
TEST_F(ExportLists, FirstRowExecutorNumbersTheWholeList) {
    struct Case {
        PopupEntryResult answer;
        QList<qint64> stored;
        QStringList shown;
    };
    // Each row gets the entry plus its row index. An empty entry counts from 0, 998 runs on past
    // three digits to 1000, and 007 is taken as the number 7. A 0 written by the count is shown,
    // unlike a 0 read from the project when the window opens.
    const QList<Case> cases = {
        {enterReturn("12"), {12, 13, 14}, {"12", "13", "14"}},
        {enterTab(""), {0, 1, 2}, {"0", "1", "2"}},
        {enterReturn("998"), {998, 999, 1000}, {"998", "999", "1000"}},
        {enterReturn("007"), {7, 8, 9}, {"7", "8", "9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.dataEntered.toStdString());
        // GoogleTest has already run SetUp() before the body and will run TearDown() after it.
        // Calling them in this order gives each case a fresh project and keeps the calls paired.
        TearDown();
        SetUp();
        perType();
        // B is unticked and sits in the middle, so a count that skipped unticked rows would give C
        // the wrong number.
        const QList<qint64> ids = {addType(1, "A", 1), addType(2, "B", 1, "Goto", 0, 0), addType(3, "C", 1)};
        open();
        // Answers must be in place before the click, because the entry is asked for and answered
        // while the click is handled.
        dialogs.popupAnswers = {c.answer};
        clickCell(&types(), 0, 2);
        // Stops the test here if nothing was asked, since first() below must not be called on an
        // empty list.
        ASSERT_EQ(dialogs.popupRequests.size(), 1);
        const PopupEntryRequest& asked = dialogs.popupRequests.first();
        EXPECT_EQ(asked.caption, "A Exec ID");
        EXPECT_EQ(asked.text, "1");
        EXPECT_EQ(asked.validationMask, "999");
        EXPECT_TRUE(asked.useUIColor);
        // The entry takes the colour of the marker type, here the default colour of addType().
        EXPECT_EQ(asked.uiColor, Color6_Blue);
        EXPECT_EQ(asked.within, window.get());
        // Unticked rows are numbered too.
        EXPECT_EQ(storedColumn(M, ids, "MARKER_TYPE_EXPORT_EXEC_ID"), c.stored);
        EXPECT_EQ(column(types(), 2), c.shown);
        EXPECT_EQ(types().cellTag(1, 2), c.shown[1]);
    }
}

TEST_F(ExportLists, ReturnStepsDownTheTickedMarkerTypes) {
    perType();
    // D is the unticked row that has to stop the chain before it reaches E.
    const QList<qint64> ids = {addType(1, "A", 1), addType(2, "B", 2), addType(3, "C", 3),
                               addType(4, "D", 4, "Goto", 0, 0), addType(5, "E", 5)};
    open();
    // One answer more than should be used. Were the chain to run on past the unticked row, 40
    // would turn up in the project.
    dialogs.popupAnswers = {enterReturn("20"), enterReturn("030"), enterReturn("40")};
    // Starts in row 1 because an entry in row 0 would number the whole list instead of stepping
    // down.
    types().CellClickCode(1, 2);
    // Rows 1 and 2 asked; row 3 is unticked and ends the chain.
    EXPECT_EQ(dialogs.popupRequests.size(), 2);
    // 030 is stored as the number 30, although its cell goes on showing the text that was typed.
    EXPECT_EQ(storedColumn(M, ids, "MARKER_TYPE_EXPORT_EXEC_ID"), (QList<qint64>{1, 20, 30, 4, 5}));
    // Outside the first row the entry is kept as typed.
    EXPECT_EQ(types().cellText(2, 2), "030");
    // Tab stores and goes no further.
    dialogs.popupRequests.clear();
    // Assigning the list also drops the answer left over from the chain above, so the next entry
    // is sure to get 7.
    dialogs.popupAnswers = {enterTab("7"), enterReturn("8")};
    types().CellClickCode(1, 2);
    EXPECT_EQ(dialogs.popupRequests.size(), 1);
    EXPECT_EQ(storedColumn(M, ids, "MARKER_TYPE_EXPORT_EXEC_ID"), (QList<qint64>{1, 7, 30, 4, 5}));
    // Return in the last row ends the chain.
    dialogs.popupRequests.clear();
    dialogs.popupAnswers = {enterReturn("50"), enterReturn("60")};
    // Row 4 is the last one and is ticked, so here it is the end of the list, not a missing tick,
    // that ends the chain.
    types().CellClickCode(4, 2);
    EXPECT_EQ(dialogs.popupRequests.size(), 1);
    EXPECT_EQ(storedInt(M, ids[4], "MARKER_TYPE_EXPORT_EXEC_ID"), 50);
}

TEST_F(ExportLists, AnEntryClosedWithoutReturnChangesNothing) {
    perType();
    const QList<qint64> ids = {addType(1, "A", 3), addType(2, "B", 9)};
    open();
    App().SaveNeeded = false;
    // A default-made result counts as cancelled just like Escape. Rows 0 and 1 are both tried, as
    // the first numbers the list and the second starts a chain.
    dialogs.popupAnswers = {escaped(), PopupEntryResult{}};
    types().CellClickCode(0, 2);
    types().CellClickCode(1, 2);
    EXPECT_EQ(storedColumn(M, ids, "MARKER_TYPE_EXPORT_EXEC_ID"), (QList<qint64>{3, 9}));
    EXPECT_EQ(column(types(), 2), (QStringList{"3", "9"}));
    // The flag was cleared after open(), so a raised flag could only come from the two cancelled
    // entries.
    EXPECT_FALSE(App().SaveNeeded);
}

TEST_F(ExportLists, PlaybackStyleCyclesAndFixFollows) {
    perType();
    const qint64 id = addType(1, "A", 1, "Goto", 1);
    open();
    struct Step {
        QString style;
        QString fixText;
        QString fixTag;
        qint64 fixStored;
    };
    // The steps build on one another, one click each, in the cycle Goto, Temp, Go, Goto. The flag
    // of 1 set at the start survives the move into Temp, but leaving Temp for Go clears it in the
    // project, so it is still 0 on the return to Goto.
    const QList<Step> steps = {
        {"Temp", "Fix", "1", 1}, // the stored flag is kept and shown
        {"Go", "", "0", 0},
        {"Goto", "", "0", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.style.toStdString());
        clickCell(&types(), 0, 3);
        EXPECT_EQ(types().cellText(0, 3), s.style);
        EXPECT_EQ(stored(M, id, "MARKER_TYPE_EXPORT_PLAYBACK_STYLE").toString(), s.style);
        EXPECT_EQ(types().cellText(0, 4), s.fixText);
        EXPECT_EQ(types().cellTag(0, 4), s.fixTag);
        EXPECT_EQ(storedInt(M, id, "MARKER_TYPE_EXPORT_FIX"), s.fixStored);
    }
}

TEST_F(ExportLists, FixTogglesOnlyForATempTypeWithAPagePerTrack) {
    perType();
    const qint64 temp = addType(1, "T", 1, "Temp", 0);
    const qint64 go = addType(2, "G", 2, "Go", 0);
    open();
    clickCell(&types(), 0, 4);
    EXPECT_EQ(storedInt(M, temp, "MARKER_TYPE_EXPORT_FIX"), 1);
    EXPECT_EQ(types().cellTag(0, 4), "1");
    clickCell(&types(), 0, 4);
    EXPECT_EQ(storedInt(M, temp, "MARKER_TYPE_EXPORT_FIX"), 0);
    // Switching Fix off leaves the text in place, since Fix still applies to the row; only the tag
    // and the project change.
    EXPECT_EQ(types().cellText(0, 4), "Fix");
    clickCell(&types(), 1, 4);
    EXPECT_EQ(storedInt(M, go, "MARKER_TYPE_EXPORT_FIX"), 0);
    // With a single page the Fix column ignores clicks.
    click(window->buttonTrackPlaybacks);
    // The checks below make sense for a single page only, so the test stops if the button did not
    // lead there.
    ASSERT_EQ(settings().pTrackExport, ExportTracksSinglePage);
    EXPECT_EQ(types().cellText(0, 4), "");
    types().CellClickCode(0, 4);
    // The flag was 0 before this click, so a toggle that got through would read 1.
    EXPECT_EQ(storedInt(M, temp, "MARKER_TYPE_EXPORT_FIX"), 0);
}

// The counterpart to a style change: leaving the Temp style clears the stored flag, but a grouping
// in which Fix does not apply merely hides it.
TEST_F(ExportLists, AFixSetWithAPagePerTrackSurvivesALookAtOtherGroupings) {
    perType();
    const qint64 temp = addType(1, "T", 1, "Temp", 0);
    open();
    clickCell(&types(), 0, 4);
    ASSERT_EQ(storedInt(M, temp, "MARKER_TYPE_EXPORT_FIX"), 1);
    // Cleared after the click on Fix, which is a real change to the project, so that the final
    // check covers the changes of grouping alone.
    App().SaveNeeded = false;
    // Single page, then one sequence for all types, then back.
    click(window->buttonTrackPlaybacks);
    ASSERT_EQ(settings().pTrackExport, ExportTracksSinglePage);
    EXPECT_EQ(types().cellText(0, 4), ""); // shown as not applying
    EXPECT_EQ(storedInt(M, temp, "MARKER_TYPE_EXPORT_FIX"), 1);
    click(window->buttonVardeloPlaybacks);
    ASSERT_EQ(settings().pTrackExport, ExportTracksSingleExec);
    EXPECT_EQ(storedInt(M, temp, "MARKER_TYPE_EXPORT_FIX"), 1);
    // This press returns to a sequence per marker type but lands on a single page, so the track
    // button needs a press as well to reach a page per track.
    click(window->buttonVardeloPlaybacks);
    click(window->buttonTrackPlaybacks);
    ASSERT_EQ(settings().pTrackExport, ExportTracksPagePerTrack);
    EXPECT_EQ(types().cellText(0, 4), "Fix");
    EXPECT_EQ(types().cellTag(0, 4), "1");
    EXPECT_EQ(storedInt(M, temp, "MARKER_TYPE_EXPORT_FIX"), 1);
    EXPECT_FALSE(App().SaveNeeded);
}

TEST_F(ExportLists, SelectAllOrNoneWritesEveryRow) {
    QList<qint64> typeIds, trackIds;
    for (int i = 1; i <= 4; ++i) {
        // Ticks alternate through i % 2, so both lists start with rows 1 and 3 ticked and each
        // call meets rows it must change and rows already right.
        typeIds << addType(i, QStringLiteral("M%1").arg(i), i, "Goto", 0, i % 2);
        trackIds << addTrack(i, QStringLiteral("T%1").arg(i), 1, 1, i % 2);
    }
    open();
    App().SaveNeeded = false;
    types().SelectAllOrNone(true);
    tracks().SelectAllOrNone(false);
    EXPECT_EQ(storedColumn(M, typeIds, "MARKER_TYPE_EXPORT_ENABLE"), (QList<qint64>{1, 1, 1, 1}));
    EXPECT_EQ(storedColumn(T, trackIds, "TRACK_EXPORT"), (QList<qint64>{0, 0, 0, 0}));
    EXPECT_EQ(types().tickedCount(), 4);
    EXPECT_EQ(tracks().tickedCount(), 0);
    EXPECT_TRUE(App().SaveNeeded);
}

TEST_F(ExportLists, TickingATrackWritesItsExportFlag) {
    const qint64 id = addTrack(1, "Intro", 1, 1);
    open();
    clickCell(&tracks(), 0, 2);
    EXPECT_FALSE(tracks().isTicked(0));
    EXPECT_EQ(storedInt(T, id, "TRACK_EXPORT"), 0);
    // A click on the track name switches the tick back, just as a click on the tick cell does.
    clickCell(&tracks(), 0, 0);
    EXPECT_TRUE(tracks().isTicked(0));
    EXPECT_EQ(storedInt(T, id, "TRACK_EXPORT"), 1);
}

TEST_F(ExportLists, TrackNumbersRippleFromTheFirstRow) {
    settings().pTrackExport = ExportTracksExecPerTrack;
    // No track has a page or an executor yet, and B is unticked. Both columns thus start without a
    // count, which decides how the first entry is spread.
    const QList<qint64> ids = {addTrack(1, "A"), addTrack(2, "B", QVariant(), QVariant(), 0),
                               addTrack(3, "C")};
    open();
    // The first column filled counts up, unticked rows included ...
    dialogs.popupAnswers = {enterReturn("1"), enterReturn("101")};
    clickCell(&tracks(), 0, 3);
    ASSERT_EQ(dialogs.popupRequests.size(), 1);
    EXPECT_EQ(dialogs.popupRequests[0].caption, "A Page");
    EXPECT_FALSE(dialogs.popupRequests[0].useUIColor);
    EXPECT_EQ(storedColumn(T, ids, "TRACK_EXPORT_PAGE"), (QList<qint64>{1, 2, 3}));
    // ... and the second takes one number for all.
    clickCell(&tracks(), 0, 4);
    EXPECT_EQ(dialogs.popupRequests[1].caption, "A Exec ID");
    // The pages already differ as 1, 2 and 3, so 101 is repeated: each track gets the same
    // executor on a page of its own. A second count would have given 101, 102 and 103.
    EXPECT_EQ(storedColumn(T, ids, "TRACK_EXPORT_EXEC_ID"), (QList<qint64>{101, 101, 101}));
    EXPECT_EQ(column(tracks(), 4), (QStringList{"101", "101", "101"}));
    // No further entry follows a ripple.
    EXPECT_EQ(dialogs.popupRequests.size(), 2);
}

TEST_F(ExportLists, TrackNumbersAreSharedInTheSingleGroupings) {
    // The row is where the entry is made, and pages and execs are what the project must hold
    // afterwards. The last field is the text of row 1, which is a clicked row in just one of the
    // cases.
    struct Case {
        ExportTypesVardelos vardelo;
        ExportTypesTracks tracks;
        int column;
        QString typed;
        int row;
        QList<qint64> pages, execs;
        QString secondRowText;
    };
    // With one page or executor for all tracks, an entry in any row is copied to the whole column.
    // The fourth case counts in the cells, 8 then 9, while the stored executors stay at 1. The
    // last case has no shared number and counts up from the first row: 998, 999, 1000.
    const QList<Case> cases = {
        {SingleExecAllVardelos, ExportTracksSingleExec, 3, "4", 1, {4, 4, 4}, {1, 1, 1}, "4"},
        {SingleExecAllVardelos, ExportTracksSingleExec, 4, "9", 2, {1, 1, 1}, {9, 9, 9}, "9"},
        {ExecPerVardelo, ExportTracksSinglePage, 3, "6", 2, {6, 6, 6}, {1, 1, 1}, "6"},
        // The executor column does not apply: the cells change, the project does not.
        {ExecPerVardelo, ExportTracksSinglePage, 4, "8", 0, {1, 1, 1}, {1, 1, 1}, "9"},
        {ExecPerVardelo, ExportTracksPagePerTrack, 3, "998", 0, {998, 999, 1000}, {1, 1, 1}, "999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TearDown();
        SetUp();
        settings().pVardeloExport = c.vardelo;
        settings().pTrackExport = c.tracks;
        const QList<qint64> ids = {addTrack(1, "A", 1, 1), addTrack(2, "B", 1, 1, 0), addTrack(3, "C", 1, 1)};
        open();
        dialogs.popupAnswers = {enterReturn(c.typed)};
        // An unticked row's cells take no entry; make the row ticked when needed.
        if (!tracks().isTicked(c.row))
            tracks().CellClickCode(c.row, 2);
        tracks().CellClickCode(c.row, c.column);
        // Return after a shared number must not step down to the next row, as that row has just
        // received the same number.
        EXPECT_EQ(dialogs.popupRequests.size(), 1);
        EXPECT_EQ(storedColumn(T, ids, "TRACK_EXPORT_PAGE"), c.pages);
        EXPECT_EQ(storedColumn(T, ids, "TRACK_EXPORT_EXEC_ID"), c.execs);
        EXPECT_EQ(tracks().cellText(1, c.column), c.secondRowText);
    }
}

TEST_F(ExportLists, ReturnStepsDownTheTickedTracks) {
    settings().pVardeloExport = ExecPerVardelo;
    settings().pTrackExport = ExportTracksPagePerTrack;
    const QList<qint64> ids = {addTrack(1, "A", 1), addTrack(2, "B", 2), addTrack(3, "C", 3),
                               addTrack(4, "D", 4, QVariant(), 0)};
    open();
    // Row 1 takes 7 and row 2 takes 8. D in row 3 is unticked, so the chain ends and 9 stays
    // unused.
    dialogs.popupAnswers = {enterReturn("7"), enterReturn("8"), enterReturn("9")};
    clickCell(&tracks(), 1, 3);
    EXPECT_EQ(dialogs.popupRequests.size(), 2);
    EXPECT_EQ(storedColumn(T, ids, "TRACK_EXPORT_PAGE"), (QList<qint64>{1, 7, 8, 4}));
    // An unticked row takes no entry at all.
    dialogs.popupRequests.clear();
    tracks().CellClickCode(3, 3);
    EXPECT_TRUE(dialogs.popupRequests.isEmpty());
    // An entry closed with Escape writes nothing, also in the first row.
    dialogs.popupAnswers = {escaped()};
    tracks().CellClickCode(0, 3);
    // Row 0 would otherwise number the whole column, so an unchanged column shows that Escape is
    // checked before the count starts.
    EXPECT_EQ(storedColumn(T, ids, "TRACK_EXPORT_PAGE"), (QList<qint64>{1, 7, 8, 4}));
}

TEST_F(ExportLists, ColumnAlreadyRippledComparesNumbers) {
    struct Case {
        QStringList cells;
        bool rippled;
    };
    // Cells are compared by value: an empty cell equals 0 and 05 equals 5. One differing number is
    // enough, wherever it stands, as 1, 1, 2 shows.
    const QList<Case> cases = {
        {{"", "", ""}, false},   {{"0", "", "0"}, false}, {{"5", "05", "5"}, false},
        {{"2", "1", "1"}, true}, {{"1", "1", "2"}, true},
    };
    for (int i = 0; i < 3; ++i)
        addTrack(i + 1, QStringLiteral("T%1").arg(i));
    settings().pTrackExport = ExportTracksExecPerTrack;
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells.join("|").toStdString());
        // Cells are filled directly, with no entry involved, so that the check sees exactly these
        // texts.
        for (int r = 0; r < 3; ++r)
            tracks().setCellText(r, 4, c.cells[r]);
        EXPECT_EQ(tracks().ColumnAlreadyRippled(4), c.rippled);
    }
}

TEST_F(ExportLists, RefreshKeepsTheScrollPositions) {
    // Thirty rows make both lists long enough to scroll. A scroll bar limits its value to its
    // range, so with few rows the 10 and 7 set below would not hold.
    for (int i = 1; i <= 30; ++i) {
        addTrack(i, QStringLiteral("T%1").arg(i), i, 1);
        addType(i, QStringLiteral("M%1").arg(i), i);
    }
    settings().pTrackExport = ExportTracksExecPerTrack;
    open();
    tracks().verticalScrollBar()->setValue(10);
    types().verticalScrollBar()->setValue(7);
    window->UpdateUI();
    EXPECT_EQ(tracks().verticalScrollBar()->value(), 10);
    EXPECT_EQ(types().verticalScrollBar()->value(), 7);
}

TEST_F(ExportLists, ClashesPaintRedAndRaiseTheFlag) {
    perType();
    // Both types are ticked and share executor 5, which is the clash. The two tracks share
    // executor 1 but lie on pages 2 and 3, so they do not clash.
    addType(1, "A", 5);
    addType(2, "B", 5);
    addTrack(1, "X", 2, 1);
    addTrack(2, "Y", 3, 1);
    open();
    // Cleared after open(), because the flag is raised by painting and showing the window may
    // already have painted the lists.
    settings().ErrorsExist = false;
    QPixmap picture(types().viewport()->size());
    // Renders the viewport at once, so the test need not wait for a paint event. The picture
    // itself is not examined, only the flag.
    types().viewport()->render(&picture);
    EXPECT_TRUE(settings().ErrorsExist);
    settings().ErrorsExist = false;
    tracks().viewport()->render(&picture);
    EXPECT_FALSE(settings().ErrorsExist);
}

} // namespace
