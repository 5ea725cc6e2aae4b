// Times the project file's load and save against plain SQLite online backups
// of the same data: a 50-track, 100,000-marker project (about 10 MB), best of
// five runs each.
//   bench_project_file [tracks] [markers]
#include "BenchProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

constexpr int kRuns = 5;

// The best of the runs, in milliseconds; `prepare` runs untimed before each.
double bestOf(const std::function<void()>& prepare, const std::function<bool()>& timed) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        QElapsedTimer clock;
        clock.start();
        if (!timed()) {
            std::printf("a run failed\n");
            std::exit(1);
        }
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

// One online backup of a whole database between two connections.
bool backup(Db& to, Db& from) {
    sqlite3_backup* b = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!b)
        return false;
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    return rc == SQLITE_DONE;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vardelos.*=false"));
    const int tracks = argc > 1 ? std::atoi(argv[1]) : 50;
    const int markers = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Bench.vdlop"));
    const QString plainCopy = dir.filePath(QStringLiteral("plain.vdlop"));

    ModuleGlobal::resetState();
    if (!ModuleDatabase::dba_InitDB())
        return 1;
    ModuleDatabase::dbaCreateTables();
    fillBenchProject(tracks, markers);
    ModuleGlobal::globalDbFile = project;
    if (!ModuleDatabase::writeDatabaseFile(project))
        return 1;
    std::printf("project: %d tracks, %d markers, %.1f MB file\n", tracks, markers,
                QFileInfo(project).size() / 1e6);
    // A third argument keeps a copy of the project, for trying the program on it by hand.
    if (argc > 3 && !QFile::copy(project, QString::fromLocal8Bit(argv[3]))) {
        std::printf("could not keep the project as %s\n", argv[3]);
        return 1;
    }

    // Save: the working database into the project file, against a plain
    // backup into a new file.
    const double save = bestOf([] {}, [&] { return ModuleDatabase::writeDatabaseFile(project); });
    const double plainSave = bestOf([&] { QFile::remove(plainCopy); },
                                    [&] {
                                        auto file =
                                            Db::open(plainCopy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                                        return backup(*file, *ModuleDatabase::myDB());
                                    });

    // Load: the project file into fresh working tables, against a plain
    // backup of the file into memory.
    const double load = bestOf(
        [] {
            ModuleDatabase::dba_InitDB();
            ModuleDatabase::dbaCreateTables();
        },
        [] { return ModuleDatabase::dbaLoadFromFile(); });
    const double plainLoad = bestOf([] {},
                                    [&] {
                                        auto file = Db::open(project, SQLITE_OPEN_READONLY);
                                        auto memory = Db::openInMemory();
                                        return backup(*memory, *file);
                                    });
    if (ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QString(), QVariant()) != markers) {
        std::printf("the load lost markers\n");
        return 1;
    }

    std::printf("save %.1f ms, plain backup to a file %.1f ms\n", save, plainSave);
    std::printf("load %.1f ms, plain backup into memory %.1f ms\n", load, plainLoad);
    std::printf("load/backup %.2fx (at most 2x), save/backup %.2fx (at most 1.2x)\n", load / plainLoad,
                save / plainSave);
    return 0;
}
