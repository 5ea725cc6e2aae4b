#pragma once

#include <QObject>

class QPainter;
class Window1;

// The timeline view of the main window: the handlers of the timeline canvas,
// of its overview scrollbar and of the progress bar's feed.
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
    bool canvasTimeline1_MouseWheel(int x, int y, int deltaX, int deltaY);
    void canvasTimelineScrollbar_MouseWasDragged(double zoom, double scrollFraction);

    // ---- timers ----
    void TimerTimelineScrollPosition_Action();
    void TimerClockUpdaterSlow_Action();

private:
    Window1& w;
};
