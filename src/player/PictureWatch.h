#pragma once

#include <QtGlobal>

#include <deque>

// Whether a running player whose picture has fallen behind its place is
// brought back onto its time line (a flushing seek a little ahead of the
// line, and a preroll there), and how often.
//
// A pipeline that falls behind catches up by itself as long as it can: its
// picture sink drops the pictures that come too late and tells the decoder,
// which skips frames until it is in time (GStreamer's QoS). A bring-back
// costs the seek and its preroll, during which the picture stands; on a
// machine that cannot decode in real time that is more than the dropping
// loses, and a decoder stalled on damage it conceals comes back in step by
// itself once past it, sooner than a seek lands. So a player is brought
// back only when its pipeline cannot catch up: it drops late frames and its
// picture is still behind, the lag not closing over the look window (its
// lowest point rises), the lag well larger than what a bring-back costs
// (and than two seconds). What a bring-back costs is learnt from seeks
// made before, at the decoder's speed then: a decoder that now makes only
// part of the film's frames seeks that much slower. A bring-back that took
// longer than the lag it removed (or never brought the picture in step)
// makes the next wait longer, and after two the player is left to its
// pipeline for the rest of the run.
//
// Times are given to it (ns of the player's clock), so that it decides the
// same on any clock. On the player's thread only.
class PictureWatch {
public:
    // How long the lag is watched, continuously behind, before a
    // bring-back: its lowest point over the first third against the last.
    static constexpr qint64 kWindowNs = 3'000'000'000;
    // How much the lowest lag must rise over the window for the gap to
    // count as not closing (a tenth of the time passed: the pipeline runs
    // at less than nine tenths of the film's speed even while dropping).
    static constexpr qint64 kLeastRiseNs = 300'000'000;
    // The least wait between two bring-backs, doubled for each one that did
    // not gain; after this many the run is left to its pipeline (one that
    // did not gain costs seconds of a starved machine's picture).
    static constexpr qint64 kApartNs = 2'000'000'000;
    static constexpr int kMostFailed = 2;

    // A run asked for anew (play, a place, a clock): nothing of the last
    // holds.
    void reset();

    // A run starts (from a seek, a bring-back's among them): its picture
    // is watched from its start, what was learnt of bring-backs kept.
    void runStarts() { mSamples.clear(); }

    // A look at `nowNs`: the picture stands `lagNs` behind its place (0:
    // it holds it), the pipeline having dropped `lateDrops` frames as late
    // so far and made `framesMade` (pictures played and frames the sink
    // dropped late; counts that only grow).
    void look(qint64 nowNs, qint64 lagNs, quint64 lateDrops, quint64 framesMade);

    // Whether the player is brought back now, a bring-back costing about
    // `costNs` (a seek's preroll, the picture standing meanwhile) at the
    // speed the seeks it was learnt from had; the film's frames last
    // `frameNs` (-1: not known). A decoder that makes fewer frames than the
    // film has over the window is that much slower now.
    bool bringsBack(qint64 nowNs, qint64 costNs, qint64 frameNs) const;
    // It is brought back at `nowNs`.
    void broughtBack(qint64 nowNs);

    // The lag (ns) last looked at.
    qint64 lag() const { return mSamples.empty() ? 0 : mSamples.back().lagNs; }
    // Bring-backs that did not gain, in this run.
    int failed() const { return mFailed; }
    // How the last bring-back judged ended: 0 none yet, 1 it gained, -1 it
    // did not; and what it cost (ns from it until the picture was in step,
    // or until judged lost) against the lag it removed.
    int lastJudged() const { return mLastJudged; }
    qint64 lastCostNs() const { return mLastCostNs; }
    qint64 lastRemovedNs() const { return mLastRemovedNs; }

private:
    struct Sample {
        qint64 atNs;
        qint64 lagNs;
        quint64 drops;
        quint64 framesMade;
    };
    void judge(qint64 nowNs, bool inStep);

    std::deque<Sample> mSamples;
    // The bring-back under judgement: when, and the lag it took away.
    qint64 mBroughtBackNs = -1;
    qint64 mRemovingNs = 0;
    bool mJudging = false;
    int mFailed = 0;
    int mLastJudged = 0;
    qint64 mLastCostNs = 0;
    qint64 mLastRemovedNs = 0;
};
