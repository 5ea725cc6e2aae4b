/*
 * Converts between seconds of media and pixels of the zoomed timeline, turning any result that is
 * not finite into 0.
 */
#include "mainwindow/transport/PlayheadGeometry.h"

#include <cmath>

double PlayheadGeometry::pixelsPerSecond(bool hasPicture, double zoom, int width, double length) {
    // Written as a negated comparison so that a NaN length is refused too, which length <= 0.0
    // would let through.
    if (!hasPicture || !(length > 0.0))
        return 0.0;
    const double pps = zoom * static_cast<double>(width) / length;
    return std::isfinite(pps) ? pps : 0.0;
}

double PlayheadGeometry::secondsPerPixel(bool hasPicture, double zoom, int width, double length) {
    if (!hasPicture || width <= 0 || !(zoom > 0.0))
        return 0.0;
    const double spp = length / static_cast<double>(width) / zoom;
    return std::isfinite(spp) ? spp : 0.0;
}

qint64 PlayheadGeometry::playheadPixel(bool hasPicture, double zoom, int width, double length,
                                       qint64 scrollOffset, double seconds) {
    if (!hasPicture || !(length > 0.0))
        return 0;
    const double x =
        pixelsPerSecond(hasPicture, zoom, width, length) * seconds - static_cast<double>(scrollOffset);
    if (!std::isfinite(x))
        return 0;
    // With zoom 2, width 1000, length 100 and scroll 1000, second 99 gives 1980 - 1000 = 980,
    // while second 100 gives 1000 and is held at 999.
    const qint64 p = static_cast<qint64>(std::trunc(x));
    return p < width ? p : static_cast<qint64>(width) - 1;
}
