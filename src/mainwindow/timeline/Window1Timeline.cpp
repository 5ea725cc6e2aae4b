/*
 * Draws the timeline canvas and turns its mouse, wheel, scrollbar and timer events into marker
 * edits, playhead moves and zoom or scroll changes. connectForm ties the widgets' signals to the
 * handlers, which work on the shared window state and on the view values kept in the canvas.
 * Painting first describes what is to be shown as plain values, then draws from them and remembers
 * them, so that a later playhead move can repaint two narrow strips instead of the whole canvas. A
 * marker gesture runs press, drag, release: the press settles the selection and the starting
 * times, the drag changes times in memory, and the release either restores or stores them. Pixel
 * lookups for hovering depend on the current zoom and scroll, so they are rebuilt when the
 * scrollbar changes the view.
 */
#include "mainwindow/timeline/Window1Timeline.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineLayout.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"
#include "model/MarkerType.h"
#include "model/Track.h"

#include <QElapsedTimer>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace ModuleGlobal;
namespace L = TimelineLayout;

namespace {

// The clock starts at the first call, so a single reading means nothing by itself. Only the
// difference between two readings is useful, as between the press and the release.
qint64 monotonicNanoseconds() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}

// Without loaded preferences the answer is no, so callers need no null test of their own.
bool showsFades() {
    return mPreferences && mPreferences->pUseFadeTimesForMarkers;
}

bool showsLanes() {
    return mPreferences && mPreferences->pExpandTimeline;
}

} // namespace

// Nothing is connected here and the form is not touched; that waits for connectForm.
Window1Timeline::Window1Timeline(Window1& window)
    : QObject(&window), nowNanoseconds(monotonicNanoseconds), w(window) {}

// Meant to run once per form: Qt keeps duplicate connections, so a second call would make each
// handler run twice per event and, for instance, apply a wheel step twice.
void Window1Timeline::connectForm() {
    Window1Form& f = w.form();
    using T = Window1Timeline;
    Timeline* canvas = f.canvasTimeline1;
    TimelineScrollbar* bar = f.canvasTimelineScrollbar;
    f.layout->addOpenHandler(QStringLiteral("canvasTimelineScrollbar"), [bar] { bar->Open(); });
    connect(bar, &TimelineScrollbar::MouseWasDragged, this, &T::canvasTimelineScrollbar_MouseWasDragged);
    connect(canvas, &Timeline::Paint, this, &T::canvasTimeline1_Paint);
    // The handler's result is left in mPressAccepted on the canvas. It is false without a track
    // and after a Command press that deselects a marker, where the gesture is already complete.
    connect(canvas, &Timeline::MouseDown, this,
            [this, canvas](int x, int y) { canvas->mPressAccepted = canvasTimeline1_MouseDown(x, y); });
    connect(canvas, &Timeline::MouseDrag, this, &T::canvasTimeline1_MouseDrag);
    connect(canvas, &Timeline::MouseUp, this, &T::canvasTimeline1_MouseUp);
    connect(canvas, &Timeline::MouseMove, this, &T::canvasTimeline1_MouseMove);
    connect(canvas, &Timeline::MouseExit, this, &T::canvasTimeline1_MouseExit);
    connect(canvas, &Timeline::MouseWheel, this,
            [this](int x, int y, int dx, int dy) { canvasTimeline1_MouseWheel(x, y, dx, dy); });
    connect(f.UITrackProgressBar1, &UITrackProgressBar::BarWasDragged, this,
            &T::UITrackProgressBar1_BarWasDragged);
    connect(f.TimerTimelineScrollPosition, &ModeTimer::Action, this, &T::TimerTimelineScrollPosition_Action);
    connect(f.TimerClockUpdaterSlow, &ModeTimer::Action, this, &T::TimerClockUpdaterSlow_Action);
}

void Window1Timeline::fitScrollbarToTimeline() {
    TimelineScrollbar* bar = w.form().canvasTimelineScrollbar;
    bar->hide();
    bar->AutoResize(w.form().canvasTimeline1->width());
}

// ---- what the geometry reads ----

LoadedTrackInfo Window1Timeline::loadedTrackInfo() const {
    // Without a track the default values go back unchanged. Otherwise the values are copied, so a
    // loop over the markers measures them all against one consistent set.
    LoadedTrackInfo info;
    const Track* track = w.state().LoadedTrack.get();
    if (!track)
        return info;
    info.loaded = true;
    info.id = track->dbIndexID;
    info.frameRate = track->tcFrameRate;
    info.offset = track->tcOffset;
    info.primaryDuration = track->trackFilePrimaryProbeDuration;
    info.hasWaveform = track->trackImagePrimary.exists();
    return info;
}

// A snapshot of the view. Callers take it once before a loop; a marker's pixel position computed
// from it holds only until zoom, width or scroll offset changes.
TimelineGeometry Window1Timeline::viewGeometry() const {
    const Timeline* t = w.form().canvasTimeline1;
    TimelineGeometry g;
    g.zoom = t->ZoomLevel;
    g.width = t->width();
    g.scrollOffset = t->XPositionScrollOffset;
    return g;
}

// The marker type of the lane under y, or -1 for the header and waveform, a border, the space
// below the last lane, or a lane with no entry. Callers read a negative result as "no restriction
// by type", so a press on a border between lanes can still grab a marker of whichever type is
// there.
qint64 Window1Timeline::laneMarkerTypeAt(int y) const {
    const Window1State& s = w.state();
    if (!(y > L::kWaveformBottom && y < w.form().canvasTimeline1->height()))
        return -1;
    // The dictionary is keyed by the lane number written as text, "0" for the top lane, so its
    // size is also the number of lanes to try.
    const int lanes = static_cast<int>(s.dCurrentMarkerTypes2.size());
    for (int lane = 0; lane < lanes; ++lane) {
        const int top = L::laneTop(lane);
        // Both borders belong to no lane.
        if (y > top && y < top + L::kLanePitch)
            return s.dCurrentMarkerTypes2.value(QString::number(lane), -1);
    }
    return -1;
}

// Times are keyed by tenths of a second: 12.34 becomes "12.3". Markers whose times round to the
// same tenth share a key, and lookups must build their key through this method to match.
QString Window1Timeline::positionKey(double seconds) {
    return QString::number(seconds, 'f', 1);
}

// Both tables hold indexes into mMarkersToDraw. They fit only the list they were built from, and
// the pixel table also only the zoom, width and scroll offset of that moment, so a change to
// either calls for a rebuild.
void Window1Timeline::rebuildMarkerLookups() {
    const auto& markers = w.state().mMarkersToDraw;
    const LoadedTrackInfo track = loadedTrackInfo();
    const TimelineGeometry view = viewGeometry();
    QHash<qint64, qint64> byPixel;
    QHash<QString, qint64> byPosition;
    byPixel.reserve(markers.size());
    byPosition.reserve(markers.size());
    // Later markers win a shared key.
    for (qsizetype i = 0; i < markers.size(); ++i) {
        // Because a later insert replaces an earlier one, hovering over several markers on one
        // pixel finds the one with the highest index.
        byPixel.insert(markers[i]->cMarkerPositionInPixels(track, view), i);
        byPosition.insert(positionKey(markers[i]->markerPositionSeconds), i);
    }
    dMkrToDrawPixelPosition_ArrayIndex = byPixel;
    dMkrToDrawPositionInSeconds_ArrayValue = byPosition;
}

// ---- painting ----

void Window1Timeline::canvasTimeline1_Paint(QPainter& p) {
    // The layers go from back to front: backdrop, playhead, markers. The same code serves paints
    // to the screen and into a separate picture, but only the first kind may touch mShown, which
    // records what the window is showing.
    Timeline* t = w.form().canvasTimeline1;
    const Window1State& s = w.state();
    const int W = t->width();
    const int H = t->height();
    // A paint of the canvas on screen (not into a picture of its own).
    const bool onScreen = !t->mPaintingRect.isEmpty();
    if (!s.LoadedTrack) {
        // The canvas paints opaquely: what it leaves undrawn shows the window.
        p.fillRect(QRect(0, 0, W, H), t->palette().window());
        // With no record left, showPlayheadMove falls back to repainting the whole canvas.
        if (onScreen)
            mShown.reset();
        return;
    }
    // Described once, so that the comparison, the drawing and the record below all rest on the
    // same values.
    const Scene scene = describeScene();
    // A part of the canvas painted while something beside the playhead has
    // changed unasked leaves the rest stale: the whole canvas follows.
    if (onScreen && !t->mPaintingRect.contains(t->rect()) && !(mShown && *mShown == scene))
        t->update();
    paintBackdrop(p, scene.backdrop);
    // While the canvas is being resized only the backdrop is drawn, without playhead and markers.
    // That is no state to repaint in strips from, so the record is dropped.
    if (scene.backdrop.resizing) {
        if (onScreen)
            mShown.reset();
        return;
    }
    // Cut to a whole pixel in the same way as in showPlayheadMove, which compares its own result
    // with the x remembered here.
    const int playheadX = static_cast<int>(w.transport().cPlayheadPositionInPixels());
    paintPlayhead(p, playheadX, H);
    // The test comes first so that the text is not built on every paint when this logging is off.
    if (SystemLog::hotEnabled())
        SystemLog::hot(QStringLiteral("mMarkersToDraw.Ubound = ") +
                       QString::number(s.mMarkersToDraw.size() - 1));
    if (!s.mMarkersToDraw.isEmpty())
        mMarkerLayer.paint(p, t->size(), scene.pixelsPerSecond, scene.marks, scene.colours, scene.shapes);
    if (SystemLog::hotEnabled())
        SystemLog::hot(QStringLiteral("mMarkersToDraw FINSIHED "));
    // The record is also taken after a partial paint. If the scene had changed, the full repaint
    // requested above is already on its way and brings the rest of the canvas into line.
    if (onScreen) {
        mShown = scene;
        mShownPlayheadX = playheadX;
    }
}

// Gathers what the canvas shows apart from the playhead, so two equal scenes mean that at most the
// playhead has moved. Unless the canvas is being resized a track must be loaded, because
// describeBackdrop dereferences it; both callers test for one first.
Window1Timeline::Scene Window1Timeline::describeScene() const {
    Scene scene;
    scene.backdrop = describeBackdrop();
    // Without markers the colours and shapes stay empty too, so a change to them does not count as
    // a change of the scene when there is nothing to draw with them.
    if (!scene.backdrop.resizing && !w.state().mMarkersToDraw.isEmpty()) {
        scene.marks = describeMarks();
        scene.pixelsPerSecond = w.transport().cPixelsPerSecond();
        scene.colours = dMarkerTypeColor;
        scene.shapes = dMarkerTypeShape;
    }
    return scene;
}

// Resolves colours, fonts, names and rectangles to final values instead of keeping references to
// their sources. A changed palette, lane or ruler label therefore shows up as an unequal Backdrop
// and makes the cached picture be drawn again.
Window1Timeline::Backdrop Window1Timeline::describeBackdrop() const {
    const Timeline* t = w.form().canvasTimeline1;
    const Window1State& s = w.state();
    const int W = t->width();
    Backdrop b;
    b.size = t->size();
    b.window = t->palette().window();
    b.header = kitColor(uiColour1_BlackWindowBackground);
    b.body = kitColor(uiColour1_BlackWindowBackground, 20);

    // Lanes: one per visible marker type, in the order of the button bar.
    b.laneFont = KitFont::system(15);
    b.nameBaseline = KitPaint::baselineCentred(b.laneFont, L::kLaneHeight);
    b.lanes.reserve(s.mMarkerTypesToDraw.size());
    for (int j = 0; j < s.mMarkerTypesToDraw.size(); ++j) {
        const MarkerType& type = *s.mMarkerTypesToDraw[j];
        // The name is drawn from x 5, which leaves W - 5 pixels for it.
        b.lanes.append({QRectF(0, L::laneTop(j), W, L::kLaneHeight), kitColor(type.lozengeColor, 90),
                        KitPaint::shownPart(b.laneFont, type.name, W - 5, L::kLaneHeight),
                        kitColor(type.lozengeColor, 75)});
    }
    // Ruler and waveform stay empty during a resize, and paintBackdropLayers stops at the same
    // point. The return also comes before LoadedTrack is dereferenced.
    b.resizing = t->TimeLineIsResizing;
    if (b.resizing)
        return b;

    const double secondsPerPixel = w.transport().cSecondsPerPixel();
    b.rulerFont = KitFont::system(10);
    b.labelColour = kitColor(cTextColor, 35);
    b.tickColour = kitColor(cTextColor, 65);
    // The labels depend on scroll offset and zoom, so it is through their texts that a moved view
    // reaches the comparison. Unlabelled ticks keep an empty text.
    for (const L::RulerTick& tick : L::rulerTicks(W)) {
        Backdrop::Tick shown{tick.x, tick.labelled, QString()};
        if (tick.labelled)
            shown.label =
                TimelineTickDisplay(L::rulerTime(tick.x, t->XPositionScrollOffset, secondsPerPixel));
        b.ticks.append(shown);
    }

    const Track& track = *s.LoadedTrack;
    b.waveform = track.trackImagePrimary.exists();
    if (b.waveform) {
        const QImage& picture = track.trackImagePrimary.image();
        // The key stands for the picture's contents: another or an altered QImage has another key,
        // so a change is noticed without comparing pixels.
        b.waveformKey = picture.cacheKey();
        b.waveformSource = L::waveformSource(picture.width(), picture.height(), track.ltcStripe);
        b.waveformTarget = L::waveformTarget(t->ZoomLevel, W, t->XPositionScrollOffset);
        b.transparency = L::waveformTransparency(W);
    }
    return b;
}

void Window1Timeline::paintBackdrop(QPainter& p, const Backdrop& b) {
    // The backdrop is drawn once into a picture of the device's own format
    // and copied from it while it stays the same: a copy of opaque pixels
    // onto pixels of the same format is the drawing itself. Devices it
    // cannot match (a scaled painter, a window colour that is not opaque)
    // are drawn into directly.
    const QPaintEngine* engine = p.paintEngine();
    // This is where the pixels really go, and it can be null. The tests that follow depend on
    // their order: the cast to QImage is valid only once devType has said that the device is an
    // image.
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform& place = p.deviceTransform();
    // The painter may be shifted by whole pixels only. At an offset of 10 each cached pixel lands
    // on exactly one target pixel; at 10.5, or under scaling, a copy would differ from drawing
    // directly.
    const bool matchable = device && device->devType() == QInternal::Image &&
                           static_cast<const QImage*>(device)->devicePixelRatio() == 1.0 &&
                           place.type() <= QTransform::TxTranslate && place.dx() == std::trunc(place.dx()) &&
                           place.dy() == std::trunc(place.dy()) && b.window.isOpaque() &&
                           p.opacity() == 1.0 && p.compositionMode() == QPainter::CompositionMode_SourceOver &&
                           !b.size.isEmpty();
    if (!matchable) {
        paintBackdropLayers(p, b);
        return;
    }
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    // The cached picture serves only while description, pixel format and size all match. Format
    // and size are checked apart from the description because the device can change while the
    // scene stays the same.
    if (!(mBackdropDrawn && *mBackdropDrawn == b) || mBackdropPicture.format() != format ||
        mBackdropPicture.size() != b.size) {
        // Cleared before the drawing starts and set again only after it has ended, so a half-drawn
        // picture is not taken for a finished one.
        mBackdropDrawn.reset();
        // An existing picture of the right kind is drawn over rather than allocated again. A new
        // QImage starts with undefined pixels, which is no problem because the opaque window fill
        // covers all of them first.
        if (mBackdropPicture.format() != format || mBackdropPicture.size() != b.size)
            mBackdropPicture = QImage(b.size, format);
        QPainter into(&mBackdropPicture);
        // Hints, font, pen and brush are taken over from the real painter, so that drawing into
        // the picture starts from the same state as drawing directly would.
        into.setRenderHints(p.renderHints());
        into.setFont(p.font());
        into.setPen(p.pen());
        into.setBrush(p.brush());
        paintBackdropLayers(into, b);
        into.end();
        mBackdropDrawn = b;
    }
    p.drawImage(QPoint(0, 0), mBackdropPicture);
    // As drawing the backdrop leaves the painter.
    p.setRenderHint(QPainter::Antialiasing, false);
}

// Draws from back to front, either into the cached picture or straight to the device. Nearly
// everything comes from b; only the waveform's picture and scroll offset are read live, so b has
// to describe the current state when this runs.
void Window1Timeline::paintBackdropLayers(QPainter& p, const Backdrop& b) {
    const int W = b.size.width();
    const int H = b.size.height();
    // The canvas paints opaquely: what it leaves undrawn shows the window.
    p.fillRect(QRect(0, 0, W, H), b.window);
    KitPaint::fillRect(p, QRectF(0, 0, W, L::kHeaderHeight), b.header);
    KitPaint::fillRect(p, QRectF(0, L::kHeaderHeight, W, H - L::kHeaderHeight), b.body);

    // Smoothing is for the rounded lanes and their names. It is switched off again before the
    // ruler, and that is also the state paintBackdrop restores after copying the cached picture.
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const Backdrop::Lane& lane : b.lanes) {
        KitPaint::fillRoundRect(p, lane.rect, 10, 10, lane.fill);
        KitPaint::text(p, b.laneFont, 5, lane.rect.top() + b.nameBaseline, lane.name, lane.nameColour);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    if (b.resizing)
        return;

    for (const Backdrop::Tick& tick : b.ticks) {
        if (tick.labelled) {
            KitPaint::text(p, b.rulerFont, tick.x, L::kRulerLabelBaseline, tick.label, b.labelColour);
            // Half a pixel is added to centre the thin line in its pixel column: a tick at x 100
            // is drawn at 100.5. Labelled ticks reach twice as far down as the others, 11 against
            // 5.5.
            KitPaint::line(p, QPointF(tick.x + 0.5, 0), QPointF(tick.x + 0.5, 11), b.labelColour, 0.25);
        } else {
            KitPaint::line(p, QPointF(tick.x + 0.5, 0), QPointF(tick.x + 0.5, 5.5), b.tickColour, 0.25);
        }
    }

    if (b.waveform) {
        // These live values agree with b because its key covers the picture and its target
        // rectangle was computed from the same zoom and scroll offset. A value used here that b
        // does not reflect would leave the cached picture stale.
        const QImage& picture = w.state().LoadedTrack->trackImagePrimary.image();
        const Timeline* t = w.form().canvasTimeline1;
        p.save();
        // Transparency counts from 0 to 100 and opacity from 1 down to 0, so 30 gives 0.7. The
        // surrounding save and restore keep this from fading what is drawn later.
        p.setOpacity((100.0 - b.transparency) / 100.0);
        mWaveform.draw(p, picture, b.waveformSource.y() > 0, b.waveformTarget.width(), t->XPositionScrollOffset,
                       W, static_cast<int>(b.waveformTarget.y()), static_cast<int>(b.waveformTarget.height()));
        p.restore();
    }
}

// Here h is the playhead's x. The head is a smoothed polygon, while the stem is filled without
// smoothing so that it covers exactly one pixel column, from y 10 to the bottom.
void Window1Timeline::paintPlayhead(QPainter& p, int h, int height) {
    const QColor colour = kitColor(cTextColor);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(L::playheadFigure(h));
    p.setRenderHint(QPainter::Antialiasing, false);
    KitPaint::fillRect(p, QRectF(h, 10, 1, height - 10), colour);
}

// The full-height strip that a playhead at x can touch: its head rounded outwards to whole pixels,
// joined with the stem, plus 2 pixels on either side for smoothed edges. A head 11 pixels wide
// starting at x 95 gives a strip 15 wide starting at 93. If paintPlayhead ever draws wider, this
// must grow with it or traces stay behind.
QRect Window1Timeline::playheadColumn(int x) const {
    const QRect figure = L::playheadFigure(x).boundingRect().toAlignedRect().united(QRect(x, 0, 1, 1));
    return QRect(figure.left() - 2, 0, figure.width() + 4, w.form().canvasTimeline1->height());
}

// Requests the smallest repaint that shows the playhead's new place. The strips suffice only if
// everything else is unchanged, so a missing record or a different scene leads to a full repaint.
// The test for a track must stay ahead of describeScene, which needs one.
void Window1Timeline::showPlayheadMove() {
    Timeline* t = w.form().canvasTimeline1;
    if (!mShown || !w.state().LoadedTrack) {
        t->update();
        return;
    }
    if (!(describeScene() == *mShown)) {
        t->update();
        return;
    }
    const int x = static_cast<int>(w.transport().cPlayheadPositionInPixels());
    if (x == mShownPlayheadX)
        return;
    // The first strip wipes the old playhead and the second shows the new one. mShownPlayheadX is
    // left alone here because only a paint changes what is on screen; several moves before the
    // next paint all start from the x still visible.
    t->update(playheadColumn(mShownPlayheadX));
    t->update(playheadColumn(x));
}

// Turns the markers that may be visible into plain marks, in list order. The preferences for fades
// and lanes are read once: with fades off each mark gets a fade of 0, and with lanes off its lane
// keeps the default.
QList<TimelineMarkerLayer::Mark> Window1Timeline::describeMarks() const {
    const Window1State& s = w.state();
    const auto& markers = s.mMarkersToDraw;
    if (markers.isEmpty())
        return {};
    QHash<qint64, int> laneOfType;
    for (int j = 0; j < s.mMarkerTypesToDraw.size(); ++j)
        laneOfType.insert(s.mMarkerTypesToDraw[j]->dbIndexID, j);
    const LoadedTrackInfo track = loadedTrackInfo();
    const TimelineGeometry view = viewGeometry();
    const int W = static_cast<int>(view.width);
    const bool fades = showsFades();
    const bool lanes = showsLanes();
    const double pixelsPerSecond = w.transport().cPixelsPerSecond();
    const auto xOf = [&](qsizetype i) { return markers[i]->cMarkerPositionInPixels(track, view); };

    // Only the markers that can show: found by binary search on the list,
    // which is in position order (and so in x order) except while a drag
    // moves markers in memory. A fade wedge reaches right of its marker.
    qsizetype first = 0;
    qsizetype last = markers.size();
    if (!mMarkersMovedInMemory) {
        // The longest fade of the whole list is needed, since a marker far left of the view may
        // still have a wedge that reaches into it.
        double longestFade = 0.0;
        if (fades)
            for (const auto& m : markers)
                longestFade = std::max(longestFade, m->markerFade);
        // With a longest fade of 2 s at 50 pixels per second the left limit is -6 - 100 = -106: a
        // marker at -106 is kept and one at -107 is not. A canvas 800 wide keeps markers up to x
        // 806.
        const double leftmost = -6.0 - longestFade * pixelsPerSecond;
        const double rightmost = W + 6.0;
        // The first search finds the first marker not left of the left limit, or the end of the
        // list if there is none.
        qsizetype lo = 0, hi = markers.size();
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (static_cast<double>(xOf(mid)) < leftmost)
                lo = mid + 1;
            else
                hi = mid;
        }
        first = lo;
        // Only the upper end is reset; lo stays at the first hit. So last cannot fall below first,
        // and when nothing is in view the two are equal and no marks result.
        hi = markers.size();
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (static_cast<double>(xOf(mid)) <= rightmost)
                lo = mid + 1;
            else
                hi = mid;
        }
        last = lo;
    }

    QList<TimelineMarkerLayer::Mark> marks;
    marks.reserve(last - first);
    for (qsizetype i = first; i < last; ++i) {
        const Marker& m = *markers[i];
        TimelineMarkerLayer::Mark mark;
        mark.x = static_cast<int>(xOf(i));
        mark.type = m.markerTypeIndexLookup;
        // A negative fade counts as none.
        mark.fadeSeconds = fades && m.markerFade > 0.0 ? m.markerFade : 0.0;
        mark.highlighted = m.mHoverHighlight || m.mSelected;
        // A marker whose type has no lane on the canvas gets -1.
        if (lanes)
            mark.lane = laneOfType.value(m.markerTypeIndexLookup, -1);
        marks.append(mark);
    }
    return marks;
}

// ---- the marker list's rows ----

void Window1Timeline::listSelectRow(int row, bool selected) {
    // Rows and markers share their numbering: the callers pass an index into mMarkersToDraw as the
    // row, so list and canvas have to keep the same order.
    w.form().ListboxMarkers->setRowSelected(row, selected);
}

void Window1Timeline::listScrollRowToTop(int row) {
    lbMarkersList* list = w.form().ListboxMarkers;
    list->setScrollPosition(row);
    list->viewport()->update();
}

void Window1Timeline::listScrollToRow(int row) {
    // A quarter page below the top.
    lbMarkersList* list = w.form().ListboxMarkers;
    // cMidScrollToPosition takes no argument, so the wanted row has to be in mScrollPosition
    // before it is called.
    list->mScrollPosition = row;
    list->setScrollPosition(list->cMidScrollToPosition());
}

void Window1Timeline::listSetTimeText(int row, const QString& text) {
    w.form().ListboxMarkers->setCellText(row, 0, text);
}

// ---- press and hover ----

bool Window1Timeline::canvasTimeline1_MouseDown(int x, int y) {
    // Starts a gesture: finds the marker under the pointer, settles the selection by the modifier
    // keys, and notes the times and offsets that drag and release work from. False means that
    // there is nothing to follow up.
    Window1State& s = w.state();
    Timeline* t = w.form().canvasTimeline1;
    if (!s.LoadedTrack)
        return false;
    log(QStringLiteral("MouseDown"));
    // Marker sync stays off during the gesture. The release switches it on again, as does the
    // Command branch below, which ends the gesture early; another early exit would have to do the
    // same.
    s.SyncMarkers = false;
    // Until a marker is hit the press counts as one in empty space, and the release tells the two
    // apart by this -1.
    t->MouseDownMarkerArrayIndex = -1;
    t->MouseDownPixelX = x;
    t->MouseDownTime = nowNanoseconds();
    s.mMarkersToMove.clear();
    // What is known about editable types lasts for one gesture, so a change made in between is
    // picked up at the next press.
    mEditableTypes.clear();

    const qint64 laneType = laneMarkerTypeAt(y);
    t->ShiftClickHistory << laneType;

    // Passes of growing reach: pass j hits the markers closer than j px,
    // so the first pass with a hit finds every marker at the smallest
    // distance (up to 4 px). Above the heads nothing is hit.
    const auto& markers = s.mMarkersToDraw;
    const LoadedTrackInfo track = loadedTrackInfo();
    const TimelineGeometry view = viewGeometry();
    QList<qint64> xs;
    // The positions are computed once because up to six passes compare against them.
    xs.reserve(markers.size());
    for (const auto& m : markers)
        xs << m->cMarkerPositionInPixels(track, view);
    int selectedAtPress = 0;
    qsizetype grabbed = -1;
    // For a marker at x 103 and a press at 100, pass 3 still misses (100 < 100 is false) and pass
    // 4 hits. Pass 0 cannot hit at all. Each pass sets or clears every highlight and restarts the
    // count of selected markers, so both reflect the last pass alone.
    for (int pass = 0; pass <= 5; ++pass) {
        int hits = 0;
        selectedAtPress = 0;
        for (qsizetype i = 0; i < markers.size(); ++i) {
            Marker& m = *markers[i];
            const qint64 px = xs[i];
            const bool hit = px - pass < x && x < px + pass && y > L::kHeadTop &&
                             (laneType < 0 || m.markerTypeIndexLookup == laneType);
            m.mHoverHighlight = hit;
            if (hit) {
                ++hits;
                // The grabbed marker (the first hit) keeps its own offset,
                // which the drag needs.
                if (grabbed < 0) {
                    grabbed = i;
                    // A press at 100 on a marker at 103 stores -3. The drag subtracts this from
                    // the pointer's x and so gets the marker's own x, which keeps the marker from
                    // jumping to the pointer.
                    t->XPointerOffset = x - px;
                    log(QStringLiteral("Pointer to Marker Offset = ") + QString::number(t->XPointerOffset));
                }
            }
            if (m.mSelected)
                ++selectedAtPress;
        }
        if (hits > 0)
            break;
    }
    t->update();
    // The selection is untouched so far; the release clears it. mMarkersToMove is already empty,
    // so a drag from here moves the playhead alone.
    if (grabbed < 0) {
        log(QStringLiteral("no marker was highlighted when clicked"));
        return true;
    }

    const qint64 i = grabbed;
    Marker& grabbedMarker = *markers[i];
    t->MouseDownPositionSeconds = grabbedMarker.markerPositionSeconds;
    t->MouseDownMarkerArrayIndex = i;
    // The first drag step is measured from the marker's own time, not from the time under the
    // pointer.
    t->mLastMoviePosition = t->MouseDownPositionSeconds;

    // With both keys down, or with Shift while nothing is selected, none of the branches applies
    // and the selection stays as it was.
    const bool command = s.key_CommandDown;
    const bool shift = s.key_ShiftDown;
    if (!command && !shift) {
        // A press on a selected marker keeps the selection, so it can drag
        // all of it; otherwise the markers hit become the selection.
        if (!grabbedMarker.mSelected) {
            for (const auto& m : markers)
                m->mSelected = m->mHoverHighlight;
            // The marker pressed becomes the anchor from which a later Shift press extends the
            // selection.
            t->MarkerIndexShift_KeyRangeEnd = -1;
            t->MarkerIndexShift_KeyRangeSTART = i;
        }
    } else if (command && !shift) {
        log(QStringLiteral("COMMAND WAS PRESSED"));
        if (grabbedMarker.mSelected) {
            grabbedMarker.mSelected = false;
            t->update();
            listSelectRow(static_cast<int>(i), false);
            // The gesture ends here: the selection is stored and the marker
            // sync allowed again at once, as a release would.
            w.markers().SaveSelectedMarkersToClass();
            t->MouseDownMarkerArrayIndex = -1;
            s.SyncMarkers = true;
            return false;
        }
        grabbedMarker.mSelected = true;
        t->update();
        listSelectRow(static_cast<int>(i), true);
        listScrollRowToTop(static_cast<int>(i));
    } else if (shift && !command && selectedAtPress > 0) {
        log(QStringLiteral("SHIFT WAS PRESSED"));
        t->MarkerIndexShift_KeyRangeEnd = i;
        // The anchor may be left over from a longer list: the range stays
        // within the list.
        const qint64 last = markers.size() - 1;
        // With the anchor at 12, a press on marker 5 and 8 markers in the list, the range is 5 to
        // 7. An anchor of -1 counts as 0. The range is added to the selection; markers outside it
        // stay selected.
        const qint64 from = std::clamp<qint64>(std::min(t->MarkerIndexShift_KeyRangeSTART, i), 0, last);
        const qint64 to = std::clamp<qint64>(std::max(t->MarkerIndexShift_KeyRangeSTART, i), 0, last);
        for (qint64 m = from; m <= to; ++m) {
            markers[m]->mSelected = true;
            listSelectRow(static_cast<int>(m), true);
        }
        t->update();
    }

    // Filled only now that the selection is final. If several markers are highlighted, the last
    // one becomes mMarkerToMoveHoverIndex.
    s.mMarkersToMove.clear();
    for (qsizetype m = 0; m < markers.size(); ++m) {
        if (markers[m]->mHoverHighlight)
            s.mMarkerToMoveHoverIndex = m;
        if (markers[m]->mSelected)
            s.mMarkersToMove << markers[m];
    }
    for (const auto& m : s.mMarkersToMove) {
        // The starting positions must be noted before the first drag step changes them, since a
        // release that counts as a click puts the markers back.
        m->rememberCurrentPosition();
        log(QStringLiteral("MarkersToMove = ") + m->markerPositionDisplay() + QLatin1Char(' ') +
            m->markerTypeName());
    }
    return true;
}

// Highlights at most one marker, found through the pixel table, so moving the mouse needs no
// position calculations. It relies on rebuildMarkerLookups having run for the current view.
void Window1Timeline::canvasTimeline1_MouseMove(int x, int y) {
    Window1State& s = w.state();
    const Track* track = s.LoadedTrack.get();
    if (!track || track->trackFilePrimary.isEmpty() || track->trackFilePrimaryProbeDuration == 0.0)
        return;
    const qint64 laneType = laneMarkerTypeAt(y);
    // Nearest pixel first; at equal distance the marker to the right.
    qint64 candidate = -1;
    // With markers at 98 and 102 and the pointer at 100, distances 0 and 1 find nothing, and at
    // distance 2 the right-hand key 102 is tried first.
    for (int d = 0; d <= 4 && candidate < 0; ++d) {
        if (dMkrToDrawPixelPosition_ArrayIndex.contains(x + d))
            candidate = dMkrToDrawPixelPosition_ArrayIndex.value(x + d);
        else if (dMkrToDrawPixelPosition_ArrayIndex.contains(x - d))
            candidate = dMkrToDrawPixelPosition_ArrayIndex.value(x - d);
    }
    for (const auto& m : s.mMarkersToDraw)
        m->mHoverHighlight = false;
    // An index from a table built for a longer list is ignored rather than followed past the end.
    if (candidate >= 0 && candidate < s.mMarkersToDraw.size()) {
        Marker& m = *s.mMarkersToDraw[candidate];
        // The lane is checked after the nearest marker has been chosen, so over a lane of another
        // type nothing is highlighted.
        if (laneType < 0 || m.markerTypeIndexLookup == laneType)
            m.mHoverHighlight = true;
    }
    w.form().canvasTimeline1->update();
}

void Window1Timeline::canvasTimeline1_MouseExit() {}

// ---- drag and release ----

bool Window1Timeline::markerTypeEditable(const Marker& marker) {
    // The marker is asked once per type and gesture and the answer is kept, because a drag comes
    // here for each selected marker at every step.
    const auto known = mEditableTypes.constFind(marker.markerTypeIndexLookup);
    if (known != mEditableTypes.constEnd())
        return *known;
    const bool editable = marker.markerTypeEditable();
    mEditableTypes.insert(marker.markerTypeIndexLookup, editable);
    return editable;
}

void Window1Timeline::canvasTimeline1_MouseDrag(int x, int) {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    Timeline* t = f.canvasTimeline1;
    // Only the x matters, so a purely vertical move ends here.
    if (!s.LoadedTrack || x == s.mLastTimelinePosX)
        return;
    s.mLastTimelinePosX = x;

    // The grabbed marker's new time: the pointer keeps its offset from it.
    const double length = w.transport().lengthOfClip();
    const double time = RoundToFrame(
        L::timeAtX(length, t->ZoomLevel, t->width(), t->XPositionScrollOffset, x - t->XPointerOffset),
        s.LoadedTrack->tcFrameRate);
    // The step since the previous event, not since the press. A marker grabbed at 10 s and dragged
    // through 10.4 to 11 gets 0.4 and then 0.6, together the full 1.0.
    const double delta = time - t->mLastMoviePosition;
    t->mLastMoviePosition = time;

    double playhead = time;
    if (x - t->XPointerOffset < 0 && t->XPositionScrollOffset <= 0)
        playhead = 0.0;
    if (playhead > f.MoviePlayerPrimary->duration())
        playhead = f.MoviePlayerPrimary->duration();
    // Left of the clip's start with the view scrolled: still the start.
    playhead = std::max(0.0, playhead);
    s.mPlayheadPositionInSeconds = playhead;
    // Past the end it stops on the last frame.
    w.transport().UpdateMoviePosition(playhead);
    // Read back because UpdateMoviePosition may have settled on another time, and the view has to
    // scroll to the one in the state.
    playhead = s.mPlayheadPositionInSeconds;

    // Selected markers move only if one was grabbed, and those of a type that cannot be edited
    // stay where they are.
    if (t->MouseDownMarkerArrayIndex >= 0) {
        for (const auto& m : s.mMarkersToDraw) {
            if (m->mSelected && markerTypeEditable(*m)) {
                m->markerPositionSeconds += delta;
                // The list may now be out of position order, so describeMarks stops using binary
                // search until the release clears this flag.
                mMarkersMovedInMemory = true;
            }
        }
    }
    // This brings back a playhead that has left the view on the left; near the right edge
    // TimerTimelineScrollPosition_Action does the following.
    if (w.transport().cPlayheadPositionInPixels() < 0)
        f.canvasTimelineScrollbar->ScrollToPosition(playhead, length);
    t->update();
}

void Window1Timeline::canvasTimeline1_MouseUp(int x, int) {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    Timeline* t = f.canvasTimeline1;
    // Ends the gesture in one of three ways: a press in empty space deselects everything, a short
    // press with little movement is a click, and the rest is a drag to be stored. A click has to
    // pass both the time and the distance test.
    const qint64 elapsed = nowNanoseconds() - t->MouseDownTime;
    log(QStringLiteral("MouseDownTime was: ") + QString::number(elapsed) + QStringLiteral(" nanoseconds"));
    auto& markers = s.mMarkersToDraw;

    if (t->MouseDownMarkerArrayIndex < 0) {
        log(QStringLiteral("Mouse Up in Empty Space"));
        for (qsizetype i = 0; i < markers.size(); ++i) {
            markers[i]->mSelected = false;
            listSelectRow(static_cast<int>(i), false);
        }
    } else if (elapsed < kClickNanoseconds && std::abs(x - t->MouseDownPixelX) < kClickPixels) {
        // A click: the markers go back and the playhead goes to the marker.
        for (qsizetype i = 0; i < markers.size(); ++i) {
            Marker& m = *markers[i];
            if (m.mSelected && markerTypeEditable(m)) {
                // Movement below the click limit may already have shifted the marker, so its exact
                // old time is put back.
                m.markerPositionSeconds = m.mSelectedPositionBeforeMove;
                listSetTimeText(static_cast<int>(i), m.markerPositionDisplay());
                listSelectRow(static_cast<int>(i), true);
            } else {
                listSelectRow(static_cast<int>(i), false);
            }
        }
        s.mPlayheadPositionInSeconds = t->MouseDownPositionSeconds;
        w.transport().UpdateMoviePosition(t->MouseDownPositionSeconds);
    } else {
        // A drag: one undo step holding the positions from before it (the
        // rows still hold them), then the moved markers are written.
        w.markers().Undo_AddToStack();
        log(QStringLiteral("Undo added to stack in Timeline MouseUp Event"));
        const qint64 grabbed = t->MouseDownMarkerArrayIndex;
        // The total move, read from the grabbed marker: from 10 s to 11.2 s it is 1.2. An index
        // past the end of the list gives 0.
        const double delta = grabbed < markers.size()
                                 ? markers[grabbed]->markerPositionSeconds - t->MouseDownPositionSeconds
                                 : 0.0;
        // List and selection are refreshed only after the positions were stored successfully.
        if (w.markers().MarkersHaveUpdatedToDB(delta)) {
            w.markers().UpdateMarkersToListbox();
            for (qsizetype i = 0; i < markers.size(); ++i) {
                Marker& m = *markers[i];
                // Markers are matched by markerUID, so the selection survives even if the
                // refreshed list holds them at other indexes or as new objects.
                const bool moved =
                    std::any_of(s.mMarkersToMove.cbegin(), s.mMarkersToMove.cend(),
                                [&](const auto& old) { return old->markerUID == m.markerUID; });
                if (moved)
                    log(QStringLiteral("DBINDEXID MATCHED FOR ") + m.markerTypeName());
                m.mSelected = moved;
                listSelectRow(static_cast<int>(i), moved);
            }
        }
    }
    mMarkersMovedInMemory = false;

    // Only the first selected marker scrolls the list, which is why the loop stops there.
    for (qsizetype i = 0; i < markers.size(); ++i) {
        if (markers[i]->mSelected) {
            listScrollToRow(static_cast<int>(i));
            break;
        }
    }
    // Saved after the branches above have settled which markers are selected; the gesture is then
    // closed and marker sync allowed again.
    w.markers().SaveSelectedMarkersToClass();
    t->update();
    t->MouseDownMarkerArrayIndex = -1;
    s.SyncMarkers = true;
}

// ---- wheel ----

bool Window1Timeline::canvasTimeline1_MouseWheel(int x, int, int deltaX, int deltaY) {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    if (!s.LoadedTrack)
        return true;
    Timeline* t = f.canvasTimeline1;
    TimelineScrollbar* bar = f.canvasTimelineScrollbar;
    // A horizontal movement takes precedence; the vertical one counts only when there is none.
    const int delta = deltaX != 0 ? deltaX : deltaY;
    const bool forward = delta > 0;
    // Widened before taking the absolute value, because the smallest int has no positive
    // counterpart in int.
    const qint64 steps = std::abs(static_cast<qint64>(delta));
    log(QStringLiteral("deltaY = ") + QString::number(deltaY));

    if (!s.key_AltDown) {
        // The flag tells the bar which of its parts the wheel is moving, and it is set only for
        // the length of the call.
        bar->mDraggingHandleScroll = true;
        bar->GrabScrollAndMousewheel(steps, forward, true);
        bar->mDraggingHandleScroll = false;
        return true;
    }

    // Zooming keeps one time in place while the pointer stays within 5 px
    // of the previous step; the event's x is already in canvas pixels.
    const double length = w.transport().lengthOfClip();
    double anchor = t->mZoomPeristantPosition;
    // After a step at x 100, a step at 105 keeps the anchor and one at 106 takes a new one. The
    // new anchor must be computed before the bar is touched, while zoom and scroll offset still
    // match what is under the pointer.
    if (x - t->mZoomPeristantX > 5 || x - t->mZoomPeristantX < -5) {
        anchor = L::timeAtX(length, t->ZoomLevel, t->width(), t->XPositionScrollOffset, x);
        t->mZoomPeristantPosition = anchor;
    }
    // Both handles get the same number of steps in opposite directions, so the visible range
    // narrows or widens from both ends. The view is brought back to the anchor only after both
    // have moved.
    bar->mDraggingHandleRight = true;
    bar->GrabZoomlAndMousewheel(steps, !forward, true);
    bar->mDraggingHandleRight = false;
    bar->mDraggingHandleLeft = true;
    bar->GrabZoomlAndMousewheel(steps, forward, true);
    bar->mDraggingHandleLeft = false;
    bar->ScrollToPosition(anchor, length);
    // Stored at every step, so the 5 pixels are measured from the previous step and a slow drift
    // keeps the old anchor.
    t->mZoomPeristantX = x;
    return true;
}

// ---- scrollbar coupling and follower ----

void Window1Timeline::canvasTimelineScrollbar_MouseWasDragged(double zoom, double scrollFraction) {
    // Zoom and scroll offset must both be in place before the lookups are rebuilt, since the
    // rebuild reads them from the canvas.
    Timeline* t = w.form().canvasTimeline1;
    t->ZoomLevel = zoom;
    t->XPositionScrollOffset = L::scrollOffsetFor(t->width(), zoom, scrollFraction);
    rebuildMarkerLookups();
    t->update();
}

void Window1Timeline::TimerTimelineScrollPosition_Action() {
    Window1Form& f = w.form();
    if (!f.MoviePlayerPrimary->hasMovie())
        return;
    // On a canvas 1000 pixels wide the view follows from x 901 on, before the playhead reaches the
    // edge.
    if (static_cast<double>(w.transport().cPlayheadPositionInPixels()) > 0.9 * f.canvasTimeline1->width())
        f.canvasTimelineScrollbar->ScrollToPosition(w.transport().clockPosition(),
                                                    f.MoviePlayerPrimary->duration());
}

// ---- progress bar ----

void Window1Timeline::UITrackProgressBar1_BarWasDragged(double seconds) {
    Window1Form& f = w.form();
    if (!w.state().LoadedTrack)
        return;
    // The time under the pixel lies between frames; the playhead goes to
    // the nearest one.
    w.transport().UpdateMoviePosition(seconds);
    // Read back from the state, so that the view scrolls to the frame the playhead settled on and
    // not to the raw time under the mouse.
    const double playhead = w.state().mPlayheadPositionInSeconds;
    // A playhead left of the zoomed view brings the view to it.
    if (w.transport().cPlayheadPositionInPixels() < 0)
        f.canvasTimelineScrollbar->ScrollToPosition(playhead, w.transport().lengthOfClip());
    f.canvasTimeline1->update();
    f.UITrackProgressBar1->update();
}

void Window1Timeline::TimerClockUpdaterSlow_Action() {
    Window1Form& f = w.form();
    if (!f.MoviePlayerPrimary->hasMovie()) {
        // Without a movie there is nothing to feed, so the timer rests.
        f.TimerClockUpdaterSlow->setResting(true);
        return;
    }
    const double duration = f.MoviePlayerPrimary->duration();
    const double position = w.transport().clockPosition();
    // A paused player that stands where the bar shows rests the feed until
    // the player reports a change.
    if (!w.state().mIsPlaying && duration == f.UITrackProgressBar1->mDurationSeconds &&
        position == f.UITrackProgressBar1->mPositionSeconds &&
        duration == f.UITrackProgressLabels1->mDurationSeconds &&
        position == f.UITrackProgressLabels1->mPositionSeconds)
        f.TimerClockUpdaterSlow->setResting(true);
    // Fed after the comparison, which needs the values of the previous tick: the first tick after
    // a pause still delivers the final position, and the next one finds it unchanged and rests.
    // The resting tick feeds as well, which lets the labels pick up a new track name.
    f.UITrackProgressBar1->UpdateMe(duration, position);
    f.UITrackProgressLabels1->UpdateMe(duration, position);
}
