#include "player/AudioChoice.h"

namespace {
// Loads made again in a row for one choice.
constexpr int kMostReloads = 2;
} // namespace

bool AudioChoice::choose(int stream) {
    if (stream == mChosen)
        return false;
    mChosen = stream;
    mReloads = 0;
    return true;
}

bool AudioChoice::missedBy(int streams, int playing) const {
    return mChosen >= 0 && mChosen < streams && mChosen != playing;
}

bool AudioChoice::reloadFor(int streams, int playing) {
    return missedBy(streams, playing) && mReloads++ < kMostReloads;
}
