// The plug-in's Lua file and descriptor, and how a run writes them.
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"
#include "export/writer/PluginFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

using namespace ModuleGlobal;

namespace {

const QString kBorder = QStringLiteral("--") + QString(68, '*');

TEST(PluginFileText, HeaderLines) {
    const QStringList lines = PluginFiles::luaFileText({"end"}).split('\n');
    ASSERT_EQ(lines.size(), 27);
    EXPECT_EQ(lines[0], kBorder);
    EXPECT_EQ(lines[1], "--**                VARDELOS TIMECODE IMPORTER                      **");
    EXPECT_EQ(lines[2], "--**                        version 0.1                             **");
    for (int i : {0, 1, 2})
        EXPECT_EQ(lines[i].size(), 70);
    EXPECT_EQ(lines[3], kBorder);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], kBorder);
    EXPECT_EQ(lines[6], "--PROGRAM CONSTANTS - DO NOT EDIT");
    EXPECT_EQ(lines[7], kBorder + "\t");
    const QStringList constants = {
        "\tlocal CMD       \t\t=gma.cmd;",
        "\tlocal ECHO      \t\t=gma.echo;",
        "\tlocal FEEDBACK\t\t\t=gma.feedback;",
        "\tlocal DIALOG\t\t\t=gma.gui.confirm;",
        "\tlocal GET_OBJ\t\t\t=gma.show.getobj;",
        "\tlocal GET_HANDLE\t\t=gma.show.getobj.handle;",
        "\tlocal GET_INDEX\t\t\t=gma.show.getobj.index;",
        "\tlocal GET_PROPERTY\t\t=gma.show.property.get;",
        "\tlocal GETVAR\t\t\t=gma.show.getvar;",
        "\tlocal ZZZ\t\t\t\t=gma.sleep;",
        "\tlocal LUA_NAME\t\t\t='Vardelos  : ';",
    };
    EXPECT_EQ(lines.mid(8, 11), constants);
    EXPECT_EQ(lines[19], "");
    EXPECT_EQ(lines[20], kBorder);
    EXPECT_EQ(lines[21], "--MAIN FUNCTION");
    EXPECT_EQ(lines[22], kBorder);
    EXPECT_EQ(lines[23], "local function vardelosimporter()");
    EXPECT_EQ(lines[24], "local tcxml = {};");
    // No collected line: the function closes at once; no line end at the end.
    EXPECT_EQ(lines[25], "end");
    EXPECT_EQ(lines[26], "return vardelosimporter;");
}

TEST(PluginFileText, LastLineHasNoLineEnd) {
    const QString text = PluginFiles::luaFileText({"CMD('a');", "end"});
    EXPECT_TRUE(text.endsWith("local tcxml = {};\nCMD('a');\nend\nreturn vardelosimporter;"));
}

TEST(PluginFileText, LongBodiesAreSplitIntoFunctions) {
    const QString text = PluginFiles::luaFileText({"a();", "b();", "c();", "d();", "e();", "end"}, 2);
    EXPECT_TRUE(text.endsWith(
        "local tcxml = {};\n(function()\na();\nb();\nend)();\n(function()\nc();\nd();\nend)();\n"
        "(function()\ne();\nend)();\nend\nreturn vardelosimporter;"));
    // At the limit nothing is split.
    EXPECT_FALSE(PluginFiles::luaFileText({"a();", "b();", "end"}, 2).contains("(function()"));
}

TEST(PluginFileText, LuaStringContent) {
    EXPECT_EQ(PluginFiles::luaStringContent("a'b\\c\nd\re\tf"), "a\\'b\\\\c\\nd\\re\tf");
    EXPECT_EQ(PluginFiles::luaStringContent(QString(QChar(1)) + "x" + QChar(0)), "\\001x\\000");
    EXPECT_EQ(luaUnescape(PluginFiles::luaStringContent("<A b=\"'\"/>\n\\")), "<A b=\"'\"/>\n\\");
}

// The line made in the text's own memory equals the line built by appending.
TEST(PluginFileText, ALuaStringLineMadeInPlaceEqualsOneBuiltAnew) {
    const QString controls = QString(QChar(1)) + QChar(0) + QChar(31) + QChar(0x7f);
    const QString astral = QString::fromUtf16(u"\U0001F3B5");
    const QString texts[] = {
        "",
        "plain <A b=\"c\"/> text",
        "'",
        "\\",
        "'starts and ends\\",
        "a'b\\c\nd\re\tf",
        controls + "x" + controls,
        astral + "'" + astral,
        QString(5000, QChar('\'')) + "middle" + QString(3000, QChar('\n')),
    };
    const std::pair<QString, QString> frames[] = {{"tcxml[1]:write('", "');"}, {"", ""}, {"x", ""}, {"", "');"}};
    for (const QString& text : texts)
        for (const auto& [before, after] : frames) {
            SCOPED_TRACE((before + text.left(40) + after).toStdString());
            QString line = text;
            line.detach();
            PluginFiles::makeLuaStringLine(line, before, after);
            EXPECT_EQ(line, before + PluginFiles::luaStringContent(text) + after);
        }
    // A text shared with another copy leaves that copy as it was.
    const QString original = "it's shared";
    QString shared = original;
    PluginFiles::makeLuaStringLine(shared, u"[", u"]");
    EXPECT_EQ(shared, "[it\\'s shared]");
    EXPECT_EQ(original, "it's shared");
}

TEST(PluginFileText, Descriptor) {
    const QByteArray bytes = PluginFiles::descriptorText(QDateTime(QDate(2021, 3, 4), QTime(18, 5, 9)),
                                                         QDateTime(QDate(2021, 3, 4), QTime(18, 5, 10)));
    EXPECT_TRUE(bytes.contains("\n    <Info "));
    QXmlStreamReader r(bytes);
    r.setNamespaceProcessing(false); // the xmlns attributes in their places
    QStringList seen;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringList attributes;
        for (const QXmlStreamAttribute& a : r.attributes())
            attributes << a.qualifiedName().toString() + "=" + a.value().toString();
        seen << r.name().toString() + " " + attributes.join(' ');
    }
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(
        seen,
        (QStringList{
            "MA xmlns:xsi=http://www.w3.org/2001/XMLSchema-instance "
            "xmlns=http://schemas.malighting.de/grandma2/xml/MA "
            "xsi:schemaLocation=http://schemas.malighting.de/grandma2/xml/MA "
            "http://schemas.malighting.de/grandma2/xml/3.3.1/MA.xsd major_vers=3 minor_vers=8 stream_vers=0",
            "Info datetime=2021-03-04T18:05:09 showfile=Vardelos",
            "Plugin index=0 name=Vardelos 2021-03-04 18:05:10 luafile=Vardelos_PLUGIN.lua",
        }));
}

class PluginRun : public ExportProject {
protected:
    void SetUp() override {
        ExportProject::SetUp();
        settings.pTimecodeExport = ExportTimecodeTrigTimeOnly;
        const qint64 t = addTrack(1, "T");
        addMarker(t, addType(1, "Hit", 1), 1.0, "first");
        show = dir.file("Show");
        ASSERT_TRUE(QDir().mkdir(show));
        plugins = show + "/gma2/plugins";
    }
    QStringList pluginFolderEntries() const {
        return QDir(plugins).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    TempDir dir;
    QString show, plugins;
};

TEST_F(PluginRun, WritesBothFilesAndThenTheMessage) {
    EXPECT_EQ(exportTo(show), XmlWriteTimecode::Outcome::Exported);
    EXPECT_EQ(destination.askedTitle, "Export to GrandMA2");
    EXPECT_EQ(destination.askedAccept, "Export");
    EXPECT_EQ(pluginFolderEntries(), (QStringList{"Vardelos_PLUGIN.lua", "vardelos.xml"}));
    EXPECT_EQ(messages.pro,
              QStringList{"Commandline to import the plugin is\n'Import vardelos At Plugin X'"});
    const QString lua = readTextFile(plugins + "/Vardelos_PLUGIN.lua");
    EXPECT_TRUE(lua.contains("\nCMD('Store Sequence 1 Cue 1 \"first\"');\n"));
    EXPECT_TRUE(lua.endsWith("--TIMECODE IMPORTING\nend\nreturn vardelosimporter;"));
    EXPECT_EQ(writer.LuaCmd.last(), "end");
}

TEST_F(PluginRun, ASecondExportReplacesBothFiles) {
    ASSERT_EQ(exportTo(show), XmlWriteTimecode::Outcome::Exported);
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL("UPDATE MARKERS SET NOTE = ?", {"second"}));
    XmlWriteTimecode again;
    again.Settings = &settings;
    again.DestinationChooser = &destination;
    again.Clock = [] { return QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5)); };
    ASSERT_EQ(again.writeXMLData00SetExportLocation(), XmlWriteTimecode::Outcome::Exported);
    const QString lua = readTextFile(plugins + "/Vardelos_PLUGIN.lua");
    EXPECT_TRUE(lua.contains("\"second\""));
    EXPECT_FALSE(lua.contains("\"first\""));
    EXPECT_TRUE(readTextFile(plugins + "/vardelos.xml").contains("2022-01-02T03:04:05"));
    EXPECT_EQ(pluginFolderEntries(), (QStringList{"Vardelos_PLUGIN.lua", "vardelos.xml"}));
}

TEST_F(PluginRun, CancelledDialogLeavesNoTrace) {
    EXPECT_EQ(exportTo(QString()), XmlWriteTimecode::Outcome::Cancelled);
    EXPECT_EQ(destination.asked, 1);
    EXPECT_FALSE(QFileInfo::exists(show + "/gma2"));
    EXPECT_TRUE(messages.all().isEmpty());
    EXPECT_FALSE(numbersOf(1).sequence.isValid());
}

TEST_F(PluginRun, AFailedDescriptorStopsTheRun) {
    ASSERT_TRUE(QDir().mkpath(plugins + "/vardelos.xml")); // a folder where the file belongs
    EXPECT_EQ(exportTo(show), XmlWriteTimecode::Outcome::Failed);
    ASSERT_EQ(messages.pro.size(), 1);
    EXPECT_TRUE(messages.pro[0].startsWith("Export failed: the file \"" + plugins + "/vardelos.xml\""))
        << messages.pro[0].toStdString();
    EXPECT_EQ(pluginFolderEntries(), QStringList{"vardelos.xml"});
    EXPECT_TRUE(writer.FailureReason.contains("vardelos.xml"));
}

TEST_F(PluginRun, AFailedLuaFileIsReportedAndNotHalfWritten) {
    // An old plug-in stays whole when the new one cannot replace it.
    ASSERT_TRUE(QDir().mkpath(plugins));
    ASSERT_TRUE(QDir().mkpath(plugins + "/Vardelos_PLUGIN.lua"));
    EXPECT_EQ(exportTo(show), XmlWriteTimecode::Outcome::Failed);
    ASSERT_EQ(messages.pro.size(), 1);
    EXPECT_TRUE(
        messages.pro[0].startsWith("Export failed: the file \"" + plugins + "/Vardelos_PLUGIN.lua\""));
    EXPECT_FALSE(messages.pro[0].contains("Commandline"));
    EXPECT_EQ(pluginFolderEntries(), (QStringList{"Vardelos_PLUGIN.lua", "vardelos.xml"}));
    EXPECT_TRUE(QFileInfo(plugins + "/Vardelos_PLUGIN.lua").isDir());
}

TEST_F(PluginRun, AnUnusableFolderIsReported) {
    QFile blocker(show + "/gma2");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(exportTo(show), XmlWriteTimecode::Outcome::Failed);
    ASSERT_EQ(messages.pro.size(), 1);
    EXPECT_TRUE(messages.pro[0].startsWith("Export failed: the folder"));
}

TEST_F(PluginRun, AFailedQueryKeepsThePreviousNumbers) {
    ASSERT_EQ(exportTo(show), XmlWriteTimecode::Outcome::Exported);
    ASSERT_EQ(numbersOf(1).sequence.toLongLong(), 1);
    messages.clear();
    // A broken project: the join's table is gone.
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL("DROP TABLE MARKER_TYPES"));
    XmlWriteTimecode again;
    again.Settings = &settings;
    again.DestinationChooser = &destination;
    EXPECT_EQ(again.writeXMLData00SetExportLocation(), XmlWriteTimecode::Outcome::Failed);
    EXPECT_EQ(numbersOf(1).sequence.toLongLong(), 1);
    ASSERT_FALSE(messages.pro.isEmpty());
    EXPECT_TRUE(messages.pro.last().startsWith("Export failed: "));
    EXPECT_FALSE(messages.pro.join(' ').contains("Commandline"));
}

TEST_F(PluginRun, ChoosingTheConsoleFolderItselfWritesIntoIt) {
    ASSERT_TRUE(QDir().mkpath(show + "/gma2"));
    EXPECT_EQ(exportTo(show + "/gma2"), XmlWriteTimecode::Outcome::Exported);
    EXPECT_EQ(writer.ExportFolder_MA2_plugins, plugins);
    EXPECT_TRUE(QFileInfo::exists(plugins + "/Vardelos_PLUGIN.lua"));
}

} // namespace

TEST(PluginFilesWrite, TheStreamedLuaFileIsTheTextInUtf8) {
    // Lines longer than the write buffer, with multi-byte characters and
    // surrogate pairs at every offset, so that some fall on a buffer edge.
    QStringList body;
    QString big;
    for (int i = 0; i < 700000; ++i)
        big += i % 5 == 0   ? QStringLiteral("\U0001F3B5")
               : i % 7 == 0 ? QStringLiteral("\u00e9")
                            : QStringLiteral("x");
    body << "CMD('a');" << big << QStringLiteral("CMD('\u00fcber');") << big.mid(3) << "end";
    TempDir dir;
    for (int linesPerFunction : {PluginFiles::kDefaultLinesPerFunction, 2}) {
        SCOPED_TRACE(linesPerFunction);
        const QString path = dir.file(QStringLiteral("plugin%1.lua").arg(linesPerFunction));
        PluginFiles::writeLuaFile(path, body, linesPerFunction);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        EXPECT_TRUE(written == PluginFiles::luaFileText(body, linesPerFunction).toUtf8());
        EXPECT_GT(written.size(), 2000000); // two buffers and more
    }
}
