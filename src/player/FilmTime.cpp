#include "player/FilmTime.h"

#include <gst/gst.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// How far before the place a seek of a program stream goes: the lag of its
// system clock behind the pictures (about half a second as muxers write
// them) and a group of pictures (half a second on a DVD, up to a second on
// an HDV camera's tape).
constexpr qint64 kLateSeekBackNs = 1'500'000'000;
// How much further back than its demuxer's own 2.5 s a transport stream is
// sought.
constexpr qint64 kTransportSeekBackNs = 1'000'000'000;
// How far before the place asked the transport stream's demuxer lands by
// itself.
constexpr qint64 kTransportLandsBeforeNs = 2'500'000'000;
// A landing too late for its place goes back twice as far as the time
// before (this much the first time), for as long as it takes: a film's
// keyframes may lie any distance apart (a screen recorder's, an encoder
// told so), and the film's start always has one.
constexpr qint64 kLateLandingStepNs = 2'000'000'000;
// The most B-frames shown before a keyframe and decoded after it (MPEG
// video has two).
constexpr qint64 kMostLeadingFrames = 3;
// A keyframe counts as at the place this near after it (times rounded).
constexpr qint64 kKeyAtPlaceNs = 1'000'000;
// A frame is shown at most this long after it is decoded, or before (an
// elementary stream's decoding times count from its first frame shown): a
// showing time further off is not the frame's (a picture's place in its
// group counts on past 1023 where no group header sets it back).
constexpr qint64 kMostShownOffDecodingNs = 2'000'000'000;
// The most showing times of a group kept (a group of pictures rarely holds
// more than a second of frames).
constexpr std::size_t kMostCarried = 64;
// The most frames with no time held back until a frame of their group
// tells it: a group whose frames tell none is handed on as it comes.
constexpr std::size_t kMostHeldFrames = 8;
} // namespace

void FilmTime::watch(GstElement* pipeline) {
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&FilmTime::onElementAdded), this);
}

void FilmTime::onElementAdded(GstElement*, GstElement*, GstElement* element, void* data) {
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    if (!klass)
        return;
    auto* self = static_cast<FilmTime*>(data);
    if (!std::strstr(klass, "Demux")) {
        // A video parser plugged straight after the file's type was found:
        // the file is a video elementary stream, which its parser seeks.
        // (Behind a demuxer, the demuxer seeks.) Behind a demuxer, an MPEG
        // video parser's frames that come without a showing time are
        // given theirs (see ShowingTimes).
        const bool elementary =
            !self->mSawDemuxer.load() && std::strstr(klass, "Parser") && std::strstr(klass, "Video");
        const gchar* name = GST_OBJECT_NAME(factory);
        const bool mpegVideo = name && std::strcmp(name, "mpegvideoparse") == 0;
        if (elementary || mpegVideo) {
            if (GstPad* pad = gst_element_get_static_pad(element, "src")) {
                if (elementary)
                    self->skipToKeyframes(pad);
                else
                    stampShowingTimes(pad);
                gst_object_unref(pad);
            }
        }
        return;
    }
    self->mSawDemuxer = true;
    const gchar* name = GST_OBJECT_NAME(factory);
    const bool programStream = name && std::strcmp(name, "mpegpsdemux") == 0;
    const bool transportStream = name && std::strcmp(name, "tsdemux") == 0;
    if (programStream || transportStream)
        self->mGuessesLength = true;
    if (programStream) {
        self->mSeeksLate = true;
        self->mSeekBackNs = kLateSeekBackNs;
    }
    // The transport stream's demuxer goes back 2.5 s by itself, from a
    // place it estimates (up to a second off, as measured): a little
    // further covers a camera's group of pictures of 2 s.
    if (transportStream) {
        self->mSeeksLoosely = true;
        self->mSeeksLate = true;
        self->mSeekBackNs = kTransportSeekBackNs;
    }
    g_signal_connect(element, "pad-added", G_CALLBACK(&FilmTime::onPadAdded), self);
}

void FilmTime::onPadAdded(GstElement*, GstPad* pad, void* data) {
    auto* self = static_cast<FilmTime*>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    // Learns the origin from the packets handed on until the first seek.
    const auto learn = +[](GstPad* pad, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto* self = static_cast<FilmTime*>(data);
        if (self->mSettled.load())
            return GST_PAD_PROBE_REMOVE;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime at = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
        GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        if (!event || !GST_CLOCK_TIME_IS_VALID(at)) {
            if (event)
                gst_event_unref(event);
            return GST_PAD_PROBE_OK;
        }
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        guint64 stream = 0;
        const int sign = segment->format == GST_FORMAT_TIME
                             ? gst_segment_to_stream_time_full(segment, GST_FORMAT_TIME, at, &stream)
                             : 0;
        gst_event_unref(event);
        // A packet before stream time 0 (an AAC encoder's priming, which an
        // edit list cuts off) starts the film at 0.
        if (sign == 0)
            return GST_PAD_PROBE_OK;
        const qint64 start = sign > 0 ? static_cast<qint64>(stream) : 0;
        qint64 seen = self->mEarliestNs.load();
        while (start < seen && !self->mEarliestNs.compare_exchange_weak(seen, start)) {
        }
        return GST_PAD_PROBE_OK;
    };
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, learn, self, nullptr);
    if (self->mSeeksLate.load())
        self->startSegmentsAtPlace(pad);
}

void FilmTime::startSegmentsAtPlace(GstPad* pad) {
    // Starts the segment a late seek answers with at the place asked for.
    // The first segment after a seek's flush is the seek's answer: it is
    // made to start at the place even where the demuxer starts it later,
    // at the first picture after a place where only sound plays (a
    // transport stream whose sound starts before its pictures, sought to
    // its start), which running time 0 is then taken for: every picture
    // would be shown that much before its time. A later segment of the
    // same run (a new clock in the stream) is only kept from starting
    // before the place.
    struct PadSegments {
        FilmTime* time;
        bool flushed = false;
    };
    const auto startAtPlace = +[](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto* pad = static_cast<PadSegments*>(data);
        FilmTime* self = pad->time;
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            pad->flushed = true;
            return GST_PAD_PROBE_OK;
        }
        const qint64 wanted = self->mSegmentStartNs.load();
        if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT || wanted < 0)
            return GST_PAD_PROBE_OK;
        const bool answer = std::exchange(pad->flushed, false);
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        if (segment->format != GST_FORMAT_TIME || segment->rate <= 0.0 ||
            static_cast<qint64>(segment->start) == wanted || (!answer && static_cast<qint64>(segment->start) > wanted))
            return GST_PAD_PROBE_OK;
        GstSegment moved;
        gst_segment_copy_into(segment, &moved);
        // The segment's stream times stay those of its buffers.
        const qint64 shift = wanted - static_cast<qint64>(moved.start);
        if (shift < 0 && static_cast<qint64>(moved.time) < -shift)
            return GST_PAD_PROBE_OK;
        moved.start = static_cast<guint64>(wanted);
        moved.time = static_cast<guint64>(static_cast<qint64>(moved.time) + shift);
        moved.position = moved.start;
        if (GST_CLOCK_TIME_IS_VALID(moved.stop) && moved.stop < moved.start)
            moved.stop = moved.start;
        GstEvent* replaced = gst_event_new_segment(&moved);
        gst_event_set_seqnum(replaced, gst_event_get_seqnum(event));
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = replaced;
        return GST_PAD_PROBE_OK;
    };
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      startAtPlace, new PadSegments{this},
                      [](gpointer data) { delete static_cast<PadSegments*>(data); });
}

void FilmTime::skipToKeyframes(GstPad* pad) {
    mSkipsToKeyframes = true;
    const auto skip = +[](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto* self = static_cast<FilmTime*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime at = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
        if (!GST_CLOCK_TIME_IS_VALID(at))
            return GST_PAD_PROBE_OK;
        const auto time = static_cast<qint64>(at);
        const bool keyframe = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
        std::lock_guard lock(self->mKeysMutex);
        if (keyframe)
            self->mKeyframes.insert(time);
        // The parser counts its times in the order the frames are decoded:
        // with B-frames, a frame's own time is put back on it from its
        // place in its group of pictures (see ShowingTimes). The frames
        // dropped would otherwise leave the decoder to count its pictures'
        // times on from a keyframe's decoding time, each picture shown for
        // the place two frames before it.
        self->mElementaryTimes.stamp(buffer);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        const qint64 place = self->mSoughtNs.load();
        if (place < 0 || time >= place)
            return GST_PAD_PROBE_OK;
        // In the last group of pictures (or past the film's end) the
        // decoder, given no frame before the place, makes no picture of
        // the segment and stops the stream with an error: there it is
        // given the group before too. A keyframe is shown after the
        // B-frames decoded after it, which need the group before: a place
        // that near after a keyframe's decoding time is decoded from the
        // keyframe before.
        const qint64 leading = GST_BUFFER_DURATION_IS_VALID(buffer)
                                   ? kMostLeadingFrames * static_cast<qint64>(GST_BUFFER_DURATION(buffer))
                                   : 0;
        auto after = self->mKeyframes.upper_bound(place - leading + kKeyAtPlaceNs);
        if (after == self->mKeyframes.end() && after != self->mKeyframes.begin())
            --after;
        return after != self->mKeyframes.begin() && time < *std::prev(after) ? GST_PAD_PROBE_DROP
                                                                              : GST_PAD_PROBE_OK;
    };
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, skip, this, nullptr);
}

namespace {
// What the probe that times a demuxed MPEG video stream's frames keeps: the
// stream's showing times, and the frames held back until a later frame of
// their group tells their time.
struct TimedPad {
    ShowingTimes times;
    std::vector<GstBuffer*> held;
    // The frames held back are being handed on.
    bool releasing = false;

    ~TimedPad() { dropHeld(); }
    void dropHeld() {
        for (GstBuffer* buffer : held)
            gst_buffer_unref(buffer);
        held.clear();
    }
    // Hands on the frames held back, each with its time where now known.
    void release(GstPad* pad) {
        std::vector<GstBuffer*> frames;
        frames.swap(held);
        releasing = true;
        for (GstBuffer* buffer : frames) {
            times.stamp(buffer, false);
            gst_pad_push(pad, buffer);
        }
        releasing = false;
    }
};
} // namespace

void FilmTime::stampShowingTimes(GstPad* pad) {
    const auto stamp = +[](GstPad* pad, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto* timed = static_cast<TimedPad*>(data);
        if (timed->releasing)
            return GST_PAD_PROBE_OK;
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            const bool timedNow = timed->times.stamp(buffer);
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            // A frame that comes with no time at all (the keyframe a seek
            // lands on, whose packet's time the demuxer skipped) would be
            // shown at the place sought: it waits for the next frame that
            // tells its group's times, a few frames at most.
            if (!timedNow && timed->held.size() < kMostHeldFrames) {
                timed->held.push_back(buffer);
                return GST_PAD_PROBE_HANDLED;
            }
            if (!timed->held.empty())
                timed->release(pad);
            return GST_PAD_PROBE_OK;
        }
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            timed->dropHeld();
            timed->times.flushed();
        } else if (GST_EVENT_IS_SERIALIZED(event) && !timed->held.empty()) {
            // The frames held go before the end of the stream, a new
            // segment, or whatever else follows them.
            timed->release(pad);
        }
        return GST_PAD_PROBE_OK;
    };
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      stamp, new TimedPad, [](gpointer data) { delete static_cast<TimedPad*>(data); });
}

namespace {
// An MPEG-1 or MPEG-2 video frame's headers, as its parser hands it on: the
// frame's place in its group of pictures (-1 for no picture header), and
// whether a group starts with it.
struct PictureHeader {
    int place = -1;
    bool startsGroup = false;
};

PictureHeader pictureHeaderOf(GstBuffer* buffer) {
    PictureHeader header;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return header;
    // Start codes: 00 00 01, then B8 for a group's header, 00 for a
    // picture's, whose first 10 bits are the frame's place in its group.
    for (gsize i = 0; i + 5 < map.size; ++i) {
        if (map.data[i] != 0 || map.data[i + 1] != 0 || map.data[i + 2] != 1)
            continue;
        if (map.data[i + 3] == 0xB8) {
            header.startsGroup = true;
        } else if (map.data[i + 3] == 0) {
            header.place = (map.data[i + 4] << 2) | (map.data[i + 5] >> 6);
            break;
        }
    }
    gst_buffer_unmap(buffer, &map);
    return header;
}
} // namespace

bool ShowingTimes::stamp(GstBuffer*& buffer, bool first) {
    if (GST_BUFFER_PTS_IS_VALID(buffer) && !first)
        return true;
    const PictureHeader header = pictureHeaderOf(buffer);
    if (header.place < 0)
        return true;
    const bool decoded = GST_BUFFER_DTS_IS_VALID(buffer);
    const auto decodedNs = decoded ? static_cast<qint64>(GST_BUFFER_DTS(buffer)) : -1;
    if (header.startsGroup && first) {
        mGroupStartNs = decodedNs;
        mCarried.clear();
    }
    if (!GST_BUFFER_DURATION_IS_VALID(buffer))
        return true;
    const auto frameNs = static_cast<qint64>(GST_BUFFER_DURATION(buffer));
    if (GST_BUFFER_PTS_IS_VALID(buffer)) {
        const auto shownNs = static_cast<qint64>(GST_BUFFER_PTS(buffer));
        // A stream without group headers never starts a new group: its
        // last frames are kept.
        if (mCarried.size() >= kMostCarried)
            mCarried.erase(mCarried.begin());
        mCarried.emplace_back(header.place, shownNs);
        if (mGroupStartNs >= 0)
            mShownAfterStartNs = shownNs - header.place * frameNs - mGroupStartNs;
        return true;
    }
    // The frame of the group that carries its time nearest in the order
    // shown (a film telecined on the fly shows its frames for uneven times).
    qint64 shownNs = -1;
    int nearest = std::numeric_limits<int>::max();
    for (const auto& [place, ns] : mCarried) {
        if (std::abs(place - header.place) < nearest) {
            nearest = std::abs(place - header.place);
            shownNs = ns + (header.place - place) * frameNs;
        }
    }
    if (shownNs < 0 && mGroupStartNs >= 0)
        shownNs = mGroupStartNs + mShownAfterStartNs + header.place * frameNs;
    if (shownNs < 0)
        return decoded;
    if (decoded && std::llabs(shownNs - decodedNs) > kMostShownOffDecodingNs)
        return true;
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(shownNs);
    return true;
}

void ShowingTimes::flushed() {
    mGroupStartNs = -1;
    mCarried.clear();
}

qint64 FilmTime::keyframeBefore(qint64 streamNs) {
    std::lock_guard lock(mKeysMutex);
    const auto after = mKeyframes.upper_bound(streamNs + kKeyAtPlaceNs);
    return after == mKeyframes.begin() ? -1 : *std::prev(after);
}

void FilmTime::knowKeyframes(const std::vector<qint64>& timesNs) {
    std::lock_guard lock(mKeysMutex);
    mKeyframes.insert(timesNs.begin(), timesNs.end());
}

qint64 FilmTime::originNs() const {
    const qint64 earliest = mEarliestNs.load();
    return earliest == kNotLearnt ? 0 : earliest;
}

qint64 FilmTime::seekTarget(qint64 filmNs) {
    mSettled = true;
    const qint64 stream = std::max<qint64>(0, filmNs + originNs());
    mSoughtNs = stream;
    if (!mSeeksLate.load())
        return mLastTargetNs = stream;
    mSegmentStartNs = stream;
    // A transport stream whose keyframe before the place is known is
    // sought so that its demuxer lands before that keyframe, however far
    // before the place it lies; otherwise near the place, as far back as
    // landings taught.
    const qint64 key = mSeeksLoosely.load() ? keyframeBefore(stream) : -1;
    mAimedAtKeyframe = key >= 0;
    const qint64 target =
        key >= 0 ? std::min(stream, key + kTransportLandsBeforeNs) - mSeekBackNs.load() - mKeyframeMissNs
                 : stream - mSeekBackNs.load() - mLateBackNs;
    return mLastTargetNs = std::max<qint64>(0, target);
}

bool FilmTime::goFurtherBack() {
    // A seek that went to the film's start (or before it) has nowhere
    // further back to go.
    if (!mSeeksLate.load() || mLastTargetNs <= originNs())
        return false;
    // Aimed at a keyframe, the demuxer's guess of where a time lies in the
    // file was off by more than the margin: the margin grows. Otherwise the
    // keyframe lies further back than the seeks went.
    qint64& back = mAimedAtKeyframe ? mKeyframeMissNs : mLateBackNs;
    back = std::max(kLateLandingStepNs, 2 * back);
    return true;
}
