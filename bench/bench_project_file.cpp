// Times the project file's load and save against plain SQLite online backups
// of the same data: a 50-track, 100,000-marker project (about 10 MB), best of
// five runs each; the check before an open; then the load of the same
// project stored in UTF-16.
//   bench_project_file [tracks] [markers]
#include "BenchProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Schema.h"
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

// The project file rewritten as a UTF-16 file, which SQLite cannot attach to
// the working database: the load reads it on a connection of its own.
bool writeUtf16Copy(const QString& from, const QString& to) {
    QFile::remove(to);
    auto in = Db::open(from, SQLITE_OPEN_READONLY);
    auto out = Db::open(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    out->execute(QStringLiteral("PRAGMA encoding = 'UTF-16le'; PRAGMA synchronous = OFF; BEGIN"));
    for (const Schema::Table& table : Schema::tables()) {
        out->execute(Schema::createStatement(table));
        Statement select = in->prepare(QStringLiteral("SELECT ") + table.columns.join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM ") + table.name);
        QStringList marks;
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            marks << QStringLiteral("?");
        Statement insert =
            out->prepare(QStringLiteral("INSERT INTO ") + table.name + QStringLiteral(" VALUES (") +
                         marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
        while (select.step()) {
            for (int i = 0; i < int(table.columns.size()); ++i)
                sqlite3_bind_value(insert.handle(), i + 1, sqlite3_column_value(select.handle(), i));
            insert.exec();
            insert.reset();
        }
    }
    out->execute(QStringLiteral("COMMIT"));
    return true;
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

    // The check before an open: the schema, then every row the load would
    // copy, on a read-only connection of its own; against SQLite's own
    // quick_check of the whole file, the other way to meet a damaged page.
    const double check = bestOf([] {}, [&] { return ModuleDatabase::projectFileProblem(project).isEmpty(); });
    const double quickCheck = bestOf([] {},
                                     [&] {
                                         auto file = ModuleDatabase::openProjectFileReadOnly(project);
                                         Statement st = file->prepare(QStringLiteral("PRAGMA quick_check"));
                                         return st.step() && st.text(0) == QLatin1String("ok");
                                     });

    // The same project in UTF-16, read row by row on the file's own connection.
    const QString utf16 = dir.filePath(QStringLiteral("Bench-utf16.vdlop"));
    if (!writeUtf16Copy(project, utf16))
        return 1;
    ModuleGlobal::globalDbFile = utf16;
    const double loadUtf16 = bestOf(
        [] {
            ModuleDatabase::dba_InitDB();
            ModuleDatabase::dbaCreateTables();
        },
        [] { return ModuleDatabase::dbaLoadFromFile(); });
    if (ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QString(), QVariant()) != markers) {
        std::printf("the UTF-16 load lost markers\n");
        return 1;
    }

    std::printf("save %.1f ms, plain backup to a file %.1f ms\n", save, plainSave);
    std::printf("load %.1f ms, plain backup into memory %.1f ms\n", load, plainLoad);
    std::printf("load/backup %.2fx (at most 2x), save/backup %.2fx (at most 1.2x)\n", load / plainLoad,
                save / plainSave);
    std::printf("open check %.1f ms (%.0f%% of the load), PRAGMA quick_check %.1f ms\n", check,
                100.0 * check / load, quickCheck);
    std::printf("UTF-16 file: load %.1f ms, %.2fx the plain backup of the UTF-8 file\n", loadUtf16,
                loadUtf16 / plainLoad);
    return 0;
}
