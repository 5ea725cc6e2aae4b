#pragma once

// How a player's pictures stand against the clock it plays on, read from
// the pictures its view shows rather than from the place it reports (which
// is worked out from the clock and so always agrees with it).

#include "player/PictureView.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>

// A picture a player shows covers its own time span, in the film's time:
// [start, start + duration). A picture is never to be shown before its
// start; the view takes it on the GUI thread as soon as the pipeline's
// sink hands it over at its time. A picture taken early can only be a film
// mapped wrong (or a picture of a place still to come), so none may be;
// and every picture of a run must be taken within its span, give or take
// kDisplaySec for the GUI thread to take it: a run whose pictures drift
// late part of the way (a player that fell behind its clock after the
// start) is late, however well its first pictures kept time. The view
// keeps only the latest picture handed over, so a GUI thread that is slow
// to come to it takes a picture still of the clock's place, not a late one.
// The GUI's time is the wall's: at twice the rate the clock moves twice as
// far in the film while the GUI thread takes a picture. And a GUI thread
// the kernel kept waiting for a processor (a machine with more work than
// processors) takes a picture late by no fault of the player's: the film's
// time that passed while the thread waited to run, as the kernel counts it
// (schedstat), is allowed on top; so is the time the kernel kept the
// pipeline's thread that hands the pictures over waiting for a processor
// since the picture's frame ended. A GUI thread held by the program's own
// work, or waiting on a lock, is not excused, nor a pipeline whose pictures
// come late while its threads could have run.
//
// Watches the view from its construction (made on the GUI thread): at
// each new picture it takes (told by the view, or seen within a
// millisecond), `place` (the film's place the clock names then, in
// seconds: the clock's place plus the player's offset) less the picture's
// start is its lag. `counts` says whether a picture counts (a film past its
// end or not begun stands on a picture of its own); every picture counts
// unless told. reset() starts a run again, from the next new picture.
class PictureTiming {
public:
    PictureTiming(const PictureView* view, std::function<double()> place, std::function<bool(double)> counts = {})
        : mView(view), mPlace(std::move(place)), mCounts(std::move(counts)), mContext(std::make_unique<QObject>()) {
        mSince.start();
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

    // The time the GUI thread may take to show a picture handed over to it,
    // beyond the picture's own frame.
    static constexpr double kDisplaySec = 0.005;
    // A picture taken before its start by more than this (the sink's clock
    // and the program's are read at different moments; times are kept to the
    // microsecond) was shown early.
    static constexpr double kEarlySec = 0.002;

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
        mPictures = 0;
        mEarliestLag = std::numeric_limits<double>::infinity();
        mLatestLag = -std::numeric_limits<double>::infinity();
        mSoonestOver = std::numeric_limits<double>::infinity();
        mLatestOver = -std::numeric_limits<double>::infinity();
        mLatestOverAt = -1;
        mLatePictures = 0;
        mWrongFrames = 0;
        mWrongFrameSeen.clear();
        mRunNs = -1;
        // The picture shown now was taken before: it is not counted.
        mLastStartUs = mView->picture().isNull() ? -1 : mView->shownFrameStartUs();
    }

    // Pictures counted since reset().
    int pictures() const { return mPictures; }
    // The least lag (s) of a picture: below -kEarlySec, one was shown
    // before its start.
    double earliestLag() const { return mEarliestLag; }
    // The greatest lag (s): the GUI thread's delay at its worst, for figures.
    double latestLag() const { return mLatestLag; }
    // Of the pictures, the least time (s) by which one was taken after its
    // own frame had ended: 0 or less when one was taken within its span.
    double soonestOverSpan() const { return mSoonestOver; }
    // Of the pictures, the greatest time (s) by which one was taken after
    // its own frame had ended.
    double latestOverSpan() const { return mLatestOver; }
    // Pictures taken more than kDisplaySec (and what the GUI thread and the
    // thread that handed them over waited for a processor) after their
    // frame had ended.
    int latePictures() const { return mLatePictures; }
    // Pictures that showed another frame than their time names.
    int wrongFrames() const { return mWrongFrames; }
    const std::string& wrongFrameSeen() const { return mWrongFrameSeen; }

    // Waits (at most timeoutMs) for `count` pictures since reset(); false
    // when they did not come.
    bool waitForPictures(int count, int timeoutMs = 30000) const {
        return QTest::qWaitFor([&] { return mPictures >= count; }, timeoutMs);
    }

    // The run's pictures were shown on the clock: none early, every one
    // taken within its frame plus the GUI's delay, each of the frame its
    // time names; else what was wrong, for a failure.
    bool onTheClock(std::string* why) const {
        const auto ms = [](double s) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", s * 1e3);
            return std::string(text);
        };
        const auto seconds = [](double s) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", s);
            return std::string(text);
        };
        if (mPictures == 0) {
            *why = "no picture was shown";
            return false;
        }
        if (mEarliestLag < -kEarlySec) {
            *why = "a picture was shown " + ms(-mEarliestLag) + " ms before its start";
            return false;
        }
        if (mLatePictures > 0) {
            *why = std::to_string(mLatePictures) + " of " + std::to_string(mPictures) +
                   " pictures were shown after their frame had ended: the latest, the picture of " +
                   seconds(mLatestOverAt / 1e6) + " s, " + ms(mLatestOver) + " ms after its end (the GUI thread had " +
                   ms(mLatestOverQueued) + " ms waited for a processor just before, the thread that handed it over " +
                   ms(mLatestOverHanded) + " ms since its frame ended)";
            return false;
        }
        if (mWrongFrames > 0) {
            *why = std::to_string(mWrongFrames) + " of " + std::to_string(mPictures) +
                   " pictures showed another frame than their time names (" + mWrongFrameSeen + ")";
            return false;
        }
        return true;
    }

    std::string figures() const {
        return std::to_string(mPictures) + " pictures, lag " + std::to_string(std::lround(mEarliestLag * 1e3)) +
               ".." + std::to_string(std::lround(mLatestLag * 1e3)) + " ms";
    }

private:
    // How long (ns) the calling thread has waited for a processor while it
    // could run, as the kernel counts it; -1 where it does not tell.
    static qint64 runQueueWaitNs(qint64 thread = 0) {
        const std::string path =
            thread > 0 ? "/proc/self/task/" + std::to_string(thread) + "/schedstat" : "/proc/thread-self/schedstat";
        FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return -1;
        unsigned long long onCpu = 0;
        unsigned long long waited = 0;
        const int read = std::fscanf(file, "%llu %llu", &onCpu, &waited);
        std::fclose(file);
        return read == 2 ? static_cast<qint64>(waited) : -1;
    }

    void taken() {
        // When the GUI thread last looked, and how long it has waited for a
        // processor since.
        const qint64 nowNs = mSince.nsecsElapsed();
        const qint64 waitNs = runQueueWaitNs();
        const qint64 presenter = mView->feed().presenter();
        const qint64 handerWaitNs = presenter > 0 ? runQueueWaitNs(presenter) : -1;
        if (handerWaitNs >= 0) {
            mHanderLooks.push_back({nowNs, presenter, handerWaitNs});
            while (mHanderLooks.size() > 2 && mHanderLooks[1].atNs < nowNs - kHanderLooksNs)
                mHanderLooks.pop_front();
        }
        const double place = mPlace();
        const qint64 lookedNs = mLookedNs;
        const qint64 lookedWaitNs = mLookedWaitNs;
        mLookedNs = nowNs;
        mLookedWaitNs = waitNs;
        if (mRunNs < 0) {
            mRunNs = nowNs;
            mRunPlace = place;
        }
        if (mView->picture().isNull())
            return;
        const qint64 startUs = mView->shownFrameStartUs();
        const qint64 durationUs = mView->shownFrameDurationUs();
        // A picture shown again (the view's new size) is no new picture.
        if (startUs < 0 || startUs == mLastStartUs)
            return;
        mLastStartUs = startUs;
        if (mCounts && !mCounts(place))
            return;
        const double lag = place - startUs / 1e6;
        ++mPictures;
        mEarliestLag = std::min(mEarliestLag, lag);
        mLatestLag = std::max(mLatestLag, lag);
        const double over = lag - durationUs / 1e6;
        mSoonestOver = std::min(mSoonestOver, over);
        // The film's time a second of the wall's is (up to twice), as the
        // clock moved over the run so far (1 until a tenth of a second has
        // passed, or where it did not move on, as standing).
        const qint64 gapNs = lookedNs >= 0 ? nowNs - lookedNs : 0;
        const qint64 runNs = nowNs - mRunNs;
        const double moved = place - mRunPlace;
        const double rate =
            mRunNs >= 0 && runNs > 100'000'000 && moved > 0.0 ? std::clamp(moved / (runNs * 1e-9), 1.0, 2.0) : 1.0;
        const qint64 queuedNs =
            waitNs >= 0 && lookedWaitNs >= 0 ? std::clamp<qint64>(waitNs - lookedWaitNs, 0, gapNs) : 0;
        // What the thread that handed the picture over waited for a
        // processor since the picture's frame ended (in the wall's time, at
        // the run's rate), as its last look before then and now tell.
        qint64 handedNs = 0;
        if (over > 0.0 && handerWaitNs >= 0) {
            const qint64 endedNs = nowNs - static_cast<qint64>(over / rate * 1e9);
            for (auto it = mHanderLooks.rbegin(); it != mHanderLooks.rend(); ++it) {
                if (it->thread == presenter && it->atNs <= endedNs) {
                    handedNs = std::clamp<qint64>(handerWaitNs - it->waitNs, 0, nowNs - it->atNs);
                    break;
                }
            }
        }
        const double allowed = (kDisplaySec + (queuedNs + handedNs) * 1e-9) * rate;
        if (over > mLatestOver) {
            mLatestOver = over;
            mLatestOverAt = startUs;
            mLatestOverQueued = queuedNs * 1e-9;
            mLatestOverHanded = handedNs * 1e-9;
        }
        if (over > allowed)
            ++mLatePictures;
        if (mEach)
            mEach(lag, durationUs / 1e6);
        if (mFrameOf) {
            const qint64 named = std::llround(startUs / 1e6 * mFps);
            const qint64 shown = mFrameOf(mView->picture());
            if (shown != named) {
                ++mWrongFrames;
                if (mWrongFrameSeen.empty())
                    mWrongFrameSeen = "frame " + std::to_string(shown) + " at " + std::to_string(startUs) + " us";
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
    int mPictures = 0;
    double mEarliestLag = std::numeric_limits<double>::infinity();
    double mLatestLag = -std::numeric_limits<double>::infinity();
    double mSoonestOver = std::numeric_limits<double>::infinity();
    double mLatestOver = -std::numeric_limits<double>::infinity();
    qint64 mLatestOverAt = -1;
    int mLatePictures = 0;
    int mWrongFrames = 0;
    std::string mWrongFrameSeen;
    qint64 mLastStartUs = -1;
    QElapsedTimer mSince;
    qint64 mLookedNs = -1;
    // Where and when the run's first look was.
    qint64 mRunNs = -1;
    double mRunPlace = 0.0;
    qint64 mLookedWaitNs = -1;
    double mLatestOverQueued = 0.0;
    double mLatestOverHanded = 0.0;
    // What the thread that handed the pictures over had waited for a
    // processor at each look, over the last half second.
    struct HanderLook {
        qint64 atNs;
        qint64 thread;
        qint64 waitNs;
    };
    static constexpr qint64 kHanderLooksNs = 500'000'000;
    std::deque<HanderLook> mHanderLooks;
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
    return startNs <= placeNs + toleranceNs + PictureView::kRoundedTimeNs + 1000 && placeNs < endNs + toleranceNs;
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
