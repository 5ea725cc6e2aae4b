/*
 * Draws one half of a waveform picture, stretched to the zoomed width, into a band of the canvas.
 * Up to kMaxCachedWidth it copies from a kept scaled pixmap, which is remade when its source or
 * size no longer matches; beyond that it scales the visible source columns at each paint.
 */
#include "mainwindow/timeline/TimelineWaveformCache.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

// The null pixmap alone forces the next cached draw to scale again; the count of scalings is kept.
void TimelineWaveformCache::clear() {
    mScaled = QPixmap();
    mImageKey = 0;
    mWidth = 0;
    mHeight = 0;
}

void TimelineWaveformCache::draw(QPainter& p, const QImage& picture, bool lowerHalf, double spanWidth,
                                 qint64 scroll, int canvasWidth, int top, int height) {
    if (picture.isNull() || !(spanWidth >= 1.0) || !std::isfinite(spanWidth) || canvasWidth <= 0 ||
        height <= 0)
        return;
    const int halfHeight = picture.height() / 2;
    if (halfHeight <= 0)
        return;
    const QRect sourceHalf(0, lowerHalf ? halfHeight : 0, picture.width(), halfHeight);
    const int scaledWidth = static_cast<int>(std::lround(spanWidth));

    if (scaledWidth > kMaxCachedWidth) {
        // Only the visible columns of the source, scaled on the fly.
        const double scale = spanWidth / picture.width();
        // Canvas pixels are turned back into source columns: a picture 2000 wide over a span of
        // 40000 has a scale of 20, so scroll 1000 starts at column 50.
        const QRectF source(static_cast<double>(scroll) / scale, sourceHalf.y(), canvasWidth / scale,
                            sourceHalf.height());
        p.drawImage(QRectF(0, top, canvasWidth, height), picture, source);
        return;
    }

    // QImage's cacheKey changes when its pixels are modified, so an edited picture is noticed
    // without comparing contents.
    if (mScaled.isNull() || mImageKey != picture.cacheKey() || mLowerHalf != lowerHalf ||
        mWidth != scaledWidth || mHeight != height) {
        mScaled = QPixmap::fromImage(
            picture.copy(sourceHalf)
                .scaled(scaledWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        mImageKey = picture.cacheKey();
        mLowerHalf = lowerHalf;
        mWidth = scaledWidth;
        mHeight = height;
        ++mScaleCount;
    }
    // The visible part of the zoomed band: columns scroll .. scroll + width.
    const qint64 from = std::max<qint64>(0, scroll);
    // With a width of 1000, scroll 800 and a canvas of 400, only columns 800 to 1000 are copied.
    const qint64 to = std::min<qint64>(mWidth, scroll + canvasWidth);
    if (to <= from)
        return;
    p.drawPixmap(QRect(static_cast<int>(from - scroll), top, static_cast<int>(to - from), height), mScaled,
                 QRect(static_cast<int>(from), 0, static_cast<int>(to - from), height));
}
