#include "player/FrameGrid.h"

#include <cmath>

namespace {
// How near a rate must be to a whole number (or one / 1.001) to be taken as it:
// 23.98 is 23.976 stored with two decimals.
constexpr double kSnap = 0.01;
} // namespace

double FrameGrid::snappedRate(double framesPerSecond) {
    if (framesPerSecond <= 0.0)
        return 0.0;
    const double whole = std::round(framesPerSecond);
    if (std::fabs(framesPerSecond - whole) < kSnap * 0.5 && whole > 0.0)
        return whole;
    const double ntsc = std::round(framesPerSecond * 1.001);
    if (std::fabs(framesPerSecond - ntsc / 1.001) < kSnap && ntsc > 0.0)
        return ntsc / 1.001;
    return framesPerSecond;
}

FrameGrid FrameGrid::ofRate(double framesPerSecond, qint64 originUs) {
    const double rate = snappedRate(framesPerSecond);
    if (rate <= 0.0)
        return {};
    return FrameGrid{originUs, 1e6 / rate};
}

FrameGrid FrameGrid::ofPicture(qint64 startUs, qint64 durationUs) {
    if (durationUs <= 0)
        return {};
    FrameGrid grid = ofRate(1e6 / static_cast<double>(durationUs));
    if (!grid.isKnown())
        return grid;
    // The grid runs through the picture's start; its origin is the start of
    // the earliest frame at or after time 0.
    const double before = std::round(startUs / grid.frameUs);
    grid.originUs = static_cast<qint64>(std::llround(startUs - before * grid.frameUs));
    if (grid.originUs < 0)
        grid.originUs = 0;
    return grid;
}

qint64 FrameGrid::frameAt(double us) const {
    if (!isKnown())
        return -1;
    if (us <= originUs)
        return 0;
    // A moment within a microsecond of a frame's start is that frame's:
    // the grid's starts are not whole microseconds at 29.97 and 23.976.
    return static_cast<qint64>(std::floor((us - originUs + 0.5) / frameUs));
}

qint64 FrameGrid::frameOf(qint64 startUs, qint64 durationUs) const {
    if (!isKnown())
        return -1;
    const double length = durationUs > 0 ? static_cast<double>(durationUs) : frameUs;
    return frameAt(startUs + length / 2.0);
}
