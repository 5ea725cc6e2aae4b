#pragma once

#include "mainwindow/timeline/TimelineMarkerLayer.h"
#include "mainwindow/timeline/TimelineWaveformCache.h"
#include "model/LoadedTrackView.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Marker;
class QPainter;
class Window1;

// The timeline view of the main window: the paint and mouse handlers of the
// timeline canvas, the coupling of its overview scrollbar, the playhead
// follower, and the progress bar's drag and feed.
//
// The view (zoom and scroll) is applied in one place, the scrollbar's
// MouseWasDragged handler; every other source (the wheel, scrubbing, the
// progress bar, the follower) moves the scrollbar's handle instead. A mouse
// gesture on the canvas changes the markers in memory only; its release
// writes them, with one undo snapshot for a drag. A paint reads memory only:
// the loaded track, the marker arrays and the marker-type maps.
class Window1Timeline : public QObject {
    Q_OBJECT
public:
    explicit Window1Timeline(Window1& window);

    void connectForm();

    // Hides the scrollbar and fits it again to the timeline's width (which
    // shows it).
    void fitScrollbarToTimeline();

    // ---- handlers ----
    void canvasTimeline1_Paint(QPainter& p);
    bool canvasTimeline1_MouseDown(int x, int y);
    void canvasTimeline1_MouseDrag(int x, int y);
    void canvasTimeline1_MouseUp(int x, int y);
    void canvasTimeline1_MouseMove(int x, int y);
    void canvasTimeline1_MouseExit();
    bool canvasTimeline1_MouseWheel(int x, int y, int deltaX, int deltaY);
    void canvasTimelineScrollbar_MouseWasDragged(double zoom, double scrollFraction);
    void UITrackProgressBar1_BarWasDragged(double seconds);

    // The playhead may have moved (the clock's tick while playing): when
    // nothing else the canvas shows has changed since its last paint, only
    // the playhead's old and new columns are painted again, and nothing when
    // it stands on the same pixel; otherwise the whole canvas.
    void showPlayheadMove();

    // ---- timers ----
    void TimerTimelineScrollPosition_Action();
    void TimerClockUpdaterSlow_Action();

    // The marker type of the lane under y; -1 outside the lanes and on the
    // border lines between them.
    qint64 laneMarkerTypeAt(int y) const;
    // Rebuilds the marker lookups by canvas pixel and by position text
    // from mMarkersToDraw at the current view.
    void rebuildMarkerLookups();
    // A marker's position as the follower's lookup writes it: "-#0.0".
    static QString positionKey(double seconds);

    // The loaded track as the markers' geometry reads it, and the view:
    // both from memory.
    LoadedTrackInfo loadedTrackInfo() const;
    TimelineGeometry viewGeometry() const;
    // The scaled waveform the paints draw from.
    const TimelineWaveformCache& waveformCache() const { return mWaveform; }
    // The markers' drawn layer the paints reuse.
    TimelineMarkerLayer& markerLayer() { return mMarkerLayer; }

    // The monotonic clock (nanoseconds) that tells a click from a drag;
    // tests replace it.
    std::function<qint64()> nowNanoseconds;

    // The longest press, and the largest move, that still make a click.
    static constexpr qint64 kClickNanoseconds = 181'000'000;
    static constexpr int kClickPixels = 5;

private:
    // ---- painting ----
    // What the canvas shows under the playhead and the markers, as values:
    // two equal backdrops paint the same pixels, so the last one painted is
    // kept as a picture and copied while nothing in it changes.
    struct Backdrop {
        struct Lane {
            QRectF rect;
            QColor fill;
            QString name;
            QColor nameColour;
            bool operator==(const Lane&) const = default;
        };
        struct Tick {
            int x = 0;
            bool labelled = false;
            QString label;
            bool operator==(const Tick&) const = default;
        };
        QSize size;
        QBrush window;
        QColor header;
        QColor body;
        QFont laneFont;
        int nameBaseline = 0;
        QList<Lane> lanes;
        // While a side panel moves only the background and the lanes are drawn.
        bool resizing = false;
        QFont rulerFont;
        QColor labelColour;
        QColor tickColour;
        QList<Tick> ticks;
        bool waveform = false;
        qint64 waveformKey = 0;
        QRect waveformSource;
        QRectF waveformTarget;
        int transparency = 0;
        bool operator==(const Backdrop&) const = default;
    };
    // All a paint of a loaded track draws but the playhead.
    struct Scene {
        Backdrop backdrop;
        QList<TimelineMarkerLayer::Mark> marks;
        double pixelsPerSecond = 0.0;
        QHash<qint64, ModuleGlobal::Color> colours;
        QHash<qint64, QString> shapes;
        bool operator==(const Scene&) const = default;
    };
    Scene describeScene() const;
    Backdrop describeBackdrop() const;
    QList<TimelineMarkerLayer::Mark> describeMarks() const;
    void paintBackdrop(QPainter& p, const Backdrop& b);
    void paintBackdropLayers(QPainter& p, const Backdrop& b);
    void paintPlayhead(QPainter& p, int x, int height);
    // The columns the playhead at x covers, with room for its smoothed edges.
    QRect playheadColumn(int x) const;

    // ---- the marker list's rows (index i is row i) ----
    void listSelectRow(int row, bool selected);
    void listScrollRowToTop(int row);
    void listScrollToRow(int row);
    void listSetTimeText(int row, const QString& text);

    // Whether the marker's type is not locked, asked of the database once
    // per type and gesture.
    bool markerTypeEditable(const Marker& marker);

    Window1& w;
    TimelineWaveformCache mWaveform;
    TimelineMarkerLayer mMarkerLayer;
    // A drag moved markers in memory: mMarkersToDraw may be out of position
    // order until the release rebuilds it.
    bool mMarkersMovedInMemory = false;
    // Lock state of the marker types met during the current gesture.
    QHash<qint64, bool> mEditableTypes;
    // The backdrop last drawn into mBackdropPicture.
    std::optional<Backdrop> mBackdropDrawn;
    QImage mBackdropPicture;
    // What the canvas on screen shows: set by its paint events only.
    std::optional<Scene> mShown;
    int mShownPlayheadX = 0;
};
