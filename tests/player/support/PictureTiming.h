#pragma once

// How a player's pictures stand against the clock it plays on, read from
// the pictures its view shows rather than from the place it reports (which
// is worked out from the clock and so always agrees with it).

#include "player/PictureView.h"

#include <QObject>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// A picture a player shows covers its own time span, in the film's time:
// [start, start + frame). Its lag is how far the clock's place had gone
// past its start when the view took it.
struct PictureTaken {
    // The picture's start in the film (us), to name it in a failure.
    qint64 startUs = 0;
    // The clock's place when it was taken, less its start (s).
    double lag = 0.0;
    // Its frame's length (s).
    double frame = 0.0;
};

// Whether a run of pictures, in the order they were taken, was shown on
// its clock as a user sees it; else why not, for a failure.
//
// A picture is never shown before its start: one taken early can only be
// a film mapped wrong (or a picture of a place still to come).
//
// Late is judged over the run, never by one picture: a machine with more
// work than processors keeps any thread waiting now and then, and the
// picture on its way then comes a little late. The pipeline's sink drops a
// frame it would hand over more than 20 ms after its frame ended, and the
// view keeps only the latest picture handed over, so such a wait costs one
// late picture, however long it lasts, and the next is on time again. What
// a user sees as wrong is a player behind its clock, and that is late in
// every picture until it is brought back:
// - a row of kLatePictureRow pictures or more, each taken more than a frame
//   after its frame ended (more than two frames behind its start): that
//   many in a row needs the pipeline handing over stale pictures frame
//   after frame, a quarter of a second at 25 frames a second, which a wait
//   of a few frames never makes (it makes one, see above); a player really
//   behind makes every picture of a run late, and a run here is a dozen
//   pictures or more, so it reaches the row;
// - a lag that grows over the run: the lowest lag of its last
//   kLatePictureRow pictures above the lowest of its first kLatePictureRow
//   by more than a frame. The lowest, for a wait can only raise a lag:
//   every one of the last pictures must stand behind, which a player
//   drifting away from its clock does and jitter does not.
inline constexpr int kLatePictureRow = 6;
// A picture taken before its start by more than this (the sink's clock and
// the program's are read at different moments; times are kept to the
// microsecond) was shown early.
inline constexpr double kPictureEarlySec = 0.002;

// A picture that stands this long while the clock runs on past its frame
// (see PictureTiming::longestStand) is seen as the film stopped: a player
// that cannot keep up shows fewer pictures, one that stands a quarter of a
// second shows none.
inline constexpr double kMostPictureStandSec = 0.25;

namespace picture_run {
inline std::string ms(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s * 1e3);
    return text;
}
inline std::string seconds(qint64 us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", us / 1e6);
    return text;
}
// The lowest lag of `count` pictures from `from`.
inline double lowestLag(const std::vector<PictureTaken>& run, size_t from, size_t count) {
    double lowest = std::numeric_limits<double>::infinity();
    for (size_t i = from; i < std::min(run.size(), from + count); ++i)
        lowest = std::min(lowest, run[i].lag);
    return lowest;
}
} // namespace picture_run

// The lag at the run's start and at its end: the lowest of its first and of
// its last kLatePictureRow pictures.
inline double lagAtStart(const std::vector<PictureTaken>& run) {
    return picture_run::lowestLag(run, 0, kLatePictureRow);
}
inline double lagAtEnd(const std::vector<PictureTaken>& run) {
    return picture_run::lowestLag(run, run.size() - std::min<size_t>(run.size(), kLatePictureRow),
                                  kLatePictureRow);
}

// A picture taken more than a frame after its own frame ended.
inline bool aFrameLate(const PictureTaken& picture) {
    return picture.lag - picture.frame > picture.frame;
}

// The longest row of pictures each a frame late: where it starts and how
// long it is.
struct LateRow {
    size_t from = 0;
    size_t length = 0;
};
inline LateRow longestLateRow(const std::vector<PictureTaken>& run) {
    LateRow longest;
    for (size_t i = 0; i < run.size();) {
        size_t end = i;
        while (end < run.size() && aFrameLate(run[end]))
            ++end;
        if (end - i > longest.length)
            longest = {i, end - i};
        i = end > i ? end : i + 1;
    }
    return longest;
}

inline bool pictureRunOnTheClock(const std::vector<PictureTaken>& run, std::string* why) {
    using picture_run::ms;
    using picture_run::seconds;
    if (run.empty()) {
        *why = "no picture was shown";
        return false;
    }
    const std::string lags = "; the lag at the run's start " + ms(lagAtStart(run)) + " ms, at its end " +
                             ms(lagAtEnd(run)) + " ms (the lowest of its first and of its last " +
                             std::to_string(kLatePictureRow) + " pictures), " + std::to_string(run.size()) +
                             " pictures";
    for (const PictureTaken& p : run) {
        if (p.lag < -kPictureEarlySec) {
            *why = "the picture of " + seconds(p.startUs) + " s was shown " + ms(-p.lag) +
                   " ms before its start" + lags;
            return false;
        }
    }
    const LateRow row = longestLateRow(run);
    if (row.length >= static_cast<size_t>(kLatePictureRow)) {
        double least = std::numeric_limits<double>::infinity();
        double most = -std::numeric_limits<double>::infinity();
        for (size_t i = row.from; i < row.from + row.length; ++i) {
            least = std::min(least, run[i].lag - run[i].frame);
            most = std::max(most, run[i].lag - run[i].frame);
        }
        *why = "the player fell behind its clock: " + std::to_string(row.length) +
               " pictures in a row were shown more than a frame after their frame had ended (pictures " +
               std::to_string(row.from + 1) + " to " + std::to_string(row.from + row.length) + ", of " +
               seconds(run[row.from].startUs) + " s to " + seconds(run[row.from + row.length - 1].startUs) +
               " s, " + ms(least) + " to " + ms(most) + " ms after their end)" + lags;
        return false;
    }
    if (run.size() >= 2 * static_cast<size_t>(kLatePictureRow)) {
        double frame = 0.0;
        for (const PictureTaken& p : run)
            frame = std::max(frame, p.frame);
        if (lagAtEnd(run) - lagAtStart(run) > frame) {
            *why = "the player fell behind its clock: its lag grew by more than a frame (" + ms(frame) +
                   " ms) over the run" + lags;
            return false;
        }
    }
    return true;
}

// Watches the view from its construction (made on the GUI thread): at
// each new picture it takes (told by the view, or seen within a
// millisecond), `place` (the film's place the clock names then, in
// seconds: the clock's place plus the player's offset) less the picture's
// start is its lag; the run of pictures is judged by pictureRunOnTheClock.
// `counts` says whether a picture counts (a film past its end or not begun
// stands on a picture of its own); every picture counts unless told.
// reset() starts a run again, from the next new picture.
class PictureTiming {
public:
    PictureTiming(const PictureView* view, std::function<double()> place,
                  std::function<bool(double)> counts = {})
        : mView(view), mPlace(std::move(place)), mCounts(std::move(counts)),
          mContext(std::make_unique<QObject>()) {
        QObject::connect(view, &PictureView::pictureShown, mContext.get(), [this] { taken(); });
        // A view that is not on the screen takes its pictures all the same
        // but tells no one: it is looked at every millisecond.
        mPoll.setTimerType(Qt::PreciseTimer);
        mPoll.setInterval(1);
        QObject::connect(&mPoll, &QTimer::timeout, mContext.get(), [this] { taken(); });
        mPoll.start();
    }
    PictureTiming(const PictureTiming&) = delete;
    PictureTiming& operator=(const PictureTiming&) = delete;

    static constexpr double kEarlySec = kPictureEarlySec;

    // Also checks that each picture is the frame its own time names, for a
    // film whose pictures tell their frame (`frameOf`, -1 for none) at fps
    // frames a second: a film mapped wrong everywhere at once (its pictures,
    // its seeks, its length) plays in step with the clock by the pictures'
    // times, yet shows other frames.
    void checkFrames(double fps, std::function<qint64(const QImage&)> frameOf) {
        mFps = fps;
        mFrameOf = std::move(frameOf);
    }

    // Also told each picture counted: its lag and its frame's length (s).
    void onEach(std::function<void(double, double)> each) { mEach = std::move(each); }

    void reset() {
        mRun.clear();
        mWrongFrames = 0;
        mWrongFrameSeen.clear();
        // The picture shown now was taken before: it is not counted, but
        // how long it stands is.
        mLastStartUs = mView->picture().isNull() ? -1 : mView->shownFrameStartUs();
        mShownEndSec = mLastStartUs < 0 ? kNoPicture : (mLastStartUs + mView->shownFrameDurationUs()) / 1e6;
        mLongestStand = -std::numeric_limits<double>::infinity();
        mLongestStandStartUs = -1;
    }

    // The longest a picture stood while the clock went on past its own
    // frame's end (s), looked at every millisecond and at each picture
    // (the one shown at reset() too), while the place counts; below 0
    // when every picture gave way within its frame. A player that cannot
    // keep up shows fewer pictures: one that shows none for a while, its
    // picture standing as the clock runs on, is seen as stopped.
    double longestStand() const { return mLongestStand; }
    // The start of the picture that stood longest (s), for a failure.
    double longestStandStart() const { return mLongestStandStartUs / 1e6; }

    // Pictures counted since reset().
    int pictures() const { return static_cast<int>(mRun.size()); }
    const std::vector<PictureTaken>& run() const { return mRun; }
    // The least lag (s) of a picture: below -kEarlySec, one was shown
    // before its start.
    double earliestLag() const {
        double least = std::numeric_limits<double>::infinity();
        for (const PictureTaken& p : mRun)
            least = std::min(least, p.lag);
        return least;
    }
    // The greatest lag (s), for figures.
    double latestLag() const {
        double most = -std::numeric_limits<double>::infinity();
        for (const PictureTaken& p : mRun)
            most = std::max(most, p.lag);
        return most;
    }
    // Of the pictures, the least time (s) by which one was taken after its
    // own frame had ended: 0 or less when one was taken within its span.
    double soonestOverSpan() const {
        double least = std::numeric_limits<double>::infinity();
        for (const PictureTaken& p : mRun)
            least = std::min(least, p.lag - p.frame);
        return least;
    }
    // Pictures that showed another frame than their time names.
    int wrongFrames() const { return mWrongFrames; }

    // Waits (at most timeoutMs) for `count` pictures since reset(); false
    // when they did not come.
    bool waitForPictures(int count, int timeoutMs = 30000) const {
        return QTest::qWaitFor([&] { return pictures() >= count; }, timeoutMs);
    }

    // The run's pictures were shown on the clock (see
    // pictureRunOnTheClock), each of the frame its time names; else what
    // was wrong, for a failure.
    bool onTheClock(std::string* why) const {
        if (!pictureRunOnTheClock(mRun, why))
            return false;
        if (mWrongFrames > 0) {
            *why = std::to_string(mWrongFrames) + " of " + std::to_string(mRun.size()) +
                   " pictures showed another frame than their time names (" + mWrongFrameSeen + ")";
            return false;
        }
        return true;
    }

    std::string figures() const {
        if (mRun.empty())
            return "no pictures";
        return std::to_string(mRun.size()) + " pictures, lag " +
               std::to_string(std::lround(earliestLag() * 1e3)) + ".." +
               std::to_string(std::lround(latestLag() * 1e3)) + " ms, " +
               std::to_string(std::lround(lagAtStart(mRun) * 1e3)) + " ms at the start, " +
               std::to_string(std::lround(lagAtEnd(mRun) * 1e3)) +
               " ms at the end, longest row a frame late " + std::to_string(longestLateRow(mRun).length);
    }

private:
    void taken() {
        if (mView->picture().isNull())
            return;
        const qint64 startUs = mView->shownFrameStartUs();
        const qint64 durationUs = mView->shownFrameDurationUs();
        if (startUs < 0)
            return;
        const double place = mPlace();
        const bool counts = !mCounts || mCounts(place);
        // How far the clock has gone past the end of the picture standing
        // (the one before, when a new one has come).
        if (counts && mShownEndSec != kNoPicture && place - mShownEndSec > mLongestStand) {
            mLongestStand = place - mShownEndSec;
            mLongestStandStartUs = mLastStartUs;
        }
        // A picture shown again (the view's new size) is no new picture.
        if (startUs == mLastStartUs)
            return;
        mLastStartUs = startUs;
        mShownEndSec = (startUs + durationUs) / 1e6;
        if (!counts)
            return;
        const double lag = place - startUs / 1e6;
        mRun.push_back({startUs, lag, durationUs / 1e6});
        if (mEach)
            mEach(lag, durationUs / 1e6);
        if (mFrameOf) {
            const qint64 named = std::llround(startUs / 1e6 * mFps);
            const qint64 shown = mFrameOf(mView->picture());
            if (shown != named) {
                ++mWrongFrames;
                if (mWrongFrameSeen.empty())
                    mWrongFrameSeen =
                        "frame " + std::to_string(shown) + " at " + std::to_string(startUs) + " us";
            }
        }
    }

    const PictureView* mView;
    std::function<double()> mPlace;
    std::function<bool(double)> mCounts;
    std::unique_ptr<QObject> mContext;
    QTimer mPoll;
    double mFps = 0.0;
    std::function<qint64(const QImage&)> mFrameOf;
    std::function<void(double, double)> mEach;
    std::vector<PictureTaken> mRun;
    int mWrongFrames = 0;
    std::string mWrongFrameSeen;
    qint64 mLastStartUs = -1;
    static constexpr double kNoPicture = -1e9;
    double mShownEndSec = kNoPicture;
    double mLongestStand = -std::numeric_limits<double>::infinity();
    qint64 mLongestStandStartUs = -1;
};

// The picture the view shows holds the place (seconds of the film's time):
// its span starts at it (give or take the rounding of a film's time) or
// before it, and ends after it; or, given a tolerance (s), the place is
// that near the span.
inline bool pictureHolds(const PictureView* view, double place, double tolerance = 0.0) {
    if (!view || view->picture().isNull() || view->shownFrameStartUs() < 0)
        return false;
    const qint64 placeNs = std::llround(place * 1e9);
    const qint64 toleranceNs = std::llround(tolerance * 1e9);
    const qint64 startNs = view->shownFrameStartUs() * 1000;
    const qint64 endNs = startNs + std::max<qint64>(view->shownFrameDurationUs(), 1) * 1000;
    return startNs <= placeNs + toleranceNs + PictureView::kRoundedTimeNs + 1000 &&
           placeNs < endNs + toleranceNs;
}

// The frame a picture's own time names, at fps frames a second.
inline qint64 frameNamed(const PictureView* view, double fps) {
    return std::llround(view->shownFrameStartUs() / 1e6 * fps);
}

// Where the view's picture stands, for a failure.
inline std::string shownSpan(const PictureView* view) {
    if (!view || view->picture().isNull() || view->shownFrameStartUs() < 0)
        return "no picture";
    return "a picture of " + std::to_string(view->shownFrameStartUs() / 1e6) + " s +" +
           std::to_string(view->shownFrameDurationUs() / 1000) + " ms";
}
