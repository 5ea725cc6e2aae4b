#include "player/BusReader.h"

#include "player/PlayerPipeline.h"

#include <gst/gst.h>

void BusReader::watch(PlayerPipeline& pipeline, const QString& file, GMainContext* context) {
    mFile = file;
    pipeline.watchBus(context, &BusReader::onMessage, this);
}

int BusReader::onMessage(GstBus*, GstMessage* message, void* reader) {
    return static_cast<BusReader*>(reader)->read(message);
}

bool BusReader::read(GstMessage* message) {
    if (mCalls.gone())
        return G_SOURCE_REMOVE;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        mCalls.prerolled();
        break;
    case GST_MESSAGE_DURATION_CHANGED:
    case GST_MESSAGE_STREAM_START:
        mCalls.changed();
        break;
    case GST_MESSAGE_EOS:
        mCalls.ended();
        break;
    case GST_MESSAGE_ERROR:
        mCalls.broke(PlayerPipeline::reportError(message, mFile));
        break;
    case GST_MESSAGE_WARNING:
        PlayerPipeline::reportWarning(message, mFile);
        break;
    default:
        break;
    }
    return G_SOURCE_CONTINUE;
}
