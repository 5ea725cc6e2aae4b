#pragma once

#include <QObject>
#include <QRect>
#include <QStringList>
#include <memory>

class MoviePlayer;
class QMenu;
class QPainter;
class Track;
class TrackDropQueue;
class Window1;

// The track panel and the player layout of the main window: loading a track
// into the window, the arrangement of the video players, the track list's
// handlers (clicks, double-click, keys, context menu, drag reorder, drops of
// media files), the deletion of tracks, the panel's slide and the two
// splitter handles, and the paint of the panels and bars.
class Window1Tracks : public QObject {
    Q_OBJECT
public:
    explicit Window1Tracks(Window1& window);

    void connectForm();

    // ---- loading a track ----

    // Makes the TRACK_LIST row with that ID the window's loaded track: its
    // players, labels, layout, markers, row selection, key dictionaries and
    // an empty undo stack. The playhead ends at the track's remembered
    // position (0 with skip-to-start on), put there by the load itself, so
    // the start position given has no lasting effect and is not sought.
    // An ID without a row changes nothing.
    void LoadTrackIntoWindow1(qint64 trackId, double startSeconds);
    // The scan of every track for missing media, with the locator window
    // (installed by the application); true when it ended normally.
    bool MissingMediaSearch01();

    // ---- the layout of the video players ----

    // visible false takes a player out of sight; true puts it at the fixed
    // place of its control name (its size unchanged).
    void MoviePlayerVisability(MoviePlayer* player, bool visible);
    // Lays the players of the loaded track's video slots out in the movie
    // area; nothing while no player holds a movie.
    void AutoArrangeMoviePlayers();
    static bool AutoArrangeIsVideo(const QString& file);
    void AutoArrangeNONE();
    void AutoArrangeSINGLE(MoviePlayer* player);
    void AutoArrangeTWO(MoviePlayer* first, MoviePlayer* second);
    void AutoArrangeTHREE();
    // The timeline's height for the multi-track view (26 pixels a visible
    // marker type), the movie area under it, then the players.
    void AutoArrangeTimelineHeight();

    // ---- the track list ----

    // Deletes the selected tracks after the confirmation; shows the next
    // track, or the empty state when none is left.
    void Process_DeleteTrackSelectedRow();
    // Pause, then the track editor in edit mode for the current track when
    // the list has rows (double-click, "Edit Track...", the Edit button).
    void EditTrackSteps();
    // Writes a frame format into the selected rows, then reloads the loaded
    // track at the playhead.
    void FrameRateChange(int frameFormat);
    // Queues a dropped file to become a track (a file that is no movie is
    // skipped); the list is reloaded once the queue has run dry.
    void CreateNewTrackFromDrop(const QString& file);
    // True while dropped files are being turned into tracks.
    bool dropsPending() const;

    // ---- handlers ----
    void lbSources_Open();
    bool lbSources_MouseDown(int x, int y, Qt::KeyboardModifiers eventModifiers, bool contextual);
    void lbSources_MouseUp(int x, int y);
    void lbSources_DoubleClick();
    bool lbSources_ConstructContextualMenu(QMenu& menu, int x, int y);
    bool lbSources_ContextualMenuAction(const QString& itemText);
    bool lbSources_KeyDown(int keyCode);
    bool lbSources_DragReorderRows(int from, int to);
    void lbSources_MouseExit();
    bool lbSources_DragEnter(bool hasFiles);
    void lbSources_DragExit();
    void lbSources_DropObject(const QStringList& paths);
    bool lbSources_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int column);
    bool lbSources_CellTextPaint(QPainter& g, int row, int column);
    void grpCanvasMovies_Paint(QPainter& p);
    void grpCanvasSourceList_Paint(QPainter& p);
    void grpCanvasTopToolbar_Paint(QPainter& p);
    void Label1_Open();
    void Label2_Open();
    void LabelAddTracksHint_Open();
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

signals:
    // The dropped files queued so far have all been handled; the list was
    // reloaded.
    void dropsFinished(int tracksCreated);

private:
    // One media slot of the load: the file into its player, a moved file
    // searched for first. False when the load must end: during the search
    // the window closed, the program began to quit or another load took
    // the window.
    bool loadSlot(int slot, const std::shared_ptr<Track>& track);
    bool loadIsCurrent(const std::shared_ptr<Track>& track) const;
    void repairRoutedAudio();
    // The player gets the silent placeholder, opened anew.
    void givePlaceholder(MoviePlayer* player);
    // The loaded track's audio setting gives the routed-audio player a file
    // of its own at this moment.
    bool routedPlayerGetsAFile(const Track& track) const;
    // The main window without a track, after the last one was deleted.
    void showEmptyState();
    void setGeometry(MoviePlayer* player, const QRect& rect);
    // One pixel of the panel's slide: -1 out, +1 in.
    void slideStep(int direction);
    void endSlide();
    int contentHeight() const;
    int contentWidth() const;

    Window1& w;
    TrackDropQueue* mDrops = nullptr;
};
