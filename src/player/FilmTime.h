#pragma once

#include <QtGlobal>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstBuffer GstBuffer;

// The film's own time on its pipeline. A film's time 0 is its start as
// ffprobe and ffmpeg give it: the earliest time of any of its streams, the
// origin its waveform, its stored length and its markers count from.
// GStreamer's demuxers count their stream time from elsewhere: an MP4's or
// an MKV's from that start already (edit lists and a late first timestamp
// taken into account), but an MPEG transport stream's from its first clock
// reference and an MPEG program stream's from its system clock's zero, so
// that a camera's film seemed to start 0.8 s or 0.5 s in. The origin is the
// stream time of the film's start: the earliest of the packets the demuxer
// hands on while the file loads (before the decoders, as ffprobe reads
// them). Pictures, seeks and lengths go through it.
//
// An MPEG program stream's demuxer also seeks by its system clock, which
// runs some tenths of a second behind the pictures' times, to the next
// packet: a seek landed on the first keyframe after the place asked for, or
// past the last one, where nothing could be decoded at all. There a seek
// goes back far enough to find the keyframe before the place, and the
// segment the demuxer answers with is made to start at the place, so that
// the frames before it are decoded but not shown (and the sound before it
// not played), as an accurate seek does elsewhere. A landing that still
// comes after the keyframe before the place (a Video CD's demuxer landed
// a hair after it, 1.5 s back from the place notwithstanding, where no
// frame before the next keyframe could be decoded) is made again from
// further back, as a transport stream's is (see below).
//
// An accurate seek costs far more in an MPEG transport stream and in a
// video elementary stream (.m1v, .m2v, .264): the transport stream's
// demuxer, looking for the keyframe before the place, fails to read the
// H.264 that cameras and ffmpeg write and goes back again and again, to
// the file's start, and an elementary stream's parser, having no index,
// reads from the start; the decoder was given every frame from there, a
// film's worth of decoding for a move near its end (seconds on a busy
// machine, while the view kept the picture of the move before).
// A transport stream is sought loosely instead: its demuxer lands near the
// place (2.5 s before it, by itself) and the segment is made to start at
// the place, as for a program stream. Once the keyframe before the place
// is known (the scan of its length reads them all), the seek goes far
// enough back for the demuxer to land a second before that keyframe,
// however far before the place it lies (10 or 30 s in a screen recorder's
// film). (Keyframes are not learnt as they pass its parser: the first
// frame after a landing passes as one, whatever it is.) Should the landing
// come after the keyframe the place's frame is decoded from (the place's
// byte offset is estimated from the clock references), or no keyframe be
// known yet, the seek is made again from further back, twice as far each
// time, for as long as it takes (see goFurtherBack): the frame shown is
// always the place's own. (An accurate
// seek is no way out: it decodes the film from its start, see above.)
// An elementary stream has no times of its own: its parser counts them
// from the start, so it still reads from there, but the frames before the
// last keyframe at or before the place never reach the decoder. Its
// keyframes are known as they pass, and from the scan of its length (see
// knowKeyframes).
//
// The showing times of an MPEG-1 or MPEG-2 video stream's frames, put on
// the frames that come without one. A program stream (a DVD's, an
// encoder's .mpg) times only the frame that begins a packet: a frame small
// enough to share a packet with the one before (a B-frame, a P-frame of a
// still scene) comes with the decoding time its parser counts on alone,
// and an elementary stream's frames all do. The decoder then guesses the
// picture's time from the frames it holds, and with B-frames guesses one
// or two frames late: that picture stood at the place of a later frame,
// so that a paused move there showed it, two frames early, and its own
// frame never. Each picture header tells the frame's place in its group of
// pictures (in the order shown): a frame is put that many frames on from a
// frame of its group that carries its showing time, the nearest, or, when
// none has yet, from its group's first frame decoded, as far after that
// frame's decoding time as the groups before showed their first frame.
// Used on one streaming thread.
class ShowingTimes {
public:
    // Puts its showing time on a frame that carries none, where its group
    // tells it (the buffer may be replaced by a writable one). False for a
    // frame that carries no time at all, not even its decoding time, and
    // whose group has told none yet: a later frame of the group may, when
    // the frame is given again (first false).
    bool stamp(GstBuffer*& buffer, bool first = true);
    // A flush: the frames to come are of another place.
    void flushed();

private:
    // The decoding time of the group's first frame (-1 before one).
    qint64 mGroupStartNs = -1;
    // How long after that decoding time the group's first frame is shown.
    qint64 mShownAfterStartNs = 0;
    // The showing times the group's frames carried, by their place in it.
    std::vector<std::pair<int, qint64>> mCarried;
};

// Watches the demuxers the pipeline plugs, on the streaming threads; read
// on the player's thread and the picture sink's.
class FilmTime {
public:
    // Watches the demuxers the pipeline plugs from now on.
    void watch(GstElement* pipeline);

    // The stream time of the film's start (ns), as learnt so far.
    qint64 originNs() const;
    qint64 toFilm(qint64 streamNs) const { return streamNs - originNs(); }
    // A frame's time in the film (ns), for a film of constant rate
    // (`rateN`/`rateD` frames a second; 0 when not known): a container that
    // keeps times to the millisecond (Matroska) puts a frame of a rate whose
    // frames last no whole milliseconds (30, 29.97, 23.976 fps) up to half a
    // millisecond off its place on the film's beat, which names it (the
    // window's clock, steps): a time of whole milliseconds that near the
    // beat is put back on it.
    static qint64 onBeat(qint64 filmNs, int rateN, int rateD) {
        if (rateN <= 0 || rateD <= 0 || filmNs <= 0 || filmNs % kContainerTickNs != 0)
            return filmNs;
        const double frameNs = 1e9 * rateD / rateN;
        const qint64 beat = std::llround(std::round(filmNs / frameNs) * frameNs);
        return std::llabs(filmNs - beat) <= kContainerTickNs / 2 + 1000 ? beat : filmNs;
    }
    // The millisecond, to which Matroska keeps times.
    static constexpr qint64 kContainerTickNs = 1'000'000;

    // The stream time to seek the pipeline to for a place of the film (ns),
    // the segment to come made to start at the place where the demuxer
    // needs it. The origin is settled from the first seek on: the load has
    // prerolled by then, so that every stream has handed on its first packets.
    qint64 seekTarget(qint64 filmNs);
    // Whether a seek asks the demuxer for the place itself (GStreamer's
    // accurate seek), or lets it land near the place (see above).
    bool seeksAccurately() const { return !mSeeksLoosely.load(); }
    // A seek the demuxer lands near the place (a transport or a program
    // stream's) landed too late for its place to be decoded: seeks go
    // further back from now on, twice as far as before. False when they
    // cannot (a seek the demuxer lands at its place, or one that went to
    // the film's start).
    bool goFurtherBack();
    // How much further back than the demuxer needs seeks go (ns), as
    // landings taught it: those aimed at a keyframe known, and the others.
    // The file opened anew goes on from there.
    struct LateBack {
        qint64 aimedNs = 0;
        qint64 unaimedNs = 0;
    };
    LateBack lateBack() const { return {mKeyframeMissNs, mLateBackNs}; }
    void setLateBack(LateBack back) {
        mKeyframeMissNs = back.aimedNs;
        mLateBackNs = back.unaimedNs;
    }
    // Whether the film is a video elementary stream, whose seeks want its
    // keyframes known.
    bool skipsToKeyframes() const { return mSkipsToKeyframes.load(); }
    // An elementary stream's keyframes (its own times, ns), as a scan of the
    // whole file found them.
    void knowKeyframes(const std::vector<qint64>& timesNs);

    // The pipeline's length is a guess from the bit rate and clock
    // references (a transport or program stream has no index): the film's
    // length is read otherwise.
    bool guessesLength() const { return mGuessesLength.load(); }

private:
    static void onElementAdded(GstElement* bin, GstElement* sub, GstElement* element, void* self);
    static void onPadAdded(GstElement* demuxer, GstPad* pad, void* self);
    // Makes the segments that pass the pad start at the place sought.
    void startSegmentsAtPlace(GstPad* pad);
    // Keeps the frames that pass the pad before the last keyframe at or
    // before the place sought from going on, and learns the keyframes.
    void skipToKeyframes(GstPad* pad);
    // Puts their showing times on the MPEG video frames that pass the pad
    // without one (see ShowingTimes), behind a demuxer.
    static void stampShowingTimes(GstPad* pad);
    // The last keyframe known at (or a rounding after) or before the
    // stream time; -1 for none.
    qint64 keyframeBefore(qint64 streamNs);

    static constexpr qint64 kNotLearnt = std::numeric_limits<qint64>::max();
    // The earliest stream time of a packet met while the file loads.
    std::atomic<qint64> mEarliestNs{kNotLearnt};
    std::atomic<bool> mSettled{false};
    std::atomic<bool> mGuessesLength{false};
    std::atomic<bool> mSeeksLate{false};
    std::atomic<bool> mSeeksLoosely{false};
    std::atomic<bool> mSawDemuxer{false};
    // How far before the place a seek goes, as the demuxer needs it, and
    // further still after a landing came too late.
    std::atomic<qint64> mSeekBackNs{0};
    qint64 mLateBackNs = 0;
    // How much further back than a second before the keyframe aimed at
    // seeks go, as landings taught (the demuxer guesses where a time lies
    // in the file from its bit rate).
    qint64 mKeyframeMissNs = 0;
    // The last seek aimed at a keyframe known.
    bool mAimedAtKeyframe = false;
    // The stream time the last seek went to.
    qint64 mLastTargetNs = 0;
    // The place sought, and the keyframes known: an elementary stream's
    // and a transport stream's.
    std::atomic<qint64> mSoughtNs{-1};
    std::mutex mKeysMutex;
    std::set<qint64> mKeyframes;
    std::atomic<bool> mSkipsToKeyframes{false};
    // An elementary stream's frames' showing times.
    ShowingTimes mElementaryTimes;
    // For a demuxer that lands late: the stream time its segments start at
    // since the last seek (the place sought); -1 before any.
    std::atomic<qint64> mSegmentStartNs{-1};
};
