// The console command lines of sequences and cues, the escaping of user
// texts and the number texts.
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "export/writer/ExportQueryRow.h"

using namespace ModuleGlobal;

namespace {

// Tests compare the generated lines as plain command text. The helpers here set up the inputs: a
// bundle of settings, a query row with known numbers, and a call that returns only the lines of
// one cue.
class CommandLines : public ExportProject {
protected:
    // The settings of the worked example.
    void workedSettings() {
        settings.pVardeloExport = ExecPerVardelo;
        settings.pTrackExport = ExportTracksSinglePage;
        settings.pTimecodeExport = ExportTimecodeTrigTimeOnly;
        settings.VardeloNameAsInfoColumn = true;
        settings.SetCueAppearance = true;
        settings.SetPoolAppearance = true;
        // A latency given in frames is divided by the track's rate, so 2 frames at 25 fps move a
        // trigger 0.08 s earlier.
        settings.pGlobalNegativeOffsetFrames = 2;
        settings.FirstSequencePoolID = 101;
        mPreferences->pUseFadeTimesForMarkers = true;
    }

    // Fields that are not set here keep their defaults. With position 10.0, no offset and no
    // latency, the row gives TrigTime=10, and its fade of 1.0 gives Fade=1.0.
    ExportQueryRow rowOf(const QString& typeName, const QString& style,
                         const QString& note = QStringLiteral("x")) {
        ExportQueryRow row;
        row.markerTypeName = typeName;
        row.playbackStyle = style;
        row.note = note;
        row.position = 10.0;
        row.trackFrameRate = 30;
        row.fade = 1.0;
        return row;
    }

    QStringList cueLines(qint64 sequence, qint64 cue, const ExportQueryRow& row) {
        // The writer appends to LuaCmd, so without this the result would also hold the lines of
        // earlier calls in the same test.
        writer.LuaCmd.clear();
        writer.GenerateCueLine(1, 1, sequence, QStringLiteral("S"), cue, row);
        return commandLines();
    }
};

TEST_F(CommandLines, WorkedExample) {
    workedSettings();
    const qint64 track = addTrack(1, "Show", 60.0, 25, 1, 1);
    const qint64 lighting = addType(1, "Lighting", 5, "Goto", 1, "Color6_Blue");
    // The expected trigger is position plus track offset minus latency: 12.5 + 60.0 - 2 / 25 =
    // 72.42.
    const qint64 drop = addMarker(track, lighting, 12.5, "Drop 1", 2.5);
    writer.writeXMLData01_CUES();

    // No Fix line although the type's flag is set: a single page does not use it.
    EXPECT_EQ(writer.LuaCmd, (QStringList{
                                 "CMD('Store Sequence 101 Cue 1 \"Drop 1\"');",
                                 "CMD('Assign Sequence 101 Cue 1 /Fade=2.5');",
                                 "CMD('Assign Sequence 101 Cue 1 /Trig=Timecode');",
                                 "CMD('Assign Sequence 101 Cue 1 /TrigTime=72.42');",
                                 "CMD('Assign Sequence 101 Cue 1 /info=\"Lighting\"');",
                                 "CMD('Appearance Sequence 101 Cue 1 /r=18 /g=38 /b=83');",
                                 "CMD('Label Sequence 101 \"Lighting\"');",
                                 "CMD('Store Page 1.1');",
                                 "CMD('Assign Sequence 101 At Page 1.1.5');",
                                 "CMD('Appearance Sequence 101 /r=18 /g=38 /b=83');",
                             }));
    // The same numbers must also be written back to the marker's row. The executor is the type's
    // 5, not the track's 1, and the sequence starts at FirstSequencePoolID.
    const MarkerNumbers n = numbersOf(drop);
    EXPECT_EQ(n.page.toLongLong(), 1);
    EXPECT_EQ(n.exec.toLongLong(), 5);
    EXPECT_EQ(n.sequence.toLongLong(), 101);
    EXPECT_EQ(n.sequenceName.toString(), "Lighting");
    EXPECT_EQ(n.cue.toLongLong(), 1);
    // Writing numbers into MARKERS changes the project, so the export has to leave it marked for
    // saving.
    EXPECT_TRUE(App().SaveNeeded);

    // A later Temp cue is stored, deleted again and cue 1 relabelled.
    EXPECT_EQ(cueLines(102, 2, rowOf("Pyro", "Temp", "Bang")),
              (QStringList{"Store Sequence 102 Cue 2 \"Bang\"", "Delete Sequence 102 Cue 2 /noconfirm",
                           "Label Sequence 102 Cue 1 \"Pyro\""}));
}

// Three things decide the lines of a cue: whether its style is Temp, whether it is the first cue,
// and which settings are on. Each case lists the complete output, so an extra line fails as well
// as a missing one.
TEST_F(CommandLines, WhichCueLinesAreWritten) {
    struct Case {
        const char* title;
        ExportTypesVardelos grouping;
        ExportTimecodes timecode;
        bool fades, info, appearance;
        const char* style;
        qint64 cue;
        QStringList expected;
    };
    // Temp is matched without regard to case. Its first cue keeps info and appearance but gets no
    // fade or trigger. A later Temp cue is stored only, or, with one executor per type, also
    // deleted, with cue 1 relabelled. For other styles the trigger lines appear only in the
    // TrigTimeOnly mode.
    const Case cases[] = {
        {"Temp cue 1 gets no fade and no trigger",
         ExecPerVardelo,
         ExportTimecodeTrigTimeOnly,
         true,
         true,
         true,
         "Temp",
         1,
         {"Store Sequence 7 Cue 1 \"x\"", "Assign Sequence 7 Cue 1 /info=\"T\"",
          "Appearance Sequence 7 Cue 1 /r=18 /g=38 /b=83"}},
        {"Temp cue 2 per type is deleted",
         ExecPerVardelo,
         ExportTimecodeTrigTimeOnly,
         true,
         true,
         true,
         "temp",
         2,
         {"Store Sequence 7 Cue 2 \"x\"", "Delete Sequence 7 Cue 2 /noconfirm",
          "Label Sequence 7 Cue 1 \"T\""}},
        {"Temp cue 2 in one sequence is only stored",
         SingleExecAllVardelos,
         ExportTimecodeTrigTimeOnly,
         true,
         true,
         true,
         "Temp",
         2,
         {"Store Sequence 7 Cue 2 \"x\""}},
        {"Go cue with everything on",
         SingleExecAllVardelos,
         ExportTimecodeTrigTimeOnly,
         true,
         true,
         true,
         "Go",
         3,
         {"Store Sequence 7 Cue 3 \"x\"", "Assign Sequence 7 Cue 3 /Fade=1.0",
          "Assign Sequence 7 Cue 3 /Trig=Timecode", "Assign Sequence 7 Cue 3 /TrigTime=10",
          "Assign Sequence 7 Cue 3 /info=\"T\"", "Appearance Sequence 7 Cue 3 /r=18 /g=38 /b=83"}},
        {"timecode objects carry the times",
         ExecPerVardelo,
         ExportTimecodePerTrack,
         false,
         false,
         false,
         "Goto",
         2,
         {"Store Sequence 7 Cue 2 \"x\""}},
        {"an empty style is not Temp",
         ExecPerVardelo,
         ExportTimecodeMergeTracks,
         true,
         false,
         false,
         "",
         2,
         {"Store Sequence 7 Cue 2 \"x\"", "Assign Sequence 7 Cue 2 /Fade=1.0"}},
    };
    const qint64 type = addType(1, "T", 1, "Goto", 0, "Color6_Blue");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The settings object is shared by all cases, so each case assigns every option it depends
        // on; otherwise a value from the case before would leak in.
        settings.pVardeloExport = c.grouping;
        settings.pTimecodeExport = c.timecode;
        mPreferences->pUseFadeTimesForMarkers = c.fades;
        settings.VardeloNameAsInfoColumn = c.info;
        settings.SetCueAppearance = c.appearance;
        ExportQueryRow row = rowOf("T", c.style);
        // The appearance line looks its colour up by type ID, not by the type's name, so the row
        // needs the ID of a stored type.
        row.markerTypesId = type;
        EXPECT_EQ(cueLines(7, c.cue, row), c.expected);
    }
}

// Both generators must check the export type themselves, since they are called directly here.
// LuaCmd is inspected raw so that a line of any form would be noticed.
TEST_F(CommandLines, NoLinesForOtherConsoles) {
    settings.ExportType = ExportTypeSpreadsheet;
    writer.GenerateCueLine(1, 1, 1, "S", 1, rowOf("T", "Goto"));
    writer.GenerateSequenceProperties(1, "S", 1, 1, rowOf("T", "Goto"));
    EXPECT_TRUE(writer.LuaCmd.isEmpty());
}

TEST_F(CommandLines, TriggerTimes) {
    struct Case {
        double position, offset, rate;
        qint64 latency;
        const char* expected;
    };
    // The time is position + offset - latency / rate. In the second case 0.05 - 2 / 25 is -0.03,
    // which becomes 0. The floor applies only when a latency is set: -5.0 + 1.0 stays -4 without
    // one, while -1.0 with a latency of 3 gives 0.
    const Case cases[] = {
        {12.5, 60.0, 25, 2, "72.42"},     // two frames at 25 fps
        {0.05, 0.0, 25, 2, "0"},          // a latency larger than the time gives 0
        {-5.0, 1.0, 25, 0, "-4"},         // no latency: a negative time is written unchanged
        {1.0, 0.0, 1000, 2, "0.998"},     // milliseconds at 1000
        {-1.0, 0.0, 48, 3, "0"},          // unknown rate: no latency, but still the floor
        {100000.0, 0.0, 30, 0, "100000"}, // never exponent notation
        {3600.0, 0.5, 30, 0, "3600.5"},
    };
    settings.pTimecodeExport = ExportTimecodeTrigTimeOnly;
    // With the info column off, the cue has exactly three lines: store, trigger type and trigger
    // time.
    settings.VardeloNameAsInfoColumn = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        settings.pGlobalNegativeOffsetFrames = c.latency;
        ExportQueryRow row = rowOf("T", "Goto");
        row.position = c.position;
        row.trackOffset = c.offset;
        row.trackFrameRate = c.rate;
        const QStringList lines = cueLines(1, 1, row);
        // This has to be an ASSERT, because the next check reads index 2 and would go out of range
        // on a shorter list.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[2], QStringLiteral("Assign Sequence 1 Cue 1 /TrigTime=") + QLatin1String(c.expected));
    }
}

TEST_F(CommandLines, FadeTexts) {
    // Fades have one decimal place and are rounded, so 1.26 gives 1.3. Below one second the zero
    // before the point is dropped, so 0.5 gives .5.
    const std::pair<double, const char*> cases[] = {{0.0, ".0"},   {0.5, ".5"},     {2.0, "2.0"},
                                                    {1.26, "1.3"}, {12.04, "12.0"}, {123.45, "123.5"}};
    for (const auto& [fade, text] : cases)
        EXPECT_EQ(XmlWriteTimecode::fadeText(fade), QLatin1String(text)) << fade;
}

TEST_F(CommandLines, Escaping) {
    struct Case {
        const char* mode;
        QString text;
        QString expected;
    };
    // In LUA mode an apostrophe gets a backslash because the command sits inside CMD('...').
    // Double quotes, semicolons, ampersands, backslashes and non-ASCII letters are dropped, and
    // the spaces around them stay, hence the double spaces. Line breaks become underscores in both
    // modes, and a mode other than these two gives an empty text.
    const Case cases[] = {
        {"LUA", "Don't", "Don\\'t"},
        {"lua", "Don't", "Don\\'t"},
        {"LUA", "say \"hi\"; & go", "say hi  go"},
        {"LUA", QString::fromUtf8("Caf\u00e9 \\ back"), "Caf  back"},
        {"LUA", "line\nbreak\r", "line_break_"},
        {"LUA", "a,b=c+d (e) #1 50% x@y", "a,b=c+d (e) #1 50% x@y"},
        // The XML writer escapes; the text only loses what a name may not hold.
        {"XML", "Don't <stop>", "Don't <stop>"},
        {"xml", "two\nlines", "two_lines"},
        {"XML", QString("tab\there\vand\fthere"), "tab\there_and_there"},
        {"CSV", "anything", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + c.mode);
        EXPECT_EQ(XmlWriteTimecode::EscapeCharacterReplacer(c.text, QLatin1String(c.mode)), c.expected);
    }
}

TEST_F(CommandLines, LabelsCannotLeaveTheirQuotes) {
    settings.VardeloNameAsInfoColumn = true;
    // Left as it is, this note would close the label's quotes and begin a second command. With its
    // double quotes and semicolons removed, the rest stays inside the label as ordinary text.
    const QStringList lines =
        cueLines(1, 1, rowOf("It's", "Goto", "\"; Delete Sequence 1 Thru /noconfirm; \"'"));
    // commandLines() strips only the CMD wrapper and does not undo escapes, so the backslash
    // before the apostrophe is still visible.
    EXPECT_EQ(lines[0], "Store Sequence 1 Cue 1 \" Delete Sequence 1 Thru /noconfirm \\'\"");
    EXPECT_EQ(lines[1], "Assign Sequence 1 Cue 1 /info=\"It\\'s\"");
}

TEST_F(CommandLines, AnEmptyLabelIsTwoQuotes) {
    settings.VardeloNameAsInfoColumn = false;
    // The quotes are written even for a null note. Under the fixture's default settings no fade,
    // trigger or appearance line follows, so the store line stands alone.
    EXPECT_EQ(cueLines(3, 4, rowOf("T", "Goto", QString())), QStringList{"Store Sequence 3 Cue 4 \"\""});
}

// Palette names are matched without regard to case, as the lower-case orange shows. A colour name
// outside the palette and a type ID that does not exist both fall back to black instead of
// failing.
TEST_F(CommandLines, AppearanceColours) {
    const qint64 blue = addType(1, "B", 1, "Goto", 0, "Color6_Blue");
    const qint64 orange = addType(2, "O", 1, "Goto", 0, "color2_orange");
    const qint64 unknown = addType(3, "U", 1, "Goto", 0, "Mauve");
    EXPECT_EQ(writer.GetAppearanceColor(blue), "/r=18 /g=38 /b=83");
    EXPECT_EQ(writer.GetAppearanceColor(orange), "/r=100 /g=43 /b=32");
    EXPECT_EQ(writer.GetAppearanceColor(unknown), "/r=0 /g=0 /b=0");
    EXPECT_EQ(writer.GetAppearanceColor(999), "/r=0 /g=0 /b=0");
}

TEST_F(CommandLines, SequenceLines) {
    settings.SetPoolAppearance = false;
    ExportQueryRow row = rowOf("T", "Goto");
    // With this flag at 0 and the pool appearance off, only the label, page and assign lines
    // remain. The page is stored before the sequence is assigned to an executor on it.
    row.markerTypeExportFix = 0;
    writer.GenerateSequenceProperties(12, "Don't\nstop", 3, 40, row);
    EXPECT_EQ(commandLines(), (QStringList{"Label Sequence 12 \"Don\\'t_stop\"", "Store Page 1.3",
                                           "Assign Sequence 12 At Page 1.3.40"}));
}

} // namespace
