// The export run: the order of the plug-in's lines and the timecode
// objects it carries.
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "export/writer/ConsoleFormat.h"
#include "support/TempDir.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

using namespace ModuleGlobal;

namespace {

// The attributes of the Timecode element of a document.
QXmlStreamAttributes timecodeAttributes(const QString& xml) {
    // The reader reports atEnd after a parse error too, so malformed XML ends the loop and lands
    // in the failure below.
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"Timecode")
            return r.attributes();
    // ASSERT macros need a void function, so the failure is recorded and an empty attribute list
    // goes back to the caller.
    ADD_FAILURE() << "no Timecode element";
    return {};
}

// Each test exports into an empty Show folder inside its own temporary directory. run() does the
// export and returns the plug-in text from disk, while driverLines() looks at writer.LuaCmd in
// memory, so it has to come after run().
class ExportRun : public ExportProject {
protected:
    void SetUp() override {
        ExportProject::SetUp();
        show = dir.file("Show");
        ASSERT_TRUE(QDir().mkdir(show));
    }
    QString run() {
        // A non-fatal check, since this function returns a value; after a failed export the test
        // goes on with whatever readTextFile finds, which is an empty text if there is no file.
        EXPECT_EQ(exportTo(show), XmlWriteTimecode::Outcome::Exported) << writer.FailureReason.toStdString();
        return readTextFile(show + "/gma2/plugins/Vardelos_PLUGIN.lua");
    }
    // The body lines that follow the numbering's command lines.
    QStringList driverLines() const {
        // The first separator line marks the end of the numbering's commands. The guard for -1
        // gives an empty list when a run wrote no separator.
        const qsizetype start = writer.LuaCmd.indexOf(ConsoleFormat::separatorLine());
        return start < 0 ? QStringList() : writer.LuaCmd.mid(start);
    }
    TempDir dir;
    QString show;
};

TEST_F(ExportRun, TriggerTimesOnlyEndsWithTheSectionTitle) {
    settings.pTimecodeExport = ExportTimecodeTrigTimeOnly;
    // Marker values: in the modes with timecode objects a run overwrites both settings, as the
    // per-track test checks, so finding them unchanged at the end shows that this mode leaves them
    // alone.
    settings.TimecodeName = "untouched";
    settings.tcExportFrameRate = "99 FPS";
    const qint64 t = addTrack(1, "T");
    addMarker(t, addType(1, "Hit", 1), 1.0);
    const QString lua = run();
    // The section title is followed directly by "end": no tcxml lines, no import and no file to
    // remove.
    EXPECT_EQ(driverLines(), (QStringList{ConsoleFormat::separatorLine(), "CMD('SelectDrive1');",
                                          "gma.sleep(0.5);", "--TIMECODE IMPORTING", "end"}));
    EXPECT_FALSE(lua.contains("importexport"));
    EXPECT_EQ(settings.TimecodeName, "untouched");
    EXPECT_EQ(settings.tcExportFrameRate, "99 FPS");
    // The command lines come before the driver's own lines.
    EXPECT_TRUE(writer.LuaCmd.first().startsWith("CMD('Store Sequence 1 Cue 1 "));
}

// Three of the four tracks have a marker that counts, so the objects take the pool numbers 5, 6
// and 7 from FirstTimecodePoolID on. The tracks differ in offset and frame rate to show when those
// attributes are written and when they are left out.
TEST_F(ExportRun, OneTimecodeObjectPerTrack) {
    settings.pTimecodeExport = ExportTimecodePerTrack;
    settings.pTrackExport = ExportTracksExecPerTrack;
    settings.FirstTimecodePoolID = 5;
    const qint64 type = addType(1, "Hit", 1);
    const qint64 hidden = addType(2, "Hidden", 2, "Goto", 0, "Color1_Yellow", 0);
    const qint64 a = addTrack(1, "Alpha", 10.5, 25, 1, 1);
    const qint64 b = addTrack(2, "Beta", 0.0, 1000, 1, 2);
    const qint64 c = addTrack(3, "Gamma", -3.0, 30, 1, 3);
    addTrack(4, "Silent", 0.0, 30, 1, 4); // no marker: no object
    addMarker(a, type, 2.0);
    addMarker(a, hidden, 50.0); // disabled type: not even in the length
    addMarker(b, type, 1.0);
    addMarker(c, type, 4.0);
    const QString lua = run();

    QStringList expected = {ConsoleFormat::separatorLine(), "CMD('SelectDrive1');", "gma.sleep(0.5);",
                            "--TIMECODE IMPORTING"};
    // Each object's block is eight lines: a separator, open, write, close, import, a pause, the
    // removal of the file and a closing separator.
    for (int n : {5, 6, 7}) {
        const QString file = QStringLiteral("importexport/Vardelos TC Object %1.xml").arg(n);
        expected << ConsoleFormat::separatorLine()
                 << QStringLiteral("tcxml[%1] = io.open('%2', 'w');").arg(n).arg(file)
                 << QStringLiteral("tcxml[%1]:write('<XML>');").arg(n)
                 << QStringLiteral("tcxml[%1]:close();").arg(n)
                 << QStringLiteral("CMD('Import \"Vardelos TC Object %1\" At Timecode %1');").arg(n)
                 << "gma.sleep(0.5);" << QStringLiteral("os.remove('%1');").arg(file)
                 << ConsoleFormat::separatorLine();
    }
    expected << "end";
    QStringList actual = driverLines();
    // The write lines carry a whole XML document each. Replacing that with <XML> lets the order
    // and frame of the lines be compared exactly; the documents are examined on their own further
    // down.
    static const QRegularExpression write("^(tcxml\\[\\d+\\]:write\\(').*('\\);)$");
    for (QString& line : actual)
        line.replace(write, "\\1<XML>\\2");
    EXPECT_EQ(actual, expected);

    const QStringList docs = timecodeDocumentsOf(lua);
    // Fatal on purpose, because the lines below index docs up to 2.
    ASSERT_EQ(docs.size(), 3);
    const auto alpha = timecodeAttributes(docs[0]);
    EXPECT_EQ(alpha.value("name"), u"1 Alpha");
    // Offsets are counted at 30 per second whatever the track's frame rate is: 10.5 * 30 = 315
    // although the track runs at 25.
    EXPECT_EQ(alpha.value("offset"), u"315");
    EXPECT_EQ(alpha.value("frame_format"), u"25 FPS");
    // The last enabled marker lies at 2.0, and 2.0 * 30 = 60. Had the disabled type's marker at
    // 50.0 counted, this would be 1500.
    EXPECT_EQ(alpha.value("lenght"), u"60");
    const auto beta = timecodeAttributes(docs[1]);
    // An offset of 0.0 writes no attribute, and neither does Gamma's offset of -3.0; a frame rate
    // of 1000 likewise leaves frame_format out.
    EXPECT_FALSE(beta.hasAttribute("offset"));
    EXPECT_FALSE(beta.hasAttribute("frame_format"));
    EXPECT_EQ(beta.value("lenght"), u"30");
    const auto gamma = timecodeAttributes(docs[2]);
    EXPECT_FALSE(gamma.hasAttribute("offset"));
    EXPECT_EQ(gamma.value("name"), u"3 Gamma");
    // The run leaves the last object's name and frame format in the settings.
    EXPECT_EQ(settings.TimecodeName, "3 Gamma");
    EXPECT_EQ(settings.tcExportFrameRate, "30 FPS");
}

// Tracks whose sorting numbers are not apart: the same number, numbers a
// double cannot tell apart, none at all. Each exported track still gets an
// object of its own with all its events and only those, in every grouping.
TEST_F(ExportRun, EveryTrackHasItsOwnObjectWhateverItsSortingNumber) {
    // From 2^53 on a double cannot hold every integer: 2^53 + 1 rounds to 2^53. Compared as
    // doubles, A and B in the second case would tie and A would come first, where the integers put
    // B first.
    constexpr qint64 k2p53 = qint64(1) << 53;
    const struct {
        const char* name;
        QVariant sorting[3];
        // The objects' tracks in the order of a grouping by executor per track.
        const char* order[3];
    } cases[] = {
        {"two tracks share a sorting number", {1, 2, 2}, {"A", "B", "C"}},
        {"2^53 and 2^53 + 1", {k2p53 + 1, k2p53, k2p53 + 2}, {"B", "A", "C"}},
        {"no sorting number", {QVariant(), 1, QVariant()}, {"A", "C", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one project, so the tables are emptied before each case adds its own
        // rows.
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL("DELETE FROM MARKERS"));
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL("DELETE FROM TRACK_LIST"));
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL("DELETE FROM MARKER_TYPES"));
        const qint64 type = addType(1, "Hit", 1);
        // The tracks' first markers lie at the same time, so that only the
        // sorting number, then the track, orders their objects.
        const char* names[] = {"A", "B", "C"};
        QHash<QString, QStringList> cuesOfTrack;
        for (int t = 0; t < 3; ++t) {
            const qint64 track = addTrack(0, names[t]);
            // addTrack takes its sorting number as a plain integer and cannot express a missing
            // one, so the track is added with 0 and the column is overwritten by a bound QVariant.
            Statement set =
                ModuleDatabase::myDB()->prepare("UPDATE TRACK_LIST SET SORTING_NUMBER = ? WHERE ID = ?");
            set.bind(1, c.sorting[t]);
            set.bind(2, track);
            set.step();
            for (int m = 0; m < 3; ++m) {
                const QString note = QStringLiteral("%1%2").arg(names[t]).arg(m);
                // With t = 0, 1, 2 the positions are 2, 3, 4 for A, 2, 4, 6 for B and 2, 5, 8 for
                // C. They tie at 2.0 and rise within a track, so the notes are collected in the
                // order the cues should have.
                addMarker(track, type, 2.0 + m * (t + 1), note);
                cuesOfTrack[names[t]] << note;
            }
        }
        for (const auto grouping : {ExportTracksSingleExec, ExportTracksExecPerTrack, ExportTracksSinglePage,
                                    ExportTracksPagePerTrack}) {
            SCOPED_TRACE(grouping);
            settings.pTimecodeExport = ExportTimecodePerTrack;
            settings.pTrackExport = grouping;
            // A new writer per grouping keeps results of the previous run out of this one. The
            // assignment replaces the whole object, so settings, chooser and clock must be
            // connected again before run().
            writer = XmlWriteTimecode();
            writer.Settings = &settings;
            writer.DestinationChooser = &destination;
            writer.Clock = [] { return fixedTime(); };
            const QStringList docs = timecodeDocumentsOf(run());
            ASSERT_EQ(docs.size(), 3);
            QStringList order, allCues;
            for (const QString& doc : docs) {
                const QString name = timecodeAttributes(doc).value("name").toString();
                // Takes the text after the last space, so "2 B" gives "B" whatever stands in front
                // for the sorting number.
                const QString track = name.section(' ', -1);
                order << track;
                QStringList cues;
                QXmlStreamReader r(doc);
                while (!r.atEnd())
                    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"Cue")
                        cues << r.attributes().value("name").toString();
                // Equal lists mean no cue is missing, foreign, doubled or out of order within this
                // track's object.
                EXPECT_EQ(cues, cuesOfTrack.value(track)) << name.toStdString();
                allCues << cues;
            }
            // Three tracks with three markers each. Nine names in all and nine distinct ones mean
            // that no cue appears in two objects.
            EXPECT_EQ(allCues.size(), 9);
            EXPECT_EQ(QSet<QString>(allCues.begin(), allCues.end()).size(), 9);
            // The table above gives the order for this grouping alone; for the others it is enough
            // that three different tracks turn up.
            if (grouping == ExportTracksExecPerTrack) {
                EXPECT_EQ(order, (QStringList{c.order[0], c.order[1], c.order[2]}));
            }
            EXPECT_EQ(QSet<QString>(order.begin(), order.end()).size(), 3);
        }
    }
}

TEST_F(ExportRun, OneMergedTimecodeObject) {
    settings.pTimecodeExport = ExportTimecodeMergeTracks;
    settings.FirstTimecodePoolID = 9;
    const qint64 type = addType(1, "Hit", 1);
    addMarker(addTrack(1, "Intro", 0.0, 25), type, 5.0);
    addMarker(addTrack(2, "Finale", 3600.0, 25), type, 100.0);
    globalDbFile = dir.file("My Show.vdlop");
    const QString lua = run();
    const QStringList driver = driverLines();
    // Four opening lines, one object block at 4 to 10 and the final "end". The block is one line
    // shorter than in the per-track export: os.remove follows the import directly, without a pause
    // between them.
    ASSERT_EQ(driver.size(), 4 + 7 + 1);
    EXPECT_EQ(driver[5], "tcxml[9] = io.open('importexport/Vardelos TC Object 9.xml', 'w');");
    EXPECT_EQ(driver[8], "CMD('Import \"Vardelos TC Object 9\" At Timecode 9');");
    EXPECT_EQ(driver[9], "os.remove('importexport/Vardelos TC Object 9.xml');");
    const QStringList docs = timecodeDocumentsOf(lua);
    ASSERT_EQ(docs.size(), 1);
    const auto attributes = timecodeAttributes(docs[0]);
    // The merged object takes its name from the project file, without folder and extension.
    EXPECT_EQ(attributes.value("name"), u"My Show");
    // Track offsets count towards the length here: (3600 + 100) * 30 = 111000. That is also where
    // Finale's offset shows up, as the object has no offset attribute of its own.
    EXPECT_EQ(attributes.value("lenght"), u"111000");
    EXPECT_EQ(attributes.value("frame_format"), u"25 FPS");
    EXPECT_FALSE(attributes.hasAttribute("offset"));
}

TEST_F(ExportRun, AMergedObjectOfAnUnsavedProjectHasNoName) {
    settings.pTimecodeExport = ExportTimecodeMergeTracks;
    globalDbFile.clear();
    // The frame rate of 1000 leads to a missing frame_format here just as it does for a single
    // track.
    addMarker(addTrack(1, "T", 0.0, 1000), addType(1, "Hit", 1), 1.0);
    const QStringList docs = timecodeDocumentsOf(run());
    ASSERT_EQ(docs.size(), 1);
    const auto attributes = timecodeAttributes(docs[0]);
    EXPECT_EQ(attributes.value("name"), u"");
    EXPECT_FALSE(attributes.hasAttribute("frame_format"));
}

TEST_F(ExportRun, NothingToExportStillWritesThePlugin) {
    settings.pTimecodeExport = ExportTimecodeMergeTracks;
    const QString lua = run();
    EXPECT_EQ(messages.pro.size(), 2); // the empty export, then the closing message
    EXPECT_EQ(timecodeDocumentsOf(lua).size(), 1);
    // The element closes itself, so the merged object is still written with length 0 but holds no
    // child elements.
    EXPECT_TRUE(timecodeDocumentsOf(lua)[0].contains("lenght=\"0\"/>"));
}

// Both runs use the same project and a fixed clock, so the two flipped settings are the intended
// difference. The second run also starts from markers that the first one has already numbered and
// has to arrive at the same text.
TEST_F(ExportRun, SettingsNotReadByTheWriterChangeNoByte) {
    settings.pTimecodeExport = ExportTimecodePerTrack;
    addMarker(addTrack(1, "T", 2.0, 25), addType(1, "Hit", 1), 1.0, "label");
    const QString first = run();
    settings.PrefixCueName = !settings.PrefixCueName;
    settings.UseTimecodePool = !settings.UseTimecodePool;
    // A fresh writer, so that the lines collected by the first run cannot end up in the second.
    writer = XmlWriteTimecode();
    writer.Settings = &settings;
    writer.DestinationChooser = &destination;
    writer.Clock = [] { return fixedTime(); };
    EXPECT_EQ(run(), first);
}

} // namespace
