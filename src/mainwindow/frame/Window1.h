#pragma once

#include "controls/IMenuHandler.h"
#include "core/global/Services.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/frame/Window1Hooks.h"
#include "mainwindow/frame/Window1State.h"
#include "model/LoadedTrackView.h"

#include <QMainWindow>
#include <QTimer>

class IWindow1Application;
class Window1Markers;
class Window1Timeline;
class Window1Tracks;
class Window1Transport;

// The main window: the form, the state the main window's subsystems share,
// and the frame's own work (opening, window events, closing and switching
// projects, the timers' triggers of the backup, the marker sync and the
// update check). The transport, the timeline, the marker list and the track
// panel are components that hold their own handlers and reach the state,
// the form and each other through the window.
//
// There is at most one main window. instance() creates it when none exists
// (for the code that opens the window); every other reader asks existing()
// so that reading can never create a hidden window. Closing the window
// ends it: the next project gets a new one that starts from the initial
// state.
class Window1 : public QMainWindow, public IMainWindowView, public ILoadedTrackView, public IMenuHandler {
    Q_OBJECT
public:
    ~Window1() override;

    static Window1* instance();
    static Window1* existing();

    // What the window needs of the application object (nullptr: none; the
    // window then saves nothing and shows no start window).
    static void setApplication(IWindow1Application* application);
    static IWindow1Application* application();
    // How the window makes its media players (default: realPlayer).
    static void setPlayerFactory(MoviePlayerFactory factory);
    // A real media player (PipelinePlayer) for a role; the primary one is
    // told the audio stream to play (PlayerFileProbe).
    static MoviePlayer* realPlayer(MoviePlayerRole role);
    // The work of the modules above the window that its timers start.
    static Window1Hooks& hooks();
    // Puts the hooks back to their defaults.
    static void resetHooks();

    Window1State& state() { return m_state; }
    const Window1State& state() const { return m_state; }
    Window1Form& form() { return m_form; }
    Window1Transport& transport() { return *m_transport; }
    Window1Timeline& timeline() { return *m_timeline; }
    Window1Markers& markers() { return *m_markers; }
    Window1Tracks& tracks() { return *m_tracks; }

    // ---- window events ----
    void Event_Open();
    void Event_Activate();
    void Event_Resizing();
    void Event_Resized();
    void Event_Moved();
    bool Event_MouseDown(int x, int y);
    // True keeps the window open (and stops a quit).
    bool Event_CancelClose(bool appQuitting);

    // Recomposes the title from the build, the project file and the track.
    void SetWindow1Title();
    // The title without the unsaved-changes placeholder.
    QString titleText() const { return m_title; }
    void setTitleText(const QString& title);
    // Closes the marker label entry when it shows; true when it did.
    bool CloseAllOtherWindows();

    // Closes the window through its close handling; false when the close
    // was cancelled and the window stays open.
    bool closeMainWindow();
    // False once the window has closed (it may still wait to be deleted).
    bool isOpen() const { return !m_closed; }
    // While held (a track load on the stack), a closed window is not
    // deleted: the load may have waited through the close and must find
    // the window still there to see that and stop. The last release lets
    // a pending deletion go on.
    void holdDeletion();
    void releaseDeletion();

    // ---- menu commands (IMenuHandler) ----
    bool hasMenuHandler(const QString& itemName) const override;
    // Carries out a menu item of the main window; false passes it on to
    // the application object.
    bool handleMenuItem(const QString& itemName) override;
    // The window's own enable step for an item that has a handler.
    bool menuItemEnabled(const QString& itemName) const;
    // Sets the items whose state the window decides itself (undo, the
    // marker clipboard, the labelling toggle, the LTC items) from
    // menuItemEnabled; an item without a handler here is disabled.
    void enableMenuItems(IMenuItemStates& items) override;
    bool _FileNewTrack_Action();
    bool _FileNewProject_Action();
    bool _FileRecentProjects_Action();
    bool _FileOpenProject_Action();
    bool _FileSave_Action();
    bool _FileSaveAs_Action();
    bool _FileCheckForUpdates_Action();
    // The export window, once the loaded track has markers of a visible
    // marker type; false with "There are no Vardelos to export" otherwise.
    bool _FileExportMA2Timecodes_Action();
    // The preferences window and the keyboard-shortcuts dialog.
    bool _FilePreferences_Action();
    bool _FileKeyboardShortcuts_Action();
    bool _EditSelectAll_Action();
    // The Edit menu's marker clipboard, undo and redo.
    bool _EditCopyMarker_Action();
    bool _EditCutMarker_Action();
    bool _EditPasteMarker_Action();
    bool _EditUndo_Action();
    bool _EditRedo_Action();
    // The Tools menu: the new offset, the display and labelling toggles,
    // and the LTC stripe of the loaded track; the hidden "Show Offset".
    bool _ToolsNewOffsetFromCurrentPosition_Action();
    bool _ToolsToggleFadeTimeDisplay_Action();
    bool _ToolsToggleMultiTrackView_Action();
    bool _ToolsLabelVardelOsAtCreation_Action();
    bool _ToolsTogglePauseForLabel_Action();
    bool _ViewLTCisLeft_Action();
    bool _ViewLTCIsRight_Action();
    bool _ViewOffsets_Action();

    // ---- keyboard ----
    // A key that no focused control consumed, by its stored character
    // code: marker-type keys, the built-in Space and arrows, and the
    // application shortcuts. Always true (the key goes no further).
    bool Event_KeyDown(qint64 key);

    // ---- update check ----
    // Sends the request to the service at that base address (no trailing
    // slash); the kind of check is already stored on URLCheckForUpdates.
    void SendUpdateCheck(const QString& baseAddress);
    void URLCheckForUpdates_ContentReceived(const QString& url, int httpStatus, const QString& content);
    void URLCheckForUpdates_Error(const QString& reason, const QString& message);
    // The seven fields of a reply body (Base64 of comma-separated text),
    // or fewer when the reply is incomplete.
    static QStringList updateReplyFields(const QString& content);
    // A version field's whole-number value: its leading number truncated,
    // 0 for text that is no number.
    static qint64 updateVersionNumber(const QString& field);

    // ---- timers and passes of the frame ----
    void TimerAutoSave_Action();
    void ThreadAutoSaveAction_Run();
    void URLCheckUpdatesTimer_Action();
    void SyncMarkersTimer_Action();
    void SyncMarkersThread_Run();
    void SyncMarkersThread_UserInterfaceUpdate(const QList<QVariantMap>& items);

    // "v" and the version: "v0.82".
    static QString kAppVersion();

    // ---- IMainWindowView ----
    bool hasLoadedTrack() const override;
    qint64 loadedTrackId() const override;
    qint64 loadedTrackFrameRate() const override;
    double playheadPositionInSeconds() const override;
    int markerListScrollPosition() const override;
    QString playheadDisplay(double seconds) const override;

    // ---- ILoadedTrackView ----
    const Track* loadedTrack() const override;
    double timelineZoom() const override;
    double timelineWidth() const override;
    qint64 timelineScrollOffset() const override;
    void pauseTransport() override;
    void openTrackEditor() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Window1();
    void Layout();
    void connectFrame();
    void emptyTracksAndMarkers();
    void showStartWindowUnlessQuitting(bool appQuitting);
    // Closes the window through its close handling, then shows the start
    // window; false (and no start window) when the close was cancelled.
    bool closeToStartWindow();

    Window1State m_state;
    Window1Form m_form;
    QWidget* m_content = nullptr;
    Window1Transport* m_transport = nullptr;
    Window1Timeline* m_timeline = nullptr;
    Window1Markers* m_markers = nullptr;
    Window1Tracks* m_tracks = nullptr;
    QString m_title;
    QTimer m_resizeEnd;
    bool m_shown = false;
    bool m_closed = false;
    int m_deletionHeld = 0;
    bool m_deletionPending = false;
};
