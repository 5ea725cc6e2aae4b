// Times the console export of a large project: 50 tracks, 100,000 markers,
// in each timecode mode, end to end into the plug-in files.
//   bench_export [tracks] [markers]
#include "BenchProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/database/Transaction.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"
#include "export/writer/IExportDestinationChooser.h"
#include "export/writer/XmlWriteTimecode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdio>

using namespace ModuleGlobal;

namespace {

class Folder : public IExportDestinationChooser {
public:
    explicit Folder(QString path) : mPath(std::move(path)) {}
    QString chooseExportFolder(const QString&, const QString&) override { return mPath; }

private:
    QString mPath;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The per-object log lines are not what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("vardelos.*=false"));
    const int tracks = argc > 1 ? std::atoi(argv[1]) : 50;
    const int markers = argc > 2 ? std::atoi(argv[2]) : 100000;

    resetState();
    mPreferences = new XmlWritePrefs();
    mPreferences->pUseFadeTimesForMarkers = true;
    if (!ModuleDatabase::dba_InitDB())
        return 1;
    ModuleDatabase::dbaCreateTables();
    QElapsedTimer fill;
    fill.start();
    fillBenchProject(tracks, markers);
    std::printf("project: %d tracks, %d markers, 7 marker types (filled in %lld ms)\n", tracks, markers,
                static_cast<long long>(fill.elapsed()));

    struct Run {
        const char* title;
        ExportTimecodes timecode;
        ExportTypesTracks grouping;
    };
    const Run runs[] = {
        {"timecode object per track, page per track", ExportTimecodePerTrack, ExportTracksPagePerTrack},
        {"merged timecode object, single page", ExportTimecodeMergeTracks, ExportTracksSinglePage},
        {"trigger times only, executor per track", ExportTimecodeTrigTimeOnly, ExportTracksExecPerTrack},
    };
    for (const Run& run : runs) {
        QTemporaryDir dir;
        Folder folder(dir.path());
        ExportSettings settings;
        settings.ExportType = ExportTypeGrandMA2;
        settings.pVardeloExport =
            run.grouping >= ExportTracksSinglePage ? ExecPerVardelo : SingleExecAllVardelos;
        settings.pTrackExport = run.grouping;
        settings.pTimecodeExport = run.timecode;
        settings.SetCueAppearance = true;
        settings.SetPoolAppearance = true;
        settings.pGlobalNegativeOffsetFrames = 2;
        currentExportSettings = &settings;

        XmlWriteTimecode writer;
        writer.Settings = &settings;
        writer.DestinationChooser = &folder;
        QElapsedTimer timer;
        timer.start();
        const auto outcome = writer.writeXMLData00SetExportLocation();
        const qint64 ms = timer.elapsed();
        const QFileInfo lua(dir.filePath("gma2/plugins/Vardelos_PLUGIN.lua"));
        std::printf("%-46s %6lld ms  %s, %lld body lines, plug-in %.1f MB\n", run.title,
                    static_cast<long long>(ms),
                    outcome == XmlWriteTimecode::Outcome::Exported ? "exported" : "FAILED",
                    static_cast<long long>(writer.LuaCmd.size()), lua.size() / 1e6);
        currentExportSettings = nullptr;
    }
    delete mPreferences;
    mPreferences = nullptr;
    return 0;
}
