#include "player/LengthScan.h"

#include <QtDebug>
#include <gst/gst.h>
#include <algorithm>
#include <atomic>
#include <mutex>

// The first frame's start and the last one's end, in ns of the file's
// time; written on the streaming threads.
struct LengthScan::Ends {
    std::atomic<qint64> first{-1};
    std::atomic<qint64> last{-1};
    std::mutex mutex;
    std::vector<qint64> keyframes;

    void note(qint64 start, qint64 end) {
        qint64 seen = first.load();
        while ((seen < 0 || start < seen) && !first.compare_exchange_weak(seen, start)) {
        }
        seen = last.load();
        while (end > seen && !last.compare_exchange_weak(seen, end)) {
        }
    }
};

LengthScan::LengthScan(const QString& file, GMainContext* context,
                       std::function<void(double, const std::vector<qint64>&)> done)
    : mEnds(new Ends), mDone(std::move(done)) {
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* parser = gst_element_factory_make("parsebin", nullptr);
    if (!source || !parser) {
        qWarning("The player cannot read the length of \"%s\": GStreamer's parsebin is missing", qUtf8Printable(file));
        if (source)
            gst_object_unref(source);
        if (parser)
            gst_object_unref(parser);
        return;
    }
    mPipeline = gst_pipeline_new("length-scan");
    g_object_set(source, "location", file.toLocal8Bit().constData(), nullptr);
    gst_bin_add_many(GST_BIN(mPipeline), source, parser, nullptr);
    gst_element_link(source, parser);
    g_signal_connect(parser, "pad-added", G_CALLBACK(&LengthScan::onPadAdded), this);
    GstBus* bus = gst_element_get_bus(mPipeline);
    mBusWatch = gst_bus_create_watch(bus);
    g_source_set_callback(mBusWatch, G_SOURCE_FUNC(&LengthScan::onMessage), this, nullptr);
    g_source_attach(mBusWatch, context);
    gst_object_unref(bus);
    // No clock: the frames go through as fast as they are parsed.
    gst_pipeline_use_clock(GST_PIPELINE(mPipeline), nullptr);
    if (gst_element_set_state(mPipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        qWarning("The player cannot read the length of \"%s\"", qUtf8Printable(file));
}

LengthScan::~LengthScan() {
    if (mBusWatch) {
        g_source_destroy(mBusWatch);
        g_source_unref(mBusWatch);
    }
    if (mPipeline) {
        gst_element_set_state(mPipeline, GST_STATE_NULL);
        gst_object_unref(mPipeline);
    }
    // The streaming threads have ended with the pipeline's NULL state.
    delete mEnds;
}

void LengthScan::onPadAdded(GstElement*, GstPad* pad, void* data) {
    auto* scan = static_cast<LengthScan*>(data);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return;
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(scan->mPipeline), sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    const GstPadProbeCallback onBuffer = [](GstPad*, GstPadProbeInfo* info, gpointer ends) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime at = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
        if (GST_CLOCK_TIME_IS_VALID(at)) {
            const qint64 start = static_cast<qint64>(at);
            static_cast<Ends*>(ends)->note(
                start, start + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0));
        }
        return GST_PAD_PROBE_OK;
    };
    // The keyframes are a picture stream's (every frame of sound is one).
    const GstPadProbeCallback onPicture = [](GstPad* sinkPad, GstPadProbeInfo* info, gpointer ends) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime at = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
        if (!GST_CLOCK_TIME_IS_VALID(at) || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
            return GST_PAD_PROBE_OK;
        GstCaps* caps = gst_pad_get_current_caps(sinkPad);
        const bool pictures =
            caps && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
        if (caps)
            gst_caps_unref(caps);
        if (pictures) {
            auto* noted = static_cast<Ends*>(ends);
            std::lock_guard lock(noted->mutex);
            noted->keyframes.push_back(static_cast<qint64>(at));
        }
        return GST_PAD_PROBE_OK;
    };
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, scan->mEnds, nullptr);
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, onPicture, scan->mEnds, nullptr);
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_element_sync_state_with_parent(sink);
}

int LengthScan::onMessage(GstBus*, GstMessage* message, void* data) {
    auto* scan = static_cast<LengthScan*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS: {
        const qint64 first = std::max<qint64>(0, scan->mEnds->first.load());
        const qint64 last = scan->mEnds->last.load();
        // Read to its end, the file is let go at once.
        gst_element_set_state(scan->mPipeline, GST_STATE_NULL);
        if (last > first && scan->mDone) {
            // The streaming threads have ended with the NULL state.
            scan->mDone((last - first) / 1e9, scan->mEnds->keyframes);
        }
        return G_SOURCE_REMOVE;
    }
    case GST_MESSAGE_ERROR:
        // The file's own pipeline reports what is wrong with it.
        gst_element_set_state(scan->mPipeline, GST_STATE_NULL);
        return G_SOURCE_REMOVE;
    default:
        return G_SOURCE_CONTINUE;
    }
}
