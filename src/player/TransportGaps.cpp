#include "player/TransportGaps.h"

#include <QtDebug>
#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <set>

namespace {
// Clock references count 27 MHz ticks.
constexpr guint64 kTicksPerMs = 27'000;
// The demuxer takes a jump forward of more than this for a new clock.
constexpr guint64 kNewClockTicks = 500 * kTicksPerMs;
// Each step over a gap, safely under that.
constexpr guint64 kStepTicks = 400 * kTicksPerMs;
// A jump forward this long is no gap in a film: the clock started over.
constexpr guint64 kLongestGapTicks = 3600ull * 1000 * kTicksPerMs;
// A decoding time this far past the one before is the first frame past a
// gap bridged.
constexpr GstClockTime kPastGap = GST_SECOND / 2;
constexpr guint8 kSync = 0x47;

const char* const kLostPictures = "vardelos-lost-pictures";

guint64 readClock(const guint8* field) {
    const guint64 base = (guint64(field[0]) << 25) | (guint64(field[1]) << 17) | (guint64(field[2]) << 9) |
                         (guint64(field[3]) << 1) | (field[4] >> 7);
    return base * 300 + (((field[4] & 1u) << 8) | field[5]);
}

void writeClock(guint8* field, guint64 ticks) {
    const guint64 base = ticks / 300;
    const guint64 extension = ticks % 300;
    field[0] = guint8(base >> 25);
    field[1] = guint8(base >> 17);
    field[2] = guint8(base >> 9);
    field[3] = guint8(base >> 1);
    field[4] = guint8(((base & 1) << 7) | 0x7e | (extension >> 8));
    field[5] = guint8(extension);
}

// The demuxer's input, read as it passes (pushed, or pulled by the demuxer
// from the file), packet by packet: bytes sent anew from elsewhere (a seek,
// the demuxer's look at the file's end) start its reading over.
struct Reading {
    std::atomic<int>* bridged = nullptr;
    // Where the next bytes are expected, and the next packet's sync byte.
    guint64 next = GST_BUFFER_OFFSET_NONE;
    guint64 nextSync = GST_BUFFER_OFFSET_NONE;
    int packetSize = 0;
    // The stream that carries the clock, and its last reference as the
    // demuxer was given it.
    int clockPid = -1;
    bool knowsClock = false;
    guint64 lastClock = 0;
    // The last reference was brought forward over a gap.
    bool stepping = false;

    void startOver() {
        nextSync = GST_BUFFER_OFFSET_NONE;
        knowsClock = false;
        stepping = false;
    }

    // The size of the packets (188, or 192 with a time of arrival before
    // each, as on a camera's card; 204 and 208 with error correction after
    // each), as three sync bytes in a row tell it; 0 when none do.
    static int packetSizeIn(const guint8* data, gsize size) {
        for (gsize at = 0; at < size && at < 1024; ++at) {
            if (data[at] != kSync)
                continue;
            for (const int packet : {188, 192, 204, 208})
                if (at + 2 * gsize(packet) < size && data[at + packet] == kSync &&
                    data[at + 2 * packet] == kSync)
                    return packet;
        }
        return 0;
    }

    // One packet whose sync byte is at `sync` in the buffer.
    void packet(guint8* sync, guint64 at) {
        // One its sender marked as broken is not read.
        if (sync[1] & 0x80)
            return;
        const int pid = ((sync[1] & 0x1f) << 8) | sync[2];
        const bool adaptation = (sync[3] & 0x20) != 0;
        if (!adaptation || sync[4] < 7 || !(sync[5] & 0x10))
            return;
        if (clockPid < 0)
            clockPid = pid;
        if (pid != clockPid)
            return;
        const guint64 clock = readClock(sync + 6);
        // A stream that says its clock starts anew there (the discontinuity
        // flag, as where a recorder paused) is taken at its word.
        const bool startsAnew = (sync[5] & 0x80) != 0;
        if (knowsClock && !startsAnew && clock > lastClock + kNewClockTicks &&
            clock - lastClock < kLongestGapTicks) {
            const guint64 step = lastClock + kStepTicks;
            if (!stepping) {
                ++*bridged;
                qInfo(
                    "A transport stream's clock jumps from %.3f s to %.3f s at byte %llu: bytes are missing "
                    "there; it is stepped over the gap",
                    lastClock / 27e6, clock / 27e6, static_cast<unsigned long long>(at));
            }
            stepping = true;
            writeClock(sync + 6, step);
            lastClock = step;
            return;
        }
        stepping = false;
        knowsClock = true;
        lastClock = clock;
    }

    void read(GstBuffer* buffer, GstPad* pad) {
        const guint64 offset = GST_BUFFER_OFFSET(buffer);
        const gsize size = gst_buffer_get_size(buffer);
        if (offset == GST_BUFFER_OFFSET_NONE || size == 0)
            return;
        if (offset != next)
            startOver();
        next = offset + size;
        if (packetSize == 0) {
            if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
                gint told = 0;
                if (gst_structure_get_int(gst_caps_get_structure(caps, 0), "packetsize", &told) &&
                    told >= 188)
                    packetSize = told;
                gst_caps_unref(caps);
            }
        }
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE))
            return;
        // Pulled by the demuxer, the bytes come before their caps: the
        // packets' size is that of three in a row.
        if (packetSize == 0)
            packetSize = packetSizeIn(map.data, map.size);
        if (packetSize == 0) {
            gst_buffer_unmap(buffer, &map);
            return;
        }
        // The sync byte of the first packet begun in this buffer: where the
        // last one said, else the first one that a sync byte follows a
        // packet later (damage, or a reading started over, loses the beat).
        gsize at = nextSync != GST_BUFFER_OFFSET_NONE && nextSync >= offset ? gsize(nextSync - offset) : 0;
        const gsize psize = gsize(packetSize);
        while (at < map.size) {
            if (map.data[at] != kSync || (at + psize < map.size && map.data[at + psize] != kSync)) {
                ++at;
                continue;
            }
            // A packet whose clock field runs past this buffer is let be.
            if (at + 12 <= map.size)
                packet(map.data + at, offset + at);
            at += psize;
        }
        nextSync = offset + at;
        gst_buffer_unmap(buffer, &map);
    }
};

// A Matroska (or WebM) demuxer's input, read as it passes, element by
// element: the clusters that hold the frames, and the elements in each.
// Bytes that are no element where one must start (zeros written over the
// file, where a disk could not be read) are damage: the demuxer skips
// them to the next cluster, and nothing else tells it. The damage lies
// between the times of the cluster it is met in and of the next cluster
// found. Bytes the reading has not seen (a seek, the demuxer's look at
// the index at the end) start it over at the next cluster found. (Cluster
// times are taken in milliseconds, the scale nearly every file keeps.)
struct ClusterReading {
    std::function<void(GstClockTime, GstClockTime)> damaged;
    static constexpr guint32 kCluster = 0x1F43B675;
    static constexpr guint8 kClusterTime = 0xE7;
    static constexpr guint8 kChecksum = 0xBF;
    // The time of the cluster read (ms; -1 while unknown), and of the one
    // the damage was met in, until the next cluster's time is known.
    qint64 clusterMs = -1;
    qint64 damagedInMs = -1;
    // Where the next bytes are expected; where the next element starts
    // (while not searching); where the cluster read ends (0 when its size
    // is unknown).
    guint64 next = GST_BUFFER_OFFSET_NONE;
    guint64 element = 0;
    guint64 clusterEnd = 0;
    bool searching = true;
    // The last bytes of the buffer before, not yet read.
    std::vector<guint8> carried;
    guint64 carriedAt = 0;

    // The length of an EBML number that starts with `first`; 0 for none.
    static int lengthOf(guint8 first) {
        for (int length = 1; length <= 8; ++length)
            if (first & (0x80 >> (length - 1)))
                return length;
        return 0;
    }

    void read(GstBuffer* buffer) {
        const guint64 offset = GST_BUFFER_OFFSET(buffer);
        if (offset == GST_BUFFER_OFFSET_NONE || gst_buffer_get_size(buffer) == 0)
            return;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        // The bytes left over from the buffer before go on in this one, or
        // this one covers them again (the demuxer reads a little back).
        std::vector<guint8> bytes;
        guint64 base = offset;
        if (!carried.empty() && offset == next) {
            bytes = std::move(carried);
            base = carriedAt;
        }
        carried.clear();
        bytes.insert(bytes.end(), map.data, map.data + map.size);
        next = offset + map.size;
        gst_buffer_unmap(buffer, &map);
        // Bytes the reading has not seen before its next element: it starts
        // over at the next cluster.
        if (!searching && element < base)
            searching = true;
        gsize at = searching ? 0 : gsize(element - base);
        while (at < bytes.size()) {
            if (searching) {
                // A cluster starts with its ID, its size and its time (after
                // a checksum of 4 bytes, in a Matroska file that keeps them).
                if (at + 19 > bytes.size())
                    break;
                const guint32 id = (guint32(bytes[at]) << 24) | (guint32(bytes[at + 1]) << 16) |
                                   (guint32(bytes[at + 2]) << 8) | bytes[at + 3];
                const int sizeLength = lengthOf(bytes[at + 4]);
                const gsize first = at + 4 + gsize(sizeLength);
                const gsize time = bytes[first] == kChecksum && bytes[first + 1] == 0x84 ? first + 6 : first;
                if (id != kCluster || sizeLength == 0 || bytes[time] != kClusterTime) {
                    ++at;
                    continue;
                }
                searching = false;
            }
            // An element: its ID (up to 4 bytes) and its size (up to 8).
            if (at + 12 > bytes.size())
                break;
            const guint64 start = base + at;
            if (clusterEnd > 0 && start >= clusterEnd)
                clusterEnd = 0;
            const int idLength = lengthOf(bytes[at]);
            const int sizeLength = idLength > 0 && idLength <= 4 ? lengthOf(bytes[at + idLength]) : 0;
            guint64 length = sizeLength > 0 ? bytes[at + idLength] & (0xFFu >> sizeLength) : 0;
            bool unknown = sizeLength > 0 && length == (0xFFu >> sizeLength);
            for (int i = 1; i < sizeLength; ++i) {
                length = (length << 8) | bytes[at + idLength + i];
                unknown = unknown && bytes[at + idLength + i] == 0xFF;
            }
            const guint64 body = start + idLength + sizeLength;
            guint32 id = 0;
            for (int i = 0; i < idLength && i < 4; ++i)
                id = (id << 8) | bytes[at + i];
            if (sizeLength == 0 || (clusterEnd > 0 && !unknown && body + length > clusterEnd)) {
                if (damagedInMs < 0 && clusterMs >= 0) {
                    damagedInMs = clusterMs;
                    qInfo("A Matroska file holds no element at byte %llu: it is damaged there",
                          static_cast<unsigned long long>(start));
                }
                searching = true;
                ++at;
                continue;
            }
            if (id == kCluster) {
                clusterEnd = unknown ? 0 : body + length;
                clusterMs = -1;
                at += gsize(idLength + sizeLength);
                continue;
            }
            if (id == kClusterTime && clusterMs < 0 && length <= 8 && body + length <= base + bytes.size()) {
                clusterMs = 0;
                for (guint64 i = 0; i < length; ++i)
                    clusterMs = (clusterMs << 8) | bytes[gsize(body - base + i)];
                if (damagedInMs >= 0 && clusterMs > damagedInMs)
                    damaged(GstClockTime(damagedInMs) * GST_MSECOND, GstClockTime(clusterMs) * GST_MSECOND);
                damagedInMs = -1;
            }
            // (An element of unknown size is none the reading can step
            // over.)
            if (unknown) {
                searching = true;
                ++at;
                continue;
            }
            at = gsize(body + length - base);
        }
        if (!searching)
            element = base + at;
        if (at < bytes.size()) {
            carriedAt = base + at;
            carried.assign(bytes.begin() + std::ptrdiff_t(at), bytes.end());
        }
    }
};

// Frames given to a decoder that it never showed, this many in a row and
// none dropped as late, were lost to damage: a decoder skips a frame here
// and there of its own accord (one no other refers to, when it is late).
constexpr int kLostInARow = 3;
// Times this close are one frame's.
constexpr GstClockTime kSameFrame = GST_MSECOND;
// Enough frames for a few seconds of any film.
constexpr std::size_t kMostFrames = 1024;
// A sound buffer that starts this much after the one before it ends: what
// was between them was lost.
constexpr GstClockTime kSoundGap = GST_SECOND / 4;
// Pictures this far apart (or three frames, when frames are longer) leave
// a gap between them, where the sound's may have gone too.
constexpr GstClockTime kPictureGap = GST_SECOND * 3 / 20;
// Jumps in the pictures' and in the sound's times kept until the other's
// comes.
constexpr std::size_t kMostJumps = 16;
// Smeared pictures are not shown for longer than this while no keyframe
// comes (a film of keyframes far apart would stand on one picture up to
// its end): the decoder's pictures are shown again from then on, as it
// mends them.
constexpr GstClockTime kLongestHidden = 3 * GST_SECOND;

// (A frame before the segment's start, decoded for the frames after it,
// has a stream time before the segment's too.)
qint64 streamTime(const GstSegment& segment, GstClockTime time) {
    guint64 stream = 0;
    const int sign = gst_segment_to_stream_time_full(&segment, GST_FORMAT_TIME, time, &stream);
    return sign > 0 ? qint64(stream) : sign < 0 ? -qint64(stream) : qint64(time);
}

void postLost(GstElement* decoder, qint64 fromNs, qint64 toNs) {
    gst_element_post_message(
        decoder, gst_message_new_element(GST_OBJECT(decoder),
                                         gst_structure_new(kLostPictures, "from", G_TYPE_INT64, fromNs, "to",
                                                           G_TYPE_INT64, toNs, nullptr)));
}

bool holds(const std::set<GstClockTime>& times, GstClockTime time) {
    const auto it = times.lower_bound(time > kSameFrame ? time - kSameFrame : 0);
    return it != times.end() && *it <= time + kSameFrame;
}
} // namespace

// One video decoder: the frames given to it and the pictures it shows.
struct TransportGaps::Pictures {
    TransportGaps* gaps = nullptr;
    GstElement* decoder = nullptr;
    gulong lateHandler = 0;
    // The parser before the decoder is watched from its first frame on.
    std::atomic<bool> parserWatched{false};
    std::mutex mutex;

    // The gaps bridged already met at the decoder, and the decoding time of
    // the frame given last; from the first frame past a gap to the next
    // keyframe, the frames are dropped.
    int met = 0;
    GstClockTime lastDecoded = GST_CLOCK_TIME_NONE;
    bool dropping = false;
    // The first frame given past a gap (its keyframe, shown first past
    // it): its picture is the first past the gap.
    GstClockTime pastGap = GST_CLOCK_TIME_NONE;

    // Since the last flush: whether a keyframe was given (frames before the
    // first one cannot be decoded), the showing times of the frames given
    // and not shown yet, of the keyframes given, and of the frames the
    // decoder dropped as late.
    bool keyframeGiven = false;
    GstClockTime firstKeyframe = GST_CLOCK_TIME_NONE;
    std::set<GstClockTime> given;
    std::set<GstClockTime> keyframes;
    std::set<GstClockTime> late;

    // The segment of the pictures shown, the last one shown, and, while
    // the smeared pictures after lost frames are dropped, the stream time
    // of the picture shown before them and from when they are dropped.
    GstSegment segment;
    GstClockTime lastShown = GST_CLOCK_TIME_NONE;
    GstClockTime lastLength = GST_CLOCK_TIME_NONE;
    bool hiding = false;
    qint64 lostFromNs = 0;
    GstClockTime hidingFrom = 0;

    void startOver() {
        lastDecoded = GST_CLOCK_TIME_NONE;
        dropping = false;
        pastGap = GST_CLOCK_TIME_NONE;
        keyframeGiven = false;
        firstKeyframe = GST_CLOCK_TIME_NONE;
        given.clear();
        keyframes.clear();
        late.clear();
        lastShown = GST_CLOCK_TIME_NONE;
        hiding = false;
    }

    // A frame given to the parser before the decoder. A parser throws
    // away what is no frame of its stream (bytes overwritten with zeros
    // where an AVI file's index still lists frames): such frames never
    // reach the decoder, and count as given that it never showed.
    void parsed(GstBuffer* buffer) {
        if (gaps->mTransport.load() || !(keyframeGiven || gaps->mIndexed.load()))
            return;
        const GstClockTime shown =
            GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
        if (GST_CLOCK_TIME_IS_VALID(shown) && !holds(given, shown))
            given.insert(shown);
    }

    // A frame given to the decoder; false when it is dropped before it.
    bool take(GstBuffer* buffer) {
        const GstClockTime decoded =
            GST_BUFFER_DTS_IS_VALID(buffer) ? GST_BUFFER_DTS(buffer) : GST_BUFFER_PTS(buffer);
        const int bridged = gaps->mBridged.load();
        if (bridged > met && GST_CLOCK_TIME_IS_VALID(lastDecoded) && GST_CLOCK_TIME_IS_VALID(decoded) &&
            decoded > lastDecoded + kPastGap) {
            met = bridged;
            dropping = true;
        }
        if (GST_CLOCK_TIME_IS_VALID(decoded))
            lastDecoded = decoded;
        const bool key = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
        const GstClockTime shown = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : decoded;
        if (dropping && key) {
            dropping = false;
            pastGap = shown;
        }
        if (dropping)
            return false;
        keyframeGiven = keyframeGiven || key;
        // A demuxer that reads an index starts each move at a keyframe: a
        // first frame that is none was damaged, and so are the pictures
        // made of the frames after it.
        if ((keyframeGiven || gaps->mIndexed.load()) && GST_CLOCK_TIME_IS_VALID(shown)) {
            if (!holds(given, shown))
                given.insert(shown);
            if (key)
                keyframes.insert(shown);
            if (key && !GST_CLOCK_TIME_IS_VALID(firstKeyframe))
                firstKeyframe = shown;
            while (given.size() > kMostFrames)
                given.erase(given.begin());
            while (keyframes.size() > kMostFrames)
                keyframes.erase(keyframes.begin());
        }
        return true;
    }

    // An event that comes out of the decoder, among its pictures.
    void event(GstEvent* event, std::pair<qint64, qint64>& lost) {
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* told = nullptr;
            gst_event_parse_segment(event, &told);
            gst_segment_copy_into(told, &segment);
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_EOS && hiding) {
            // The film ended before a picture came past the damage: its
            // pictures are lost up to its last frame.
            hiding = false;
            lost = {lostFromNs, streamTime(segment, given.empty() ? hidingFrom : *given.rbegin())};
        }
    }

    // A picture the decoder shows at `time`, `length` long: whether it is
    // passed on; `lost` is set to the span of pictures lost before it, when
    // it is the first shown past them.
    bool show(GstClockTime time, GstClockTime length, std::pair<qint64, qint64>& lost) {
        const GstClockTime before = lastShown;
        const auto forget = [this, time] {
            given.erase(given.begin(), given.upper_bound(time + kSameFrame));
            late.erase(late.begin(), late.upper_bound(time + kSameFrame));
            keyframes.erase(keyframes.begin(),
                            keyframes.lower_bound(time > kSameFrame ? time - kSameFrame : 0));
        };
        if (hiding) {
            forget();
            if ((time < hidingFrom || !holds(keyframes, time)) && time < hidingFrom + kLongestHidden)
                return false;
            hiding = false;
            lost = {lostFromNs, streamTime(segment, time)};
            lastShown = time;
            lastLength = length;
            return true;
        }
        // The frames given since the picture before (since the segment's
        // start, for the first) that the decoder did not show: from the
        // last before them that it did, or would have had it not been
        // before the segment. (A demuxer that lands near the place starts
        // anywhere: frames shown before the first keyframe given, in a
        // stream of open groups of pictures, refer to frames before it that
        // were not given.)
        GstClockTime since = GST_CLOCK_TIME_IS_VALID(before)          ? before + kSameFrame
                             : GST_CLOCK_TIME_IS_VALID(segment.start) ? segment.start
                                                                      : 0;
        if (GST_CLOCK_TIME_IS_VALID(firstKeyframe) && !gaps->mIndexed.load())
            since = std::max(since, firstKeyframe);
        // (A transport stream's gaps are met before the decoder, and its
        // moves land anywhere.)
        const bool transport = gaps->mTransport.load();
        int unshown = 0;
        for (auto it = given.lower_bound(since); !transport && it != given.end() && *it + kSameFrame < time;
             ++it)
            if (!holds(late, *it))
                ++unshown;
        bool damaged = unshown >= kLostInARow;
        GstClockTime from = before;
        if (damaged && !GST_CLOCK_TIME_IS_VALID(from)) {
            const auto first = given.lower_bound(since);
            from = first == given.begin() ? since : *std::prev(first);
        }
        if (GST_CLOCK_TIME_IS_VALID(pastGap) && time + kSameFrame >= pastGap)
            damaged = GST_CLOCK_TIME_IS_VALID(std::exchange(pastGap, GST_CLOCK_TIME_NONE)) &&
                      GST_CLOCK_TIME_IS_VALID(before);
        else if (!damaged && !transport && GST_CLOCK_TIME_IS_VALID(before) &&
                 time > before + std::max(kPictureGap,
                                          3 * (GST_CLOCK_TIME_IS_VALID(lastLength) ? lastLength : 0))) {
            // A jump over damage its demuxer read (and skipped) is the
            // damage's; else the jump is damage where the sound's jumps
            // too.
            damaged = gaps->readDamaged(before, time) ||
                      gaps->picturesJumped(decoder, streamTime(segment, before), streamTime(segment, time));
        }
        forget();
        if (damaged) {
            lostFromNs = streamTime(segment, from);
            // Frames made without the frames they refer to show smeared
            // pictures up to the next keyframe.
            if (!holds(keyframes, time) && !transport) {
                hiding = true;
                hidingFrom = time;
                return false;
            }
            lost = {lostFromNs, streamTime(segment, time)};
        }
        lastShown = time;
        lastLength = length;
        return true;
    }
};

TransportGaps::TransportGaps() = default;

TransportGaps::~TransportGaps() {
    if (!mBus)
        return;
    for (const auto& pictures : mPictures)
        if (pictures->lateHandler)
            g_signal_handler_disconnect(mBus, pictures->lateHandler);
    gst_bus_disable_sync_message_emission(mBus);
    gst_object_unref(mBus);
}

void TransportGaps::watch(GstElement* pipeline) {
    mBus = gst_element_get_bus(pipeline);
    if (mBus)
        gst_bus_enable_sync_message_emission(mBus);
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&TransportGaps::onElementAdded), this);
}

void TransportGaps::onElementAdded(GstElement*, GstElement*, GstElement* element, void* self) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory)
        return;
    const gchar* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    auto* gaps = static_cast<TransportGaps*>(self);
    if (name && (std::strcmp(name, "qtdemux") == 0 || std::strcmp(name, "matroskademux") == 0 ||
                 std::strcmp(name, "avidemux") == 0))
        gaps->mIndexed = true;
    if (name && std::strcmp(name, "matroskademux") == 0) {
        // Past a jump in all its streams' times (damage it skipped) the
        // demuxer would send a gap event; the decoder passes it on ahead of
        // the frames it holds back to put them in order, and the sink, which
        // waits for the gap's time, then has them late: it drops them (the
        // last pictures before the damage lost too, unseen by the watch) or
        // shows them a good part of a second late. Without it the frames
        // come in order, as anywhere else; a stream that pauses while
        // another plays on (sound with silences left out) sends none either
        // way.
        g_object_set(element, "max-gap-time", guint64(0), nullptr);
        gaps->watchMatroska(element);
    }
    if (name && std::strcmp(name, "tsdemux") == 0) {
        gaps->mTransport = true;
        gaps->watchDemuxer(element);
        return;
    }
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (!klass || !std::strstr(klass, "Decoder"))
        return;
    if (std::strstr(klass, "Video"))
        gaps->watchDecoder(element);
    else if (std::strstr(klass, "Audio"))
        gaps->watchSound(element);
}

void TransportGaps::watchDemuxer(GstElement* demuxer) {
    GstPad* pad = gst_element_get_static_pad(demuxer, "sink");
    if (!pad)
        return;
    auto* reading = new Reading;
    reading->bridged = &mBridged;
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        +[](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
            if (!(info->type & GST_PAD_PROBE_TYPE_BUFFER) || !GST_PAD_PROBE_INFO_DATA(info))
                return GST_PAD_PROBE_OK;
            GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            static_cast<Reading*>(data)->read(buffer, pad);
            return GST_PAD_PROBE_OK;
        },
        reading, [](gpointer data) { delete static_cast<Reading*>(data); });
    gst_object_unref(pad);
}

void TransportGaps::watchMatroska(GstElement* demuxer) {
    GstPad* pad = gst_element_get_static_pad(demuxer, "sink");
    if (!pad)
        return;
    auto* reading = new ClusterReading;
    reading->damaged = [this](GstClockTime from, GstClockTime to) {
        std::lock_guard lock(mMutex);
        mReadDamage.emplace_back(from, to);
        if (mReadDamage.size() > kMostJumps)
            mReadDamage.pop_front();
    };
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        +[](GstPad*, GstPadProbeInfo* info, gpointer data) {
            if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) && GST_PAD_PROBE_INFO_DATA(info))
                static_cast<ClusterReading*>(data)->read(GST_PAD_PROBE_INFO_BUFFER(info));
            return GST_PAD_PROBE_OK;
        },
        reading, [](gpointer data) { delete static_cast<ClusterReading*>(data); });
    gst_object_unref(pad);
}

void TransportGaps::watchDecoder(GstElement* decoder) {
    GstPad* sink = gst_element_get_static_pad(decoder, "sink");
    GstPad* src = gst_element_get_static_pad(decoder, "src");
    if (sink && src) {
        auto owned = std::make_unique<Pictures>();
        Pictures* pictures = owned.get();
        pictures->gaps = this;
        pictures->decoder = decoder;
        gst_segment_init(&pictures->segment, GST_FORMAT_TIME);
        {
            std::lock_guard lock(mMutex);
            mPictures.push_back(std::move(owned));
        }
        // The decoder tells each frame it drops as late on the bus, from
        // the thread that drops it, before its next picture.
        if (mBus) {
            pictures->lateHandler = g_signal_connect(
                mBus, "sync-message::qos", G_CALLBACK(+[](GstBus*, GstMessage* message, gpointer data) {
                    auto* p = static_cast<Pictures*>(data);
                    if (GST_MESSAGE_SRC(message) != GST_OBJECT(p->decoder))
                        return;
                    GstClockTime time = GST_CLOCK_TIME_NONE;
                    gst_message_parse_qos(message, nullptr, nullptr, nullptr, &time, nullptr);
                    if (!GST_CLOCK_TIME_IS_VALID(time))
                        return;
                    std::lock_guard lock(p->mutex);
                    p->late.insert(time);
                }),
                pictures);
        }
        gst_pad_add_probe(
            sink, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
            +[](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
                auto* p = static_cast<Pictures*>(data);
                if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) && !p->parserWatched.exchange(true))
                    watchParser(pad, p);
                std::lock_guard lock(p->mutex);
                if (info->type & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
                    // A flush starts the frames over: a gap bridged before it
                    // is behind them, or ahead, to be met again.
                    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) {
                        p->startOver();
                        p->met = p->gaps->mBridged.load();
                    }
                    return GST_PAD_PROBE_OK;
                }
                if (!(info->type & GST_PAD_PROBE_TYPE_BUFFER))
                    return GST_PAD_PROBE_OK;
                return p->take(GST_PAD_PROBE_INFO_BUFFER(info)) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
            },
            pictures, nullptr);
        gst_pad_add_probe(
            src, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
            +[](GstPad*, GstPadProbeInfo* info, gpointer data) {
                auto* p = static_cast<Pictures*>(data);
                std::pair<qint64, qint64> lost{-1, -1};
                bool passes = true;
                {
                    std::lock_guard lock(p->mutex);
                    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
                        p->event(GST_PAD_PROBE_INFO_EVENT(info), lost);
                    } else if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                               // (Played backwards, the pictures come in
                               // the other order.)
                               GST_BUFFER_PTS_IS_VALID(buffer) && p->segment.format == GST_FORMAT_TIME &&
                               p->segment.rate > 0.0) {
                        passes = p->show(GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer), lost);
                    }
                }
                if (lost.second >= 0)
                    postLost(p->decoder, lost.first, lost.second);
                return passes ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
            },
            pictures, nullptr);
    }
    if (sink)
        gst_object_unref(sink);
    if (src)
        gst_object_unref(src);
}

void TransportGaps::watchParser(GstPad* decoderSink, Pictures* pictures) {
    // Up the stream from the decoder to its parser, past an element or two
    // that only pass the frames on (a capsfilter), never past the demuxer.
    GstPad* pad = gst_pad_get_peer(decoderSink);
    for (int hop = 0; pad && hop < 3; ++hop) {
        GstElement* element = gst_pad_get_parent_element(pad);
        gst_object_unref(pad);
        pad = nullptr;
        if (!element)
            break;
        GstElementFactory* factory = gst_element_get_factory(element);
        const gchar* klass =
            factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
        GstPad* sink =
            klass && !std::strstr(klass, "Demuxer") ? gst_element_get_static_pad(element, "sink") : nullptr;
        gst_object_unref(element);
        if (!sink)
            break;
        if (std::strstr(klass, "Parser")) {
            gst_pad_add_probe(
                sink, GST_PAD_PROBE_TYPE_BUFFER,
                +[](GstPad*, GstPadProbeInfo* info, gpointer data) {
                    auto* p = static_cast<Pictures*>(data);
                    if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info)) {
                        std::lock_guard lock(p->mutex);
                        p->parsed(buffer);
                    }
                    return GST_PAD_PROBE_OK;
                },
                pictures, nullptr);
            gst_object_unref(sink);
            break;
        }
        pad = gst_pad_get_peer(sink);
        gst_object_unref(sink);
    }
    if (pad)
        gst_object_unref(pad);
}

void TransportGaps::watchSound(GstElement* decoder) {
    // Its sound as decoded: a demuxer may give the coded frames no times of
    // their own (an AVI file's), which the decoder's output has.
    GstPad* pad = gst_element_get_static_pad(decoder, "src");
    if (!pad)
        return;
    struct Sound {
        TransportGaps* gaps;
        GstSegment segment;
        GstClockTime end = GST_CLOCK_TIME_NONE;
    };
    auto* sound = new Sound{this, {}};
    gst_segment_init(&sound->segment, GST_FORMAT_TIME);
    gst_pad_add_probe(
        pad,
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                        GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        +[](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto* s = static_cast<Sound*>(data);
            if (info->type & (GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH)) {
                GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
                    const GstSegment* segment = nullptr;
                    gst_event_parse_segment(event, &segment);
                    gst_segment_copy_into(segment, &s->segment);
                    s->end = GST_CLOCK_TIME_NONE;
                } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
                    s->end = GST_CLOCK_TIME_NONE;
                }
                return GST_PAD_PROBE_OK;
            }
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            if (!(info->type & GST_PAD_PROBE_TYPE_BUFFER) || s->segment.format != GST_FORMAT_TIME ||
                s->segment.rate < 0.0 || s->gaps->mTransport.load())
                return GST_PAD_PROBE_OK;
            // (A buffer of no time of its own leaves where the sound has got
            // to unknown.)
            const GstClockTime time = GST_BUFFER_PTS(buffer);
            if (!GST_CLOCK_TIME_IS_VALID(time)) {
                s->end = GST_CLOCK_TIME_NONE;
                return GST_PAD_PROBE_OK;
            }
            if (GST_CLOCK_TIME_IS_VALID(s->end) && time > s->end + kSoundGap)
                s->gaps->soundJumped(streamTime(s->segment, s->end), streamTime(s->segment, time));
            s->end = time + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
            return GST_PAD_PROBE_OK;
        },
        sound, [](gpointer data) { delete static_cast<Sound*>(data); });
    gst_object_unref(pad);
}

void TransportGaps::soundJumped(qint64 fromNs, qint64 toNs) {
    Jump met{nullptr, 0, 0};
    {
        std::lock_guard lock(mMutex);
        const auto it = std::find_if(mJumps.begin(), mJumps.end(), [&](const Jump& jump) {
            return jump.fromNs < toNs && fromNs < jump.toNs;
        });
        if (it == mJumps.end()) {
            mSoundJumps.emplace_back(fromNs, toNs);
            if (mSoundJumps.size() > kMostJumps)
                mSoundJumps.pop_front();
            return;
        }
        met = *it;
        mJumps.erase(it);
    }
    postLost(met.decoder, met.fromNs, met.toNs);
}

bool TransportGaps::readDamaged(quint64 fromNs, quint64 toNs) {
    std::lock_guard lock(mMutex);
    return std::any_of(mReadDamage.begin(), mReadDamage.end(),
                       [&](const auto& damage) { return damage.first < toNs && fromNs < damage.second; });
}

bool TransportGaps::picturesJumped(GstElement* decoder, qint64 fromNs, qint64 toNs) {
    std::lock_guard lock(mMutex);
    const auto it = std::find_if(mSoundJumps.begin(), mSoundJumps.end(), [&](const auto& sound) {
        return sound.first < toNs && fromNs < sound.second;
    });
    if (it != mSoundJumps.end()) {
        mSoundJumps.erase(it);
        return true;
    }
    mJumps.push_back({decoder, fromNs, toNs});
    if (mJumps.size() > kMostJumps)
        mJumps.pop_front();
    return false;
}

bool TransportGaps::lostPictures(GstMessage* message, qint64& fromNs, qint64& toNs) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT)
        return false;
    const GstStructure* s = gst_message_get_structure(message);
    gint64 from = 0;
    gint64 to = 0;
    if (!s || !gst_structure_has_name(s, kLostPictures) || !gst_structure_get_int64(s, "from", &from) ||
        !gst_structure_get_int64(s, "to", &to))
        return false;
    fromNs = from;
    toNs = to;
    return true;
}
