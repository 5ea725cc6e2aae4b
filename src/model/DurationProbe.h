#pragma once

#include "model/MediaJob.h"

// The duration of a media file as ffprobe reports it, asynchronously.
// duration() is 0 when the probe failed or the file has no duration.
class DurationProbe : public MediaJob {
    Q_OBJECT
public:
    explicit DurationProbe(const QString& mediaFile, QObject* parent = nullptr);
    const QString& mediaFile() const { return mFile; }
    double duration() const { return mDuration; }

protected:
    void begin() override;

private:
    QString mFile;
    double mDuration = 0.0;
};
