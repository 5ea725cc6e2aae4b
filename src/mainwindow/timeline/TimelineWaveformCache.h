#pragma once

#include <QImage>
#include <QPixmap>
#include <QtGlobal>

class QPainter;

// The waveform band of the timeline, kept fast: the half of the track's
// picture that the timeline shows is scaled once for the zoomed width and
// kept; a paint then copies the visible part of it. The scaled picture is
// made again only when the picture, the half or the zoomed size changes.
// Past kMaxCachedWidth pixels (deep zoom on a wide canvas) nothing is kept
// and each paint scales just the visible part of the source.
class TimelineWaveformCache {
public:
    static constexpr int kMaxCachedWidth = 16384;

    // Draws `picture`'s upper or lower half stretched to spanWidth x height
    // pixels with its left edge at -scroll, into the band x 0 to
    // canvasWidth at y top, with the painter's current opacity.
    void draw(QPainter& p, const QImage& picture, bool lowerHalf, double spanWidth, qint64 scroll,
              int canvasWidth, int top, int height);

    // How often a scaled picture was made (for tests and benchmarks).
    int scaleCount() const { return mScaleCount; }
    void clear();

private:
    qint64 mImageKey = 0;
    bool mLowerHalf = false;
    int mWidth = 0;
    int mHeight = 0;
    QPixmap mScaled;
    int mScaleCount = 0;
};
