// The checks before an export: the clash rules of both lists as pure
// functions, and the whole gate of the Export button, one rule at a time.
#include "ExportWindowFixture.h"

#include "controls/IconGenericButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "export/window/ExportValidation.h"
#include "export/window/lbMarkerTypeExportNew.h"
#include "export/window/lbTrackListExportNew.h"

#include <functional>

using namespace ModuleGlobal;
using ExportValidation::NumberRow;
using ExportValidation::TrackFlags;
using ExportValidation::TrackRow;

namespace {

// Each row is a tick and a number as text, and the result holds one flag per row in the same
// order. Ticked rows are compared with each other by value, so "7" and "07" flag both their rows.
// An empty text must not be turned into 0 on the way, or {"", "0"} would clash.
TEST(ExportValidationRules, MarkerTypeExecutorClashes) {
    struct Case {
        const char* name;
        qint64 grouping;
        QList<NumberRow> rows;
        QVector<bool> flagged;
    };
    const QList<Case> cases = {
        {"two ticked fives clash, an unticked five does not",
         ExecPerVardelo,
         {{true, "5"}, {true, "5"}, {false, "5"}},
         {true, true, false}},
        {"a ticked and an unticked five", ExecPerVardelo, {{true, "5"}, {false, "5"}}, {false, false}},
        {"two ticked types without a number", ExecPerVardelo, {{true, ""}, {true, ""}}, {true, true}},
        {"one ticked type without a number", ExecPerVardelo, {{true, ""}}, {false}},
        {"numbers compare by value", ExecPerVardelo, {{true, "7"}, {true, "07"}}, {true, true}},
        {"\"01\" and \"1\" are the same executor", ExecPerVardelo, {{true, "01"}, {true, "1"}}, {true, true}},
        {"an empty number equals only an empty one",
         ExecPerVardelo,
         {{true, ""}, {true, "0"}},
         {false, false}},
        {"one sequence for all types checks nothing",
         SingleExecAllVardelos,
         {{true, "5"}, {true, "5"}},
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole vectors also pins the length and order of the result: a missing or extra
        // flag fails the case even if the clashing rows are marked correctly.
        EXPECT_EQ(ExportValidation::markerTypeExecFlags(c.rows, c.grouping), c.flagged);
    }
}

// A row is tick, page, executor. The grouping decides what counts as a clash: the page alone with
// a page per track, the page and executor as a pair with an executor per track, and nothing with a
// single executor or a single page.
TEST(ExportValidationRules, TrackPageAndExecutorClashes) {
    struct Case {
        const char* name;
        qint64 grouping;
        QList<TrackRow> rows;
        QVector<TrackFlags> flagged;
    };
    // The first flag is for the page, the second for the executor. No case expects the executor
    // flagged by itself, since an executor clashes only together with its page.
    const TrackFlags none{false, false}, page{true, false}, both{true, true};
    // The pair has to match within one other row. In {1/1, 1/2, 2/1} the first row shares its page
    // with the second and its executor with the third, yet no two rows share both, so looking for
    // doubles column by column would flag it wrongly.
    const QList<Case> cases = {
        {"page per track: doubled page",
         ExportTracksPagePerTrack,
         {{true, "5", "1"}, {true, "5", "2"}},
         {page, page}},
        {"page per track: one of them unticked",
         ExportTracksPagePerTrack,
         {{true, "5", "1"}, {false, "5", "1"}},
         {none, none}},
        {"page per track: two missing pages",
         ExportTracksPagePerTrack,
         {{true, "", "1"}, {true, "", "2"}},
         {page, page}},
        {"page per track: executors never clash",
         ExportTracksPagePerTrack,
         {{true, "1", "7"}, {true, "2", "7"}},
         {none, none}},
        {"page per track: 7 and 07 are the same page",
         ExportTracksPagePerTrack,
         {{true, "7", "1"}, {true, "07", "2"}},
         {page, page}},
        {"executor per track: page from one row, executor from another",
         ExportTracksExecPerTrack,
         {{true, "1", "1"}, {true, "1", "2"}, {true, "2", "1"}},
         {none, none, none}},
        {"executor per track: 01/1 and 1/01 are the same pair",
         ExportTracksExecPerTrack,
         {{true, "01", "1"}, {true, "1", "01"}, {true, "1", "2"}},
         {both, both, none}},
        {"executor per track: two tracks without numbers",
         ExportTracksExecPerTrack,
         {{true, "", ""}, {true, "", ""}},
         {both, both}},
        {"executor per track: an unticked partner does not count",
         ExportTracksExecPerTrack,
         {{true, "3", "4"}, {false, "3", "4"}},
         {none, none}},
        {"executor per track: the same pair",
         ExportTracksExecPerTrack,
         {{true, "1", "1"}, {true, "1", "1"}},
         {both, both}},
        {"executor per track: same page, other executor",
         ExportTracksExecPerTrack,
         {{true, "1", "1"}, {true, "1", "2"}},
         {none, none}},
        {"single executor never clashes",
         ExportTracksSingleExec,
         {{true, "1", "1"}, {true, "1", "1"}},
         {none, none}},
        {"single page never clashes",
         ExportTracksSinglePage,
         {{true, "1", "1"}, {true, "1", "1"}},
         {none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportValidation::trackFlags(c.rows, c.grouping), c.flagged);
    }
}

// With trigger times only, the styles must contain at least one Goto and no Temp, so an empty list
// fails for want of a Goto. The other two timecode choices are accepted here even with a Temp
// style or no styles.
TEST(ExportValidationRules, TimecodeChoiceAndPlaybackStyles) {
    struct Case {
        qint64 timecode;
        QStringList styles;
        bool fits;
    };
    const QList<Case> cases = {
        {ExportTimecodeTrigTimeOnly, {"Goto", "Go"}, true},
        {ExportTimecodeTrigTimeOnly, {"Go"}, false},
        {ExportTimecodeTrigTimeOnly, {}, false},
        // A Temp playback gets no trigger time of its own: it needs a timecode object.
        {ExportTimecodeTrigTimeOnly, {"Goto", "Temp"}, false},
        {ExportTimecodeMergeTracks, {"Temp", "Go"}, true},
        {ExportTimecodePerTrack, {}, true},
    };
    for (const Case& c : cases) {
        // These cases have no name, so the trace is built from their inputs, for example
        // "Goto,Temp timecode " followed by the number of the choice.
        SCOPED_TRACE(c.styles.join(",").toStdString() + " timecode " + std::to_string(c.timecode));
        EXPECT_EQ(ExportValidation::timecodeChoiceFitsStyles(c.timecode, c.styles), c.fits);
    }
}

// The Export button's gate. A valid project (two ticked marker types on their
// own executors, two tracks on their own pages, trigger times only) passes;
// each case breaks one rule.
class ExportGate : public ExportWindowFixture {
public:
    using ExportWindowFixture::settings;
    // The row IDs that makeValidProject() gets from its inserts, kept so that a case can change
    // exactly one row of the valid project.
    struct Project {
        qint64 typeA, typeB, trackA, trackB;
    };
    // Both tracks share executor 1 on purpose. With a page per track that is no clash, and it lets
    // the executor-per-track case produce a doubled pair by changing a single page. Type A's Goto
    // is what satisfies the timecode rule here, so turning it into Go is enough to break that
    // rule.
    Project makeValidProject() {
        settings().pVardeloExport = ExecPerVardelo;
        settings().pTrackExport = ExportTracksPagePerTrack;
        settings().pTimecodeExport = ExportTimecodeTrigTimeOnly;
        Project p;
        p.typeA = addType(1, "Hits", 1, "Goto");
        p.typeB = addType(2, "Drops", 2, "Go");
        p.trackA = addTrack(1, "Intro", 1, 1);
        p.trackB = addTrack(2, "Outro", 2, 1);
        addMarker(p.trackA, p.typeA, 1.0);
        return p;
    }
    // Public because the case lambdas call it through an ExportGate reference, which C++ does not
    // allow for a protected member from the derived test class. A failing ASSERT_TRUE leaves only
    // this helper, not the calling test.
    void setColumn(const QString& table, qint64 id, const QString& column, const QVariant& value) {
        // SQL placeholders can stand for values but not for names, so the table and column are
        // joined into the text while the value and ID are bound.
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                                     column + QStringLiteral(" = ? WHERE ID = ?"),
                                                 {value, QVariant(id)}));
    }
};

// Cancelled is the result of a passed gate here: no destination folder is set, so the export gets
// as far as asking for one and ends there. Refused and NoMarkerTypes mean that it stopped before
// the question.
TEST_F(ExportGate, EachRuleStopsTheExportAloneAndAllPassingStartsIt) {
    using Start = WindowExportMaster::ExportStart;
    const QString duplicates = QString::fromLatin1(ExportValidation::kDuplicatesMessage);
    const QString timecode = QString::fromLatin1(ExportValidation::kTimecodeNeededMessage);
    // breakRule changes settings or stored rows of a fresh valid project. An empty messages list
    // means that the press must not report anything, which also holds for NoMarkerTypes.
    struct Case {
        const char* name;
        std::function<void(ExportGate&, const Project&)> breakRule;
        Start start;
        QStringList messages;
    };
    const QString T = QStringLiteral("TRACK_LIST"), M = QStringLiteral("MARKER_TYPES");
    const QList<Case> cases = {
        {"all rules pass", [](ExportGate&, const Project&) {}, Start::Cancelled, {}},
        {"doubled marker-type executor",
         [&](ExportGate& g, const Project& p) { g.setColumn(M, p.typeB, "MARKER_TYPE_EXPORT_EXEC_ID", 1); },
         Start::Refused,
         {duplicates}},
        {"missing marker-type executors",
         [&](ExportGate& g, const Project& p) {
             // One executor becomes NULL and the other 0. The expected refusal needs both to count
             // as the same missing number, although the pure rule keeps "" and "0" apart.
             g.setColumn(M, p.typeA, "MARKER_TYPE_EXPORT_EXEC_ID", QVariant());
             g.setColumn(M, p.typeB, "MARKER_TYPE_EXPORT_EXEC_ID", 0);
         },
         Start::Refused,
         {duplicates}},
        {"doubled page with a page per track",
         [&](ExportGate& g, const Project& p) { g.setColumn(T, p.trackB, "TRACK_EXPORT_PAGE", 1); },
         Start::Refused,
         {duplicates}},
        {"missing pages with a page per track",
         [&](ExportGate& g, const Project& p) {
             // The same pairing of NULL and 0 as for the marker types, now for the pages, so both
             // ways of storing no page must meet as equals.
             g.setColumn(T, p.trackA, "TRACK_EXPORT_PAGE", QVariant());
             g.setColumn(T, p.trackB, "TRACK_EXPORT_PAGE", 0);
         },
         Start::Refused,
         {duplicates}},
        {"doubled page and executor with an executor per track",
         [&](ExportGate& g, const Project& p) {
             // One sequence for all types switches off the executor check of the marker types, so
             // the refusal has to come from the tracks.
             g.settings().pVardeloExport = SingleExecAllVardelos;
             g.settings().pTrackExport = ExportTracksExecPerTrack;
             // Track B moves from 2/1 to 1/1, which is track A's page and executor. Doubling the
             // page alone would not be a clash if the executors differed.
             g.setColumn(T, p.trackB, "TRACK_EXPORT_PAGE", 1);
         },
         Start::Refused,
         {duplicates}},
        {"no Goto marker type without a timecode object",
         [&](ExportGate& g, const Project& p) {
             // Leaves the styles Go and Go, so no Goto remains.
             g.setColumn(M, p.typeA, "MARKER_TYPE_EXPORT_PLAYBACK_STYLE", "Go");
         },
         Start::Refused,
         {timecode}},
        {"a Temp marker type without a timecode object",
         [&](ExportGate& g, const Project& p) {
             // Type A is still a Goto, so it is the Temp alone that stops this export.
             g.setColumn(M, p.typeB, "MARKER_TYPE_EXPORT_PLAYBACK_STYLE", "Temp");
         },
         Start::Refused,
         {timecode}},
        {"no marker types at all",
         [&](ExportGate& g, const Project&) {
             // (With trigger times only the timecode check would speak first.)
             g.settings().pTimecodeExport = ExportTimecodePerTrack;
             ModuleDatabase::RemoveAllRows(QStringLiteral("MARKER_TYPES"), QString(), QVariant());
         },
         Start::NoMarkerTypes,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run SetUp() before the body and runs TearDown() once after it.
        // Starting each round with TearDown() keeps the calls paired, and the last round's SetUp()
        // is matched by the framework. Without the rebuild, a broken rule would carry over into
        // the next case.
        TearDown();
        SetUp();
        const Project p = makeValidProject();
        // The rule is broken before the window opens, so the window starts out with the broken
        // project.
        c.breakRule(*this, p);
        WindowExportMaster& w = open();
        // Drops whatever was reported while the window opened, leaving the messages of the press
        // alone to be compared.
        messages.clear();
        EXPECT_EQ(w.IconGenericButtonExport_Pressed(), c.start);
        EXPECT_EQ(messages.pro, c.messages);
        // The folder is asked for only when the export really starts.
        EXPECT_EQ(destination.asked, c.start == Start::Cancelled ? 1 : 0);
        // The flag stands for number clashes only: a refusal over the timecode choice must leave
        // it false.
        EXPECT_EQ(settings().ErrorsExist, c.messages == QStringList{duplicates});
    }
}

TEST_F(ExportGate, ClashesScrolledOutOfViewStillStopTheExport) {
    settings().pVardeloExport = ExecPerVardelo;
    settings().pTrackExport = ExportTracksPagePerTrack;
    addType(1, "Hits", 1);
    // Tracks 1 to 28 get their own page and tracks 29 and 30 both get page 29, so the clash sits
    // in rows 28 and 29, counted from zero.
    for (int i = 1; i <= 30; ++i)
        addTrack(i, QStringLiteral("Track %1").arg(i), i >= 29 ? 29 : i, 1);
    WindowExportMaster& w = open();
    // Only the first ten or so rows fit; the doubled pages are at the bottom.
    ASSERT_LT(w.lbTrackListExport1->rowAt(w.lbTrackListExport1->viewport()->height() - 1), 28);
    // The check must cover every row of the list, not just the ones in view.
    EXPECT_EQ(w.IconGenericButtonExport_Pressed(), WindowExportMaster::ExportStart::Refused);
    EXPECT_EQ(messages.pro, QStringList{QString::fromLatin1(ExportValidation::kDuplicatesMessage)});
    EXPECT_EQ(destination.asked, 0);
}

// A refusal must not stick: the second press has to judge the numbers afresh and clear
// ErrorsExist. The counter of folder questions runs on across both presses, so 0 and then 1 shows
// that only the second got through.
TEST_F(ExportGate, CorrectingAClashLetsTheNextPressGoOn) {
    const Project p = makeValidProject();
    setColumn(QStringLiteral("MARKER_TYPES"), p.typeB, "MARKER_TYPE_EXPORT_EXEC_ID", 1);
    WindowExportMaster& w = open();
    click(w.IconGenericButtonExport);
    EXPECT_EQ(messages.pro.size(), 1);
    EXPECT_EQ(destination.asked, 0);
    // The user types 2 for the second type: a Return in row 1 stores it.
    dialogs.popupAnswers = {enterReturn("2")};
    // Row 1 is the second type and column 2 its executor. The answer has to be queued before this
    // call, because the call opens the entry that uses it up.
    w.lbMarkerTypeExportNew1->CellClickCode(1, 2);
    click(w.IconGenericButtonExport);
    EXPECT_EQ(destination.asked, 1);
    EXPECT_FALSE(settings().ErrorsExist);
}

// The order matters: judged by its stored Temp, the enabled type would fail the check for trigger
// times only. Rewritten to Goto first, it passes, and the press gets as far as the folder
// question.
TEST_F(ExportGate, CombinedGroupingTurnsEnabledTypesIntoGotoBeforeTheTimecodeCheck) {
    settings().pVardeloExport = SingleExecAllVardelos;
    settings().pTimecodeExport = ExportTimecodeTrigTimeOnly;
    const qint64 temp = addType(1, "Strobe", 1, "Temp");
    const qint64 off = addType(2, "Off", 2, "Go", 0, 0);
    addTrack(1, "Intro", 1, 1);
    WindowExportMaster& w = open();
    // Cleared after the project is built and the window is open, so that a true value later can
    // come only from the press.
    App().SaveNeeded = false;
    EXPECT_EQ(w.IconGenericButtonExport_Pressed(), WindowExportMaster::ExportStart::Cancelled);
    EXPECT_EQ(stored("MARKER_TYPES", temp, "MARKER_TYPE_EXPORT_PLAYBACK_STYLE").toString(), "Goto");
    // A type not enabled for export keeps its style.
    EXPECT_EQ(stored("MARKER_TYPES", off, "MARKER_TYPE_EXPORT_PLAYBACK_STYLE").toString(), "Go");
    // The rewrite is a change of the project like any other.
    EXPECT_TRUE(App().SaveNeeded);
}

TEST_F(ExportGate, NoEnabledMarkerTypeFailsTheTimecodeCheckInTheCombinedGrouping) {
    settings().pTimecodeExport = ExportTimecodeTrigTimeOnly;
    // The type's style is Goto, but the two zeros leave it out of the export, so its style must
    // not count. The check then sees no styles and refuses. As the row still exists, the result is
    // Refused and not NoMarkerTypes.
    addType(1, "Off", 1, "Goto", 0, 0);
    addTrack(1, "Intro", 1, 1);
    WindowExportMaster& w = open();
    EXPECT_EQ(w.IconGenericButtonExport_Pressed(), WindowExportMaster::ExportStart::Refused);
    EXPECT_EQ(messages.pro, QStringList{QString::fromLatin1(ExportValidation::kTimecodeNeededMessage)});
}

TEST_F(ExportGate, AnEmptiedDestinationFieldIsRaisedToOneBeforeTheExport) {
    addType(1, "Hits", 1);
    addTrack(1, "Intro", 1, 1);
    WindowExportMaster& w = open();
    w.TextField1->setText(QString());
    // Emptying the field stores 0 at once. Checking that first proves that the 1 found later comes
    // from the press, which corrects both the setting and the text shown.
    EXPECT_EQ(settings().FirstSequencePoolID, 0);
    w.IconGenericButtonExport_Pressed();
    EXPECT_EQ(settings().FirstSequencePoolID, 1);
    EXPECT_EQ(w.TextField1->text(), "1");
}

} // namespace
