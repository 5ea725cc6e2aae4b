// The program's memory through a day of track changes: three tracks of
// three films each (a 1080p film in the primary slot, 720p ones in the
// others, each track with its waveform pictures), changed on the real
// players as '>' and '<' change them (forward to the last track, back to
// the first, and so on), each change waited for until every player has
// loaded. Prints the curve: after every N changes the resident memory, the
// heap malloc holds (in use, free but kept, and mapped apart), its arenas,
// the threads and the open files. Aim: after
// 300 changes the resident memory is within 25 % (and 120 MB) of what it
// was after 30.
//
// Run by hand, for example:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_track_memory 300 10
// Given a folder as well, it only makes the films there and writes there
// the project of the three tracks (tracks.vdlop), for the program itself:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_track_memory 0 0 /tmp/tracks
#include "MainWindowBench.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "player/PipelinePlayer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/tracks/Window1Tracks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <vector>

namespace {

constexpr double kSeconds = 8.0;

bool allLoaded(Window1Form& f, const QString& primaryFile) {
    if (f.MoviePlayerPrimary->file() != primaryFile)
        return false;
    for (MoviePlayer* p :
         {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary, f.MoviePlayerPrimaryLeft})
        if (auto* real = qobject_cast<PipelinePlayer*>(p); real && !real->isSettled())
            return false;
    return true;
}

// A number from a line of /proc/self/status ("VmRSS:", "Threads:").
long statusValue(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted(key);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Sample {
    int changes;
    double rssMb;
    double inUseMb;
    double freeKeptMb;
    double mappedMb;
    long threads;
    long files;
    int arenas;
};

// How many arenas malloc keeps (each thread that allocates is given one,
// up to eight a core): the heaps that free memory can be kept in.
int mallocArenas() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const int arenas = QByteArray(text, static_cast<qsizetype>(size)).count("<heap nr=");
    std::free(text);
    return arenas;
}

Sample sample(int changes) {
    const struct mallinfo2 heap = mallinfo2();
    return {changes,
            statusValue("VmRSS:") / 1024.0,
            heap.uordblks / 1048576.0,
            heap.fordblks / 1048576.0,
            heap.hblkhd / 1048576.0,
            statusValue("Threads:"),
            static_cast<long>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()),
            mallocArenas()};
}

void print(const Sample& s) {
    std::printf("%8d %9.1f %10.1f %12.1f %9.1f %8d %8ld %6ld\n", s.changes, s.rssMb, s.inUseMb, s.freeKeptMb,
                s.mappedMb, s.arenas, s.threads, s.files);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int changes = benchArgument(argc, argv, 1, 300, 1);
    const int every = benchArgument(argc, argv, 2, 10, 1);
    QTemporaryDir made;
    const QString kept = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!kept.isEmpty() && !QDir().mkpath(kept)) {
        std::fprintf(stderr, "cannot make the folder %s\n", argv[3]);
        return 1;
    }
    const QDir media(kept.isEmpty() ? made.path() : kept);
    const QString length = QString::number(kSeconds);
    const char* sources[] = {"testsrc", "smptebars", "testsrc2"};
    QString films[3][3];
    for (int track = 0; track < 3; ++track)
        for (int slot = 0; slot < 3; ++slot) {
            films[track][slot] = media.filePath(QStringLiteral("film-%1-%2.mp4").arg(track).arg(slot));
            const QString size = slot == 0 ? QStringLiteral("1920x1080") : QStringLiteral("1280x720");
            const QString source = QString::fromLatin1(sources[(track + slot) % 3]);
            if (!runFfmpegForBench({"-f", "lavfi", "-i", source + "=size=" + size + ":rate=25:duration=" + length,
                                    "-f", "lavfi", "-i",
                                    "sine=frequency=" + QString::number(220 * (slot + 1)) + ":duration=" + length,
                                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                    "-shortest", films[track][slot]},
                                   120000)) {
                std::fprintf(stderr, "ffmpeg could not make the films\n");
                return 1;
            }
        }
    if (!prepareMainWindowBench())
        return 1;
    Window1::setPlayerFactory({});
    const QByteArray waveform = benchWaveformPng(kSeconds);
    qint64 ids[3];
    for (int track = 0; track < 3; ++track) {
        ids[track] = addBenchTrack(films[track][0], kSeconds, waveform);
        ModuleDatabase::dbaUpdateSQL(
            QStringLiteral("UPDATE TRACK_LIST SET SORTING_NUMBER = ?, TRACK_FILEPATH_SECONDARY = ?, "
                           "TRACK_FILEPATH_SECONDARY_PROBE_DURATION = ?, TRACK_IMAGE_SECONDARY = ?, "
                           "TRACK_FILEPATH_TERTIARY = ?, TRACK_FILEPATH_TERTIARY_PROBE_DURATION = ?, "
                           "TRACK_IMAGE_TERTIARY = ? WHERE ID = ?"),
            {track + 1, films[track][1], kSeconds, waveform, films[track][2], kSeconds, waveform, ids[track]});
    }
    if (!kept.isEmpty()) {
        ModuleGlobal::globalDbFile = media.filePath(QStringLiteral("tracks.vdlop"));
        const bool written = ModuleDatabase::dbaBackupToFile(false);
        std::printf("%s %s\n", written ? "wrote" : "could not write", qPrintable(ModuleGlobal::globalDbFile));
        return written ? 0 : 1;
    }
    Window1* window = Window1::instance();
    window->show();
    Window1Form& f = window->form();
    window->tracks().LoadTrackIntoWindow1(ids[0], 0.0);
    if (!QTest::qWaitFor([&] { return allLoaded(f, films[0][0]); }, 120000)) {
        std::fprintf(stderr, "the first track never loaded\n");
        return 1;
    }
    runEventLoopFor(1000);

    std::printf("%8s %9s %10s %12s %9s %8s %8s %6s\n", "changes", "RSS MB", "heap used", "heap free kept",
                "mmap MB", "arenas", "threads", "files");
    print(sample(0));
    int at = 0;
    int step = 1;
    double rssAt30 = -1.0;
    double rssLast = -1.0;
    QElapsedTimer clock;
    clock.start();
    for (int change = 1; change <= changes; ++change) {
        // '>' at the last track and '<' at the first turn back.
        if (at + step < 0 || at + step > 2)
            step = -step;
        at += step;
        window->tracks().LoadTrackIntoWindow1(ids[at], 0.0);
        if (!QTest::qWaitFor([&] { return allLoaded(f, films[at][0]); }, 60000)) {
            std::fprintf(stderr, "change %d: the players did not load\n", change);
            return 1;
        }
        // As a user looks at the track a moment before the next change.
        runEventLoopFor(100);
        if (change % every == 0 || change == 30 || change == changes) {
            const Sample s = sample(change);
            print(s);
            if (change == 30)
                rssAt30 = s.rssMb;
            rssLast = s.rssMb;
        }
    }
    std::printf("%d changes in %.0f s\n", changes, clock.elapsed() / 1000.0);
    if (rssAt30 > 0.0 && changes > 30) {
        const double grew = rssLast - rssAt30;
        std::printf("after %d changes: %.1f MB resident, %+.1f MB (%+.1f %%) against %.1f MB after 30 (aim: "
                    "within 25 %% and 120 MB)\n",
                    changes, rssLast, grew, 100.0 * grew / rssAt30, rssAt30);
    }
    return 0;
}
