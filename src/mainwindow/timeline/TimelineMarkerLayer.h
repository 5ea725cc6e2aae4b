#pragma once

#include "core/global/ModuleGlobal.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QPolygonF>
#include <QString>

#include <memory>
#include <unordered_map>

class QPainter;
class QThreadPool;

// The markers of the timeline, drawn into a transparent layer that later
// paints reuse while nothing that shows in it has changed. During playback
// the canvas repaints up to thirty times a second for the playhead alone;
// with the layer each of those paints draws one image, however many
// markers the track holds. Whether the layer is still right is decided by
// comparing everything its pixels depend on, so no caller has to remember
// to drop it.
class TimelineMarkerLayer {
public:
    // Without sprites every marker is drawn as figures (what the sprites
    // must match). A redraw of many markers is cut into vertical strips
    // that several threads draw at the same time; threads 0 lets the
    // number of markers and cores choose how many, 1 draws on the calling
    // thread alone (what the strips must match), a larger number asks for
    // that many.
    explicit TimelineMarkerLayer(bool sprites = true, int threads = 0);
    ~TimelineMarkerLayer();
    TimelineMarkerLayer(const TimelineMarkerLayer&) = delete;
    TimelineMarkerLayer& operator=(const TimelineMarkerLayer&) = delete;

    // One marker as it shows: its x, its type (colour and shape), its fade
    // (0: no wedge), its highlight and its lane (-1: none).
    struct Mark {
        int x = 0;
        qint64 type = 0;
        double fadeSeconds = 0.0;
        bool highlighted = false;
        int lane = -1;
        bool operator==(const Mark&) const = default;
    };

    // Draws the marks over p, whose device is size (in device-independent
    // pixels) large, with fade wedges pixelsPerSecond to the second: from
    // the layer when it holds just this, else into the layer first. Marks
    // whose type has no colour or shape are skipped.
    void paint(QPainter& p, QSize size, double pixelsPerSecond, const QList<Mark>& marks,
               const QHash<qint64, ModuleGlobal::Color>& colours, const QHash<qint64, QString>& shapes);

    // Forgets what the layer holds: the next paint draws it anew.
    void clear() { mMarks.clear(); }

    // How often the layer was drawn anew (tests read it).
    int redraws() const { return mRedraws; }
    // Into how many strips the last redraw was cut (tests read it).
    int lastStrips() const { return mLastStrips; }

private:
    // Each marker is drawn as one or two small pictures (its figures above
    // the lanes, its head in its lane), made once per look and reused:
    // a picture costs a fraction of the figures it holds.
    struct Figure {
        ModuleGlobal::Color colour;
        QString shape;
        bool highlighted;
    };
    struct SpriteKey {
        qint64 type;
        int wedgeWidth; // -1: no wedge
        bool highlighted;
        int part;       // -1: above the lanes, 0: in a lane
        bool operator==(const SpriteKey&) const = default;
        friend size_t qHash(const SpriteKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.type, k.wedgeWidth, k.highlighted, k.part);
        }
        struct Hash {
            size_t operator()(const SpriteKey& k) const { return qHash(k); }
        };
    };
    // Columns left of a marker's x in its pictures; rows above the head.
    static constexpr int kSpriteLeft = 8;
    static constexpr int kUpperTop = 19;
    static constexpr int kLaneMargin = 2;
    // Wider wedges (deep zoom, long fades) are drawn as figures.
    static constexpr int kLargestSpriteWedge = 1024;

    // The most threads a redraw is shared by, the fewest drawing items a
    // thread must have for it to pay for waking one, and the strips cut
    // for each thread (narrower strips share the work out more evenly, at
    // the cost of items drawn twice across the borders).
    static constexpr int kMostThreads = 4;
    static constexpr int kItemsPerThread = 256;
    static constexpr int kStripsPerThread = 3;

    void draw();
    static void drawUpper(QPainter& p, int x, const QPolygonF& wedge, const Figure& figure);
    static void drawWedge(QPainter& p, const QPolygonF& wedge, ModuleGlobal::Color colour);
    static void drawLaneHead(QPainter& p, int x, const Figure& figure);
    static QSize upperSpriteSize(int wedgeWidth);
    struct Piece {
        QPoint offset;
        QImage image;
    };
    using Sprite = QList<Piece>;
    template <typename DrawFigures>
    const Sprite& sprite(const SpriteKey& key, const DrawFigures& drawFigures, QSize size);
    static Sprite cutIntoPieces(const QImage& image);
    static void blit(QPainter& p, QPoint at, const Sprite& sprite);

    // One thing to draw into the layer, found before any strip is drawn so
    // that the strips' painters only read (the sprite cache is not safe to
    // share between threads): a sprite at a place, or the figures of a
    // marker no sprite can stand for.
    struct DrawItem {
        int left;  // the device columns [left, right) it may colour
        int right;
        QPoint at; // a sprite's top left; figures: the marker's x and the top of their rows
        const Sprite* sprite; // null: mFigureItems[figures]
        int figures;
    };
    struct FigureItem {
        enum Part { Upper, Wedge, LaneHead };
        Part part;
        Figure figure;
        QPolygonF wedge;
    };
    void collectItems();
    int threadCount() const;
    void drawStrip(uchar* bits, int x0, int x1) const;

    QImage mImage;
    double mPixelsPerSecond = 0.0;
    QList<Mark> mMarks;
    QHash<qint64, ModuleGlobal::Color> mColours;
    QHash<qint64, QString> mShapes;
    bool mUseSprites;
    int mThreads;
    // A map whose entries stay where they are while others are added: the
    // drawing items point into it.
    std::unordered_map<SpriteKey, Sprite, SpriteKey::Hash> mSprites;
    // Kept between redraws for their memory only; empty outside draw().
    QList<DrawItem> mItems;
    QList<FigureItem> mFigureItems;
    // Our own workers: Qt's raster engine hands large fills to the global
    // pool and waits for them, which must never queue behind our strips.
    std::unique_ptr<QThreadPool> mPool;
    int mRedraws = 0;
    int mLastStrips = 0;
};
