#include "model/missingmedia/MediaIndexSearch.h"

#include "model/missingmedia/FolderWalk.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
MediaIndexSearch::Override gOverride;
bool gHelpersDisabled = false;
QString gHomeOverride;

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
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') ||
            c == QLatin1Char(']') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

QStringList MediaIndexSearch::locateArguments(const QString& fileName) {
    // -b: the name part only; -e: existing files only; -0: NUL separated,
    // so that names holding line breaks come through whole.
    return {QStringLiteral("-b"), QStringLiteral("-e"), QStringLiteral("-0"), QStringLiteral("--"),
            locatePattern(fileName)};
}

MediaIndexSearch::Result MediaIndexSearch::runHelper(const QString& program, const QString& method,
                                                     const QStringList& arguments, bool nulSeparated) {
    Result result;
    result.method = method;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(5000)) {
        result.status = 127;
        return result;
    }
    if (!process.waitForFinished(helperTimeoutMs())) {
        process.kill();
        process.waitForFinished(1000);
        result.status = -1;
        return result;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        result.status = -1;
        return result;
    }
    result.status = process.exitCode();
    const QByteArray output = process.readAllStandardOutput();
    const QList<QByteArray> pieces = output.split(nulSeparated ? '\0' : '\n');
    for (const QByteArray& piece : pieces)
        if (!piece.isEmpty())
            result.paths << QFile::decodeName(piece);
    return result;
}

MediaIndexSearch::Result MediaIndexSearch::walk(const QString& fileName, const QString& folder) {
    Result result;
    result.method = QStringLiteral("walk");
    QString root = folder;
    if (root.isEmpty())
        root = gHomeOverride.isEmpty() ? QDir::homePath() : gHomeOverride;
    FolderWalk walker;
    walker.run(root, [&](const QFileInfo& entry) {
        if (entry.fileName() == fileName)
            result.paths << entry.absoluteFilePath();
        return true;
    });
    return result;
}

MediaIndexSearch::Result MediaIndexSearch::find(const QString& fileName, const QString& folder) {
    if (gOverride)
        return gOverride(fileName, folder);
    if (!gHelpersDisabled) {
        const QString mdfind = QStandardPaths::findExecutable(QStringLiteral("mdfind"));
        if (!mdfind.isEmpty())
            return runHelper(mdfind, QStringLiteral("mdfind"), mdfindArguments(fileName, folder), false);
        for (const QString& name : {QStringLiteral("plocate"), QStringLiteral("locate")}) {
            const QString locate = QStandardPaths::findExecutable(name);
            if (locate.isEmpty())
                continue;
            Result result = runHelper(locate, name, locateArguments(fileName), true);
            if (!folder.isEmpty()) {
                // The locate database covers the whole machine: keep what
                // lies below the folder.
                const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
                QStringList inside;
                for (const QString& path : std::as_const(result.paths))
                    if (!canonicalFolder.isEmpty() && isBelow(path, canonicalFolder))
                        inside << path;
                result.paths = inside;
            }
            return result;
        }
    }
    return walk(fileName, folder);
}
