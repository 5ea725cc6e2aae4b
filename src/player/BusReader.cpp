#include "player/BusReader.h"

#include "player/PlayerLog.h"
#include "player/PlayerPipeline.h"

#include <QFileInfo>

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
    case GST_MESSAGE_WARNING:
        PlayerPipeline::reportWarning(message, mFile);
        break;
    default:
        break;
    }
    return G_SOURCE_CONTINUE;
}
