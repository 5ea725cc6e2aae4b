// The exported plug-in run by real Lua interpreters against a stand-in of
// the console's Lua interface (console_stub.lua), and compiled for a large
// project.
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/database/Transaction.h"
#include "core/preferences/XmlWritePrefs.h"
#include "support/TempDir.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

using namespace ModuleGlobal;

namespace {

// Exports projects as plug-ins and lets real Lua programs judge the result. LuaRun and
// LuaSortingNumbers run the plug-in under an interpreter with this stub script, which writes a
// record of the console calls, and then check that record and the imported XML copies.
// LargeProject and LargeBody only compile, to see that big bodies stay within Lua's limits. Tests
// skip themselves when the Lua programs they need are not installed. The fixture folder comes from
// a build macro, joined to the file name as adjacent string literals.
const QString kStub = QStringLiteral(VARDELOS_EXPORT_WRITER_FIXTURES "/console_stub.lua");

// An exitCode of -1 covers a program that did not start, one that timed out and one that crashed;
// for a timeout, output says so.
struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    QString output;
};

ProcessResult runProgram(const QString& program, const QStringList& arguments,
                         const QString& workingDirectory) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    // Error messages go into the same output as normal ones, so a failing check can print Lua's
    // own message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProcessResult result;
    result.started = process.waitForStarted(10000);
    if (!result.started)
        return result;
    // Allows up to 120 seconds. After that the process is killed, and the second wait lets it end
    // before the QProcess object goes away.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("timed out");
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    // After a crash QProcess has no meaningful exit code, so -1 takes its place and cannot be
    // mistaken for success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// The lines of a stub's record of one kind ("CMD", "IMPORTED", ...), without
// the kind.
QStringList recordOf(const QStringList& record, const QString& kind) {
    // The kind is matched with its trailing space, so "IMPORT" would not pick up "IMPORTED 5". For
    // "IMPORTED 5" and the kind "IMPORTED" the result is "5".
    QStringList lines;
    for (const QString& line : record)
        if (line.startsWith(kind + QLatin1Char(' ')))
            lines << line.mid(kind.size() + 1);
    return lines;
}

// The cue names and timecode pool document of an imported XML copy.
QStringList cueNamesOf(const QString& xml) {
    QStringList names;
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"Cue")
            names << r.attributes().value("name").toString();
    // A parse error ends the loop like the end of the document does, so it is checked here;
    // otherwise a broken copy would just look like a shorter list.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return names;
}

struct LuaCase {
    const char* interpreter;
    ExportTimecodes timecode;
};

// One test instance runs per interpreter and timecode mode. The usual order is to fill the
// project, export it with exportSmallProject, and hand the returned file to runPlugin.
class LuaRun : public ExportProject, public ::testing::WithParamInterface<LuaCase> {
protected:
    // Two tracks and three playback styles; labels that need escaping.
    void smallProject() {
        // With one executor per type and one page per track, sequences count up from 10 through
        // the types each track uses: Intro gets 10 to 12 for Go's, Step and Flash, Finale gets 13
        // to 15 for Go's, Step and Hold. The expected commands below rely on these numbers.
        settings.pVardeloExport = ExecPerVardelo;
        settings.pTrackExport = ExportTracksPagePerTrack;
        settings.FirstSequencePoolID = 10;
        settings.FirstTimecodePoolID = 5;
        settings.SetCueAppearance = true;
        settings.SetPoolAppearance = true;
        settings.pGlobalNegativeOffsetFrames = 1;
        mPreferences->pUseFadeTimesForMarkers = true;
        const qint64 intro = addTrack(1, "Intro 'A'", 0.0, 25, 1, 1);
        const qint64 finale = addTrack(2, "Finale\\B", 12.0, 30, 2, 1);
        const qint64 go = addType(1, "Go's", 1, "Goto", 0, "Color2_Orange");
        const qint64 step = addType(2, "Step", 2, "Go", 1, "Color6_Blue");
        const qint64 flash = addType(3, "Flash", 3, "Temp", 0, "Color3_Red");
        const qint64 hold = addType(4, "Hold", 4, "Temp", 1, "Color6_Blue");
        addMarker(intro, go, 1.0, "Don't stop", 0.5);
        addMarker(intro, go, 2.0, "a\"b;c&d <e>", 0.0);
        addMarker(intro, step, 3.0, "line\nbreak", 1.0);
        addMarker(intro, flash, 4.0, "boom", 2.0);
        addMarker(intro, flash, 5.0, "bang");
        addMarker(finale, go, 6.0, QString::fromUtf8("caf\u00e9]]>"));
        addMarker(finale, step, 7.0, "x");
        addMarker(finale, hold, 8.0, "held");
    }

    // Runs the exported plug-in; the record's lines, or a failure.
    QStringList runPlugin(const QString& interpreter, const QString& pluginFile) {
        // The plug-in opens its files under the relative path importexport, so the program runs
        // with this folder as its working directory. Lua's io.open does not create folders, hence
        // both are made first.
        const QString console = consoleDir.file("console");
        EXPECT_TRUE(QDir().mkpath(console + "/importexport"));
        EXPECT_TRUE(QDir().mkpath(console + "/imported"));
        const QString recordFile = console + "/record.txt";
        const ProcessResult r = runProgram(interpreter, {kStub, pluginFile, recordFile}, console);
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        // Splitting a text that ends in a newline leaves an empty last element, which is dropped
        // so that last() is the final record line.
        QStringList lines = readTextFile(recordFile).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Exports whatever the project holds at the moment, not just smallProject's rows. The line
    // limit is set on the current writer, so a writer that is to be replaced must be replaced
    // before this call.
    QString exportSmallProject(int linesPerFunction = PluginFiles::kDefaultLinesPerFunction) {
        const QString show = exportDir.file("Show");
        EXPECT_TRUE(QDir().mkpath(show));
        writer.LuaLinesPerFunction = linesPerFunction;
        EXPECT_EQ(exportTo(show), XmlWriteTimecode::Outcome::Exported) << writer.FailureReason.toStdString();
        return show + "/gma2/plugins/Vardelos_PLUGIN.lua";
    }

    // Two separate directories, so the console folder can be wiped between runs while the exported
    // plug-in stays.
    TempDir exportDir, consoleDir;
};

TEST_P(LuaRun, ThePluginRunsAndImportsItsTimecodeObjects) {
    const QString interpreter = QStandardPaths::findExecutable(QLatin1String(GetParam().interpreter));
    if (interpreter.isEmpty())
        GTEST_SKIP() << GetParam().interpreter << " is not installed";
    settings.pTimecodeExport = GetParam().timecode;
    smallProject();
    const QStringList record = runPlugin(interpreter, exportSmallProject());
    ASSERT_FALSE(record.isEmpty());
    // The record's last line is a kind with nothing after its space, and it shows that the script
    // got to its end.
    EXPECT_EQ(record.last(), "DONE ");

    // What the console is asked to do, in order.
    const QStringList commands = recordOf(record, "CMD");
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands[0], "Store Sequence 10 Cue 1 \"Don't stop\"");
    // The note was a"b;c&d <e>: the quote, semicolon and ampersand are dropped, the angle brackets
    // stay. In the same way the newline in "line\nbreak" becomes an underscore.
    EXPECT_TRUE(commands.contains("Store Sequence 10 Cue 2 \"abcd <e>\""));
    EXPECT_TRUE(commands.contains("Label Sequence 10 \"Go's\""));
    EXPECT_TRUE(commands.contains("Assign Sequence 10 Cue 1 /info=\"Go's\""));
    EXPECT_TRUE(commands.contains("Appearance Sequence 10 Cue 1 /r=100 /g=43 /b=32"));
    EXPECT_TRUE(commands.contains("Store Sequence 11 Cue 1 \"line_break\""));
    // Only a Temp type is fixed: "Step" plays "Go", its stored flag does not count.
    EXPECT_TRUE(commands.contains("Fix Executor 2.4"));
    EXPECT_FALSE(commands.contains("Fix Executor 1.2"));
    EXPECT_TRUE(commands.contains("Delete Sequence 12 Cue 2 /noconfirm"));
    // Sequence 13 is Go's on the second track. The accented letter and the two square brackets of
    // the note are gone.
    EXPECT_TRUE(commands.contains("Store Sequence 13 Cue 1 \"caf>\""));
    // Commands before SelectDrive1 belong to the numbering. An import among them would come before
    // the drive is chosen, and a missing SelectDrive1 gives -1 and stops the test.
    const qsizetype drive = commands.indexOf("SelectDrive1");
    ASSERT_GE(drive, 0);
    for (qsizetype i = 0; i < drive; ++i)
        EXPECT_FALSE(commands[i].startsWith("Import")) << commands[i].toStdString();

    // Every timecode object was written, imported well-formed and removed.
    const QStringList imported = recordOf(record, "IMPORTED");
    const QStringList failed = recordOf(record, "IMPORT-FAILED");
    EXPECT_TRUE(failed.isEmpty()) << failed.join('\n').toStdString();
    const QString console = consoleDir.file("console");
    EXPECT_TRUE(QDir(console + "/importexport").isEmpty());
    if (GetParam().timecode == ExportTimecodeTrigTimeOnly) {
        EXPECT_TRUE(imported.isEmpty());
        // Intro's first marker is at 1.0, and one frame of negative offset at 25 frames per second
        // is 0.04, which leaves 0.96.
        EXPECT_TRUE(commands.contains("Assign Sequence 10 Cue 1 /TrigTime=0.96"));
        return;
    }
    const QStringList expectedPools =
        GetParam().timecode == ExportTimecodePerTrack ? QStringList{"5", "6"} : QStringList{"5"};
    EXPECT_EQ(imported, expectedPools);
    for (const QString& pool : expectedPools)
        EXPECT_TRUE(record.contains("REMOVE importexport/Vardelos TC Object " + pool + ".xml"));
    if (GetParam().timecode == ExportTimecodePerTrack) {
        // One pause after SelectDrive1 and one for each of the two imported objects.
        EXPECT_EQ(record.filter("SLEEP 0.5").size(), 1 + 2);
    }

    // The console reads the names back unharmed.
    const QStringList names = cueNamesOf(readTextFile(console + "/imported/5.xml"));
    EXPECT_TRUE(names.contains("Don't stop"));
    EXPECT_TRUE(names.contains("abcd <e>"));
    EXPECT_TRUE(names.contains("line_break"));
}

// The same project is exported twice, first with the default function size and then with three
// lines per function. Splitting may change the Lua text but not one line of the record.
TEST_P(LuaRun, ASplitBodyRunsTheSameCommands) {
    const QString interpreter = QStandardPaths::findExecutable(QLatin1String(GetParam().interpreter));
    if (interpreter.isEmpty())
        GTEST_SKIP() << GetParam().interpreter << " is not installed";
    settings.pTimecodeExport = GetParam().timecode;
    smallProject();
    // The second export writes to the same path, so the first text and its record are taken before
    // that.
    const QString whole = readTextFile(exportSmallProject());
    const QStringList wholeRecord =
        runPlugin(interpreter, exportDir.file("Show/gma2/plugins/Vardelos_PLUGIN.lua"));

    writer = XmlWriteTimecode();
    writer.Settings = &settings;
    writer.DestinationChooser = &destination;
    writer.Clock = [] { return fixedTime(); };
    const QString splitFile = exportSmallProject(3);
    ASSERT_TRUE(readTextFile(splitFile).contains("(function()"));
    // Files left by the first run could hide something the second run fails to write; runPlugin
    // creates the folders anew.
    ASSERT_TRUE(QDir(consoleDir.file("console")).removeRecursively());
    EXPECT_EQ(runPlugin(interpreter, splitFile), wholeRecord);
    // Shows that the default limit left this small body in one piece, so the two runs really
    // compared an unsplit plug-in with a split one.
    EXPECT_FALSE(whole.contains("(function()"));
}

INSTANTIATE_TEST_SUITE_P(Interpreters, LuaRun,
                         ::testing::Values(LuaCase{"lua5.1", ExportTimecodePerTrack},
                                           LuaCase{"lua5.1", ExportTimecodeMergeTracks},
                                           LuaCase{"lua5.1", ExportTimecodeTrigTimeOnly},
                                           LuaCase{"lua5.3", ExportTimecodePerTrack},
                                           LuaCase{"lua5.3", ExportTimecodeMergeTracks},
                                           LuaCase{"lua5.3", ExportTimecodeTrigTimeOnly}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // dot goes: "lua5.1" with the per-track mode becomes
                             // "lua51_PerTrack".
                             QString name = QString::fromLatin1(info.param.interpreter).remove('.');
                             name += info.param.timecode == ExportTimecodePerTrack      ? "_PerTrack"
                                     : info.param.timecode == ExportTimecodeMergeTracks ? "_Merged"
                                                                                        : "_TrigTimeOnly";
                             return name.toStdString();
                         });

// Tracks that share a sorting number, and sorting numbers a double cannot
// tell apart: the console imports one object per track, and each cue is in
// exactly one of them.
class LuaSortingNumbers : public LuaRun {};

TEST_P(LuaSortingNumbers, EveryTrackIsImportedWithEachCueOnce) {
    const QString interpreter = QStandardPaths::findExecutable(QLatin1String(GetParam().interpreter));
    if (interpreter.isEmpty())
        GTEST_SKIP() << GetParam().interpreter << " is not installed";
    // The mode is set here and not taken from the parameter, of which this test uses just the
    // interpreter.
    settings.pTimecodeExport = ExportTimecodePerTrack;
    settings.pTrackExport = ExportTracksExecPerTrack;
    settings.FirstTimecodePoolID = 5;
    const qint64 type = addType(1, "Hit", 1);
    constexpr qint64 k2p53 = qint64(1) << 53;
    // The first two are equal, and the last two become equal when turned into doubles; grouping by
    // such a value would merge tracks.
    const qint64 sorting[] = {2, 2, k2p53, k2p53 + 1};
    QStringList cues;
    for (int t = 0; t < 4; ++t) {
        const qint64 track = addTrack(sorting[t], QStringLiteral("Track %1").arg(t));
        for (int m = 0; m < 2; ++m) {
            cues << QStringLiteral("T%1 M%2").arg(t).arg(m);
            addMarker(track, type, 1.0 + m, cues.last());
        }
    }
    const QStringList record = runPlugin(interpreter, exportSmallProject());
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(record.last(), "DONE ");
    const QStringList imported = recordOf(record, "IMPORTED");
    // Four tracks, four objects, numbered from pool 5 on.
    EXPECT_EQ(imported, (QStringList{"5", "6", "7", "8"}));
    QStringList importedCues;
    for (const QString& pool : std::as_const(imported))
        importedCues << cueNamesOf(readTextFile(consoleDir.file("console/imported/" + pool + ".xml")));
    // Objects may come in a different order from the tracks. The expected names, "T0 M0", "T0 M1",
    // "T1 M0" and so on, are built in sorted order already, so sorting this side is enough; a lost
    // or doubled cue still shows.
    importedCues.sort();
    EXPECT_EQ(importedCues, cues);
}

INSTANTIATE_TEST_SUITE_P(Interpreters, LuaSortingNumbers,
                         ::testing::Values(LuaCase{"lua5.1", ExportTimecodePerTrack},
                                           LuaCase{"lua5.3", ExportTimecodePerTrack}),
                         [](const auto& info) {
                             return QString::fromLatin1(info.param.interpreter).remove('.').toStdString();
                         });

class LargeProject : public ExportProject {};

TEST_F(LargeProject, ThePluginCompilesForManyTracksAndMarkers) {
    const QStringList compilers{"luac5.1", "luac5.3"};
    QStringList found;
    for (const QString& c : compilers)
        if (!QStandardPaths::findExecutable(c).isEmpty())
            found << c;
    // One installed compiler is enough to run the test; it is skipped when neither is there.
    if (found.isEmpty())
        GTEST_SKIP() << "no Lua compiler is installed";

    settings.pTimecodeExport = ExportTimecodePerTrack;
    settings.pVardeloExport = ExecPerVardelo;
    settings.pTrackExport = ExportTracksPagePerTrack;
    settings.VardeloNameAsInfoColumn = true;
    settings.SetCueAppearance = true;
    settings.pTimecodeExport = ExportTimecodePerTrack;
    {
        // One transaction around the inserts spares SQLite a separate commit for each of the 20000
        // markers.
        Transaction tx(*ModuleDatabase::myDB());
        const qint64 types[] = {addType(1, "Goto's", 1, "Goto"), addType(2, "Go", 2, "Go"),
                                addType(3, "Temp", 3, "Temp")};
        for (int t = 1; t <= 300; ++t) {
            const qint64 track = addTrack(t, QStringLiteral("Track %1").arg(t), t, 30, t, 1);
            // 20000 / 300 is 66 with 200 left over, so tracks 1 to 200 get 67 markers and the
            // other 100 get 66: 13400 + 6600 = 20000.
            for (int m = 0; m < 20000 / 300 + (t <= 20000 % 300 ? 1 : 0); ++m)
                addMarker(track, types[m % 3], m * 0.5, QStringLiteral("Cue '%1'").arg(m));
        }
        tx.commit();
    }
    ASSERT_EQ(ModuleDatabase::dbaReturnRowCount("MARKERS", QString(), QVariant()), 20000);
    TempDir dir;
    ASSERT_EQ(exportTo(dir.path()), XmlWriteTimecode::Outcome::Exported)
        << writer.FailureReason.toStdString();
    const QString plugin = dir.file("gma2/plugins/Vardelos_PLUGIN.lua");
    EXPECT_EQ(timecodeDocumentsOf(readTextFile(plugin)).size(), 300);
    for (const QString& compiler : found) {
        SCOPED_TRACE(compiler.toStdString());
        const ProcessResult r =
            runProgram(QStandardPaths::findExecutable(compiler), {"-p", plugin}, dir.path());
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    }
}

// Needs no project: the body is made by hand and goes straight through PluginFiles, which puts the
// split itself under test.
TEST(LargeBody, SplitFunctionsStayWithinLuaConstantLimits) {
    const QString compiler = QStandardPaths::findExecutable("luac5.1");
    if (compiler.isEmpty())
        GTEST_SKIP() << "luac5.1 is not installed";
    // Lua 5.1 allows a function 262,143 constants; every line here has its own.
    QStringList body;
    // Each line holds a different string, so 300000 lines need more constants than one function
    // may have.
    for (int i = 0; i < 300000; ++i)
        body << QStringLiteral("CMD('Store Sequence 1 Cue %1');").arg(i);
    body << "end";
    TempDir dir;
    const auto compiles = [&](int linesPerFunction) {
        // The limit is part of the file name, so the two calls below do not share a file.
        const QString file = dir.file(QStringLiteral("plugin%1.lua").arg(linesPerFunction));
        PluginFiles::writeFile(file, PluginFiles::luaFileText(body, linesPerFunction).toUtf8());
        const ProcessResult r = runProgram(compiler, {"-p", file}, dir.path());
        return r.started && r.exitCode == 0;
    };
    EXPECT_TRUE(compiles(PluginFiles::kDefaultLinesPerFunction));
    // The counterpart to the check above: unsplit, with a limit of 0, the same body is refused, so
    // it is the split that makes it compile.
    EXPECT_FALSE(compiles(0)) << "one function would hold every constant";
}

} // namespace
