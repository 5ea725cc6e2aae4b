// Times the console export of a large project end to end into the plug-in
// files, in each timecode mode: 50 tracks with 10,000 and then 100,000
// markers, best of five rounds (the sizes taking turns), and how the time
// grows with the markers.
//   bench_export [tracks] [markers] [per-track|merged|trigger]
// With BENCH_EXPORT_KEEP set to a folder, the last round's exports are kept
// there, one folder a run and size, to compare the files of two builds.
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
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

using namespace ModuleGlobal;

namespace {

class Folder : public IExportDestinationChooser {
public:
    explicit Folder(QString path) : mPath(std::move(path)) {}
    QString chooseExportFolder(const QString&, const QString&) override { return mPath; }

private:
    QString mPath;
};

struct Run {
    const char* title;
    const char* key;
    ExportTimecodes timecode;
    ExportTypesTracks grouping;
};

const Run kRuns[] = {
    {"timecode object per track, page per track", "per-track", ExportTimecodePerTrack,
     ExportTracksPagePerTrack},
    {"merged timecode object, single page", "merged", ExportTimecodeMergeTracks, ExportTracksSinglePage},
    {"trigger times only, executor per track", "trigger", ExportTimecodeTrigTimeOnly,
     ExportTracksExecPerTrack},
};

// One export end to end into a fresh folder; its time in milliseconds.
double exportOnce(const Run& run, qint64* bodyLines, double* pluginMegabytes, const QString& keep) {
    QTemporaryDir dir;
    Folder folder(dir.path());
    ExportSettings settings;
    settings.ExportType = ExportTypeGrandMA2;
    settings.pVardeloExport = run.grouping >= ExportTracksSinglePage ? ExecPerVardelo : SingleExecAllVardelos;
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
    const double ms = timer.nsecsElapsed() / 1e6;
    currentExportSettings = nullptr;
    if (outcome != XmlWriteTimecode::Outcome::Exported) {
        std::printf("%s: the export failed\n", run.title);
        std::exit(1);
    }
    *bodyLines = writer.LuaCmd.size();
    *pluginMegabytes = QFileInfo(dir.filePath("gma2/plugins/Vardelos_PLUGIN.lua")).size() / 1e6;
    if (!keep.isEmpty()) {
        // The files stay for a comparison between builds.
        QDir().mkpath(QFileInfo(keep).path());
        QDir(keep).removeRecursively();
        dir.setAutoRemove(false);
        if (!QDir().rename(dir.path(), keep))
            std::printf("could not keep the export in %s\n", keep.toLocal8Bit().constData());
    }
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The per-object log lines are not what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("vardelos.*=false"));
    const int tracks = argc > 1 ? std::atoi(argv[1]) : 50;
    const int large = argc > 2 ? std::atoi(argv[2]) : 100000;
    // A run's key ("per-track", "merged", "trigger") limits the bench to it.
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const int small = large / 10;
    // The sizes take turns, round after round, so that a slow spell of the
    // machine falls on both sizes alike rather than on one.
    constexpr int kRounds = 5;
    const QString keepRoot = qEnvironmentVariable("BENCH_EXPORT_KEEP");

    resetState();
    mPreferences = new XmlWritePrefs();
    mPreferences->pUseFadeTimesForMarkers = true;

    // Best of the rounds for each run, at each size.
    std::vector<std::array<double, 2>> best(std::size(kRuns), {1e300, 1e300});
    std::vector<std::array<qint64, 2>> lines(std::size(kRuns), {0, 0});
    std::vector<std::array<double, 2>> megabytes(std::size(kRuns), {0.0, 0.0});
    const int sizes[2] = {small, large};
    for (int round = 0; round < kRounds; ++round) {
        for (int size = 0; size < 2; ++size) {
            if (!ModuleDatabase::dba_InitDB())
                return 1;
            ModuleDatabase::dbaCreateTables();
            fillBenchProject(tracks, sizes[size]);
            for (size_t r = 0; r < std::size(kRuns); ++r) {
                if (!only.isEmpty() && only != QLatin1String(kRuns[r].key))
                    continue;
                const QString keep = round + 1 == kRounds && !keepRoot.isEmpty()
                                         ? keepRoot + QStringLiteral("/%1-%2").arg(QLatin1String(kRuns[r].key)).arg(sizes[size])
                                         : QString();
                best[r][size] =
                    std::min(best[r][size], exportOnce(kRuns[r], &lines[r][size], &megabytes[r][size], keep));
            }
        }
    }
    for (int size = 0; size < 2; ++size)
        for (size_t r = 0; r < std::size(kRuns); ++r) {
            if (!only.isEmpty() && only != QLatin1String(kRuns[r].key))
                continue;
            std::printf("%-44s %7d markers %8.1f ms  %lld body lines, plug-in %.1f MB\n", kRuns[r].title,
                        sizes[size], best[r][size], static_cast<long long>(lines[r][size]), megabytes[r][size]);
        }
    QStringList ratios;
    double slowest = 0.0;
    for (size_t r = 0; r < std::size(kRuns); ++r) {
        if (!only.isEmpty() && only != QLatin1String(kRuns[r].key))
            continue;
        const double ratio = best[r][1] / best[r][0];
        std::printf("%s: %d/%d markers %.2fx (at most 11x)\n", kRuns[r].key, large, small, ratio);
        ratios << QStringLiteral("%1 %2x").arg(QLatin1String(kRuns[r].key)).arg(ratio, 0, 'f', 2);
        slowest = std::max(slowest, best[r][1]);
    }
    std::printf("%d/%d markers: %s (at most 11x); slowest %d-marker export %.0f ms (at most 1000 ms)\n",
                large, small, ratios.join(QStringLiteral(", ")).toLocal8Bit().constData(), large, slowest);
    delete mPreferences;
    mPreferences = nullptr;
    return 0;
}
