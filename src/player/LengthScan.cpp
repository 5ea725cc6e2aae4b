#include "player/LengthScan.h"

#include "player/ParsedFile.h"

#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <gst/gst.h>
#include <mutex>
#include <utility>

// The scan itself: made, watched and destroyed on the scan's own thread,
// whose context gets the pipeline's messages.
class LengthScan::Reading {
public:
    Reading(const QString& file, GMainContext* context,
            std::function<void(double, std::vector<qint64>)> done);

private:
    // On the streaming threads.
    void note(GstPad* pad, GstBuffer* buffer);
    bool read(GstMessage* message);

    // The first frame's start and the last one's end, in ns of the file's
    // time, and the keyframes of the picture stream; written on the
    // streaming threads, which end before these go.
    std::atomic<qint64> mFirst{-1};
    std::atomic<qint64> mLast{-1};
    std::mutex mMutex;
    std::vector<qint64> mKeyframes;
    std::function<void(double, std::vector<qint64>)> mDone;
    ParsedFile mParsed;
};

LengthScan::LengthScan(const QString& file, GMainContext* replyTo,
                       std::function<void(double, std::vector<qint64>)> done) {
    mOwnThread.start([file, answered = mOwnThread.answerOn(replyTo, std::move(done))](GMainContext* context) {
        return std::make_unique<Reading>(file, context, answered);
    });
}

LengthScan::~LengthScan() = default;

LengthScan::Reading::Reading(const QString& file, GMainContext* context,
                             std::function<void(double, std::vector<qint64>)> done)
    : mDone(std::move(done)),
      mParsed(
          file, context, [this](GstPad* pad, GstBuffer* buffer) { note(pad, buffer); },
          [this](GstMessage* message) { return read(message); }) {
    if (!mParsed.isValid())
        qWarning("The player cannot read the length of \"%s\": GStreamer's parsebin is missing",
                 qUtf8Printable(file));
    else if (!mParsed.go(false))
        qWarning("The player cannot read the length of \"%s\"", qUtf8Printable(file));
}

void LengthScan::Reading::note(GstPad* pad, GstBuffer* buffer) {
    const GstClockTime at = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(at))
        return;
    const auto start = static_cast<qint64>(at);
    const qint64 end =
        start + (GST_BUFFER_DURATION_IS_VALID(buffer) ? static_cast<qint64>(GST_BUFFER_DURATION(buffer)) : 0);
    qint64 seen = mFirst.load();
    while ((seen < 0 || start < seen) && !mFirst.compare_exchange_weak(seen, start)) {
    }
    seen = mLast.load();
    while (end > seen && !mLast.compare_exchange_weak(seen, end)) {
    }
    // The keyframes are a picture stream's (every frame of sound is one).
    if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
        return;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    const bool pictures =
        caps && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
    if (caps)
        gst_caps_unref(caps);
    if (pictures) {
        std::lock_guard lock(mMutex);
        mKeyframes.push_back(start);
    }
}

bool LengthScan::Reading::read(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS: {
        const qint64 first = std::max<qint64>(0, mFirst.load());
        const qint64 last = mLast.load();
        // Read to its end, the file is let go at once: the streaming threads
        // have ended with it.
        mParsed.stop();
        if (last > first && mDone) {
            std::vector<qint64> keyframes;
            {
                std::lock_guard lock(mMutex);
                keyframes = mKeyframes;
            }
            mDone((last - first) / 1e9, std::move(keyframes));
        }
        return false;
    }
    case GST_MESSAGE_ERROR:
        // The file's own pipeline reports what is wrong with it.
        mParsed.stop();
        return false;
    default:
        return true;
    }
}
