#include "model/DurationProbe.h"

#include "core/global/SystemLog.h"
#include "model/MediaTools.h"

DurationProbe::DurationProbe(const QString& mediaFile, QObject* parent) : MediaJob(parent), mFile(mediaFile) {}

void DurationProbe::begin() {
    if (!MediaTools::isAcceptablePath(mFile)) {
        addError(QStringLiteral("Not an absolute local path: ") + mFile);
        complete(false);
        return;
    }
    runTool(QStringLiteral("ffprobe"), MediaTools::durationProbeArguments(mFile), QString(),
            [this](const ToolResult& r) {
                if (!r.succeeded()) {
                    addError(r.errorText);
                    complete(false);
                    return;
                }
                if (!r.standardOutput.isEmpty())
                    SystemLog::notice(QString::fromUtf8(r.standardOutput));
                mDuration = MediaTools::parseDuration(r.standardOutput);
                complete(true);
            });
}
