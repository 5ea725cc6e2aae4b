#pragma once

#include <QtGlobal>

// Media time against timeline pixels. The timeline shows the primary media
// from 0 to its length L across zoom x width pixels, shifted left by the
// scroll offset. Every value is 0 while the track has no waveform picture,
// and also while the length is not a positive number (nothing to divide by).
class PlayheadGeometry {
public:
    // zoom x width / length.
    static double pixelsPerSecond(bool hasPicture, double zoom, int width, double length);
    // (length / width) / zoom.
    static double secondsPerPixel(bool hasPicture, double zoom, int width, double length);
    // The playhead's x: pixels per second x seconds - scroll, cut toward
    // zero; at or beyond the right edge it is drawn on the last column
    // (width - 1). No lower limit: left of the view it is negative.
    static qint64 playheadPixel(bool hasPicture, double zoom, int width, double length, qint64 scrollOffset,
                                double seconds);
};
