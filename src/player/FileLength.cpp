#include "player/FileLength.h"

#include "player/LengthScan.h"
#include "player/PlayerPipeline.h"
#include "player/PlayerShared.h"

FileLength::FileLength(PlayerShared& shared) : mShared(shared) {}

FileLength::~FileLength() = default;

void FileLength::learnFrom(PlayerPipeline& pipeline) {
    if (!mScanned)
        mShared.learnDuration(pipeline.queryDuration());
}

void FileLength::scanIfUnknown(const QString& file, GMainContext* context, std::function<void()> read,
                               bool keyframesWanted) {
    // The length stored with a track may be ffprobe's guess from the bit
    // rate (a fiftieth of a second for a six-second MPEG video elementary
    // stream): without one of the pipeline's own, the film is read through.
    {
        std::lock_guard lock(mShared.mutex);
        if (mShared.pipelineDuration > 0.0 && !keyframesWanted)
            return;
    }
    mScan = std::make_unique<LengthScan>(file, context, [this, read = std::move(read)](
                                                             double seconds, const std::vector<qint64>& keyframes) {
        mScanned = true;
        mKeyframes = keyframes;
        {
            std::lock_guard lock(mShared.mutex);
            mShared.pipelineDuration = seconds;
        }
        read();
    });
}

void FileLength::forget() {
    mScan.reset();
    mScanned = false;
    mKeyframes.clear();
}
