#include "player/EndCheck.h"

#include "player/ParsedFile.h"
#include "player/PlayerThread.h"

#include <QList>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gst/gst.h>
#include <utility>

namespace {
// A frame this far past the place the stream ended is of the file's rest:
// nearer frames may still be the last ones before it, as the demuxer gave
// them in another order.
constexpr double kPastSec = 0.5;
// What the streaming threads tell the check's thread.
constexpr const char* kStarted = "end-check-started";
constexpr const char* kReadsPast = "end-check-reads-past";
} // namespace

// The reading itself: made, watched and destroyed on the check's own
// thread, whose context gets the pipeline's messages; a few reads of a
// file's index and frames, as fast as they go.
class EndCheck::Reading {
public:
    Reading(const QString& file, double endedAt, double toldEnd, GMainContext* context,
            std::function<void(Answer)> done);

private:
    // On the streaming threads.
    void note(GstBuffer* buffer);
    void tell(const char* what);
    bool read(GstMessage* message);
    // Seeks to the next place to read from; false when none is left.
    bool seekNext();
    void answer(Reads reads);

    // What the parsers give, written on the streaming threads (which end
    // before these go): the earliest time of the first frames (the film's
    // start; each stream's sink holds its first until the reads begin),
    // then, once the check reads from its places, the furthest end of a
    // frame and the first frame past the place the stream ended.
    std::atomic<bool> mFirstCame{false};
    std::atomic<bool> mReading{false};
    std::atomic<qint64> mStart{-1};
    std::atomic<qint64> mFurthest{-1};
    std::atomic<qint64> mPast{-1};
    qint64 mPastNs = 0;
    std::function<void(Answer)> mDone;
    // The places to read from (seconds of the film), the next one last.
    QList<double> mPlaces;
    bool mStarted = false;
    ParsedFile mParsed;
};

EndCheck::EndCheck(const QString& file, double endedAt, double toldEnd, GMainContext* replyTo,
                   std::function<void(Answer)> done) {
    mOwnThread.start([file, endedAt, toldEnd,
                      answered = mOwnThread.answerOn(replyTo, std::move(done))](GMainContext* context) {
        return std::make_unique<Reading>(file, endedAt, toldEnd, context, answered);
    });
}

EndCheck::~EndCheck() = default;

EndCheck::Reading::Reading(const QString& file, double endedAt, double toldEnd, GMainContext* context,
                           std::function<void(Answer)> done)
    : mPastNs(std::llround((endedAt + kPastSec) * 1e9)), mDone(std::move(done)),
      mParsed(
          file, context, [this](GstPad*, GstBuffer* buffer) { note(buffer); },
          [this](GstMessage* message) { return read(message); }) {
    // From the far end back; last of all from just before the place it
    // ended, which finds where the file's last frame ends when nothing past
    // it could be sought to.
    mPlaces << std::max(0.0, endedAt - 1.0);
    for (const double share : {1.0 / 3.0, 2.0 / 3.0})
        mPlaces << endedAt + (toldEnd - endedAt) * share;
    mPlaces << std::max(endedAt, toldEnd - kPastSec);
    // Paused first: the first frames tell where the film starts, and the
    // reads from the places start once they have come.
    if (!mParsed.isValid())
        qWarning("The player cannot check where \"%s\" ends: GStreamer's parsebin is missing",
                 qUtf8Printable(file));
    else if (!mParsed.go(true))
        qWarning("The player cannot check where \"%s\" ends", qUtf8Printable(file));
}

void EndCheck::Reading::tell(const char* what) {
    GstElement* pipeline = mParsed.pipeline();
    gst_element_post_message(
        pipeline, gst_message_new_application(GST_OBJECT(pipeline), gst_structure_new_empty(what)));
}

void EndCheck::Reading::note(GstBuffer* buffer) {
    const GstClockTime at = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(at))
        return;
    const auto t = static_cast<qint64>(at);
    if (!mReading.load()) {
        qint64 seen = mStart.load();
        while ((seen < 0 || t < seen) && !mStart.compare_exchange_weak(seen, t)) {
        }
        if (!mFirstCame.exchange(true))
            tell(kStarted);
        return;
    }
    const qint64 end =
        t + (GST_BUFFER_DURATION_IS_VALID(buffer) ? static_cast<qint64>(GST_BUFFER_DURATION(buffer)) : 0);
    qint64 seen = mFurthest.load();
    while (end > seen && !mFurthest.compare_exchange_weak(seen, end)) {
    }
    qint64 none = -1;
    if (t - mStart.load() >= mPastNs && mPast.compare_exchange_strong(none, t))
        tell(kReadsPast);
}

bool EndCheck::Reading::read(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_APPLICATION: {
        const GstStructure* told = gst_message_get_structure(message);
        if (gst_structure_has_name(told, kReadsPast)) {
            answer(Reads::Past);
            return false;
        }
        // The first frames have come: the film's start is known, and the
        // reads from the places begin.
        if (mStarted || !gst_structure_has_name(told, kStarted))
            return true;
        mStarted = true;
        mReading = true;
        if (!seekNext()) {
            answer(Reads::Unknown);
            return false;
        }
        mParsed.go(false);
        return true;
    }
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
        // Read from one place up to where the file's frames end (or where
        // it could not be read): on from the next place. Before any frame,
        // the file cannot be read here at all.
        if (!mStarted) {
            answer(Reads::Unknown);
            return false;
        }
        if (seekNext())
            return true;
        answer(Reads::NotPast);
        return false;
    default:
        return true;
    }
}

bool EndCheck::Reading::seekNext() {
    while (!mPlaces.isEmpty()) {
        const qint64 at = mStart.load() + std::llround(mPlaces.takeLast() * 1e9);
        GstEvent* seek = gst_event_new_seek(
            1.0, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
            GST_SEEK_TYPE_SET, at, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
        if (gst_element_send_event(mParsed.pipeline(), seek))
            return true;
    }
    return false;
}

void EndCheck::Reading::answer(Reads reads) {
    mParsed.stop();
    Answer answer;
    answer.reads = reads;
    const qint64 start = mStart.load();
    const qint64 furthest = mFurthest.load();
    if (start >= 0 && furthest > start)
        answer.lastEnd = (furthest - start) / 1e9;
    if (const qint64 past = mPast.load(); start >= 0 && past >= 0)
        answer.pastAt = (past - start) / 1e9;
    if (std::function<void(Answer)> done = std::exchange(mDone, nullptr))
        done(answer);
}
