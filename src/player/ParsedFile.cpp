/*
 * Builds a filesrc ! parsebin pipeline and gives each stream the parser exposes its own fakesink,
 * with a buffer probe passing frames to the caller. Frames arrive on streaming threads, bus
 * messages on the thread running the given context. The pipeline pointer stays null if an element
 * cannot be made, and the other methods check it.
 */
#include "player/ParsedFile.h"

#include <gst/gst.h>
#include <utility>

ParsedFile::ParsedFile(const QString& file, GMainContext* context, std::function<void(GstPad*, GstBuffer*)> frame,
                       std::function<bool(GstMessage*)> message)
    : mFrame(std::move(frame)), mMessage(std::move(message)) {
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* parser = gst_element_factory_make("parsebin", nullptr);
    if (!source || !parser) {
        // Elements not yet in a bin belong to nobody, so whichever one was made is released here.
        if (source)
            gst_object_unref(source);
        if (parser)
            gst_object_unref(parser);
        return;
    }
    mPipeline = gst_pipeline_new("parsed-file");
    mGaps.watch(mPipeline);
    g_object_set(source, "location", file.toLocal8Bit().constData(), nullptr);
    gst_bin_add_many(GST_BIN(mPipeline), source, parser, nullptr);
    gst_element_link(source, parser);
    // parsebin has no source pads until it has recognised the stream, so the sinks are linked as
    // pads appear.
    g_signal_connect(parser, "pad-added", G_CALLBACK(&ParsedFile::onPadAdded), this);
    GstBus* bus = gst_element_get_bus(mPipeline);
    mBusWatch = gst_bus_create_watch(bus);
    g_source_set_callback(mBusWatch, G_SOURCE_FUNC(&ParsedFile::onMessage), this, nullptr);
    g_source_attach(mBusWatch, context);
    gst_object_unref(bus);
    // No clock: the frames go through as fast as they are parsed.
    gst_pipeline_use_clock(GST_PIPELINE(mPipeline), nullptr);
}

ParsedFile::~ParsedFile() {
    // The watch may already have been removed by a false return from the message callback; the
    // reference kept here still makes both calls valid.
    if (mBusWatch) {
        g_source_destroy(mBusWatch);
        g_source_unref(mBusWatch);
    }
    if (mPipeline) {
        // The streaming threads end with the NULL state.
        gst_element_set_state(mPipeline, GST_STATE_NULL);
        gst_object_unref(mPipeline);
    }
}

// A change still under way (ASYNC) counts as success; later trouble arrives as an error message.
bool ParsedFile::go(bool paused) {
    return mPipeline &&
           gst_element_set_state(mPipeline, paused ? GST_STATE_PAUSED : GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void ParsedFile::stop() {
    if (mPipeline)
        gst_element_set_state(mPipeline, GST_STATE_NULL);
}

void ParsedFile::onPadAdded(GstElement*, GstPad* pad, void* data) {
    auto* parsed = static_cast<ParsedFile*>(data);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return;
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(parsed->mPipeline), sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    const GstPadProbeCallback onBuffer = [](GstPad* sinkPad, GstPadProbeInfo* info, gpointer frame) {
        (*static_cast<std::function<void(GstPad*, GstBuffer*)>*>(frame))(sinkPad, GST_PAD_PROBE_INFO_BUFFER(info));
        return GST_PAD_PROBE_OK;
    };
    // The probe keeps a pointer to the member, not a copy: the destructor ends the streaming
    // threads before members are destroyed.
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, &parsed->mFrame, nullptr);
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    // A sink added to a pipeline already going starts in NULL and must be brought up to its state
    // to accept data.
    gst_element_sync_state_with_parent(sink);
}

int ParsedFile::onMessage(GstBus*, GstMessage* message, void* data) {
    return static_cast<ParsedFile*>(data)->mMessage(message) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}
