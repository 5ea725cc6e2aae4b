// The export run: the order of the plug-in's lines and the timecode
// objects it carries.
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"
#include "export/writer/ConsoleFormat.h"
#include "support/TempDir.h"

#include <QDir>
#include <QXmlStreamReader>

using namespace ModuleGlobal;

namespace {

// The attributes of the Timecode element of a document.
QXmlStreamAttributes timecodeAttributes(const QString& xml) {
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"Timecode")
            return r.attributes();
    ADD_FAILURE() << "no Timecode element";
    return {};
}

class ExportRun : public ExportProject {
protected:
    void SetUp() override {
        ExportProject::SetUp();
        show = dir.file("Show");
        ASSERT_TRUE(QDir().mkdir(show));
    }
    QString run() {
        EXPECT_EQ(exportTo(show), XmlWriteTimecode::Outcome::Exported) << writer.FailureReason.toStdString();
        return readTextFile(show + "/gma2/plugins/Vardelos_PLUGIN.lua");
    }
    // The body lines that follow the numbering's command lines.
    QStringList driverLines() const {
        const qsizetype start = writer.LuaCmd.indexOf(ConsoleFormat::separatorLine());
        return start < 0 ? QStringList() : writer.LuaCmd.mid(start);
    }
    TempDir dir;
    QString show;
};

TEST_F(ExportRun, TriggerTimesOnlyEndsWithTheSectionTitle) {
    settings.pTimecodeExport = ExportTimecodeTrigTimeOnly;
    settings.TimecodeName = "untouched";
    settings.tcExportFrameRate = "99 FPS";
    const qint64 t = addTrack(1, "T");
    addMarker(t, addType(1, "Hit", 1), 1.0);
    const QString lua = run();
    EXPECT_EQ(driverLines(), (QStringList{ConsoleFormat::separatorLine(), "CMD('SelectDrive1');",
                                          "gma.sleep(0.5);", "--TIMECODE IMPORTING", "end"}));
    EXPECT_FALSE(lua.contains("importexport"));
    EXPECT_EQ(settings.TimecodeName, "untouched");
    EXPECT_EQ(settings.tcExportFrameRate, "99 FPS");
    // The command lines come before the driver's own lines.
    EXPECT_TRUE(writer.LuaCmd.first().startsWith("CMD('Store Sequence 1 Cue 1 "));
}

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
    static const QRegularExpression write("^(tcxml\\[\\d+\\]:write\\(').*('\\);)$");
    for (QString& line : actual)
        line.replace(write, "\\1<XML>\\2");
    EXPECT_EQ(actual, expected);

    const QStringList docs = timecodeDocumentsOf(lua);
    ASSERT_EQ(docs.size(), 3);
    const auto alpha = timecodeAttributes(docs[0]);
    EXPECT_EQ(alpha.value("name"), u"1 Alpha");
    EXPECT_EQ(alpha.value("offset"), u"315");
    EXPECT_EQ(alpha.value("frame_format"), u"25 FPS");
    EXPECT_EQ(alpha.value("lenght"), u"60");
    const auto beta = timecodeAttributes(docs[1]);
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

TEST_F(ExportRun, OneMergedTimecodeObject) {
    settings.pTimecodeExport = ExportTimecodeMergeTracks;
    settings.FirstTimecodePoolID = 9;
    const qint64 type = addType(1, "Hit", 1);
    addMarker(addTrack(1, "Intro", 0.0, 25), type, 5.0);
    addMarker(addTrack(2, "Finale", 3600.0, 25), type, 100.0);
    globalDbFile = dir.file("My Show.vdlop");
    const QString lua = run();
    const QStringList driver = driverLines();
    ASSERT_EQ(driver.size(), 4 + 7 + 1);
    EXPECT_EQ(driver[5], "tcxml[9] = io.open('importexport/Vardelos TC Object 9.xml', 'w');");
    EXPECT_EQ(driver[8], "CMD('Import \"Vardelos TC Object 9\" At Timecode 9');");
    EXPECT_EQ(driver[9], "os.remove('importexport/Vardelos TC Object 9.xml');");
    const QStringList docs = timecodeDocumentsOf(lua);
    ASSERT_EQ(docs.size(), 1);
    const auto attributes = timecodeAttributes(docs[0]);
    EXPECT_EQ(attributes.value("name"), u"My Show");
    EXPECT_EQ(attributes.value("lenght"), u"111000");
    EXPECT_EQ(attributes.value("frame_format"), u"25 FPS");
    EXPECT_FALSE(attributes.hasAttribute("offset"));
}

TEST_F(ExportRun, AMergedObjectOfAnUnsavedProjectHasNoName) {
    settings.pTimecodeExport = ExportTimecodeMergeTracks;
    globalDbFile.clear();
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
    EXPECT_TRUE(timecodeDocumentsOf(lua)[0].contains("lenght=\"0\"/>"));
}

TEST_F(ExportRun, SettingsNotReadByTheWriterChangeNoByte) {
    settings.pTimecodeExport = ExportTimecodePerTrack;
    addMarker(addTrack(1, "T", 2.0, 25), addType(1, "Hit", 1), 1.0, "label");
    const QString first = run();
    settings.PrefixCueName = !settings.PrefixCueName;
    settings.UseTimecodePool = !settings.UseTimecodePool;
    writer = XmlWriteTimecode();
    writer.Settings = &settings;
    writer.DestinationChooser = &destination;
    writer.Clock = [] { return fixedTime(); };
    EXPECT_EQ(run(), first);
}

} // namespace
