// Times the full media processing of a 10-minute stereo file (the track
// editor's steps: routed WAV files and waveform picture) against one plain
// ffmpeg decode of the same file, with Debian's ffmpeg. An MP3 takes the
// audio path (four routed files); an M4A, not of the audio type, is first
// turned into a stereo WAV (five routed files).
#include "core/global/ModuleGlobal.h"
#include "model/MediaTools.h"
#include "model/TrackFromFile.h"
#include "model/TrackMediaProcessing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSeconds = 600;
// The shortest of these runs counts, because other load on the machine can only lengthen a run.
constexpr int kRuns = 3;

// True only if ffmpeg started, ended normally and returned 0. It waits without a time limit;
// -nostdin keeps ffmpeg off the terminal and -y lets it overwrite a file without asking.
bool ffmpeg(const QStringList& args) {
    QProcess p;
    p.start(MediaTools::toolPath(QStringLiteral("ffmpeg")),
            QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The null output throws the decoded sound away, so the time holds no encoding and no writing of a
// result file.
double timePlainDecode(const QString& file) {
    QElapsedTimer clock;
    clock.start();
    if (!ffmpeg({"-i", file, "-f", "null", "-"}))
        std::printf("plain decode failed\n");
    return clock.nsecsElapsed() / 1e9;
}

// The clock also covers building the job, and is read before the result is looked at. errors is
// overwritten on each call and emptied on success, so the caller sees the outcome of the latest
// run. The wait is capped at 30 minutes.
double timeProcessing(const QString& file, const QString& folder, QString* errors) {
    QElapsedTimer clock;
    clock.start();
    TrackMediaProcessing job(file, folder);
    job.start();
    job.waitForFinished(30 * 60 * 1000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    *errors = job.succeeded() ? QString() : job.errorText();
    return seconds;
}

double timeDrop(const QString& file) {
    QElapsedTimer clock;
    clock.start();
    // Probe and waveform only; the store fails without a project, which is
    // not what is timed here.
    TrackFromFile job(file);
    job.start();
    job.waitForFinished(30 * 60 * 1000);
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    // Checked first, because every later step, from making the test files on, starts this program.
    if (MediaTools::toolPath(QStringLiteral("ffmpeg")).isEmpty()) {
        std::printf("ffmpeg not found\n");
        return 1;
    }
    QTemporaryDir work;
    // Points the application folder into the temporary one before any job runs; QTemporaryDir
    // deletes the whole tree when main returns.
    MediaTools::setApplicationFolderOverride(work.filePath(QStringLiteral("Vardelos")));
    const QString mp3 = work.filePath(QStringLiteral("ten-minutes.mp3"));
    const QString m4a = work.filePath(QStringLiteral("ten-minutes.m4a"));
    // Two mono tones, 440 and 660 Hz, are merged into one stereo stream, so the channels differ.
    // The list ends before the codec options, which ffmpeg applies to the output file named after
    // them.
    const QStringList source{"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(kSeconds),
                             "-f", "lavfi", "-i", QStringLiteral("sine=frequency=660:duration=%1").arg(kSeconds),
                             "-filter_complex", "[0:a][1:a]amerge=inputs=2[a]", "-map", "[a]", "-ar", "44100"};
    // Both files are encoded from the same source at the same bit rate. If the MP3 fails, the M4A
    // is not tried.
    if (!ffmpeg(source + QStringList{"-c:a", "libmp3lame", "-b:a", "192k", mp3}) ||
        !ffmpeg(source + QStringList{"-c:a", "aac", "-b:a", "192k", m4a})) {
        std::printf("could not make the test files\n");
        return 1;
    }
    std::printf("10-minute stereo files, Debian ffmpeg, best of %d runs each\n", kRuns);
    QString last = QStringLiteral("ratios to one decode:");
    for (const QString& file : {mp3, m4a}) {
        // Start values far above any real time, so the first run always replaces them.
        double decode = 1e9, processing = 1e9, drop = 1e9;
        QString errors;
        for (int run = 0; run < kRuns; ++run) {
            decode = std::min(decode, timePlainDecode(file));
            // One folder per run, media0 to media2. The M4A's runs use the MP3's folders again,
            // and mkpath accepts a folder that already exists.
            const QString folder = work.filePath(QStringLiteral("media%1").arg(run));
            QDir().mkpath(folder);
            processing = std::min(processing, timeProcessing(file, folder, &errors));
            drop = std::min(drop, timeDrop(file));
        }
        const QString kind = QFileInfo(file).suffix().toUpper();
        std::printf("%s\n", qPrintable(kind));
        std::printf("  one plain decode (ffmpeg -f null):      %7.2f s\n", decode);
        // The ratio divides best time by best time, so the two may come from different runs: 5 s
        // of processing against a 2 s decode prints 2.50 x.
        std::printf("  full processing (routed files + picture): %5.2f s  = %.2f x the decode%s\n", processing,
                    processing / decode, errors.isEmpty() ? "" : qPrintable(QStringLiteral("  ERRORS: ") + errors));
        std::printf("  dropped file (probe + waveform):        %7.2f s  = %.2f x the decode\n", drop, drop / decode);
        // Gathers both files' ratios, with two decimals, into the single summary line printed
        // last.
        last += QStringLiteral(" %1 processing %2x, dropped %3x;")
                    .arg(kind)
                    .arg(processing / decode, 0, 'f', 2)
                    .arg(drop / decode, 0, 'f', 2);
    }
    std::printf("%s\n", qPrintable(last));
    return 0;
}
