#pragma once

#include <QtGlobal>

// Which frame of a film holds a moment of the film's own time. A film's
// frames lie on a grid: frame n from origin + n x frame length up to the
// next one, so that a moment exactly at a frame's start belongs to that
// frame. The length comes from the film's rate, which containers carry
// rounded (29.97 as 2997/100, 23.976 as 24000/1001 or 23.98): a rate near a
// whole number or near a whole number / 1.001 is taken as exactly that.
struct FrameGrid {
    qint64 originUs = 0;
    // 0: not known.
    double frameUs = 0.0;

    bool isKnown() const { return frameUs > 0.0; }

    // The grid of a film of that rate whose first frame starts at originUs;
    // an unknown grid for a rate of 0 or less.
    static FrameGrid ofRate(double framesPerSecond, qint64 originUs = 0);
    // The grid of the film whose picture has that time span (its timestamp
    // and duration): the picture is one of its frames.
    static FrameGrid ofPicture(qint64 startUs, qint64 durationUs);
    // The rate snapped: 29.97002997 for 29.97, 24 for 23.9999.
    static double snappedRate(double framesPerSecond);

    // The frame that holds a moment (0 for one before the first); -1 on an
    // unknown grid.
    qint64 frameAt(double us) const;
    // Where frame n starts.
    double startOf(qint64 frame) const { return originUs + frame * frameUs; }
    // The frame a picture with that time span shows: the one its middle
    // falls in, so that a timestamp rounded to the microsecond either way
    // still names its own frame; -1 on an unknown grid.
    qint64 frameOf(qint64 startUs, qint64 durationUs) const;
};
