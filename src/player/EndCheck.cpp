#include "player/EndCheck.h"

#include <QtDebug>
#include <gst/gst.h>
#include <algorithm>
#include <atomic>
#include <cmath>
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

// What the parsers give, written on the streaming threads: the earliest
// time of the first frames (the film's start; each stream's sink holds its
// first until the reads begin), then, once the check reads
// from its places, the furthest end of a frame and whether a frame past the
// place the stream ended has come.
struct EndCheck::Frames {
    GstElement* pipeline = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> reading{false};
    std::atomic<qint64> start{-1};
    std::atomic<qint64> furthest{-1};
    std::atomic<qint64> past{-1};
    qint64 pastNs = 0;

    void tell(const char* what) {
        gst_element_post_message(pipeline,
                                 gst_message_new_application(GST_OBJECT(pipeline), gst_structure_new_empty(what)));
    }

    void note(GstBuffer* buffer) {
        const GstClockTime at = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
        if (!GST_CLOCK_TIME_IS_VALID(at))
            return;
        const auto t = static_cast<qint64>(at);
        if (!reading.load()) {
            qint64 seen = start.load();
            while ((seen < 0 || t < seen) && !start.compare_exchange_weak(seen, t)) {
            }
            if (!started.exchange(true))
                tell(kStarted);
            return;
        }
        const qint64 end = t + (GST_BUFFER_DURATION_IS_VALID(buffer) ? static_cast<qint64>(GST_BUFFER_DURATION(buffer)) : 0);
        qint64 seen = furthest.load();
        while (end > seen && !furthest.compare_exchange_weak(seen, end)) {
        }
        qint64 none = -1;
        if (t - start.load() >= pastNs && past.compare_exchange_strong(none, t))
            tell(kReadsPast);
    }
};

EndCheck::EndCheck(const QString& file, double endedAt, double toldEnd, GMainContext* context,
                   std::function<void(Answer)> done)
    : mFrames(new Frames), mDone(std::move(done)) {
    mFrames->pastNs = std::llround((endedAt + kPastSec) * 1e9);
    // From the far end back; last of all from just before the place it
    // ended, which finds where the file's last frame ends when nothing past
    // it could be sought to.
    mPlaces << std::max(0.0, endedAt - 1.0);
    for (const double share : {1.0 / 3.0, 2.0 / 3.0})
        mPlaces << endedAt + (toldEnd - endedAt) * share;
    mPlaces << std::max(endedAt, toldEnd - kPastSec);
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* parser = gst_element_factory_make("parsebin", nullptr);
    if (!source || !parser) {
        qWarning("The player cannot check where \"%s\" ends: GStreamer's parsebin is missing", qUtf8Printable(file));
        if (source)
            gst_object_unref(source);
        if (parser)
            gst_object_unref(parser);
        return;
    }
    mPipeline = gst_pipeline_new("end-check");
    mFrames->pipeline = mPipeline;
    g_object_set(source, "location", file.toLocal8Bit().constData(), nullptr);
    gst_bin_add_many(GST_BIN(mPipeline), source, parser, nullptr);
    gst_element_link(source, parser);
    g_signal_connect(parser, "pad-added", G_CALLBACK(&EndCheck::onPadAdded), this);
    GstBus* bus = gst_element_get_bus(mPipeline);
    mBusWatch = gst_bus_create_watch(bus);
    g_source_set_callback(mBusWatch, G_SOURCE_FUNC(&EndCheck::onMessage), this, nullptr);
    g_source_attach(mBusWatch, context);
    gst_object_unref(bus);
    // No clock: the frames go through as fast as they are parsed.
    gst_pipeline_use_clock(GST_PIPELINE(mPipeline), nullptr);
    // Paused first: the first frames tell where the film starts, and the
    // reads from the places start once they have come.
    if (gst_element_set_state(mPipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        qWarning("The player cannot check where \"%s\" ends", qUtf8Printable(file));
}

EndCheck::~EndCheck() {
    if (mBusWatch) {
        g_source_destroy(mBusWatch);
        g_source_unref(mBusWatch);
    }
    if (mPipeline) {
        gst_element_set_state(mPipeline, GST_STATE_NULL);
        gst_object_unref(mPipeline);
    }
    // The streaming threads have ended with the pipeline's NULL state.
    delete mFrames;
}

void EndCheck::onPadAdded(GstElement*, GstPad* pad, void* data) {
    auto* check = static_cast<EndCheck*>(data);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return;
    // Each stream's sink holds its first frame, without waiting for the
    // others': one thread of the demuxer feeds them all, and would wait for
    // ever on the first sink to preroll.
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(check->mPipeline), sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    const GstPadProbeCallback onBuffer = [](GstPad*, GstPadProbeInfo* info, gpointer frames) {
        static_cast<Frames*>(frames)->note(GST_PAD_PROBE_INFO_BUFFER(info));
        return GST_PAD_PROBE_OK;
    };
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, check->mFrames, nullptr);
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_element_sync_state_with_parent(sink);
}

int EndCheck::onMessage(GstBus*, GstMessage* message, void* data) {
    return static_cast<EndCheck*>(data)->read(message) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool EndCheck::read(GstMessage* message) {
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
        mFrames->reading = true;
        if (!seekNext()) {
            answer(Reads::Unknown);
            return false;
        }
        gst_element_set_state(mPipeline, GST_STATE_PLAYING);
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

bool EndCheck::seekNext() {
    while (!mPlaces.isEmpty()) {
        const qint64 at = mFrames->start.load() + std::llround(mPlaces.takeLast() * 1e9);
        GstEvent* seek = gst_event_new_seek(1.0, GST_FORMAT_TIME,
                                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                            GST_SEEK_TYPE_SET, at, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
        if (gst_element_send_event(mPipeline, seek))
            return true;
    }
    return false;
}

void EndCheck::answer(Reads reads) {
    gst_element_set_state(mPipeline, GST_STATE_NULL);
    Answer answer;
    answer.reads = reads;
    const qint64 start = mFrames->start.load();
    const qint64 furthest = mFrames->furthest.load();
    if (start >= 0 && furthest > start)
        answer.lastEnd = (furthest - start) / 1e9;
    if (const qint64 past = mFrames->past.load(); start >= 0 && past >= 0)
        answer.pastAt = (past - start) / 1e9;
    if (std::function<void(Answer)> done = std::exchange(mDone, nullptr))
        done(answer);
}
