#include "model/DurationProbe.h"

DurationProbe::DurationProbe(const QString& mediaFile, QObject* parent) : MediaJob(parent), mFile(mediaFile) {}

void DurationProbe::begin() {
    probeDuration(mFile, [this](double duration) {
        mDuration = duration;
        complete(true);
    });
}
