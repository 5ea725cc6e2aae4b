#include "player/PictureWatch.h"

#include <algorithm>
#include <limits>

namespace {
// A lag shorter than this is left to the pipeline whatever a bring-back
// is thought to cost, and so is one shorter than kCostMargin times that
// cost: the cost is known only from seeks made before (a machine that
// became slow since makes them far dearer), and a seek on a starved
// machine took seconds (3.5 s for a lag of 1.1 s, a process held to a
// tenth of a core beside busy loops, where the lag the dropping left
// stayed within 1.3 s nine looks in ten).
constexpr qint64 kLeastLagNs = 2'000'000'000;
constexpr qint64 kCostMargin = 2;
constexpr double kMostSlower = 20.0;
} // namespace

void PictureWatch::reset() {
    *this = PictureWatch{};
}

void PictureWatch::look(qint64 nowNs, qint64 lagNs, quint64 lateDrops, quint64 framesMade) {
    if (mJudging)
        judge(nowNs, lagNs <= 0);
    // Only a picture that stands behind all along is watched for a trend:
    // one back in step has caught up.
    if (lagNs <= 0) {
        mSamples.clear();
        return;
    }
    mSamples.push_back({nowNs, lagNs, lateDrops, framesMade});
    // The oldest look kept is the last one at or before the window's start.
    while (mSamples.size() >= 2 && mSamples[1].atNs <= nowNs - kWindowNs)
        mSamples.pop_front();
}

// A bring-back gains when the picture is in step again sooner than the lag
// it removed would have cost: it loses once it has cost more than that
// without the picture back in step.
void PictureWatch::judge(qint64 nowNs, bool inStep) {
    const qint64 cost = nowNs - mBroughtBackNs;
    const bool lost = cost > mRemovingNs;
    if (!inStep && !lost)
        return;
    mJudging = false;
    mLastCostNs = cost;
    mLastRemovedNs = mRemovingNs;
    mLastJudged = lost ? -1 : 1;
    if (lost)
        ++mFailed;
}

bool PictureWatch::bringsBack(qint64 nowNs, qint64 costNs, qint64 frameNs) const {
    if (mJudging || mFailed >= kMostFailed || mSamples.empty())
        return false;
    if (mBroughtBackNs >= 0 && nowNs - mBroughtBackNs < (kApartNs << mFailed))
        return false;
    const Sample& last = mSamples.back();
    // A seek decodes from a keyframe at the speed the decoder has now: one
    // that makes a tenth of the film's frames costs ten times what seeks
    // made before taught (at most kMostSlower times).
    const qint64 spanNs = last.atNs - mSamples.front().atNs;
    if (frameNs > 0 && spanNs > 0) {
        const double made = static_cast<double>(last.framesMade - mSamples.front().framesMade);
        const double ofFilm = static_cast<double>(spanNs) / static_cast<double>(frameNs);
        const double slower = made > 0.0 ? std::clamp(ofFilm / made, 1.0, kMostSlower) : kMostSlower;
        costNs = static_cast<qint64>(static_cast<double>(costNs) * slower);
    }
    if (last.lagNs < std::max(costNs * kCostMargin, kLeastLagNs) || mSamples.front().atNs > nowNs - kWindowNs)
        return false;
    // Over the window: the lowest lag of its first third and of its last,
    // and whether frames were dropped as late in the last.
    const qint64 firstEnd = nowNs - kWindowNs * 2 / 3;
    const qint64 lastStart = nowNs - kWindowNs / 3;
    qint64 lowestFirst = std::numeric_limits<qint64>::max();
    qint64 lowestLast = std::numeric_limits<qint64>::max();
    quint64 dropsBeforeLast = mSamples.front().drops;
    for (const Sample& s : mSamples) {
        if (s.atNs <= firstEnd)
            lowestFirst = std::min(lowestFirst, s.lagNs);
        if (s.atNs >= lastStart)
            lowestLast = std::min(lowestLast, s.lagNs);
        else
            dropsBeforeLast = s.drops;
    }
    const bool dropping = last.drops > dropsBeforeLast;
    const bool closing = lowestLast == std::numeric_limits<qint64>::max() ||
                         lowestLast - lowestFirst < kLeastRiseNs;
    return dropping && !closing;
}

void PictureWatch::broughtBack(qint64 nowNs) {
    mBroughtBackNs = nowNs;
    mRemovingNs = lag();
    mJudging = true;
    mSamples.clear();
}
