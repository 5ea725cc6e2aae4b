#pragma once

#include <QtGlobal>
#include <mutex>
#include <set>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
class FilmTime;

// The start times (the film's own time, in ns) of the video frames given to
// a pipeline's video decoder since its last flush. A frame lasts until the
// next one starts, whatever duration its container gives it: a film of
// uneven frame times (a phone's) may say each frame lasts 50 ms while the
// next comes a second later. The decoder drops a frame whose own span ends
// before the place of an accurate seek, so such a seek into the gap after a
// frame would preroll the next frame; these times tell the player the frame
// that really holds the place, to seek to it instead. Filled on the
// pipeline's streaming threads, read on the player's thread.
class DecodedFrames {
public:
    // Times are the film's (see FilmTime), which outlives this.
    explicit DecodedFrames(const FilmTime& time) : mTime(time) {}
    const FilmTime& time() const { return mTime; }

    // Watches the frames given to a video decoder of the pipeline, from
    // now on (the pipeline finds its decoders, see PlayerPipeline).
    void watchDecoder(GstElement* decoder);

    // The start of the first frame given after ns; -1 for none yet.
    qint64 after(qint64 ns) const;
    // The start of the last frame given that starts before ns; -1 for none.
    qint64 before(qint64 ns) const;
    // Whether a frame given starts at ns.
    bool startsAt(qint64 ns) const;

    // The frame's own span, for a picture the decoder gave as [startNs,
    // endNs): an accurate seek cuts the start of the frame it lands in to
    // the place, and the next frame given (when known) ends it.
    void ownSpan(qint64& startNs, qint64& endNs) const;

    // The own span of the picture a preroll showed last (ns).
    void prerolled(qint64 startNs, qint64 endNs);
    // How many frames on from that picture the frame holding ns is, for a
    // few frames of even length; -1 otherwise (backwards, far, unknown).
    int framesTo(qint64 ns) const;

    // While a place is held (ns >= 0), a preroll picture that starts after
    // it, where an earlier frame was given to the decoder, is not the
    // place's: held() then names that earlier frame. Set before a seek,
    // with the seek's move (see PictureView::Picture; 0 for any).
    void holdPlace(qint64 ns, quint64 move = 0);
    // Whether a picture of [startNs, endNs) that came from that move may be
    // shown for the place held (endNs -1 when not known); when not, held()
    // names the frame to seek to. A picture of a move older than the hold's
    // is not, and tells nothing of the place: a preroll the sink hands over
    // while the next seek goes out over its own (a drag) is of the older
    // seek until the newer one's flush reaches the sink, and held for the
    // newer place it could send that seek's landing to a frame of the older
    // place. (A moment of a few milliseconds that no test can bring about at
    // will: this check, under the lock the hold is moved under, is what
    // keeps it harmless.)
    bool admits(qint64 startNs, qint64 endNs = -1, quint64 move = 0);
    // The frame a preroll should have shown instead; -1 for none. Cleared
    // by holdPlace().
    qint64 held() const;
    // When no picture has prerolled since the place was held (a place at
    // or past the end of the film's pictures prerolls none), the last frame
    // given to the decoder before the place: the film's last picture, which
    // stands there. -1 otherwise.
    qint64 lastBeforeUnshownPlace() const;

private:
    void watchPad(GstPad* pad);
    // The film's frame rate, as its stream's caps tell it (0 for none).
    void knowRate(int rateN, int rateD);

    const FilmTime& mTime;
    mutable std::mutex mMutex;
    std::set<qint64> mStarts;
    qint64 mHoldNs = -1;
    quint64 mHoldMove = 0;
    qint64 mHeldNs = -1;
    bool mPrerolledSinceHold = false;
    qint64 mShownStartNs = -1;
    qint64 mShownEndNs = -1;
    // How long a frame lasts at the film's rate (ns); 0 when not known.
    qint64 mFrameNs = 0;
};
