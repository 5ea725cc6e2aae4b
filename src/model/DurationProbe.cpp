/*
 * Runs ffprobe on one media file and turns its output into a duration, a silent-film length or an
 * error. begin() starts the tool, and its callback fills the fields before it calls complete(), so
 * the results are in place when the job ends.
 */
#include "model/DurationProbe.h"

#include "core/global/SystemLog.h"
#include "model/MediaTools.h"

DurationProbe::DurationProbe(const QString& mediaFile, QObject* parent) : MediaJob(parent), mFile(mediaFile) {}

void DurationProbe::begin() {
    if (!requireAcceptablePath(mFile))
        return;
    runTool(QStringLiteral("ffprobe"), MediaTools::mediaProbeArguments(mFile), QString(),
            [this](const ToolResult& r) {
                if (!r.succeeded()) {
                    addError(r.errorText);
                    complete(false);
                    return;
                }
                const MediaTools::MediaProbe probe = MediaTools::parseMediaProbe(r.standardOutput);
                SystemLog::notice(QString::number(probe.duration, 'f', 6));
                if (!probe.holdsAudioOrVideo) {
                    // Set ahead of complete(false), so that a handler of the failure can tell a
                    // file without media from a tool that failed.
                    mHeldNoMedia = true;
                    addError(mFile + QStringLiteral(" holds no audio or video."));
                    complete(false);
                    return;
                }
                mDuration = probe.duration;
                mSilentFilm = probe.silentFilmSeconds();
                complete(true);
            });
}
