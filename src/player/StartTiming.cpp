/*
 * Weighs the times its callers hand in and reads no clock itself; only LineStarts keeps anything
 * between calls.
 */
#include "player/StartTiming.h"

#include <algorithm>
#include <cmath>

namespace StartTiming {

OnLine onLine(qint64 nowNs, qint64 atNs, qint64 leadNs, int lateStarts, bool waitsForItsStart) {
    if (atNs < nowNs - kMostLateStartNs && lateStarts < 3)
        return OnLine::TooLate;
    // With a lead of 200 ms, a place up to 520 ms ahead is waited for.
    if (atNs > nowNs + 2 * leadNs + kNearAheadNs && !waitsForItsStart)
        return OnLine::FarAhead;
    return OnLine::Start;
}

LineStarts::Decision LineStarts::decide(qint64 nowNs, qint64 atNs, qint64 leadNs, bool waitsForItsStart) {
    const OnLine move = onLine(nowNs, atNs, leadNs, mLateStarts, waitsForItsStart);
    const bool missed = move == OnLine::TooLate && mSoughtForLine;
    // Counted after the choice: the third miss still seeks again, the fourth starts late.
    if (missed)
        ++mLateStarts;
    return {move, missed};
}

bool standsBehind(qint64 playedStartNs, qint64 runPlaceNs, const std::function<qint64(qint64)>& frameAfter,
                  qint64 placeNs) {
    const qint64 start = playedStartNs >= 0 ? playedStartNs : runPlaceNs;
    const qint64 next = frameAfter(start + 1000);
    // With 40 ms frames from 0, a place past 80 ms stands behind.
    return next >= 0 && placeNs - next > std::max<qint64>(next - start, 20'000'000);
}

qint64 baseTime(qint64 atNs, double place, double segmentPlace, double rate, qint64 latencyNs) {
    // At rate 2, 4 s of film take 2 s.
    const qint64 intoSegmentNs = std::llround((place - segmentPlace) / rate * 1e9);
    return std::max<qint64>(0, atNs - latencyNs - intoSegmentNs);
}

} // namespace StartTiming
