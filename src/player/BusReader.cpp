#include "player/BusReader.h"

#include "player/PlayerLog.h"
#include "player/PlayerPipeline.h"
#include "player/TransportGaps.h"

#include <QFileInfo>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

namespace {
// The format of a stream whose decoder is missing, in words: the codec's
// name where GStreamer knows it, else the four letters a container gave it
// (as "AVdh" for DNxHR in a QuickTime file).
QString formatOf(const GstCaps* caps) {
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return QStringLiteral("unknown");
    const QString name = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    const qsizetype fourcc = name.indexOf(QLatin1String("x-gst-fourcc-"));
    if (fourcc >= 0)
        return QStringLiteral("fourcc %1").arg(name.mid(fourcc + 13));
    gchar* description = gst_pb_utils_get_codec_description(caps);
    const QString text = description ? QString::fromUtf8(description) : name;
    g_free(description);
    return text;
}

// GStreamer 1.22's decodebin drops the errors of an element it plugs until
// it has brought it to paused: a demuxer whose streaming thread fails at
// once (an MP4 whose index is missing: "no playable streams") can post its
// error before then, and the file then neither loads nor fails. The bin's
// children's messages go through here first: the error of a child on its
// way to paused or further, while the bin itself is not going down, goes
// on up as the bin passes on any error it keeps (later GStreamer drops
// only the errors of an element it tries at ready). Everything else is the
// bin's own to handle, as its bus gives it.
GstBusSyncReply passOnErrorsOfPluggedElements(GstBus*, GstMessage* message, gpointer data) {
    GstBin* bin = GST_BIN(data);
    bool passOn = false;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && GST_IS_ELEMENT(GST_MESSAGE_SRC(message))) {
        GstElement* element = GST_ELEMENT(GST_MESSAGE_SRC(message));
        GST_OBJECT_LOCK(element);
        const bool comesUp = GST_STATE(element) >= GST_STATE_PAUSED || GST_STATE_NEXT(element) >= GST_STATE_PAUSED;
        GST_OBJECT_UNLOCK(element);
        GST_OBJECT_LOCK(bin);
        const bool binUp = GST_STATE_TARGET(bin) >= GST_STATE_PAUSED;
        GST_OBJECT_UNLOCK(bin);
        passOn = comesUp && binUp;
    }
    // Either takes the message.
    if (passOn)
        GST_BIN_CLASS(g_type_class_peek(GST_TYPE_BIN))->handle_message(bin, message);
    else
        GST_BIN_GET_CLASS(bin)->handle_message(bin, message);
    return GST_BUS_DROP;
}

void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory || g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "decodebin") != 0)
        return;
    // Added, it has not started: none of its children posts anything yet.
    GstBus* children = GST_BIN(element)->child_bus;
    gst_bus_set_sync_handler(children, nullptr, nullptr, nullptr);
    gst_bus_set_sync_handler(children, &passOnErrorsOfPluggedElements, element, nullptr);
}
} // namespace

void BusReader::watch(PlayerPipeline& pipeline, const QString& file, GMainContext* context) {
    mFile = file;
    g_signal_connect(pipeline.element(), "deep-element-added", G_CALLBACK(&onElementAdded), nullptr);
    pipeline.watchBus(context, &BusReader::onMessage, this);
}

int BusReader::onMessage(GstBus*, GstMessage* message, void* reader) {
    return static_cast<BusReader*>(reader)->read(message);
}

bool BusReader::read(GstMessage* message) {
    if (mCalls.gone())
        return G_SOURCE_REMOVE;
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type & (GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_START |
                GST_MESSAGE_STEP_DONE) ||
        (type == GST_MESSAGE_STATE_CHANGED && GST_MESSAGE_SRC(message) && !GST_OBJECT_PARENT(GST_MESSAGE_SRC(message)))) {
        qCDebug(lcPlayer).noquote().nospace()
            << QFileInfo(mFile).fileName() << " [" << mOwner << "] bus: " << GST_MESSAGE_TYPE_NAME(message) << " #"
            << gst_message_get_seqnum(message) << " from " << GST_MESSAGE_SRC_NAME(message);
    }
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        mCalls.prerolled();
        break;
    case GST_MESSAGE_DURATION_CHANGED:
    case GST_MESSAGE_STREAM_START:
        mCalls.changed();
        break;
    case GST_MESSAGE_EOS:
        mCalls.ended(PlayerPipeline::seeksBefore(message));
        break;
    case GST_MESSAGE_ERROR:
        mCalls.broke(PlayerPipeline::reportError(message, mFile));
        break;
    case GST_MESSAGE_ELEMENT:
        if (qint64 from = 0, to = 0; TransportGaps::lostPictures(message, from, to)) {
            mCalls.lost(from, to);
        } else if (gst_is_missing_plugin_message(message)) {
            const GstStructure* s = gst_message_get_structure(message);
            const gchar* type = gst_structure_get_string(s, "type");
            const GstCaps* caps = nullptr;
            if (type && g_str_equal(type, "decoder") && gst_structure_get(s, "detail", GST_TYPE_CAPS, &caps, nullptr)) {
                const QString name = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
                mCalls.undecodable(name.startsWith(QLatin1String("video/")), formatOf(caps));
                gst_caps_unref(const_cast<GstCaps*>(caps));
            }
        }
        break;
    case GST_MESSAGE_WARNING:
        PlayerPipeline::reportWarning(message, mFile);
        break;
    default:
        break;
    }
    return G_SOURCE_CONTINUE;
}
