#pragma once

#include <QtGlobal>

#include <functional>

// When a paused player starts to play: the clock time (ns) its place comes,
// and whether it starts at all on a time line or seeks first. Times are
// given to it, so that it decides the same on any clock.
namespace StartTiming {

// A standalone start: the first picture of a start comes this long after it
// is asked for, so that every sink is ready for it.
inline constexpr qint64 kStartMarginNs = 40'000'000;
// A start on a clock that has passed the player's place by more than this
// seeks again, further ahead, rather than start late: the picture it
// prerolled stands until the pipeline has caught up with the clock, a
// stand the eye sees beside the other players once it lasts a few frames.
inline constexpr qint64 kMostLateStartNs = 60'000'000;
// A place the clock reaches within twice the lead and this much more is
// near enough to wait for.
inline constexpr qint64 kNearAheadNs = 120'000'000;

enum class OnLine {
    // Starts, its place coming at its time on the line: at once, a little
    // late, or after a wait.
    Start,
    // The line passed the place too long ago: it seeks again further ahead
    // (a few times in a row at most, `lateStarts` told so far, then it
    // starts late).
    TooLate,
    // The line comes to the place only long after the lead: it seeks to
    // where the line will be soon.
    FarAhead,
};

// A player paused on a place its time line reaches at `atNs`, at `nowNs`,
// its seeks prerolling in `leadNs`. A film that stands at its start, which
// the line has not reached yet (`waitsForItsStart`), waits for it however
// long.
OnLine onLine(qint64 nowNs, qint64 atNs, qint64 leadNs, int lateStarts, bool waitsForItsStart);

// The pipeline's base time for its segment, begun at `segmentPlace` s of the
// film and played at `rate`, to show `place` s at `atNs` through a pipeline
// that lags by `latencyNs`; never before the clock's start.
qint64 baseTime(qint64 atNs, double place, double segmentPlace, double rate, qint64 latencyNs);

// Whether a running player's picture stands behind its place `placeNs`:
// the picture played last (its start, `playedStartNs`; -1 while none of
// the run has played, when the one shown holds the run's first place,
// `runPlaceNs`) should have given way to the next frame given to the
// decoder (`frameAfter(ns)`, the start of the first frame after ns, -1 for
// none) more than a frame ago (at least 20 ms). A picture no frame follows
// (the film's last, or one of no known time) is not judged.
bool standsBehind(qint64 playedStartNs, qint64 runPlaceNs, const std::function<qint64(qint64)>& frameAfter,
                  qint64 placeNs);

// A player's starts on the time line it joined. Only a seek made for the
// line that landed too late to start counts as a late start (the place a
// player stood on before it joined is no try at all), so that after a few
// in a row it starts late rather than seek again.
class LineStarts {
public:
    // Joined the line anew (or anew after damage): no seek made for it yet.
    void reset() {
        mLateStarts = 0;
        mSoughtForLine = false;
    }
    // The place stood on is sought for the line.
    void sought() { mSoughtForLine = true; }

    struct Decision {
        OnLine move;
        // A seek made for the line landed too late to start: its preroll
        // took longer than the lead it was given.
        bool missedLead;
    };
    // onLine() for the place stood on, the late starts counted so far.
    Decision decide(qint64 nowNs, qint64 atNs, qint64 leadNs, bool waitsForItsStart);

private:
    int mLateStarts = 0;
    bool mSoughtForLine = false;
};

} // namespace StartTiming
