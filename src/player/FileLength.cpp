#include "player/FileLength.h"

#include "player/FileLook.h"
#include "player/LengthScan.h"
#include "player/PlayerPipeline.h"
#include "player/PlayerShared.h"

#include <QtEndian>
#include <algorithm>
#include <utility>

namespace {
// The most boxes looked at, at the file's top level and in its header: a
// film's first boxes (its type, its header, then its data or fragments)
// come long before.
constexpr int kMostBoxes = 32;

// An MP4 box: its type and where it lies; an empty type past the last one.
struct Box {
    QByteArray type;
    qint64 at = 0;
    qint64 size = 0;
    qint64 header = 8;
};

Box boxAt(const FileLook& file, qint64 at, qint64 end) {
    if (at + 8 > end)
        return {};
    const QByteArray head = file.readAt(at, 16);
    if (head.size() < 8)
        return {};
    Box box;
    box.at = at;
    box.type = head.mid(4, 4);
    box.size = qFromBigEndian<quint32>(head.constData());
    if (box.size == 1 && head.size() == 16) {
        box.size = static_cast<qint64>(qFromBigEndian<quint64>(head.constData() + 8));
        box.header = 16;
    } else if (box.size == 0) {
        // The last box, up to the end.
        box.size = end - at;
    }
    // Not a box of an MP4 (another container's bytes).
    const bool named =
        std::all_of(box.type.begin(), box.type.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (!named || box.size < box.header)
        return {};
    return box;
}
} // namespace

bool FileLength::writtenInFragments(const QString& path) {
    // Looked at on the player's thread as it opens the file: never waits
    // on what stands at the path.
    const FileLook file(path);
    if (!file.isOpen())
        return false;
    const qint64 end = file.size();
    qint64 at = 0;
    for (int boxes = 0; boxes < kMostBoxes; ++boxes) {
        const Box box = boxAt(file, at, end);
        if (box.type.isEmpty())
            return false;
        if (box.type == "moof")
            return true;
        if (box.type == "moov") {
            // Its header says whether fragments follow ("mvex").
            const qint64 moovEnd = std::min(end, box.at + box.size);
            qint64 in = box.at + box.header;
            for (int inner = 0; inner < kMostBoxes; ++inner) {
                const Box part = boxAt(file, in, moovEnd);
                if (part.type.isEmpty())
                    return false;
                if (part.type == "mvex")
                    return true;
                in += part.size;
            }
            return false;
        }
        at += box.size;
    }
    return false;
}

FileLength::FileLength(PlayerShared& shared) : mShared(shared) {}

FileLength::~FileLength() = default;

void FileLength::reads(const QString& file) {
    mInFragments = writtenInFragments(file);
}

void FileLength::learnFrom(PlayerPipeline& pipeline) {
    if (mScanned || mInFragments)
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
        if (mShared.pipelineDuration > 0.0 && !keyframesWanted && !mInFragments)
            return;
    }
    mFile = file;
    mContext = context;
    mRead = std::move(read);
    scan();
}

void FileLength::scan() {
    mScanned = false;
    mScanAgain = false;
    mScan =
        std::make_unique<LengthScan>(mFile, mContext, [this](double seconds, std::vector<qint64> keyframes) {
            mScanned = true;
            mKeyframes = std::move(keyframes);
            // Its thread ends: it has read what it was for.
            mScan.reset();
            {
                std::lock_guard lock(mShared.mutex);
                mShared.pipelineDuration = mEnd > 0.0 ? std::min(seconds, mEnd) : seconds;
            }
            if (std::exchange(mScanAgain, false))
                scan();
            mRead();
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

void FileLength::readOnPast(PlayerPipeline& pipeline, const QString& file, GMainContext* context,
                            std::function<void()> read) {
    const double known = mShared.lockedDuration();
    if (known == mReadOnPast)
        return;
    mReadOnPast = known;
    // A scan under way may have passed the end before the pipeline did:
    // the file is read through once more after it.
    if (mScan) {
        mScanAgain = true;
        return;
    }
    grew(pipeline, file, context, std::move(read));
}

void FileLength::forget() {
    mScan.reset();
    mScanned = false;
    mScanAgain = false;
    mReadOnPast = -1.0;
    mKeyframes.clear();
    mEnd = -1.0;
    mRead = nullptr;
    std::lock_guard lock(mShared.mutex);
    mShared.pipelineDuration = -1.0;
}
