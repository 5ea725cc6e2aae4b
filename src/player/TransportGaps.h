#pragma once

#include <QtGlobal>

#include <atomic>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

// Bytes missing from the middle of an MPEG transport stream (a copy broken
// off and joined again, a card read with holes, a file cut with a tool that
// knows nothing of packets) leave a gap in its clock references. GStreamer's
// demuxer (1.22) takes a forward jump of more than half a second between two
// of them for a new clock and lets only half a second pass over the gap,
// whatever its length: every frame after it came out that much earlier than
// its own time (a second missing: half a second ahead of the clock to the
// film's end, which came that much before its frames did). Its pictures
// carry their own times all along; the references are there to pace a
// broadcast. So, before the demuxer reads them, the references after such a
// gap are brought forward in steps the demuxer takes for one clock running
// on (a little under half a second each, over the few references that
// follow, ten or so for a gap of seconds), until they meet their own again:
// the frames past the gap keep their own times, and the stream ends at its
// end. Backward jumps (a clock that starts over, as where two recordings
// were joined) and jumps the stream marks as a new clock are left as they
// are.
//
// The frames just past such a gap were coded against pictures lost in it:
// the decoder makes smeared pictures of them, out of order and with the
// times of others, some before their own time. They never reach it: from
// the first frame past the gap up to the next keyframe, the frames are
// dropped before the decoder, and the last picture before the gap stands
// until that keyframe's time. The pipeline's bus is told where pictures
// were lost (see lostPictures), once for each gap.
//
// A seek that lands past a gap the demuxer has not read across finds the
// references there as they are, their own: only a stream read across the
// gap needs them stepped.
//
// Watches the elements its pipeline plugs; runs on the streaming threads.
class TransportGaps {
public:
    // Watches the transport stream demuxers and the video decoders the
    // pipeline plugs from now on. Connected before any other watch of the
    // decoders, so that the frames dropped pass no other.
    void watch(GstElement* pipeline);

    // For a message of the pipeline's bus: whether it tells that pictures
    // were lost at a gap, and between which stream times (ns): the last
    // frame before the gap is decoded at fromNs, the first after it at toNs.
    static bool lostPictures(GstMessage* message, qint64& fromNs, qint64& toNs);

private:
    static void onElementAdded(GstElement* bin, GstElement* sub, GstElement* element, void* self);
    void watchDemuxer(GstElement* demuxer);
    void watchDecoder(GstElement* decoder);

    std::atomic<int> mBridged{0};
};
