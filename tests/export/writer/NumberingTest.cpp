// Numbering of exported markers into console sequences and cues, in every
// grouping mode, with the numbers written back into MARKERS.
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"

using namespace ModuleGlobal;

namespace {

// What one marker must hold in MARKERS after a run. The rows of kWorkedCases fill it by position,
// so the order of the fields matters.
struct Expected {
    qint64 sequence, cue, page, exec;
    QString name;
};

// The project of the worked example: Intro (offset 0) and Finale (offset
// 600); types Choreo and Lighting; M1 Intro/Choreo/10 s, M2
// Intro/Lighting/20 s, M3 Finale/Lighting/5 s.
struct WorkedCase {
    // Shown through SCOPED_TRACE, so a failing check names its row.
    const char* title;
    ExportTypesTracks mode;
    // Place of each track. Mode 1 groups by page and executor of the track, while mode 3 takes the
    // page from here and the executor from the type.
    qint64 introPage, introExec, finalePage, finaleExec;
    // Executors of the types, which decide the grouping in modes 2 and 3; modes 0 and 1 leave them
    // out of the numbers.
    qint64 choreoExec, lightingExec;
    bool fixLighting;
    Expected m1, m2, m3;
    // The store and label lines, in order: "S<seq>.<cue>" for a cue, "L<seq>" for a sequence.
    QString skeleton;
};

// In mode 0 the sequence is named after the time of the run, so this text matches only while the
// writer's Clock returns fixedTime().
const QString kModeZeroName = QStringLiteral("Vardelos 2021-03-04 18:05:09");

// Rows are filled by position, so a new field in WorkedCase must be added at the same place in
// each row. Mode 3 as an example: M1 lies on 1.1, M2 on 1.2 and M3 on 2.2, which gives sequences
// 101, 102 and 103. With Lighting fixed, M3 joins M2 in sequence 102, cue 1, page 1, and 103 is
// not opened.
const WorkedCase kWorkedCases[] = {
    {"mode 0: one sequence for everything",
     ExportTracksSingleExec,
     1,
     1,
     1,
     1,
     1,
     2,
     false,
     {101, 1, 1, 1, kModeZeroName},
     {101, 2, 1, 1, kModeZeroName},
     {101, 3, 1, 1, kModeZeroName},
     "S101.1 L101 S101.2 S101.3"},
    {"mode 1: executor per track",
     ExportTracksExecPerTrack,
     1,
     1,
     1,
     2,
     1,
     2,
     false,
     {101, 1, 1, 1, "Intro"},
     {101, 2, 1, 1, "Intro"},
     {102, 1, 1, 2, "Finale"},
     "S101.1 L101 S101.2 S102.1 L102"},
    {"mode 2: single page",
     ExportTracksSinglePage,
     1,
     1,
     1,
     1,
     1,
     2,
     false,
     {101, 1, 1, 1, "Choreo"},
     {102, 1, 1, 2, "Lighting"},
     {102, 2, 1, 2, "Lighting"},
     "S101.1 L101 S102.1 L102 S102.2"},
    {"mode 3: page per track",
     ExportTracksPagePerTrack,
     1,
     1,
     2,
     1,
     1,
     2,
     false,
     {101, 1, 1, 1, "Choreo"},
     {102, 1, 1, 2, "Lighting"},
     {103, 1, 2, 2, "Lighting"},
     "S101.1 L101 S102.1 L102 S103.1 L103"},
    {"mode 3 with Lighting fixed",
     ExportTracksPagePerTrack,
     1,
     1,
     2,
     1,
     1,
     2,
     true,
     {101, 1, 1, 1, "Choreo"},
     {102, 1, 1, 2, "Lighting"},
     {102, 1, 1, 2, "Lighting"},
     "S101.1 L101 S102.1 L102"},
};

// Adds a compact view of the command lines and a check of the written numbers to the project
// fixture. Tests fill the tables, call writeXMLData01_CUES and then compare both results.
class Numbering : public ExportProject {
protected:
    // An empty project and a new writer for one more case of a table.
    void freshProject(ExportTypesTracks mode) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(ModuleDatabase::dba_InitDB());
        ModuleDatabase::dbaCreateTables();
        // The new writer drops the lines and counters of the case before. The assignment also
        // replaces its members, so Settings has to be set again after it; Clock is not set here,
        // so callers should not compare the time-based name of mode 0.
        writer = XmlWriteTimecode();
        writer.Settings = &settings;
        // Only the mode changes; the other settings carry over from the case before.
        settings.pTrackExport = mode;
    }

    // "S<seq>.<cue>" and "L<seq>" for the store and sequence label lines.
    QString skeleton() const {
        // The patterns are anchored at the start, so "Assign Sequence 1 Cue 1 ..." and "Store Page
        // 1.4" add nothing. For example, Store Sequence 1 Cue 2 "b" becomes S1.2.
        static const QRegularExpression store(QStringLiteral("^Store Sequence (\\d+) Cue (\\d+) "));
        static const QRegularExpression label(QStringLiteral("^Label Sequence (\\d+) \""));
        QStringList parts;
        for (const QString& line : commandLines()) {
            if (const auto m = store.match(line); m.hasMatch())
                parts << QStringLiteral("S%1.%2").arg(m.captured(1), m.captured(2));
            else if (const auto l = label.match(line); l.hasMatch())
                parts << QStringLiteral("L") + l.captured(1);
        }
        return parts.join(QLatin1Char(' '));
    }

    // EXPECT instead of ASSERT reports each wrong column in one run. An invalid value converts to
    // 0, so tests that care about a missing number ask isValid() instead.
    void expectNumbers(qint64 marker, const Expected& e) {
        const MarkerNumbers n = numbersOf(marker);
        EXPECT_EQ(n.sequence.toLongLong(), e.sequence);
        EXPECT_EQ(n.cue.toLongLong(), e.cue);
        EXPECT_EQ(n.page.toLongLong(), e.page);
        EXPECT_EQ(n.exec.toLongLong(), e.exec);
        EXPECT_EQ(n.sequenceName.toString(), e.name);
    }
};

TEST_F(Numbering, WorkedExampleInEveryMode) {
    for (const WorkedCase& c : kWorkedCases) {
        SCOPED_TRACE(c.title);
        // Each row starts from an empty database, so no marker of the row before can take a cue or
        // shift the sequence numbers.
        ASSERT_TRUE(ModuleDatabase::dba_InitDB());
        ModuleDatabase::dbaCreateTables();
        writer = XmlWriteTimecode();
        writer.Settings = &settings;
        // Must follow the assignment of the new writer, which would otherwise discard it. Without
        // the fixed time the mode 0 name could not be compared.
        writer.Clock = [] { return fixedTime(); };
        settings.FirstSequencePoolID = 101;
        settings.pTrackExport = c.mode;

        // The last two arguments are the track's page and executor.
        const qint64 intro = addTrack(1, "Intro", 0.0, 30, c.introPage, c.introExec);
        const qint64 finale = addTrack(2, "Finale", 600.0, 30, c.finalePage, c.finaleExec);
        const qint64 choreo = addType(1, "Choreo", c.choreoExec);
        // Only a Temp type can be fixed.
        const qint64 lighting =
            addType(2, "Lighting", c.lightingExec, c.fixLighting ? "Temp" : "Goto", c.fixLighting ? 1 : 0);
        const qint64 m1 = addMarker(intro, choreo, 10.0);
        const qint64 m2 = addMarker(intro, lighting, 20.0);
        // M3 has the smallest time within its track but the table expects it as cue 3 in mode 0,
        // so markers are not numbered by their track time alone; with the offset of 600 it lies at
        // 605 s.
        const qint64 m3 = addMarker(finale, lighting, 5.0);

        EXPECT_TRUE(writer.writeXMLData01_CUES());
        expectNumbers(m1, c.m1);
        expectNumbers(m2, c.m2);
        expectNumbers(m3, c.m3);
        // Compares the order of the lines as well: a label stands right after the first cue of its
        // sequence, and later cues get none.
        EXPECT_EQ(skeleton(), c.skeleton);
    }
    // Checked after the loop, so it covers the runs of all rows.
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join("\n").toStdString();
}

// Compares the complete list, so an extra or misplaced line fails too. Page 4 and executor 7 of
// the track give 1.4.7, and the type's executor 1 is not used in this mode. The label loses the
// exclamation mark but keeps the colon, and the second cue repeats neither label nor assignment.
TEST_F(Numbering, SequenceLinesFollowTheFirstCueWithItsNumbers) {
    settings.pTrackExport = ExportTracksExecPerTrack;
    const qint64 t = addTrack(1, "Song: One!", 0.0, 30, 4, 7);
    const qint64 type = addType(1, "Hit", 1);
    addMarker(t, type, 1.0, "a");
    addMarker(t, type, 2.0, "b");
    writer.writeXMLData01_CUES();
    EXPECT_EQ(commandLines(), (QStringList{
                                  "Store Sequence 1 Cue 1 \"a\"",
                                  "Assign Sequence 1 Cue 1 /info=\"Hit\"",
                                  "Label Sequence 1 \"Song: One\"",
                                  "Store Page 1.4",
                                  "Assign Sequence 1 At Page 1.4.7",
                                  "Store Sequence 1 Cue 2 \"b\"",
                                  "Assign Sequence 1 Cue 2 /info=\"Hit\"",
                              }));
}

// The group in mode 1 is the pair of page and executor: A and B on 1.3 share sequence 1 as cues 1
// and 2, while C on 2.3 opens sequence 2 and its cues start at 1 again.
TEST_F(Numbering, ModeOneSplitsOnPageOrExecutorOnly) {
    settings.pTrackExport = ExportTracksExecPerTrack;
    const qint64 type = addType(1, "Hit", 1);
    // A and B share page and executor: one sequence, named per marker by its own track.
    const qint64 a = addTrack(1, "A", 0.0, 30, 1, 3);
    const qint64 b = addTrack(2, "B", 0.0, 30, 1, 3);
    // C has the same executor on another page: a sequence of its own.
    const qint64 c = addTrack(3, "C", 0.0, 30, 2, 3);
    const qint64 ma = addMarker(a, type, 1.0);
    const qint64 mb = addMarker(b, type, 1.0);
    const qint64 mc = addMarker(c, type, 1.0);
    writer.writeXMLData01_CUES();
    EXPECT_EQ(numbersOf(ma).sequence.toLongLong(), 1);
    EXPECT_EQ(numbersOf(mb).sequence.toLongLong(), 1);
    EXPECT_EQ(numbersOf(mb).cue.toLongLong(), 2);
    EXPECT_EQ(numbersOf(mb).sequenceName.toString(), "B");
    EXPECT_EQ(numbersOf(mc).sequence.toLongLong(), 2);
    EXPECT_EQ(numbersOf(mc).cue.toLongLong(), 1);
    // The label is written once, with the first cue, so it carries A's name even though B's marker
    // stores "B" in its own row.
    EXPECT_TRUE(commandLines().contains("Label Sequence 1 \"A\""));
}

// The dot keeps different places apart. Page 1 with executor 23 and page 12 with executor 3 would
// both read "123" when simply joined; as "1.23" and "12.3" they differ and the second marker opens
// sequence 2.
TEST_F(Numbering, ModeThreeComparesPageDotExecutorTexts) {
    EXPECT_EQ(XmlWriteTimecode::PageDotExec(3, 12), "3.12");
    EXPECT_EQ(XmlWriteTimecode::PageDotExec(-1, 0), "-1.0");
    settings.pTrackExport = ExportTracksPagePerTrack;
    const qint64 p1 = addTrack(1, "P1", 0.0, 30, 1, 1);
    const qint64 p12 = addTrack(2, "P12", 0.0, 30, 12, 1);
    const qint64 e23 = addType(1, "E23", 23);
    const qint64 e3 = addType(2, "E3", 3);
    const qint64 first = addMarker(p1, e23, 1.0);
    const qint64 second = addMarker(p12, e3, 1.0);
    writer.writeXMLData01_CUES();
    EXPECT_EQ(numbersOf(first).sequence.toLongLong(), 1);
    EXPECT_EQ(numbersOf(second).sequence.toLongLong(), 2);
}

// Loose takes sequence 20 and the first Strobe marker opens 21. Every later Strobe marker, on the
// same page or another one, receives the numbers of that first marker: 21, cue 1, page 1, executor
// 9.
TEST_F(Numbering, ModeThreeFixedTypeKeepsOneCueAcrossPages) {
    settings.pTrackExport = ExportTracksPagePerTrack;
    settings.FirstSequencePoolID = 20;
    const qint64 page1 = addTrack(1, "One", 0.0, 30, 1, 1);
    const qint64 page2 = addTrack(2, "Two", 0.0, 30, 2, 1);
    const qint64 page3 = addTrack(3, "Three", 0.0, 30, 3, 1);
    const qint64 loose = addType(1, "Loose", 1);
    const qint64 fixed = addType(2, "Strobe", 9, "Temp", 1);
    addMarker(page1, loose, 1.0);
    const qint64 f1 = addMarker(page1, fixed, 2.0);
    const qint64 f1b = addMarker(page1, fixed, 3.0);
    const qint64 f2 = addMarker(page2, fixed, 1.0);
    const qint64 f3 = addMarker(page3, fixed, 1.0);
    writer.writeXMLData01_CUES();
    for (qint64 m : {f1, f1b, f2, f3}) {
        SCOPED_TRACE(m);
        const MarkerNumbers n = numbersOf(m);
        EXPECT_EQ(n.sequence.toLongLong(), 21);
        EXPECT_EQ(n.cue.toLongLong(), 1);
        EXPECT_EQ(n.page.toLongLong(), 1);
        EXPECT_EQ(n.exec.toLongLong(), 9);
        EXPECT_EQ(n.sequenceName.toString(), "Strobe");
    }
    const QStringList lines = commandLines();
    // Four markers but one store line, because the later ones only reuse the cue. The space after
    // 21 keeps longer numbers such as 210 from matching.
    EXPECT_EQ(lines.filter(QRegularExpression("^Store Sequence 21 ")).size(), 1);
    // Page 1 comes from the first fixed marker and executor 9 from the type.
    EXPECT_TRUE(lines.contains("Fix Executor 1.9"));
    // Pages 2 and 3 hold only the fixed type: they open no sequence.
    EXPECT_EQ(lines.filter(QRegularExpression("^Label Sequence ")).size(), 2);
}

// The type has its fix flag set in each case, so only the mode and the style decide whether it
// takes effect.
TEST_F(Numbering, AFixFlagCountsOnlyForATempTypeWithAPagePerTrack) {
    struct Case {
        const char* title;
        ExportTypesTracks mode;
        const char* style;
        bool fixed;
    };
    const Case cases[] = {
        {"page per track, Temp", ExportTracksPagePerTrack, "Temp", true},
        {"page per track, Goto", ExportTracksPagePerTrack, "Goto", false},
        {"page per track, Go", ExportTracksPagePerTrack, "Go", false},
        {"single page, Temp", ExportTracksSinglePage, "Temp", false},
        {"single executor, Temp", ExportTracksSingleExec, "Temp", false},
        {"executor per track, Temp", ExportTracksExecPerTrack, "Temp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        freshProject(c.mode);
        const qint64 one = addTrack(1, "One", 0.0, 30, 1, 1);
        const qint64 two = addTrack(2, "Two", 0.0, 30, 2, 1);
        const qint64 type = addType(1, "Strobe", 9, c.style, 1);
        addMarker(one, type, 1.0);
        const qint64 later = addMarker(two, type, 1.0);
        writer.writeXMLData01_CUES();
        // Both sides are negated: the list of Fix lines must be empty exactly when the case is not
        // fixed.
        EXPECT_EQ(commandLines().filter(QRegularExpression("^Fix Executor ")).isEmpty(), !c.fixed);
        // A fixed type keeps the one cue of its first marker, on its first page.
        EXPECT_EQ(numbersOf(later).page.toLongLong() == 1,
                  c.fixed || c.mode == ExportTracksSingleExec || c.mode == ExportTracksSinglePage);
    }
}

// Page and executor are searched separately from the top, and both NULL and 0 count as no number.
// The page is 7 from B, whose executor 0 is skipped, so executor 9 comes from C. In single page
// mode the executor is the type's 4 instead.
TEST_F(Numbering, SingleGroupingsUseTheTopMostTracksNumbersForEveryTrack) {
    struct Case {
        const char* title;
        ExportTypesTracks mode;
        QString assign; // the sequence's place
    };
    // From the top: no numbers, page 7 executor 0, page 3 executor 9.
    const Case cases[] = {
        {"single executor: the top-most page and executor", ExportTracksSingleExec,
         "Assign Sequence 1 At Page 1.7.9"},
        {"single page: the top-most page, the type's executor", ExportTracksSinglePage,
         "Assign Sequence 1 At Page 1.7.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        freshProject(c.mode);
        const qint64 a = addTrack(1, "A", 0.0, 30, QVariant(), QVariant());
        // B is not exported, yet its page still counts in the search. Its marker gets no check
        // below for that reason.
        const qint64 b = addTrack(2, "B", 0.0, 30, 7, 0, /*exported*/ 0);
        const qint64 d = addTrack(3, "C", 0.0, 30, 3, 9);
        const qint64 type = addType(1, "Hit", 4);
        const qint64 ma = addMarker(a, type, 1.0);
        addMarker(b, type, 2.0);
        const qint64 md = addMarker(d, type, 3.0);
        writer.writeXMLData01_CUES();
        const QStringList lines = commandLines();
        EXPECT_TRUE(lines.contains(c.assign)) << lines.join("\n").toStdString();
        // One assignment in total shows that the tracks share a single sequence despite their
        // different pages.
        EXPECT_EQ(lines.filter(QRegularExpression("^Assign Sequence \\d+ At Page")).size(), 1);
        for (qint64 m : {ma, md}) {
            EXPECT_EQ(numbersOf(m).page.toLongLong(), 7);
            EXPECT_EQ(numbersOf(m).exec.toLongLong(), c.mode == ExportTracksSingleExec ? 9 : 4);
        }
    }
    // No track with a number: page 1 and executor 1.
    freshProject(ExportTracksSingleExec);
    // Page 0 and a NULL executor are both passed over, which leaves the defaults of 1.
    const qint64 t = addTrack(1, "T", 0.0, 30, 0, QVariant());
    addMarker(t, addType(1, "Hit", 4), 1.0);
    writer.writeXMLData01_CUES();
    EXPECT_TRUE(commandLines().contains("Assign Sequence 1 At Page 1.1.1"));
}

// The counting still runs for the other export types: Plain uses up sequence 1 without being
// written, so the repeated Fixed marker gets sequence 2, cue 1.
TEST_F(Numbering, OnlyGrandMA2GetsLinesAndNumbers) {
    for (const ExportTypes type : {ExportTypeSpreadsheet, ExportTypeGrandMA3}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The same writer serves both passes, so its lines are emptied first.
        writer.LuaCmd.clear();
        settings.ExportType = type;
        settings.pTrackExport = ExportTracksPagePerTrack;
        ASSERT_TRUE(ModuleDatabase::dba_InitDB());
        ModuleDatabase::dbaCreateTables();
        const qint64 t = addTrack(1, "T", 0.0, 30, 1, 1);
        const qint64 plain = addType(1, "Plain", 1);
        const qint64 fixed = addType(2, "Fixed", 2, "Temp", 1);
        const qint64 m1 = addMarker(t, plain, 1.0);
        addMarker(t, fixed, 2.0);
        const qint64 repeated = addMarker(t, fixed, 3.0);
        writer.writeXMLData01_CUES();
        EXPECT_TRUE(writer.LuaCmd.isEmpty());
        EXPECT_FALSE(numbersOf(m1).sequence.isValid());
        // The later markers of a fixed type are written by the numbering itself.
        EXPECT_EQ(numbersOf(repeated).sequence.toLongLong(), 2);
        EXPECT_EQ(numbersOf(repeated).cue.toLongLong(), 1);
    }
}

// The marker exists but its track is switched off, so nothing is left to number. This is a message
// and not a failure: the call still returns true.
TEST_F(Numbering, NoExportedMarkerShowsTheMessageOnce) {
    const qint64 t = addTrack(1, "Off", 0.0, 30, 1, 1, /*exported*/ 0);
    addMarker(t, addType(1, "Hit", 1), 1.0);
    EXPECT_TRUE(writer.writeXMLData01_CUES());
    EXPECT_EQ(messages.pro,
              QStringList{"There were no Vardelos to export using the current settings. Objects will be "
                          "empty."});
    EXPECT_TRUE(writer.LuaCmd.isEmpty());
}

// Tracks with NULL and with 0 fall into the same group, so C's marker becomes cue 3 of sequence 1.
// Unlike in the single modes, 0 is not replaced by 1 here and the place reads 1.0.0.
TEST_F(Numbering, NullPageAndExecutorCountAsZero) {
    settings.pTrackExport = ExportTracksExecPerTrack;
    const qint64 type = addType(1, "Hit", 1);
    const qint64 a = addTrack(1, "A", 0.0, 30, QVariant(), QVariant());
    const qint64 b = addTrack(2, "B", 0.0, 30, QVariant(), QVariant());
    const qint64 c = addTrack(3, "C", 0.0, 30, 0, 0);
    const qint64 ma = addMarker(a, type, 1.0);
    addMarker(b, type, 1.0);
    const qint64 mc = addMarker(c, type, 1.0);
    writer.writeXMLData01_CUES();
    EXPECT_EQ(numbersOf(mc).sequence.toLongLong(), 1);
    EXPECT_EQ(numbersOf(mc).cue.toLongLong(), 3);
    EXPECT_EQ(numbersOf(ma).page.toLongLong(), 0);
    EXPECT_TRUE(commandLines().contains("Assign Sequence 1 At Page 1.0.0"));
}

TEST_F(Numbering, ARunClearsThePreviousNumbersButKeepsTheExecutor) {
    settings.pTrackExport = ExportTracksExecPerTrack;
    const qint64 type = addType(1, "Hit", 1);
    const qint64 kept = addTrack(1, "Kept", 0.0, 30, 1, 1);
    const qint64 dropped = addTrack(2, "Dropped", 0.0, 30, 1, 6);
    addMarker(kept, type, 1.0);
    const qint64 m = addMarker(dropped, type, 1.0);
    writer.writeXMLData01_CUES();
    // Makes sure that there are numbers to clear; without them the checks after the second run
    // would prove nothing.
    ASSERT_EQ(numbersOf(m).sequence.toLongLong(), 2);

    ASSERT_TRUE(
        ModuleDatabase::dbaUpdateSQL("UPDATE TRACK_LIST SET TRACK_EXPORT = 0 WHERE ID = ?", {dropped}));
    // A second writer stands for a later export of the same project, now without the dropped
    // track.
    XmlWriteTimecode second;
    second.Settings = &settings;
    second.writeXMLData01_CUES();
    const MarkerNumbers n = numbersOf(m);
    EXPECT_FALSE(n.sequence.isValid());
    EXPECT_FALSE(n.cue.isValid());
    EXPECT_FALSE(n.page.isValid());
    EXPECT_FALSE(n.sequenceName.isValid());
    // The executor outlives the clearing, so a valid executor does not show that a marker took
    // part in the latest run; the sequence does.
    EXPECT_EQ(n.exec.toLongLong(), 6);
}

// The executors follow each other as 5, 6, 5 and give sequences 1, 2 and 3. A sequence that was
// left is not picked up again.
TEST_F(Numbering, AGroupThatComesBackGetsANewSequence) {
    // Mode 2 orders by the marker type's sorting number: two types on one
    // executor separated by a third stay two sequences.
    settings.pTrackExport = ExportTracksSinglePage;
    const qint64 t = addTrack(1, "T", 0.0, 30, 1, 1);
    const qint64 a = addType(1, "A", 5);
    const qint64 b = addType(2, "B", 6);
    const qint64 c = addType(3, "C", 5);
    // All three markers share the time 1.0, so their order comes from the types.
    const qint64 ma = addMarker(t, a, 1.0);
    addMarker(t, b, 1.0);
    const qint64 mc = addMarker(t, c, 1.0);
    writer.writeXMLData01_CUES();
    EXPECT_EQ(numbersOf(ma).sequence.toLongLong(), 1);
    EXPECT_EQ(numbersOf(mc).sequence.toLongLong(), 3);
}

} // namespace
