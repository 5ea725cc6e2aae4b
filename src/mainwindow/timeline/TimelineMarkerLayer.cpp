#include "mainwindow/timeline/TimelineMarkerLayer.h"

#include "controls/KitColor.h"
#include "controls/KitPaint.h"
#include "mainwindow/timeline/TimelineLayout.h"

#include <QPaintDevice>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

using namespace ModuleGlobal;
namespace L = TimelineLayout;

namespace {

void fillHead(QPainter& p, const L::HeadFigure& head, const QColor& colour) {
    switch (head.kind) {
    case L::HeadFigure::Oval:
        KitPaint::fillOval(p, head.box, colour);
        break;
    case L::HeadFigure::Rectangle:
        KitPaint::fillRect(p, head.box, colour);
        break;
    case L::HeadFigure::Polygon:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(head.polygon);
        break;
    }
}

void strokeHead(QPainter& p, const L::HeadFigure& head, const QColor& colour) {
    p.setPen(QPen(colour, 1.0));
    p.setBrush(Qt::NoBrush);
    switch (head.kind) {
    case L::HeadFigure::Oval:
        p.drawEllipse(head.box.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case L::HeadFigure::Rectangle:
        p.drawRect(head.box.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case L::HeadFigure::Polygon:
        p.drawPolygon(head.polygon);
        break;
    }
}

} // namespace

// The figures above the lanes, in the order they overlap: fade wedge, the
// highlight's frame, head, its outline, stem. p's origin is kUpperTop
// rows above the canvas's.
void TimelineMarkerLayer::drawUpper(QPainter& p, int x, const QPolygonF& wedge, const Figure& figure) {
    const QColor outline = kitColor(cTextColor);
    if (!wedge.isEmpty())
        drawWedge(p, wedge, figure.colour);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (figure.highlighted) {
        p.setPen(QPen(outline, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(L::stemFrame(x).translated(0, -kUpperTop).adjusted(0, 0, -1, -1));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const L::HeadFigure head = L::headFigure(figure.shape, x, L::kHeadTop - kUpperTop);
    fillHead(p, head, kitColor(figure.colour));
    if (figure.highlighted)
        strokeHead(p, head, outline);
    KitPaint::fillRect(p, L::stemRect(x).translated(0, -kUpperTop), kitColor(figure.colour));
}

// The fade wedge alone, the first of the figures above the lanes.
void TimelineMarkerLayer::drawWedge(QPainter& p, const QPolygonF& wedge, Color colour) {
    // Filled as its upper and lower halves, unsmoothed: Qt hands a
    // translucent fill of 96 rows or more to its thread pool, which costs
    // some 50 microseconds a wedge; two halves of 58 rows cover the same
    // pixels in a few.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPolygonF shifted = wedge.translated(0, -kUpperTop);
    const QPointF middle(shifted[0].x(), shifted[2].y());
    p.setPen(Qt::NoPen);
    p.setBrush(kitColor(colour, 70));
    p.drawPolygon(QPolygonF() << shifted[0] << shifted[2] << middle);
    p.drawPolygon(QPolygonF() << middle << shifted[2] << shifted[1]);
}

// The head's copy in its lane; p's origin is kLaneMargin rows above it.
void TimelineMarkerLayer::drawLaneHead(QPainter& p, int x, const Figure& figure) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const L::HeadFigure copy = L::headFigure(figure.shape, x, kLaneMargin);
    fillHead(p, copy, kitColor(figure.colour, 15));
    if (figure.highlighted)
        strokeHead(p, copy, kitColor(cTextColor, 15));
}

void TimelineMarkerLayer::blit(QPainter& p, QPoint at, const Sprite& sprite) {
    for (const Piece& piece : sprite)
        p.drawImage(at + piece.offset, piece.image);
}

QSize TimelineMarkerLayer::upperSpriteSize(int wedgeWidth) {
    return QSize(kSpriteLeft + std::max(kSpriteLeft, wedgeWidth + 4), L::kWaveformBottom + 2 - kUpperTop);
}

void TimelineMarkerLayer::paint(QPainter& p, QSize size, double pixelsPerSecond, const QList<Mark>& marks,
                                const QHash<qint64, Color>& colours, const QHash<qint64, QString>& shapes) {
    if (marks.isEmpty())
        return;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (pixels.isEmpty())
        return;
    if (mImage.size() != pixels || mImage.devicePixelRatio() != ratio || mPixelsPerSecond != pixelsPerSecond ||
        mMarks != marks || mColours != colours || mShapes != shapes) {
        if (mImage.size() != pixels)
            mImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        mImage.setDevicePixelRatio(ratio);
        if (mColours != colours || mShapes != shapes || mPixelsPerSecond != pixelsPerSecond)
            mSprites.clear();
        mPixelsPerSecond = pixelsPerSecond;
        mMarks = marks;
        mColours = colours;
        mShapes = shapes;
        draw();
        ++mRedraws;
    }
    p.drawImage(QPointF(0, 0), mImage);
}

template <typename DrawFigures>
const TimelineMarkerLayer::Sprite& TimelineMarkerLayer::sprite(const SpriteKey& key, const DrawFigures& drawFigures,
                                                             QSize size) {
    auto it = mSprites.find(key);
    if (it == mSprites.end()) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter q(&image);
            drawFigures(q);
        }
        it = mSprites.emplace(key, cutIntoPieces(image)).first;
    }
    return it->second;
}

TimelineMarkerLayer::TimelineMarkerLayer(bool sprites, int threads) : mUseSprites(sprites), mThreads(threads) {}

// The pool's destructor waits for its threads; by then no strip is drawing.
TimelineMarkerLayer::~TimelineMarkerLayer() = default;

void TimelineMarkerLayer::draw() {
    collectItems();
    // The items hold what they draw: let it go however this ends.
    struct Forget {
        TimelineMarkerLayer& layer;
        ~Forget() {
            layer.mItems.clear();
            layer.mFigureItems.clear();
        }
    } forget{*this};

    const int width = mImage.width();
    const int threads = threadCount();
    // Strip borders fall on whole logical pixels, so that a strip's painter
    // is shifted by a whole number of device pixels and puts every figure
    // on the same pixels as one painter over the whole layer.
    const int unit = static_cast<int>(mImage.devicePixelRatio());
    const int units = width / unit;
    const int strips = threads > 1 ? std::clamp(threads * kStripsPerThread, 1, units) : 1;
    mLastStrips = strips;
    uchar* const bits = mImage.bits();
    if (strips == 1) {
        drawStrip(bits, 0, width);
        return;
    }
    QList<int> borders;
    for (int i = 0; i < strips; ++i)
        borders << unit * static_cast<int>(qint64(units) * i / strips);
    borders << width;

    // Each thread takes the next strip nobody has taken until none is left:
    // a thread that starts late or runs on a slower core draws fewer.
    std::atomic<int> next = 0;
    const auto drawStrips = [&] {
        for (int i = next++; i < strips; i = next++)
            drawStrip(bits, borders.at(i), borders.at(i + 1));
    };
    if (!mPool) {
        mPool = std::make_unique<QThreadPool>();
        mPool->setMaxThreadCount(kMostThreads - 1);
    }
    // The helpers draw into mImage from mItems: they are all done before
    // this returns, whichever way it returns.
    QSemaphore done;
    struct Join {
        QSemaphore& done;
        int started = 0;
        ~Join() { done.acquire(started); }
    } join{done};
    for (int i = 1; i < std::min(threads, strips); ++i) {
        mPool->start([&] {
            struct Release {
                QSemaphore& done;
                ~Release() { done.release(); }
            } release{done};
            drawStrips();
        });
        ++join.started;
    }
    drawStrips();
}

// How many threads draw this redraw: one unless there are enough items to
// share and cores to share them, and only where strips give the pixels of
// one painter. Their borders must fall on whole device pixels; and a
// one-pixel outline drawn on the spot comes out a pixel different where an
// edge cuts it, so at a ratio of 1 everything but fills must be sprites.
int TimelineMarkerLayer::threadCount() const {
    const qreal ratio = mImage.devicePixelRatio();
    if (ratio < 1.0 || ratio != std::floor(ratio) || (ratio == 1.0 && !mUseSprites))
        return 1;
    if (mThreads > 0)
        return std::min(mThreads, kMostThreads);
    return static_cast<int>(
        std::clamp<qsizetype>(std::min<qsizetype>(QThread::idealThreadCount(), mItems.size() / kItemsPerThread), 1,
                              kMostThreads));
}

void TimelineMarkerLayer::collectItems() {
    mItems.clear();
    mFigureItems.clear();
    mItems.reserve(2 * mMarks.size());
    const qreal ratio = mImage.devicePixelRatio();
    // A sprite drawn at an integer offset covers the same pixels as the
    // figures drawn there, which holds only while a logical pixel is a
    // device pixel.
    const bool sprites = mUseSprites && ratio == 1.0;
    // Figures drawn between logical columns left and right: the device
    // columns they may colour, a pixel wider each side for smoothing, and a
    // wedge reaching far past the layer cut at its edge.
    const double limit = mImage.width() + 2.0;
    const auto addFigures = [&](double left, double right, QPoint at, FigureItem::Part part, const Figure& figure,
                                const QPolygonF& wedge) {
        mItems.append({static_cast<int>(std::floor(std::clamp(left * ratio - 1.0, -limit, limit))),
                       static_cast<int>(std::ceil(std::clamp(right * ratio + 1.0, -limit, limit))), at, nullptr,
                       static_cast<int>(mFigureItems.size())});
        mFigureItems.append({part, figure, wedge});
    };
    const auto addSprite = [&](QPoint at, QSize size, const Sprite& sprite) {
        mItems.append({at.x(), at.x() + size.width(), at, &sprite, -1});
    };
    for (const Mark& m : std::as_const(mMarks)) {
        const auto colourIt = mColours.constFind(m.type);
        const auto shapeIt = mShapes.constFind(m.type);
        // A type the bar does not show has no colour or shape: not drawn.
        if (colourIt == mColours.constEnd() || shapeIt == mShapes.constEnd())
            continue;
        const auto figure = [&] { return Figure{*colourIt, *shapeIt, m.highlighted}; };
        // The wedge's figure is made only where it is drawn: most marks
        // find theirs in a sprite.
        const bool faded = m.fadeSeconds > 0.0;
        const auto wedge = [&] { return faded ? L::fadeWedge(m.x, m.fadeSeconds, mPixelsPerSecond) : QPolygonF(); };
        const double tip = faded ? L::fadeTip(m.x, m.fadeSeconds, mPixelsPerSecond) : m.x + 1.0;
        const double wedgeWidth = faded ? tip - (m.x + 1) : -1.0;
        const double wedgeRight = std::max<double>(m.x + 1, tip);
        const QPoint upperAt(m.x, kUpperTop);
        if (sprites) {
            // A wedge too wide for a sprite is filled on the spot, under
            // the sprite of the rest.
            const bool wide = !(wedgeWidth >= -1.0 && wedgeWidth <= kLargestSpriteWedge);
            if (wide)
                addFigures(m.x, wedgeRight + 2, upperAt, FigureItem::Wedge, figure(), wedge());
            const SpriteKey key{m.type, wide ? -1 : static_cast<int>(wedgeWidth), m.highlighted, -1};
            const QSize size = upperSpriteSize(key.wedgeWidth);
            addSprite(QPoint(m.x - kSpriteLeft, kUpperTop), size, sprite(key, [&](QPainter& q) {
                          drawUpper(q, kSpriteLeft, wide ? QPolygonF() : wedge().translated(kSpriteLeft - m.x, 0),
                                    figure());
                      }, size));
        } else {
            addFigures(m.x - kSpriteLeft, std::max<double>(m.x + kSpriteLeft, wedgeRight + 2), upperAt,
                       FigureItem::Upper, figure(), wedge());
        }
        if (m.lane < 0)
            continue;
        const int laneTop = L::laneHeadTop(m.lane) - kLaneMargin;
        if (sprites) {
            const SpriteKey key{m.type, -1, m.highlighted, 0};
            const QSize size(2 * kSpriteLeft, 10 + 2 * kLaneMargin);
            addSprite(QPoint(m.x - kSpriteLeft, laneTop), size,
                      sprite(key, [&](QPainter& q) { drawLaneHead(q, kSpriteLeft, figure()); }, size));
        } else {
            addFigures(m.x - kSpriteLeft, m.x + kSpriteLeft, QPoint(m.x, laneTop), FigureItem::LaneHead, figure(),
                       QPolygonF());
        }
    }
}

// Draws the items that reach device columns [x0, x1) of the layer, in
// their order, into those columns alone: a picture that shares the
// layer's memory there, so its edges clip what reaches past them. Blending
// is per pixel, so the strips together set the pixels one painter over the
// whole layer would. Runs on several threads at once: it only reads.
void TimelineMarkerLayer::drawStrip(uchar* bits, int x0, int x1) const {
    const int bytesPerPixel = mImage.depth() / 8;
    QImage strip(bits + qsizetype(x0) * bytesPerPixel, x1 - x0, mImage.height(), mImage.bytesPerLine(),
                 mImage.format());
    const qreal ratio = mImage.devicePixelRatio();
    strip.setDevicePixelRatio(ratio);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    if (x0 > 0)
        p.translate(-x0 / ratio, 0);
    for (const DrawItem& item : mItems) {
        if (item.right <= x0 || item.left >= x1)
            continue;
        if (item.sprite) {
            blit(p, item.at, *item.sprite);
            continue;
        }
        const FigureItem& figures = mFigureItems[item.figures];
        p.translate(0, item.at.y());
        switch (figures.part) {
        case FigureItem::Upper:
            drawUpper(p, item.at.x(), figures.wedge, figures.figure);
            break;
        case FigureItem::Wedge:
            drawWedge(p, figures.wedge, figures.figure.colour);
            break;
        case FigureItem::LaneHead:
            drawLaneHead(p, item.at.x(), figures.figure);
            break;
        }
        p.translate(0, -item.at.y());
    }
}

// A blit costs by its area, and most of a marker's picture is empty: it is
// kept as bands of a few rows, each cut to the columns it colours. Blitting
// the pieces sets the same pixels as blitting the whole picture, since a
// transparent pixel leaves what it is drawn over as it was.
TimelineMarkerLayer::Sprite TimelineMarkerLayer::cutIntoPieces(const QImage& image) {
    // A blit costs a fixed amount (worth some 150 blended pixels) plus its
    // area. The rows are split into runs that minimise that sum: each run
    // is cut to the columns its rows colour.
    constexpr qint64 kBlitCost = 150;
    const int rows = image.height();
    QList<int> left(rows, image.width());
    QList<int> right(rows, -1);
    for (int y = 0; y < rows; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left[y] = std::min(left[y], x);
            right[y] = std::max(right[y], x);
        }
    }
    // cost[i]: the cheapest cut of rows [0, i); from[i]: where its last run
    // starts.
    QList<qint64> cost(rows + 1, 0);
    QList<int> from(rows + 1, 0);
    for (int end = 1; end <= rows; ++end) {
        cost[end] = std::numeric_limits<qint64>::max();
        int l = image.width();
        int r = -1;
        for (int start = end - 1; start >= 0; --start) {
            l = std::min(l, left[start]);
            r = std::max(r, right[start]);
            const qint64 run = r < l ? 0 : kBlitCost + qint64(r - l + 1) * (end - start);
            if (cost[start] + run < cost[end]) {
                cost[end] = cost[start] + run;
                from[end] = start;
            }
        }
    }
    Sprite pieces;
    for (int end = rows; end > 0; end = from[end]) {
        const int start = from[end];
        int l = image.width();
        int r = -1;
        int top = end;
        int bottom = -1;
        for (int y = start; y < end; ++y) {
            if (right[y] < left[y])
                continue;
            l = std::min(l, left[y]);
            r = std::max(r, right[y]);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        if (r >= l)
            pieces.prepend({QPoint(l, top), image.copy(l, top, r - l + 1, bottom - top + 1)});
    }
    return pieces;
}
