#include "player/TransportGaps.h"

#include <QtDebug>
#include <gst/gst.h>

#include <array>
#include <cstring>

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

// The frames given to a video decoder, past the gaps bridged.
struct Decoding {
    const std::atomic<int>* bridged = nullptr;
    // The gaps already met at the decoder.
    int met = 0;
    GstClockTime last = GST_CLOCK_TIME_NONE;
    bool dropping = false;
};
} // namespace

void TransportGaps::watch(GstElement* pipeline) {
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&TransportGaps::onElementAdded), this);
}

void TransportGaps::onElementAdded(GstElement*, GstElement*, GstElement* element, void* self) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory)
        return;
    const gchar* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    if (name && std::strcmp(name, "tsdemux") == 0) {
        static_cast<TransportGaps*>(self)->watchDemuxer(element);
        return;
    }
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (klass && std::strstr(klass, "Decoder") && std::strstr(klass, "Video"))
        static_cast<TransportGaps*>(self)->watchDecoder(element);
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

void TransportGaps::watchDecoder(GstElement* decoder) {
    GstPad* pad = gst_element_get_static_pad(decoder, "sink");
    if (!pad)
        return;
    auto* decoding = new Decoding;
    decoding->bridged = &mBridged;
    gst_pad_add_probe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        +[](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
            auto* d = static_cast<Decoding*>(data);
            if (info->type & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
                // A flush starts the frames over: a gap bridged before it is
                // behind them, or ahead, to be met again.
                if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) {
                    d->last = GST_CLOCK_TIME_NONE;
                    d->dropping = false;
                    d->met = d->bridged->load();
                }
                return GST_PAD_PROBE_OK;
            }
            if (!(info->type & GST_PAD_PROBE_TYPE_BUFFER))
                return GST_PAD_PROBE_OK;
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            const GstClockTime time =
                GST_BUFFER_DTS_IS_VALID(buffer) ? GST_BUFFER_DTS(buffer) : GST_BUFFER_PTS(buffer);
            const int bridged = d->bridged->load();
            if (bridged > d->met && GST_CLOCK_TIME_IS_VALID(d->last) && GST_CLOCK_TIME_IS_VALID(time) &&
                time > d->last + kPastGap) {
                d->met = bridged;
                d->dropping = true;
                GstElement* decoder = gst_pad_get_parent_element(pad);
                if (decoder) {
                    const auto streamTime = [pad](GstClockTime t) -> qint64 {
                        qint64 stream = qint64(t);
                        if (GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
                            const GstSegment* segment = nullptr;
                            gst_event_parse_segment(event, &segment);
                            const guint64 s = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, t);
                            if (GST_CLOCK_TIME_IS_VALID(s))
                                stream = qint64(s);
                            gst_event_unref(event);
                        }
                        return stream;
                    };
                    gst_element_post_message(
                        decoder,
                        gst_message_new_element(GST_OBJECT(decoder),
                                                gst_structure_new(kLostPictures, "from", G_TYPE_INT64,
                                                                  streamTime(d->last), "to", G_TYPE_INT64,
                                                                  streamTime(time), nullptr)));
                    gst_object_unref(decoder);
                }
            }
            if (GST_CLOCK_TIME_IS_VALID(time))
                d->last = time;
            if (d->dropping && !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
                d->dropping = false;
            return d->dropping ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        },
        decoding, [](gpointer data) { delete static_cast<Decoding*>(data); });
    gst_object_unref(pad);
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
