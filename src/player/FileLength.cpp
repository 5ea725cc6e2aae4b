#include "player/FileLength.h"

#include "player/LengthScan.h"
#include "player/PlayerPipeline.h"
#include "player/PlayerShared.h"

#include <algorithm>
#include <utility>

FileLength::FileLength(PlayerShared& shared) : mShared(shared) {}

FileLength::~FileLength() = default;

void FileLength::learnFrom(PlayerPipeline& pipeline) {
    if (mScanned)
        return;
    const double told = pipeline.queryDuration();
    mShared.learnDuration(mEnd > 0.0 && !(told > 0.0 && told < mEnd) ? mEnd : told);
}

void FileLength::endsAt(double seconds) {
    if (!(seconds > 0.0))
        return;
    mEnd = seconds;
    std::lock_guard lock(mShared.mutex);
    mShared.pipelineDuration = seconds;
}

void FileLength::scanIfUnknown(const QString& file, GMainContext* context, std::function<void()> read,
                               bool keyframesWanted) {
    // The length stored with a track may be ffprobe's guess from the bit
    // rate (a fiftieth of a second for a six-second MPEG video elementary
    // stream): without one of the pipeline's own, the film is read through.
    if (mScan || mScanned)
        return;
    {
        std::lock_guard lock(mShared.mutex);
        if (mShared.pipelineDuration > 0.0 && !keyframesWanted)
            return;
    }
    mScan = std::make_unique<LengthScan>(
        file, context, [this, read = std::move(read)](double seconds, std::vector<qint64> keyframes) {
            mScanned = true;
            mKeyframes = std::move(keyframes);
            // Its thread ends: it has read what it was for.
            mScan.reset();
            {
                std::lock_guard lock(mShared.mutex);
                mShared.pipelineDuration = mEnd > 0.0 ? std::min(seconds, mEnd) : seconds;
            }
            read();
        });
}

void FileLength::grew(PlayerPipeline& pipeline, const QString& file, GMainContext* context,
                      std::function<void()> read) {
    if (mScan || mScanned) {
        mScan.reset();
        mScanned = false;
        scanIfUnknown(file, context, std::move(read), true);
        return;
    }
    learnFrom(pipeline);
    read();
}

void FileLength::forget() {
    mScan.reset();
    mScanned = false;
    mKeyframes.clear();
    mEnd = -1.0;
    std::lock_guard lock(mShared.mutex);
    mShared.pipelineDuration = -1.0;
}
