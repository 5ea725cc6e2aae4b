#include "player/DamageWatch.h"

namespace {
// An end of the stream this long before the file's duration is damage.
constexpr double kEarlyEndSec = 1.0;
// Errors one after the other, each within a few seconds of the one before,
// before the player gives up on its file.
constexpr int kMostErrorsInRow = 8;
constexpr qint64 kErrorsApartNs = 3'000'000'000;
// Loads of the file opened anew that may fail one after the other before
// the player gives up at the next: half a second of tries while playing,
// paced a quarter second apart, which a file that is gone never gets past.
constexpr int kMostFailedLoads = 2;
// A break within this long of the one before is of the same damage, and
// the film's end within it means the damage runs to the end.
constexpr qint64 kPastDamageUs = 2'000'000;
// The last picture of a stream that broke while playing stands this much
// of the film at most: then it is no longer of the clock's place.
constexpr double kStalePictureSec = 0.25;
// A paused player whose file fails again at the same place opens it this
// much further on each time.
constexpr double kPausedStepSec = 0.2;
} // namespace

bool DamageWatch::endsEarly(double at, double known) {
    return known > 0.0 && at < known - kEarlyEndSec;
}

int DamageWatch::stalePictureMs(double rate) {
    return static_cast<int>(kStalePictureSec / (rate > 0.0 ? rate : 1.0) * 1000.0);
}

void DamageWatch::broke(double place, qint64 nowUs) {
    if (!inDamage(nowUs))
        mDamageFrom = place;
    mDamageSinceUs = nowUs;
}

bool DamageWatch::inDamage(qint64 nowUs) const {
    return mDamageSinceUs >= 0 && nowUs - mDamageSinceUs < kPastDamageUs;
}

void DamageWatch::errorAt(qint64 nowNs) {
    mErrorsInRow = nowNs - mLastErrorNs < kErrorsApartNs ? mErrorsInRow + 1 : 1;
    mLastErrorNs = nowNs;
}

bool DamageWatch::tooManyErrors() const {
    return mErrorsInRow > kMostErrorsInRow;
}

double DamageWatch::pausedFurther() const {
    return kPausedStepSec * (mErrorsInRow - 1);
}

bool DamageWatch::loadFailed() {
    return ++mFailedLoads > kMostFailedLoads;
}

void DamageWatch::reset() {
    mGaveUp = false;
    mFailedLoads = 0;
    mErrorsInRow = 0;
    mDamageSinceUs = -1;
}
