#pragma once

#include <QtGlobal>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GstBus GstBus;
typedef struct _GstPad GstPad;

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
// until that keyframe's time.
//
// A seek that lands past a gap the demuxer has not read across finds the
// references there as they are, their own: only a stream read across the
// gap needs them stepped.
//
// Other containers show damage (bytes lost, or overwritten, as with zeros
// where a disk could not be read) in one of two ways. Their frames are all
// there but cannot be decoded (an MP4's or a QuickTime file's, whose index
// still lists them): the decoder makes no picture of them, and smeared
// ones of the frames after them up to the next keyframe. Or their demuxer
// skips the bytes it cannot read (a Matroska, WebM or AVI file's): the
// frames there never reach the decoder, and neither does their sound.
// The first is told by the frames given to the decoder that it never
// showed, several in a row (a decoder late for the clock drops frames too,
// but tells each on the bus, and skips only a frame here and there of its
// own accord); the smeared pictures after them are not shown, up to the
// picture of the next keyframe. The frames an AVI file's demuxer reads
// from its index reach the parser before the decoder, which throws away
// those that are no frames: they count as given and never shown too. The
// second is told by a sound stream's times jumping forward where the
// pictures' times jump too (a film of uneven frame times jumps in its
// pictures alone), or, in a Matroska or WebM file, with sound or without,
// by the demuxer's input itself: bytes where an element must start that
// are none (see ClusterReading), between the times of the pictures'
// jump.
//
// The pipeline's bus is told where pictures were lost (see lostPictures),
// once for each place: from the last picture shown before them to the
// first shown after them.
//
// Watches the elements its pipeline plugs; runs on the streaming threads.
class TransportGaps {
public:
    TransportGaps();
    TransportGaps(const TransportGaps&) = delete;
    TransportGaps& operator=(const TransportGaps&) = delete;
    // After its pipeline has stopped (its streaming threads ended).
    ~TransportGaps();

    // Watches the transport stream demuxers and the video and sound
    // decoders the pipeline plugs from now on. Connected before any other
    // watch of the decoders, so that the frames dropped pass no other.
    void watch(GstElement* pipeline);

    // For a message of the pipeline's bus: whether it tells that pictures
    // were lost, and between which stream times (ns): the last picture
    // shown before them starts at fromNs, the first shown after them at
    // toNs.
    static bool lostPictures(GstMessage* message, qint64& fromNs, qint64& toNs);

    struct Pictures;

private:
    // A jump in the times of the pictures shown (stream times, ns), not yet
    // matched with a jump in the sound's.
    struct Jump {
        GstElement* decoder;
        qint64 fromNs;
        qint64 toNs;
    };

    static void onElementAdded(GstElement* bin, GstElement* sub, GstElement* element, void* self);
    void watchDemuxer(GstElement* demuxer);
    void watchMatroska(GstElement* demuxer);
    void watchDecoder(GstElement* decoder);
    static void watchParser(GstPad* decoderSink, Pictures* pictures);
    void watchSound(GstElement* decoder);
    // A sound stream's times jumped from fromNs to toNs (stream times):
    // the jump of the pictures' times over it, if one came, is told.
    void soundJumped(qint64 fromNs, qint64 toNs);
    // The pictures' times jumped so: whether the sound's did too over that
    // span (that jump is then taken); if not, the jump is kept for the
    // sound's to come.
    bool picturesJumped(GstElement* decoder, qint64 fromNs, qint64 toNs);
    // Whether damage its demuxer read lies between those frame times (ns).
    bool readDamaged(quint64 fromNs, quint64 toNs);

    std::atomic<int> mBridged{0};

    // A transport stream's demuxer was plugged: its gaps are met before
    // its decoders.
    std::atomic<bool> mTransport{false};
    // A demuxer that reads the film's index (MP4, QuickTime, Matroska,
    // WebM, AVI) was plugged: its moves start at keyframes.
    std::atomic<bool> mIndexed{false};
    GstBus* mBus = nullptr;
    std::mutex mMutex;
    std::vector<std::unique_ptr<Pictures>> mPictures;
    std::deque<Jump> mJumps;
    std::deque<std::pair<qint64, qint64>> mSoundJumps;
    // Where a Matroska file's demuxer read bytes that are no element (and
    // skipped them): between the times (ns) of the frames it read before
    // them and after them.
    std::deque<std::pair<quint64, quint64>> mReadDamage;
};
