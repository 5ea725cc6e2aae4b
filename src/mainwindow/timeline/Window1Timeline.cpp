#include "mainwindow/timeline/Window1Timeline.h"

#include "controls/KitColor.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QPainter>

using namespace ModuleGlobal;

Window1Timeline::Window1Timeline(Window1& window) : QObject(&window), w(window) {}

void Window1Timeline::connectForm() {
    Window1Form& f = w.form();
    using T = Window1Timeline;
    connect(f.canvasTimelineScrollbar, &TimelineScrollbar::MouseWasDragged, this,
            &T::canvasTimelineScrollbar_MouseWasDragged);
    connect(f.canvasTimeline1, &Timeline::MouseDrag, this, &T::canvasTimeline1_MouseDrag);
    connect(f.canvasTimeline1, &Timeline::Paint, this, &T::canvasTimeline1_Paint);
    connect(f.canvasTimeline1, &Timeline::MouseDown, this,
            [this](int x, int y) { canvasTimeline1_MouseDown(x, y); });
    connect(f.canvasTimeline1, &Timeline::MouseMove, this, &T::canvasTimeline1_MouseMove);
    connect(f.canvasTimeline1, &Timeline::MouseUp, this, &T::canvasTimeline1_MouseUp);
    connect(f.canvasTimeline1, &Timeline::MouseWheel, this,
            [this](int x, int y, int dx, int dy) { canvasTimeline1_MouseWheel(x, y, dx, dy); });
    connect(f.TimerTimelineScrollPosition, &ModeTimer::Action, this, &T::TimerTimelineScrollPosition_Action);
    connect(f.TimerClockUpdaterSlow, &ModeTimer::Action, this, &T::TimerClockUpdaterSlow_Action);
}

void Window1Timeline::fitScrollbarToTimeline() {
    TimelineScrollbar* bar = w.form().canvasTimelineScrollbar;
    bar->hide();
    bar->AutoResize(w.form().canvasTimeline1->width());
}

void Window1Timeline::canvasTimeline1_Paint(QPainter& p) {
    const Timeline* t = w.form().canvasTimeline1;
    p.fillRect(t->rect(), kitColor(uiColour1_BlackWindowBackground));
    if (!w.state().LoadedTrack)
        return;
    const qint64 x = w.transport().cPlayheadPositionInPixels();
    if (x >= 0)
        p.fillRect(QRect(static_cast<int>(x), 0, 1, t->height()), kitColor(cTextColor));
}

bool Window1Timeline::canvasTimeline1_MouseDown(int, int) {
    if (!w.state().LoadedTrack)
        return false;
    w.state().SyncMarkers = false;
    return true;
}

void Window1Timeline::canvasTimeline1_MouseDrag(int x, int) {
    if (x == w.state().mLastTimelinePosX)
        return;
    w.state().mLastTimelinePosX = x;
}

void Window1Timeline::canvasTimeline1_MouseUp(int, int) {
    w.state().SyncMarkers = true;
}

void Window1Timeline::canvasTimeline1_MouseMove(int, int) {}

bool Window1Timeline::canvasTimeline1_MouseWheel(int, int, int, int) {
    return true;
}

void Window1Timeline::canvasTimelineScrollbar_MouseWasDragged(double zoom, double scrollFraction) {
    Timeline* t = w.form().canvasTimeline1;
    t->ZoomLevel = zoom;
    const double largest = t->width() * zoom - t->width();
    t->XPositionScrollOffset = static_cast<qint64>(std::max(0.0, largest) * scrollFraction);
    t->update();
}

void Window1Timeline::TimerTimelineScrollPosition_Action() {
    Window1Form& f = w.form();
    if (!f.MoviePlayerPrimary->hasMovie())
        return;
    if (w.transport().cPlayheadPositionInPixels() > 0.9 * f.canvasTimeline1->width())
        f.canvasTimelineScrollbar->ScrollToPosition(f.MoviePlayerPrimary->position(),
                                                    f.MoviePlayerPrimary->duration());
}

void Window1Timeline::TimerClockUpdaterSlow_Action() {
    Window1Form& f = w.form();
    const double duration = f.MoviePlayerPrimary->duration();
    const double position = f.MoviePlayerPrimary->position();
    f.UITrackProgressBar1->UpdateMe(duration, position);
    f.UITrackProgressLabels1->UpdateMe(duration, position);
}
