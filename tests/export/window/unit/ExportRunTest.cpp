// An export started from the window: the writer runs with the shared
// settings into the chosen folder, or writes nothing when the choice is
// cancelled.
#include "ExportWindowFixture.h"

#include "controls/IconGenericButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ModuleGlobal;

namespace {

class ExportFromWindow : public ExportWindowFixture {
protected:
    void SetUp() override {
        ExportWindowFixture::SetUp();
        show = dir.file("Show");
        ASSERT_TRUE(QDir().mkdir(show));
        settings().pVardeloExport = ExecPerVardelo;
        settings().pTrackExport = ExportTracksPagePerTrack;
        settings().pTimecodeExport = ExportTimecodePerTrack;
        settings().FirstSequencePoolID = 7;
        const qint64 hits = addType(1, "Hits", 11);
        const qint64 drops = addType(2, "Drops", 12, "Temp");
        const qint64 intro = addTrack(1, "Intro", 1, 1);
        const qint64 outro = addTrack(2, "Outro", 2, 1);
        markers = {addMarker(intro, hits, 1.0), addMarker(intro, drops, 2.5), addMarker(outro, hits, 4.0)};
    }
    QString pluginFile(const char* name) const { return show + "/gma2/plugins/" + QString::fromLatin1(name); }
    QString readText(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString show;
    QList<qint64> markers;
};

TEST_F(ExportFromWindow, ExportButtonWritesThePluginFilesIntoTheChosenFolder) {
    destination.folder = show;
    WindowExportMaster& w = open();
    click(w.IconGenericButtonExport);
    EXPECT_EQ(destination.asked, 1);
    EXPECT_EQ(destination.askedTitle, "Export to GrandMA2");
    EXPECT_EQ(destination.askedAccept, "Export");
    ASSERT_TRUE(QFileInfo(pluginFile("Vardelos_PLUGIN.lua")).isFile());
    ASSERT_TRUE(QFileInfo(pluginFile("vardelos.xml")).isFile());
    // The writer read the shared settings: sequences from the pool number of
    // the field, one per track and marker type.
    const QString lua = readText(pluginFile("Vardelos_PLUGIN.lua"));
    EXPECT_TRUE(lua.contains("Store Sequence 7 Cue 1")) << lua.left(2000).toStdString();
    EXPECT_TRUE(lua.contains("Store Sequence 9 Cue 1"));
    // The markers carry their numbers; the closing message tells how to import.
    for (qint64 marker : markers)
        EXPECT_GT(storedInt("MARKERS", marker, "MARKER_EXPORT_SEQ_ID"), 0) << marker;
    ASSERT_FALSE(messages.pro.isEmpty());
    EXPECT_TRUE(messages.pro.last().startsWith("Commandline to import the plugin is"));
    // The window stays open for another export.
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ExportFromWindow, CancellingTheFolderChoiceWritesNothing) {
    destination.folder.clear();
    WindowExportMaster& w = open();
    EXPECT_EQ(w.IconGenericButtonExport_Pressed(), WindowExportMaster::ExportStart::Cancelled);
    EXPECT_EQ(destination.asked, 1);
    EXPECT_TRUE(QDir(show).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    for (qint64 marker : markers)
        EXPECT_TRUE(stored("MARKERS", marker, "MARKER_EXPORT_SEQ_ID").isNull()) << marker;
    EXPECT_TRUE(messages.all().isEmpty());
}

TEST_F(ExportFromWindow, AnUnusableFolderIsReportedAsAFailure) {
    destination.folder = dir.file("missing/folder");
    WindowExportMaster& w = open();
    EXPECT_EQ(w.IconGenericButtonExport_Pressed(), WindowExportMaster::ExportStart::Failed);
    ASSERT_EQ(messages.pro.size(), 1);
    EXPECT_TRUE(messages.pro.first().startsWith("Export failed: "));
}

} // namespace
