#include "mainwindow/timeline/TimelineMarkerLayer.h"

#include "controls/KitColor.h"
#include "controls/KitPaint.h"
#include "mainwindow/timeline/TimelineLayout.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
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
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!wedge.isEmpty()) {
        // Filled as its upper and lower halves, unsmoothed: Qt hands a
        // translucent fill of 96 rows or more to its thread pool, which
        // costs some 50 microseconds a wedge; two halves of 58 rows
        // cover the same pixels in a few.
        const QPolygonF shifted = wedge.translated(0, -kUpperTop);
        const QPointF middle(shifted[0].x(), shifted[2].y());
        p.setPen(Qt::NoPen);
        p.setBrush(kitColor(figure.colour, 70));
        p.drawPolygon(QPolygonF() << shifted[0] << shifted[2] << middle);
        p.drawPolygon(QPolygonF() << middle << shifted[2] << shifted[1]);
    }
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

void TimelineMarkerLayer::draw() {
    mImage.fill(Qt::transparent);
    QPainter p(&mImage);
    // A sprite drawn at an integer offset covers the same pixels as the
    // figures drawn there, which holds only while a logical pixel is a
    // device pixel.
    const bool sprites = mUseSprites && mImage.devicePixelRatio() == 1.0;
    for (const Mark& m : std::as_const(mMarks)) {
        const auto colourIt = mColours.constFind(m.type);
        const auto shapeIt = mShapes.constFind(m.type);
        // A type the bar does not show has no colour or shape: not drawn.
        if (colourIt == mColours.constEnd() || shapeIt == mShapes.constEnd())
            continue;
        const Figure figure{*colourIt, *shapeIt, m.highlighted};
        const QPolygonF wedge =
            m.fadeSeconds > 0.0 ? L::fadeWedge(m.x, m.fadeSeconds, mPixelsPerSecond) : QPolygonF();
        const double wedgeWidth = wedge.isEmpty() ? -1.0 : wedge[2].x() - wedge[0].x();
        if (sprites && wedgeWidth >= -1.0 && wedgeWidth <= kLargestSpriteWedge) {
            const SpriteKey key{m.type, static_cast<int>(wedgeWidth), m.highlighted, -1};
            blit(p, QPoint(m.x - kSpriteLeft, kUpperTop),
                 sprite(key, [&](QPainter& q) {
                     drawUpper(q, kSpriteLeft, wedge.translated(kSpriteLeft - m.x, 0), figure);
                 }, upperSpriteSize(key.wedgeWidth)));
        } else {
            p.translate(0, kUpperTop);
            drawUpper(p, m.x, wedge, figure);
            p.translate(0, -kUpperTop);
        }
        if (m.lane < 0)
            continue;
        const int laneTop = L::laneHeadTop(m.lane) - kLaneMargin;
        if (sprites) {
            const SpriteKey key{m.type, -1, m.highlighted, 0};
            blit(p, QPoint(m.x - kSpriteLeft, laneTop),
                 sprite(key, [&](QPainter& q) { drawLaneHead(q, kSpriteLeft, figure); },
                        QSize(2 * kSpriteLeft, 10 + 2 * kLaneMargin)));
        } else {
            p.translate(0, laneTop);
            drawLaneHead(p, m.x, figure);
            p.translate(0, -laneTop);
        }
    }
}

const TimelineMarkerLayer::Sprite& TimelineMarkerLayer::sprite(const SpriteKey& key,
                                                             const std::function<void(QPainter&)>& drawFigures,
                                                             QSize size) {
    auto it = mSprites.find(key);
    if (it == mSprites.end()) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter q(&image);
            drawFigures(q);
        }
        it = mSprites.insert(key, cutIntoPieces(image));
    }
    return *it;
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
