#pragma once

#include <QObject>

class MoviePlayer;
class QPainter;
class Window1;

// The track panel and the player layout of the main window: the track
// list's handlers, the panel's slide and splitter handles, the bars' paint,
// loading a track into the window and the arrangement of the players.
class Window1Tracks : public QObject {
    Q_OBJECT
public:
    explicit Window1Tracks(Window1& window);

    void connectForm();

    // Loads a TRACK_LIST track into the window and seeks to the start time.
    void LoadTrackIntoWindow1(qint64 trackId, double startSeconds);
    // visible false takes a player out of sight (its size and visible flag
    // unchanged); true puts it at its place by its name.
    void MoviePlayerVisability(MoviePlayer* player, bool visible);
    // Lays the players that show video out in the movie area.
    void AutoArrangeMoviePlayers();
    // 150 pixels, plus 26 per visible marker type in the expanded view.
    void AutoArrangeTimelineHeight();

    // ---- handlers ----
    void grpCanvasMovies_Paint(QPainter& p);
    void grpCanvasSourceList_Paint(QPainter& p);
    void grpCanvasTopToolbar_Paint(QPainter& p);
    void Label1_Open();
    void LabelAddTracksHint_Open();
    void lbSources_Open();
    bool lbSources_MouseDown(int x, int y);
    void IconListShowHide1_Pressed();
    void TimerSourcesHide_Action();
    void TimerSourcesShow_Action();
    void canvasNobbleHandleLeft_DragDelta(int delta);
    void canvasNobbleHandleLeft_MouseUp(int x, int y);
    void canvasNobbleHandleLeft_MouseHasEntered();
    void canvasNobbleHandleLeft_MouseHasLeft();
    void canvasNobbleHandleLeft_MouseIsDownAnchor();
    void canvasNobbleHandleLeftGraphic_Paint(QPainter& p);
    void canvasNobbleHandleRight_DragDelta(int delta);
    void canvasNobbleHandleRight_MouseUp(int x, int y);
    void canvasNobbleHandleRight_MouseHasEntered();
    void canvasNobbleHandleRight_MouseHasLeft();
    void canvasNobbleHandleRightGraphic_Paint(QPainter& p);

private:
    // One pixel of the panel's slide: -1 out, +1 in.
    void slideStep(int direction);
    Window1& w;
};
