#pragma once

#include <QtGlobal>

#include <atomic>
#include <cmath>
#include <limits>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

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
// not played), as an accurate seek does elsewhere.
//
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

    // The pipeline's length is a guess from the bit rate and clock
    // references (a transport or program stream has no index): the film's
    // length is read otherwise.
    bool guessesLength() const { return mGuessesLength.load(); }

private:
    static void onElementAdded(GstElement* bin, GstElement* sub, GstElement* element, void* self);
    static void onPadAdded(GstElement* demuxer, GstPad* pad, void* self);

    static constexpr qint64 kNotLearnt = std::numeric_limits<qint64>::max();
    // The earliest stream time of a packet met while the file loads.
    std::atomic<qint64> mEarliestNs{kNotLearnt};
    std::atomic<bool> mSettled{false};
    std::atomic<bool> mGuessesLength{false};
    std::atomic<bool> mSeeksLate{false};
    // For a demuxer that lands late: the stream time its segments start at
    // since the last seek (the place sought); -1 before any.
    std::atomic<qint64> mSegmentStartNs{-1};
};
