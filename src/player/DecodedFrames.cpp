#include "player/DecodedFrames.h"

#include "player/FilmTime.h"

#include <gst/gst.h>
#include <cstdlib>

namespace {
// Enough frames for a few seconds of any film; the oldest go first.
constexpr std::size_t kMostFrames = 1024;
// Times this close are one instant: containers round frame times to their
// own time scale.
constexpr qint64 kSameInstantNs = 1000;
// Further than this many frames on, a seek is as quick as stepping.
constexpr int kMostSteps = 12;

// What a probe on one decoder's input keeps: the segment its frames are in,
// and how far the showing times of its frames lie after their decoding
// times, as the last frame that carried both told it.
struct PadState {
    DecodedFrames* frames;
    GstSegment segment;
    GstClockTime showsAfterDecoding = 0;
    // The film's time less the stream's, as the last segment that held
    // frames told it (see the probe); unknown until one came.
    bool knowsShift = false;
    gint64 shift = 0;
    // The frame rate the stream's caps tell (0 for none, or a variable one).
    int rateN = 0;
    int rateD = 0;
};

void dropPadState(gpointer data) {
    delete static_cast<PadState*>(data);
}
} // namespace

void DecodedFrames::watchDecoder(GstElement* decoder) {
    if (GstPad* pad = gst_element_get_static_pad(decoder, "sink")) {
        watchPad(pad);
        gst_object_unref(pad);
    }
}

void DecodedFrames::watchPad(GstPad* pad) {
    auto* state = new PadState{this, {}};
    gst_segment_init(&state->segment, GST_FORMAT_TIME);
    // Caps the pad has taken already (sticky) pass no probe added later.
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        if (const GstStructure* s = gst_caps_get_structure(caps, 0);
            !s || !gst_structure_get_fraction(s, "framerate", &state->rateN, &state->rateD))
            state->rateN = state->rateD = 0;
        gst_caps_unref(caps);
        knowRate(state->rateN, state->rateD);
    }
    const auto probe = +[](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto* state = static_cast<PadState*>(data);
        DecodedFrames* self = state->frames;
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            // A frame that carries its decoding time alone is shown that
            // much later than it is decoded, as the frames that carry both
            // tell: an AVI's frames carry no showing time at all (shown
            // when decoded, without B-frames). (MPEG video frames that come
            // without one, an elementary stream's and those of a program
            // stream that begin no packet of their own, are given theirs
            // before the decoder, from their picture headers: see
            // ShowingTimes.)
            GstClockTime pts = GST_BUFFER_PTS(buffer);
            if (GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DTS_IS_VALID(buffer))
                state->showsAfterDecoding = pts > GST_BUFFER_DTS(buffer) ? pts - GST_BUFFER_DTS(buffer) : 0;
            else if (!GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DTS_IS_VALID(buffer))
                pts = GST_BUFFER_DTS(buffer) + state->showsAfterDecoding;
            if (!GST_CLOCK_TIME_IS_VALID(pts) || state->segment.format != GST_FORMAT_TIME)
                return GST_PAD_PROBE_OK;
            // Frames before the segment's start (from the keyframe on) count
            // too: the plain conversion would not give their times.
            // A place past the end of a stream that ends before the film
            // (a sound that outlasts the picture) gets a segment that holds
            // no frame: the demuxer stops it at the stream's end, where it
            // starts it, but times it from the place. The frames it gives
            // from the keyframe before (the last ones, for the picture to
            // stand on) are timed as before.
            const bool empty =
                GST_CLOCK_TIME_IS_VALID(state->segment.stop) && state->segment.stop <= state->segment.start;
            guint64 stream = 0;
            if (empty && state->knowsShift) {
                if (static_cast<gint64>(pts) + state->shift < 0)
                    return GST_PAD_PROBE_OK;
                stream = static_cast<guint64>(static_cast<gint64>(pts) + state->shift);
            } else if (gst_segment_to_stream_time_full(&state->segment, GST_FORMAT_TIME, pts, &stream) != 1) {
                return GST_PAD_PROBE_OK;
            }
            std::lock_guard lock(self->mMutex);
            self->mStarts.insert(
                FilmTime::onBeat(self->mTime.toFilm(static_cast<qint64>(stream)), state->rateN, state->rateD));
            if (self->mStarts.size() > kMostFrames)
                self->mStarts.erase(self->mStarts.begin());
            return GST_PAD_PROBE_OK;
        }
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
            if (!s || !gst_structure_get_fraction(s, "framerate", &state->rateN, &state->rateD))
                state->rateN = state->rateD = 0;
            self->knowRate(state->rateN, state->rateD);
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            gst_segment_copy_into(segment, &state->segment);
            if (segment->format == GST_FORMAT_TIME && segment->rate > 0.0 &&
                (!GST_CLOCK_TIME_IS_VALID(segment->stop) || segment->stop > segment->start)) {
                state->knowsShift = true;
                state->shift = static_cast<gint64>(segment->time) - static_cast<gint64>(segment->start);
            }
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            // A new stand: until its preroll, no picture to step on from.
            std::lock_guard lock(self->mMutex);
            self->mStarts.clear();
            self->mShownStartNs = self->mShownEndNs = -1;
        }
        return GST_PAD_PROBE_OK;
    };
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      probe, state, dropPadState);
}

qint64 DecodedFrames::after(qint64 ns) const {
    std::lock_guard lock(mMutex);
    auto it = mStarts.upper_bound(ns);
    return it == mStarts.end() ? -1 : *it;
}

qint64 DecodedFrames::before(qint64 ns) const {
    std::lock_guard lock(mMutex);
    auto it = mStarts.lower_bound(ns - kSameInstantNs);
    return it == mStarts.begin() ? -1 : *std::prev(it);
}

bool DecodedFrames::startsAt(qint64 ns) const {
    std::lock_guard lock(mMutex);
    auto it = mStarts.lower_bound(ns - kSameInstantNs);
    return it != mStarts.end() && *it <= ns + kSameInstantNs;
}

void DecodedFrames::ownSpan(qint64& startNs, qint64& endNs) const {
    std::lock_guard lock(mMutex);
    auto next = mStarts.upper_bound(startNs + kSameInstantNs);
    if (next != mStarts.begin() && *std::prev(next) <= startNs + kSameInstantNs)
        startNs = std::min(startNs, *std::prev(next));
    if (next != mStarts.end() && *next > endNs)
        endNs = *next;
}

void DecodedFrames::prerolled(qint64 startNs, qint64 endNs) {
    std::lock_guard lock(mMutex);
    mShownStartNs = startNs;
    mShownEndNs = endNs;
    if (startNs >= 0)
        mPrerolledSinceHold = true;
}

void DecodedFrames::knowRate(int rateN, int rateD) {
    std::lock_guard lock(mMutex);
    mFrameNs = rateN > 0 && rateD > 0 ? qint64(1'000'000'000) * rateD / rateN : 0;
}

int DecodedFrames::framesTo(qint64 ns) const {
    std::lock_guard lock(mMutex);
    const qint64 length = mShownEndNs - mShownStartNs;
    if (mShownStartNs < 0 || length <= 0 || ns < mShownStartNs)
        return -1;
    // A picture that seems to last half a frame or more longer than a
    // frame of the film's rate was shown before the frames after it were
    // given to the decoder (with B-frames, the next frame given is shown
    // after two that are not given yet): counted by that length, a step two
    // frames on stood still on it. A seek finds the place's frame.
    if (mFrameNs > 0 && 2 * length >= 3 * mFrameNs)
        return -1;
    const qint64 frames = (ns - mShownStartNs + kSameInstantNs) / length;
    if (frames > kMostSteps)
        return -1;
    // Only frames of even length are counted on: any frame known on the way
    // that comes off the beat (a film of uneven frame times) leaves it to a
    // seek.
    qint64 previous = mShownStartNs;
    for (auto it = mStarts.upper_bound(mShownStartNs + kSameInstantNs);
         it != mStarts.end() && previous <= ns; previous = *it, ++it) {
        if (std::llabs(*it - previous - length) > kSameInstantNs)
            return -1;
    }
    return static_cast<int>(frames);
}

void DecodedFrames::holdPlace(qint64 ns, quint64 move) {
    std::lock_guard lock(mMutex);
    mHoldNs = ns;
    mHoldMove = move;
    mHeldNs = -1;
    mPrerolledSinceHold = false;
}

bool DecodedFrames::admits(qint64 startNs, qint64 endNs, quint64 move) {
    std::lock_guard lock(mMutex);
    if (move < mHoldMove)
        return false;
    if (mHoldNs < 0)
        return true;
    // A picture that ends at the place: the decoder keeps a frame whose
    // container span reaches past the place by less than the container's
    // rounding (a 30 fps Matroska film's frame 74 lasts a whole 1/30 s from
    // 2.467 s, past 2.5 s where frame 75 starts), while on the film's beat
    // the next frame holds it.
    // (The film's last frame, which no frame follows, stands at its end.)
    if (startNs < mHoldNs && endNs > startNs && endNs <= mHoldNs + kSameInstantNs) {
        const auto next = mStarts.lower_bound(endNs - kSameInstantNs);
        if (next != mStarts.end() && *next <= endNs + kSameInstantNs) {
            mHeldNs = endNs;
            return false;
        }
    }
    if (startNs <= mHoldNs + kSameInstantNs)
        return true;
    auto it = mStarts.upper_bound(mHoldNs);
    if (it == mStarts.begin())
        return true;
    const qint64 earlier = *std::prev(it);
    if (earlier >= startNs)
        return true;
    mHeldNs = earlier;
    return false;
}

qint64 DecodedFrames::held() const {
    std::lock_guard lock(mMutex);
    return mHeldNs;
}

qint64 DecodedFrames::lastBeforeUnshownPlace() const {
    std::lock_guard lock(mMutex);
    if (mHoldNs < 0 || mPrerolledSinceHold)
        return -1;
    const auto it = mStarts.upper_bound(mHoldNs);
    return it == mStarts.begin() ? -1 : *std::prev(it);
}
