/*
 * Finds files by name through the system's own index where there is one, and by walking folders
 * where there is none. currentConfig() copies the settings and the helper programs' paths into a
 * Config, and find() picks one method from it: the override, mdfind, plocate or locate, then the
 * walk. The helpers go through runHelper() and runProgram(), which turn a program's output into
 * paths. The searching itself reads nothing but its arguments, so a Config made beforehand can
 * serve another thread.
 */
#include "model/missingmedia/MediaIndexSearch.h"

#include "model/missingmedia/FolderWalk.h"
#include "model/missingmedia/SearchOrder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
// These settings are read by currentConfig() alone, so a change reaches later Configs but not one
// already made. No lock guards them.
MediaIndexSearch::Override gOverride;
bool gHelpersDisabled = false;
QString gHomeOverride;
qint64 gWalkEntryLimit = 0;

// The folder must come with its links resolved, as the path is resolved here before the two are
// compared. A path that no longer exists has no canonical form and counts as outside, and so does
// the folder itself.
bool isBelow(const QString& path, const QString& canonicalFolder) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical.startsWith(canonicalFolder + QLatin1Char('/'));
}
} // namespace

void MediaIndexSearch::setOverride(Override search) {
    gOverride = std::move(search);
}

void MediaIndexSearch::setHelpersDisabled(bool disabled) {
    gHelpersDisabled = disabled;
}

void MediaIndexSearch::setHomeFolderOverride(const QString& folder) {
    gHomeOverride = folder;
}

void MediaIndexSearch::setWalkEntryLimit(qint64 entries) {
    gWalkEntryLimit = entries;
}

int MediaIndexSearch::helperTimeoutMs() {
    return 30 * 1000;
}

QStringList MediaIndexSearch::mdfindArguments(const QString& fileName, const QString& folder) {
    QStringList arguments;
    if (!folder.isEmpty())
        arguments << QStringLiteral("-onlyin") << folder;
    arguments << QStringLiteral("-name") << fileName;
    return arguments;
}

QString MediaIndexSearch::locatePattern(const QString& fileName) {
    QString pattern;
    for (const QChar c : fileName) {
        // Escaped, these characters stand for themselves and not for a glob: take[1].wav becomes
        // take\[1\].wav.
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') ||
            c == QLatin1Char(']') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

// The double dash ends the options, so a name such as -take.wav is still read as a pattern.
QStringList MediaIndexSearch::locateArguments(const QString& fileName) {
    // -b: the name part only; -e: existing files only; -0: NUL separated,
    // so that names holding line breaks come through whole.
    return {QStringLiteral("-b"), QStringLiteral("-e"), QStringLiteral("-0"), QStringLiteral("--"),
            locatePattern(fileName)};
}

// Only a run that ends normally gets the program's own exit code and output. One that is stopped,
// times out or crashes keeps the status a new Run has, with no output.
MediaIndexSearch::Run MediaIndexSearch::runProgram(const QString& program, const QStringList& arguments,
                                                   int timeoutMs, const std::atomic<bool>* stop) {
    Run run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // A program that reads its input meets the end of it at once and cannot hang waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(5000)) {
        // The status a shell gives for a command it cannot find.
        run.status = 127;
        return run;
    }
    // Short waits, so that a stop ends the run at once.
    QElapsedTimer clock;
    clock.start();
    // Each wait also takes in what the program has written, so a long list of paths cannot block
    // it on a full pipe. False can also mean that the process has already gone, hence the state
    // check.
    while (!process.waitForFinished(20)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if ((stop && stop->load(std::memory_order_relaxed)) || clock.elapsed() >= timeoutMs) {
            process.kill();
            process.waitForFinished(1000);
            return run;
        }
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.output = process.readAllStandardOutput();
    return run;
}

MediaIndexSearch::Result MediaIndexSearch::runHelper(const QString& program, const QString& method,
                                                     const QStringList& arguments, bool nulSeparated,
                                                     int timeoutMs, const std::atomic<bool>* stop) {
    Result result;
    result.method = method;
    const Run run = runProgram(program, arguments, timeoutMs, stop);
    result.status = run.status;
    // The caller still sees the status. It need not mean a breakdown: locate also ends with 1 when
    // nothing matches.
    if (run.status != 0)
        return result;
    // The separator after the last path leaves an empty piece at the end, which is skipped: two
    // paths, each ended by a NUL, split into three pieces.
    const QList<QByteArray> pieces = run.output.split(nulSeparated ? '\0' : '\n');
    for (const QByteArray& piece : pieces)
        if (!piece.isEmpty())
            result.paths << QFile::decodeName(piece);
    return result;
}

MediaIndexSearch::WalkResult MediaIndexSearch::walkFor(
    const QSet<QString>& fileNames, const QStringList& roots, const std::atomic<bool>* stop,
    const std::function<void(const QString&, qint64)>& progress, FolderWalk::Limits limits) {
    WalkResult result;
    FolderWalk walker(limits);
    walker.setStopFlag(stop);
    // The callback may hold references to the walker and to progress, since the walk ends before
    // this function returns.
    if (progress)
        walker.setProgress(500,
                           [&walker, &progress](qint64 entries) { progress(walker.currentRoot(), entries); });
    // One walk serves all the names. It goes on after a match, so every file met with a wanted
    // name is listed; a name without a match gets no key in the result.
    walker.run(roots, [&](const QFileInfo& entry) {
        const QString name = entry.fileName();
        if (fileNames.contains(name))
            result.paths[name] << entry.absoluteFilePath();
        return true;
    });
    result.entries = walker.entriesVisited();
    result.limitReached = walker.limitReached();
    result.stopped = walker.stopped();
    return result;
}

MediaIndexSearch::Config MediaIndexSearch::currentConfig() {
    Config config;
    config.override = gOverride;
    config.home = gHomeOverride.isEmpty() ? QDir::homePath() : gHomeOverride;
    config.mediaFolders = SearchOrder::userMediaFolders();
    if (gWalkEntryLimit > 0)
        config.walkLimits.maxEntries = gWalkEntryLimit;
    config.helperTimeoutMs = helperTimeoutMs();
    // With the helpers disabled their paths stay empty, which is how find() comes to the walk.
    if (!gHelpersDisabled) {
        config.mdfind = QStandardPaths::findExecutable(QStringLiteral("mdfind"));
        config.plocate = QStandardPaths::findExecutable(QStringLiteral("plocate"));
        config.locate = QStandardPaths::findExecutable(QStringLiteral("locate"));
    }
    return config;
}

MediaIndexSearch::Result MediaIndexSearch::find(const QString& fileName, const QString& folder) {
    return find(currentConfig(), fileName, folder);
}

// The first method available gives the answer, even an empty or failed one; the later ones are not
// tried after it.
MediaIndexSearch::Result MediaIndexSearch::find(const Config& config, const QString& fileName,
                                                const QString& folder, const std::atomic<bool>* stop) {
    if (config.override)
        return config.override(fileName, folder);
    if (!config.mdfind.isEmpty())
        return runHelper(config.mdfind, QStringLiteral("mdfind"), mdfindArguments(fileName, folder), false,
                         config.helperTimeoutMs, stop);
    const bool plocate = !config.plocate.isEmpty();
    if (plocate || !config.locate.isEmpty()) {
        Result result = runHelper(plocate ? config.plocate : config.locate,
                                  plocate ? QStringLiteral("plocate") : QStringLiteral("locate"),
                                  locateArguments(fileName), true, config.helperTimeoutMs, stop);
        if (!folder.isEmpty()) {
            // The locate database covers the whole machine: keep what
            // lies below the folder.
            const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
            // A folder that cannot be resolved leaves this list empty, so no path from elsewhere
            // on the machine gets through.
            QStringList inside;
            for (const QString& path : std::as_const(result.paths))
                if (!canonicalFolder.isEmpty() && isBelow(path, canonicalFolder))
                    inside << path;
            result.paths = inside;
        }
        return result;
    }
    const WalkResult walked =
        walkFor({fileName}, {folder.isEmpty() ? config.home : folder}, stop, nullptr, config.walkLimits);
    Result result;
    result.method = QStringLiteral("walk");
    result.paths = walked.paths.value(fileName);
    // Marks a stopped walk as incomplete, since the paths found so far are returned all the same.
    if (walked.stopped)
        result.status = -1;
    return result;
}
