#pragma once

#include "player/RetryPacer.h"

#include <QtGlobal>

// What a player knows of the damage and stream errors of its file, and what
// it decides from them: whether an end is the film's or damage, whether a
// break is of the damage met a moment ago, whether errors one after the
// other are too many to open the file again, whether the file opened anew
// fails to load too often to try again, and how far a paused player goes
// on each time it does. Times are given to it, so that it decides the
// same on any clock. On the player's thread only.
class DamageWatch {
public:
    // An end of the stream at `at` s of a film known to last `known` s (0 or
    // less: unknown) comes long before the film's end: bytes are missing
    // there, or the file is shorter than it was known to be.
    static bool endsEarly(double at, double known);
    // How long the last picture of a stream that broke while playing at
    // `rate` stands before it is no longer of the clock's place.
    static int stalePictureMs(double rate);

    // The stream broke (or ended early) at `place` at `nowUs` µs of the
    // monotonic time. A break within a moment of the last one is of the
    // same damage, which keeps the place it first broke at.
    void broke(double place, qint64 nowUs);
    // It broke at damage a moment before `nowUs` and has not played on past
    // it since.
    bool inDamage(qint64 nowUs) const;
    // It has broken at damage since the file was opened afresh.
    bool hasBroken() const { return mDamageSinceUs >= 0; }
    // Where the player was when it first broke at the damage last met.
    double damageFrom() const { return mDamageFrom; }

    // A stream error of a paused player at `nowNs` of its clock.
    void errorAt(qint64 nowNs);
    // The errors one after the other are too many: the player gives up.
    bool tooManyErrors() const;
    // How far past where it stood a paused player opens the file anew after
    // the last error: further each time the same place fails again.
    double pausedFurther() const;

    // A load of the file opened anew failed (the file is gone, or cannot be
    // read); true once the loads that failed one after the other are too many to try
    // again: the player gives up. Every way a player opens its file anew
    // (past damage while playing, paused, on a clock, for another sound
    // stream) loads it, so this bounds them all.
    bool loadFailed();
    // The file opened anew has loaded.
    void loaded() { mFailedLoads = 0; }

    // It gave up on a file that had played; played again, it opens it anew.
    void gaveUp() { mGaveUp = true; }
    bool hasGivenUp() const { return mGaveUp; }
    // A file opened afresh: no damage met, no errors counted.
    void reset();

    // Tries past damage while playing, a few a second at most.
    RetryPacer& retry() { return mRetry; }

private:
    RetryPacer mRetry{250'000'000};
    double mDamageFrom = 0.0;
    // When it last broke (µs of the monotonic time; -1 for none).
    qint64 mDamageSinceUs = -1;
    bool mGaveUp = false;
    int mErrorsInRow = 0;
    int mFailedLoads = 0;
    qint64 mLastErrorNs = 0;
};
