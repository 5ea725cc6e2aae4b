/*
 * Builds the main project window and ties its form to four helpers for transport, timeline,
 * markers and tracks, which do the actual work. User actions come in as menu item names through
 * handleMenuItem or as key codes through Event_KeyDown and are passed on to a helper, to the
 * application object or to a replaceable hook. One window at a time is registered in s_instance
 * and as the view that the core and the model read; closing or deleting it takes those
 * registrations back. A close first goes through Event_CancelClose, which asks about unsaved
 * changes and decides whether the project is emptied or kept. Timers drive the auto-backup, the
 * marker sync and the automatic update check.
 */
#include "mainwindow/frame/Window1.h"

#include "controls/Appearance.h"
#include "controls/IDialogs.h"
#include "controls/PopupEntryWindow.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/IWindow1Application.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/PassThread.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "player/PipelinePlayer.h"
#include "mainwindow/frame/UpdateCheckConnection.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

// A QPointer turns null by itself once the window is destroyed, so existing() cannot hand out a
// deleted window.
QPointer<Window1> s_instance;
// Not owned here. It may be null, so each use in this code checks it first and goes without the
// application's part.
IWindow1Application* s_application = nullptr;
// Read while a window is being built; a factory set later takes effect with the next window. Left
// empty, Window1::realPlayer makes the players.
MoviePlayerFactory s_playerFactory;
// Tells hooks() whether the defaults are in place. Without it, every call would reset s_hooks and
// lose the hooks a module has installed.
bool s_hooksReady = false;
Window1Hooks s_hooks;

// The backup pass the window runs until the auto-backup module installs its
// own: one backup copy when something changed since the last pass. A failed
// copy keeps the dirty flag, so the next period tries again.
bool basicAutoSavePass() {
    // The result is true when nothing is left to back up, which includes the case that nothing had
    // changed, and false when the copy failed.
    if (!ModuleGlobal::AutoBackupChangesToSave) {
        SystemLog::info(QStringLiteral("NO AUTOSAVE NEEDED"));
        return true;
    }
    if (!ModuleDatabase::dbaBackupToFile(true))
        return false;
    ModuleGlobal::AutoBackupChangesToSave = false;
    return true;
}

// The window's content: the form is built for 1500 x 876.
class Content : public QWidget {
public:
    using QWidget::QWidget;
    // Reaches the window through the main window's layout: resize(sizeHint()) in the constructor
    // starts from this size plus whatever the window puts around its content.
    QSize sizeHint() const override { return QSize(1500, 876); }
};

// The three save questions differ only in their texts.
struct QuestionText {
    const char* message;
    const char* saveCaption;
};
const QuestionText kCloseQuestion = {"Do you want to save this project?", "Save and Close"};
const QuestionText kNewProjectQuestion = {"Do you want to save before starting a new project",
                                          "Save and Exit"};
const QuestionText kOpenRecentQuestion = {"Do you want to save before displaying recent projects?",
                                          "Save and Exit"};

// Returns the name of the button that ended the dialog, to be compared with kAction and
// kAlternate. Callers treat any other answer as a cancel, so an unexpected result keeps the
// project.
QString askSaveQuestion(QWidget* window, const QuestionText& text) {
    MessageDialogRequest request;
    request.activeWindow = window;
    request.message = QString::fromLatin1(text.message);
    request.explanation = QStringLiteral("If you don't save, any changes will be lost.");
    // The caption has to match what the callers do next: they pass AllowSave on to saveProject, so
    // with AllowSave false the button leads to the full Save As and says so.
    request.actionButton.caption =
        App().AllowSave ? QString::fromLatin1(text.saveCaption) : QStringLiteral("Save As...");
    request.actionButton.visible = true;
    request.alternateActionButton.caption = QStringLiteral("Don't Save");
    request.alternateActionButton.visible = true;
    request.alternateActionButton.color = ModuleGlobal::uiColour6_ButtonDelete;
    request.cancelButton.visible = true;
    return Dialogs::get().messageDialog(request);
}

// These must be spelled exactly as the message dialog names its buttons; a mismatch would make
// every answer look like a cancel.
const QLatin1String kAction("ActionButton");
const QLatin1String kAlternate("AlternateActionButton");
const QLatin1String kCancel("CancelButton");

// Without an application object nothing can be saved, and the false result makes the callers that
// close afterwards keep the project open.
bool saveProject(bool quick) {
    return s_application && s_application->fileSaveAs(quick);
}

} // namespace

// ---- the single instance ----

Window1* Window1::instance() {
    // The constructor sets s_instance itself before it loads the first track, so a nested call to
    // instance() during that load finds the window being built instead of starting a second one.
    if (!s_instance)
        s_instance = new Window1();
    return s_instance;
}

// Unlike instance(), this never builds a window: it gives null while there is none, or once the
// last one has accepted its close.
Window1* Window1::existing() {
    return s_instance;
}

void Window1::setApplication(IWindow1Application* application) {
    s_application = application;
}

IWindow1Application* Window1::application() {
    return s_application;
}

void Window1::setPlayerFactory(MoviePlayerFactory factory) {
    s_playerFactory = std::move(factory);
}

MoviePlayer* Window1::realPlayer(MoviePlayerRole role) {
    // The pipeline player takes the pixel aspect from its film's caps; the
    // player whose sound may be heard is told the audio stream to play, the
    // one the waveform is made of. The routed-audio player is never seen: it
    // has no picture.
    auto* player = new PipelinePlayer(role != MoviePlayerRole::PrimaryLeft);
    if (role == MoviePlayerRole::Primary)
        PlayerFileProbe::attach(player, PlayerFileProbe::Sound::MayBeHeard);
    return player;
}

// Fills in the defaults on first use. The reference is to the shared set, so a module replaces a
// single hook by assigning to that member and leaves the others as they are.
Window1Hooks& Window1::hooks() {
    if (!s_hooksReady)
        resetHooks();
    return s_hooks;
}

// Drops every installed hook and puts back the basic backup pass; the other hooks return to their
// initial state, and their callers test them before calling.
void Window1::resetHooks() {
    s_hooks = Window1Hooks();
    s_hooks.AutoSaveActionByThread = basicAutoSavePass;
    s_hooksReady = true;
}

// Major version 2 and minor version 5 give "v2.5".
QString Window1::kAppVersion() {
    return QStringLiteral("v") + QString::number(App().MajorVersion) + QLatin1Char('.') +
           QString::number(App().MinorVersion);
}

// ---- building ----

Window1::Window1() {
    // An accepted close makes Qt delete the window later through the event loop, so the window
    // must live on the heap, as instance() creates it. event() can put that deletion off.
    setAttribute(Qt::WA_DeleteOnClose);
    // Comes before the content and the helpers are made, so whatever installs the menu bar
    // receives a window whose form is still empty.
    Layout();
    m_content = new Content(this);
    m_content->setMinimumSize(1200, 630);
    m_content->setMaximumSize(32000, 32000);
    m_content->resize(1500, 876);
    setCentralWidget(m_content);

    // The helpers exist before the controls do. They therefore get the window here and are joined
    // to its widgets later, in connectForm(), once CreateControls has filled the form.
    m_transport = new Window1Transport(*this);
    m_timeline = new Window1Timeline(*this);
    m_markers = new Window1Markers(*this);
    m_tracks = new Window1Tracks(*this);

    m_form.CreateControls(this, m_content,
                          s_playerFactory ? s_playerFactory : MoviePlayerFactory(&Window1::realPlayer));
    connectFrame();
    m_transport->connectForm();
    m_timeline->connectForm();
    m_markers->connectForm();
    m_tracks->connectForm();

    // Every user resize restarts this timer, so Event_Resized runs once the size has been still
    // for 150 ms. With resizes at 0, 100 and 200 ms it fires at about 350 ms.
    m_resizeEnd.setSingleShot(true);
    m_resizeEnd.setInterval(150);
    connect(&m_resizeEnd, &QTimer::timeout, this, &Window1::Event_Resized);

    // Registered after the controls are made, because the view methods at the end of this file
    // read widgets such as canvasTimeline1 without testing them for null.
    Services::setMainWindowView(this);
    ModelServices::setLoadedTrackView(this);
    resize(sizeHint());

    // The open handlers and the first track load (its missing-media check,
    // the track editor it may open, the transport pause) reach this window
    // through its single instance, which must already be this one.
    s_instance = this;
    // The handlers run on a fully connected form, and Event_Open comes last because it loads a
    // track into it.
    m_form.layout->runOpenHandlers();
    Event_Open();
}

Window1::~Window1() {
    // The widgets outlive this body; nothing of theirs may call back into a window that is
    // no longer whole.
    m_transport->releaseForm();
    // A closed window has already given up its registrations and a new one may have taken them
    // before this one is deleted. Each is therefore cleared only while it still points to this
    // window.
    if (s_instance == this)
        s_instance = nullptr;
    if (&Services::mainWindow() == this)
        Services::setMainWindowView(nullptr);
    if (ModelServices::loadedTrackView() == this)
        ModelServices::setLoadedTrackView(nullptr);
}

// CustomizeWindowHint switches off the default title bar hints, so the window gets just those
// listed. Qt hides a visible window when its flags change, so this belongs before the first show.
void Window1::Layout() {
    // The menu bar first, then the window's other settings.
    if (s_application)
        s_application->installMainMenuBar(this);
    // A document window with close and minimise buttons, no zoom button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setTitleText(QStringLiteral("Untitled"));
}

// The connections use Qt's default type: a signal emitted from another thread is queued and its
// slot still runs in the window's own thread. Called once, since a second call would make each
// slot run twice.
void Window1::connectFrame() {
    Window1Form& f = m_form;
    connect(f.TimerAutoSave, &ModeTimer::Action, this, &Window1::TimerAutoSave_Action);
    connect(f.ThreadAutoSaveAction, &PassThread::Run, this, &Window1::ThreadAutoSaveAction_Run);
    connect(f.URLCheckUpdatesTimer, &ModeTimer::Action, this, &Window1::URLCheckUpdatesTimer_Action);
    connect(f.URLCheckForUpdates, &UpdateCheckConnection::ContentReceived, this,
            &Window1::URLCheckForUpdates_ContentReceived);
    connect(f.URLCheckForUpdates, &UpdateCheckConnection::Error, this, &Window1::URLCheckForUpdates_Error);
    connect(f.SyncMarkersTimer, &ModeTimer::Action, this, &Window1::SyncMarkersTimer_Action);
    connect(f.SyncMarkersThread, &PassThread::Run, this, &Window1::SyncMarkersThread_Run);
    connect(f.SyncMarkersThread, &PassThread::UserInterfaceUpdate, this,
            &Window1::SyncMarkersThread_UserInterfaceUpdate);
}

void Window1::setTitleText(const QString& title) {
    // Kept without the "[*]" marker, which Qt needs in the window title to place its mark but
    // which is not part of the name.
    m_title = title;
    // The placeholder shows the unsaved-changes mark.
    setWindowTitle(title + QStringLiteral("[*]"));
}

// ---- opening and window events ----

void Window1::Event_Open() {
    // Runs at the end of the constructor, before the window is first shown, so the remembered
    // frame and the first track are in place when it appears.
    if (s_application)
        s_application->closeStartWindow();
    ModuleGlobal::Window1IsOpen = true;

    if (s_application) {
        // A frame without height counts as none remembered, and the window keeps the size the
        // constructor gave it.
        const QRect frame = s_application->RecallWindow1Dimentions();
        if (frame.height() > 0)
            setGeometry(frame);
    }
    ModuleGlobal::ForceDarkMode(this);
    setTitleText(QStringLiteral("Vardelos ") + kAppVersion() + QLatin1Char(' ') +
                 ModuleGlobal::globalSaveAsName());

    m_tracks->MoviePlayerVisability(m_form.MoviePlayerPrimary, false);
    m_tracks->MoviePlayerVisability(m_form.MoviePlayerSecondary, false);
    m_tracks->MoviePlayerVisability(m_form.MoviePlayerTertiary, false);

    // Before the first track loads: its players take the volume then.
    if (ModuleGlobal::mPreferences)
        ModuleGlobal::gMasterVolume = static_cast<double>(ModuleGlobal::mPreferences->pMasterVolume);

    // An empty list leaves the window without a loaded track, a state the rest of this code allows
    // for. Otherwise the first row's track is loaded at position 0 and then selected.
    m_form.lbSources->LoadListboxFromDB();
    if (m_form.lbSources->rowCount() > 0) {
        m_tracks->LoadTrackIntoWindow1(m_form.lbSources->rowTag(0), 0.0);
        m_form.lbSources->clearSelection();
        m_form.lbSources->selectRow(0);
        m_form.lbSources->viewport()->update();
    }

    if (hooks().AutoBackupTestFolderExists)
        hooks().AutoBackupTestFolderExists();

    // The timer runs once, and only if the user wants automatic checks and none has been completed
    // in this session. The session flag outlives the window, so opening a second project does not
    // ask the server again.
    const bool automaticCheck =
        ModuleGlobal::mPreferences && ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically;
    m_form.URLCheckUpdatesTimer->setRunMode(
        automaticCheck && !ModuleGlobal::zUpdatesCheckedInThisSession ? ModeTimer::Single : ModeTimer::Off);
}

// The unsaved-changes mark is brought up to date here from App().SaveNeeded, each time the window
// becomes the active one.
void Window1::Event_Activate() {
    setWindowModified(App().SaveNeeded);
    m_transport->invalidateStepButtons();
}

// Runs for each step while the user drags the window's edge. Event_Resized fits the scrollbar once
// more when the dragging has stopped.
void Window1::Event_Resizing() {
    m_tracks->AutoArrangeMoviePlayers();
    m_timeline->fitScrollbarToTimeline();
}

void Window1::Event_Resized() {
    m_timeline->fitScrollbarToTimeline();
}

void Window1::Event_Moved() {}

// Takes positions in the content's coordinates. The false result means the press was not used, so
// mousePressEvent ignores the event and Qt may offer it elsewhere.
bool Window1::Event_MouseDown(int x, int y) {
    ModuleGlobal::log(QStringLiteral("mouse pressed in window1 event at X=") + QString::number(x));
    ModuleGlobal::log(QStringLiteral("mouse pressed in  window1 event at Y=") + QString::number(y));
    return false;
}

// With stage code 2, version 1.4, a project saved as "Show" and a track "Intro" the title reads
// "Vardelos v1.4 - Show | Intro". From stage 3 on the version is left out, without a database file
// the project name is too, and without a loaded track the title stays as it was.
void Window1::SetWindow1Title() {
    QString prefix;
    if (App().StageCode < 3)
        prefix = QStringLiteral("Vardelos ") + kAppVersion() + QStringLiteral(" - ");
    if (!ModuleGlobal::globalDbFile.isEmpty())
        prefix += ModuleGlobal::globalSaveAsName() + QStringLiteral(" | ");
    if (m_state.LoadedTrack)
        setTitleText(prefix + m_state.LoadedTrack->trackName);
}

// True means that an open entry popup was closed by this call; false means that there was nothing
// to close.
bool Window1::CloseAllOtherWindows() {
    if (m_state.PopupEntry && m_state.PopupEntry->isVisible()) {
        m_state.PopupEntry->close();
        return true;
    }
    return false;
}

void Window1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Qt sends ActivationChange when the window loses activation as well as when it gains it; the
    // second test keeps just the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void Window1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    m_form.layout->sync();
    // Opens the gate in resizeEvent and moveEvent: until here the geometry changes come from
    // building the window and not from the user.
    m_shown = true;
}

void Window1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Only the user's resizing: not the sizing while the window is built
    // and first shown.
    if (!m_shown || !isVisible())
        return;
    // The form is brought to the new window size first, then the players and the scrollbar are
    // fitted within it.
    m_form.layout->sync();
    Event_Resizing();
    m_resizeEnd.start();
}

void Window1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (m_shown)
        Event_Moved();
}

void Window1::mousePressEvent(QMouseEvent* event) {
    // The event's position counts from the window's corner, while the content starts lower when
    // there is a menu bar; mapFrom takes that offset away.
    const QPoint pos = m_content->mapFrom(this, event->position().toPoint());
    if (!Event_MouseDown(pos.x(), pos.y()))
        event->ignore();
}

// ---- closing and switching projects ----

void Window1::emptyTracksAndMarkers() {
    ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
    ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
}

// While the application quits, no start window may appear, as it would be a new window in the
// middle of the shutdown.
void Window1::showStartWindowUnlessQuitting(bool appQuitting) {
    if (!appQuitting && s_application)
        s_application->showStartWindow();
}

// Returns true to keep the window open. Preferences and the window's frame are stored first,
// whatever the answer turns out to be; then a project with unsaved changes leads to the question.
bool Window1::Event_CancelClose(bool appQuitting) {
    if (ModuleGlobal::mPreferences) {
        // The stored volume is a whole number and the fraction is cut, not rounded: 79.9 is stored
        // as 79.
        ModuleGlobal::mPreferences->pMasterVolume =
            static_cast<qint64>(std::trunc(ModuleGlobal::gMasterVolume));
        ModuleGlobal::mPreferences->writeXMLPrefs();
    }
    if (s_application)
        s_application->StoreWindow1Dimentions(geometry());
    // Cleared ahead of the question, so every path below that keeps the project has to set it back
    // to true.
    ModuleGlobal::Window1IsOpen = false;

    if (!App().SaveNeeded) {
        emptyTracksAndMarkers();
        showStartWindowUnlessQuitting(appQuitting);
        return false;
    }
    // The user has already answered in another place, such as the New Project question. The close
    // goes through without a second question, and the tables and the start window are left to
    // whoever set the flag.
    if (s_application && s_application->SaveProtectionHandledByFileOpen())
        return false;

    // The save is tried only for the action button. Once the next test is passed, that answer
    // means a save that succeeded, so it can share the path of "Don't Save".
    const QString answer = askSaveQuestion(this, kCloseQuestion);
    if (answer == kAction && !saveProject(App().AllowSave)) {
        // A save that was cancelled or failed keeps the project open: closing
        // now would throw the unsaved changes away.
        ModuleGlobal::Window1IsOpen = true;
        return true;
    }
    if (answer == kAction || answer == kAlternate) {
        emptyTracksAndMarkers();
        showStartWindowUnlessQuitting(appQuitting);
        // The changes are now either in the file or given up, so nothing may ask about them again.
        App().SaveNeeded = false;
        return false;
    }
    // Cancel, and a question that ended without a button, keep the project.
    ModuleGlobal::Window1IsOpen = true;
    return true;
}

void Window1::closeEvent(QCloseEvent* event) {
    if (Event_CancelClose(App().Quitting)) {
        event->ignore();
        return;
    }
    // The deletion comes later, so the object lives on for a while after its close. This flag lets
    // closeMainWindow tell a finished close from a refused one and answer at once when asked
    // again.
    m_closed = true;
    // The next window must start afresh even before this one is deleted.
    if (s_instance == this)
        s_instance = nullptr;
    if (&Services::mainWindow() == this)
        Services::setMainWindowView(nullptr);
    if (ModelServices::loadedTrackView() == this)
        ModelServices::setLoadedTrackView(nullptr);
    event->accept();
}

// Returns whether the window is closed. Reading m_closed after close() is possible because Qt
// posts the deletion of a WA_DeleteOnClose window instead of carrying it out inside close().
bool Window1::closeMainWindow() {
    if (m_closed)
        return true;
    close();
    return m_closed;
}

// Holds are counted and may nest; each needs its own releaseDeletion(). While any is open, event()
// swallows the deferred deletion, so code running in a nested event loop keeps its window.
void Window1::holdDeletion() {
    ++m_deletionHeld;
}

void Window1::releaseDeletion() {
    // After two holds the first release leaves the count at 1 and returns; the second brings it to
    // 0 and goes on, provided a deletion was asked for in the meantime.
    if (--m_deletionHeld > 0 || !m_deletionPending)
        return;
    m_deletionPending = false;
    // Posted as deleteLater posts it: carried out once the code that
    // released it has returned to the event loop.
    QCoreApplication::postEvent(this, new QDeferredDeleteEvent());
}

bool Window1::event(QEvent* event) {
    // QObject::event would delete the window on this event. Returning true before it gets there
    // drops the request, so it is noted for releaseDeletion to post again.
    if (event->type() == QEvent::DeferredDelete && m_deletionHeld > 0) {
        m_deletionPending = true;
        return true;
    }
    return QMainWindow::event(event);
}

bool Window1::closeToStartWindow() {
    // A close that did not go through keeps the project, and no start window
    // may come over it.
    if (!closeMainWindow())
        return false;
    // Needed for a close that ended early because the save question had been answered elsewhere:
    // Event_CancelClose shows no start window on that path.
    if (s_application)
        s_application->showStartWindow();
    return true;
}

bool Window1::_FileNewProject_Action() {
    if (!App().SaveNeeded) {
        closeToStartWindow();
        return true;
    }
    // The question is asked before the close, so the answer decides whether a close is attempted
    // at all. After a successful save the close still goes through Event_CancelClose, which looks
    // at SaveNeeded again.
    const QString answer = askSaveQuestion(this, kNewProjectQuestion);
    if (answer == kAction) {
        // "Save and Exit": after a save the project is left as when nothing
        // needed saving; a cancelled or failed save stops here.
        if (saveProject(App().AllowSave))
            closeToStartWindow();
        return true;
    }
    if (answer == kAlternate) {
        // "Don't Save" has answered for the close too: asking again would
        // let a second answer keep the project the user chose to drop.
        if (s_application)
            s_application->setSaveProtectionHandledByFileOpen(true);
        // If the window stayed open after all, the flag is taken back; left set, it would let the
        // next close drop unsaved changes without a question.
        if (!closeToStartWindow() && s_application)
            s_application->setSaveProtectionHandledByFileOpen(false);
        return true;
    }
    // Cancelled: nothing changes (showing the start window would rebuild
    // the working state under the open project).
    return true;
}

// Returns true when nothing needed saving or the user chose not to save, and false after a save or
// a cancel. A caller cannot tell from the false alone whether the window was closed.
bool Window1::_FileRecentProjects_Action() {
    if (!App().SaveNeeded) {
        closeToStartWindow();
        return true;
    }
    const QString answer = askSaveQuestion(this, kOpenRecentQuestion);
    if (answer == kAction) {
        if (App().AllowSave) {
            if (saveProject(true))
                closeToStartWindow();
        } else {
            // The project gets its file; the user then chooses the command again.
            saveProject(false);
        }
        return false;
    }
    if (answer == kAlternate) {
        if (s_application)
            s_application->setSaveProtectionHandledByFileOpen(true);
        closeToStartWindow();
        return true;
    }
    return false;
}

bool Window1::_FileOpenProject_Action() {
    if (s_application)
        s_application->fileOpenMenu(QString());
    return true;
}

bool Window1::_FileSave_Action() {
    // With AllowSave false this asks for the same full save as Save As, so the command works for a
    // project that may not be saved in place.
    saveProject(App().AllowSave);
    return true;
}

bool Window1::_FileSaveAs_Action() {
    saveProject(false);
    return true;
}

bool Window1::_FileCheckForUpdates_Action() {
    // Set before the request goes out, because the reply handlers read it later: a check the user
    // asked for reports every outcome they handle with a message, an automatic one stays quiet.
    m_form.URLCheckForUpdates->Window1UpdateRequestWasAutomaic = false;
    if (hooks().checkForUpdates)
        hooks().checkForUpdates(false);
    return true;
}

bool Window1::_FileExportMA2Timecodes_Action() {
    // Something to export: the loaded track holds markers of at least one
    // visible marker type.
    const RowSetPtr types = m_state.LoadedTrack ? ModuleDatabase::dbaReturnRowSetDISTINCTJOIN(true) : nullptr;
    // A null row set also stands for no loaded track, so both cases end in the same message.
    if (!types || types->isEmpty()) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("There are no Vardelos to export"));
        return false;
    }
    if (hooks().openExportWindow)
        hooks().openExportWindow(this);
    return true;
}

bool Window1::_FilePreferences_Action() {
    if (hooks().openPreferencesWindow)
        hooks().openPreferencesWindow();
    return true;
}

bool Window1::_FileKeyboardShortcuts_Action() {
    if (hooks().openKeyboardShortcutsDialog)
        hooks().openKeyboardShortcutsDialog();
    return true;
}

bool Window1::_EditSelectAll_Action() {
    m_markers->selectAllMarkers();
    return true;
}

bool Window1::_EditCopyMarker_Action() {
    m_markers->markersClipboardCopyToClipboard();
    return true;
}

bool Window1::_EditCutMarker_Action() {
    m_markers->markersClipboardCutToClipboard1();
    return true;
}

bool Window1::_EditPasteMarker_Action() {
    m_markers->markersClipboardPasteAtPlayhead();
    return true;
}

bool Window1::_EditUndo_Action() {
    // Tested here as well as in menuItemEnabled, so a command that arrives while its menu item is
    // out of date does nothing.
    if (Window1Markers::undoAvailable())
        m_markers->Undo_FromStack();
    return true;
}

bool Window1::_EditRedo_Action() {
    if (Window1Markers::redoAvailable())
        m_markers->Undo_RedoFromStack();
    return true;
}

bool Window1::_FileNewTrack_Action() {
    ModuleGlobal::NewTrack();
    return true;
}

bool Window1::_ToolsNewOffsetFromCurrentPosition_Action() {
    m_transport->NewOffsetFromCurrentTime();
    return true;
}

bool Window1::_ToolsToggleFadeTimeDisplay_Action() {
    // Here and in the toggles below, the setting changes in memory at once; Event_CancelClose
    // writes the preferences to their file when the window is asked to close.
    if (XmlWritePrefs* prefs = ModuleGlobal::mPreferences) {
        prefs->pUseFadeTimesForMarkers = !prefs->pUseFadeTimesForMarkers;
        m_form.canvasTimeline1->update();
        m_markers->UpdateMarkersToListbox();
    }
    return true;
}

bool Window1::_ToolsToggleMultiTrackView_Action() {
    // Decided by the timeline's present height, not by the stored setting.
    if (XmlWritePrefs* prefs = ModuleGlobal::mPreferences) {
        // A timeline of 155 or less counts as collapsed and gets expanded; at 156 it counts as
        // expanded and gets collapsed. The setting is stored before AutoArrangeTimelineHeight is
        // called.
        prefs->pExpandTimeline = m_form.canvasTimeline1->height() <= 155;
        m_tracks->AutoArrangeTimelineHeight();
    }
    return true;
}

bool Window1::_ToolsLabelVardelOsAtCreation_Action() {
    if (XmlWritePrefs* prefs = ModuleGlobal::mPreferences)
        prefs->pLabelMarkersAtCreation = !prefs->pLabelMarkersAtCreation;
    return true;
}

bool Window1::_ToolsTogglePauseForLabel_Action() {
    if (XmlWritePrefs* prefs = ModuleGlobal::mPreferences)
        prefs->pPausePlaybackForLabelEntry = !prefs->pPausePlaybackForLabelEntry;
    return true;
}

namespace {
// The LTC items store which channel holds the time code: the timeline then
// draws the other channel's half of the waveform.
void setLtcStripe(Window1& window, ModuleGlobal::LTCStripes stripe) {
    const std::shared_ptr<Track>& track = window.state().LoadedTrack;
    if (!track)
        return;
    track->ltcStripe = stripe;
    // The choice belongs to the track and is stored with its record at once. The timeline is then
    // painted immediately by repaint(), without waiting for the event loop.
    track->UpdateDBRecord();
    window.form().canvasTimeline1->repaint();
}
} // namespace

bool Window1::_ViewLTCisLeft_Action() {
    setLtcStripe(*this, ModuleGlobal::LTCStripeIsLeft);
    return true;
}

bool Window1::_ViewLTCIsRight_Action() {
    setLtcStripe(*this, ModuleGlobal::LTCStripeIsRight);
    return true;
}

bool Window1::_ViewOffsets_Action() {
    return true;
}

// ---- keyboard ----

void Window1::keyPressEvent(QKeyEvent* event) {
    const qint64 code = ModuleGlobal::KeyCodeFromQtKey(event->key(), event->text());
    if (Event_KeyDown(code))
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

// Looks a key up among the marker types first, then applies the built-in keys, then the
// application functions. Every path returns true, so keyPressEvent accepts the key whether or not
// it did anything.
bool Window1::Event_KeyDown(qint64 key) {
    // A key without a character (a modifier key alone) names nothing; the
    // marker types without a key of their own are filed under code 0.
    if (key <= 0)
        return true;
    const auto& lozenges = ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex;
    const auto& functions = ModuleGlobal::dKSC_AppDictionary_asciiKey_name;
    // The built-in meanings of the keys below hold only for a key that neither dictionary assigns.
    // This lets an assignment replace them, and keeps a space bar assigned to PlayPause from
    // toggling twice and so cancelling itself.
    const bool inEither = lozenges.contains(key) || functions.contains(key);

    // Every step runs: a key that both dictionaries hold creates the marker
    // and then carries out the application function.
    if (const auto type = lozenges.constFind(key); type != lozenges.constEnd())
        m_markers->LozengeButtonAction(type.value());

    const auto playPause = [this] {
        m_transport->TransportController(m_state.mIsPlaying ? ModuleGlobal::TransportControlPause
                                                            : ModuleGlobal::TransportControlPlay);
    };
    const auto arrow = [this](bool up) {
        ModuleGlobal::log(up ? QStringLiteral("Up Arrow") : QStringLiteral("Down Arrow"));
        m_markers->arrowKeyAction(up);
    };
    // Code 32 is the space character; 30 and 31 are the codes this program uses for the up and
    // down arrows.
    if (key == 32 && !inEither)
        playPause();
    if (key == 30 && !inEither)
        arrow(true);
    if (key == 31 && !inEither)
        arrow(false);

    const auto function = functions.constFind(key);
    if (function == functions.constEnd())
        return true;
    // Function names are compared without regard to case, so the spelling in the dictionary may
    // differ from the one here in that respect.
    const auto is = [&function](const char* name) {
        return function->compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("PlayPause")) {
        playPause();
    } else if (is("SkipPlayheadBackwards")) {
        ModuleGlobal::log(QStringLiteral("Left Arrow"));
        m_transport->IconTransportFrameBwd1_Pressed();
    } else if (is("SkipPlayheadForwards")) {
        ModuleGlobal::log(QStringLiteral("Right Arrow"));
        m_transport->IconTransportFrameFwd1_Pressed();
    } else if (is("PreviousVardelo")) {
        arrow(true);
    } else if (is("NextVardelo")) {
        arrow(false);
    } else if (is("SkipToStart")) {
        m_transport->TransportController(ModuleGlobal::TransportControlSkipToStart);
    } else if (is("PreviousTrack") || is("NextTrack")) {
        lbSourceList* list = m_form.lbSources;
        const QList<int> selected = list->selectedRowIndexes();
        // With several rows selected, the first in the returned list is the starting point; -1
        // stands for no selection.
        const int s = selected.isEmpty() ? -1 : selected.first();
        // A target of -1 means no such neighbour, and there is no wrapping round. In a list of 5,
        // Next from row 4 and Previous from row 0 do nothing. Without a selection, Next gives row
        // 0 if the list has one and Previous does nothing.
        const int target = is("PreviousTrack") ? (s > 0 ? s - 1 : -1) : (s < list->rowCount() - 1 ? s + 1 : -1);
        if (target >= 0)
            m_tracks->LoadTrackIntoWindow1(list->rowTag(target), 0.0);
    }
    return true;
}

// ---- update check ----

namespace {
// Compared with the beginning of a reply: the service can answer with this page in place of data,
// and it must not be taken for an update reply.
const QLatin1String kServiceErrorPage("<!DOCTYPE html><html><head><title>Internal Server Error</title>");

// Only a web page may be opened from a reply: never a local file, a
// program's own scheme or anything else a reply could name.
bool isWebAddress(const QUrl& address) {
    // The scheme alone is not enough: an address such as "https:" without a host is refused too,
    // as are relative addresses, which have no scheme.
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !address.host().isEmpty();
}
} // namespace

void Window1::SendUpdateCheck(const QString& baseAddress) {
    SystemLog::error(QStringLiteral("VDLog : Check For Update"));
    // Strict parsing makes a malformed address invalid, where Qt's tolerant mode would try to
    // correct it and might send the request somewhere else.
    const QUrl address(baseAddress + QStringLiteral("/api/CheckForUpdate"), QUrl::StrictMode);
    if (!isWebAddress(address)) {
        // Goes through the same handler as a network failure, so it is logged every time and shown
        // to the user only for a check that was not automatic.
        URLCheckForUpdates_Error(QStringLiteral("Invalid address"),
                                 QStringLiteral("The update service's address is not a web address."));
        return;
    }
    m_form.URLCheckForUpdates->Send(address);
}

// The reply is Base64 over UTF-8 text with fields parted by commas. A character outside the Base64
// alphabet ends in an empty list, which the caller handles like any reply with too few fields.
QStringList Window1::updateReplyFields(const QString& content) {
    const auto decoded = QByteArray::fromBase64Encoding(content.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    QStringList fields = QString::fromUtf8(*decoded).split(QLatin1Char(','));
    // Surplus fields are cut off, so 9 become the first 7. A text inside the reply cannot contain
    // a comma: it would be split there and push the fields after it along.
    if (fields.size() > 7)
        fields = fields.mid(0, 7);
    // The last field is the download address; a space or line break left at its end would make the
    // strict address parsing refuse it.
    if (fields.size() == 7)
        fields[6] = fields[6].trimmed();
    return fields;
}

// Reads the number at the start of the field and drops its fraction: "12.7beta" gives 12 and " -3"
// gives -3, while "v2" has no leading number and gives 0.
qint64 Window1::updateVersionNumber(const QString& field) {
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch match = leadingNumber.match(field);
    if (!match.hasMatch())
        return 0;
    const double value = std::trunc(match.captured(0).trimmed().toDouble());
    // Far beyond any version: kept in range so the comparison cannot overflow.
    return static_cast<qint64>(std::clamp(value, -1.0e12, 1.0e12));
}

void Window1::URLCheckForUpdates_ContentReceived(const QString&, int, const QString& content) {
    // Read before any dialog opens, so the whole reply is handled as one kind of request even if
    // the flag changes meanwhile.
    const bool automatic = m_form.URLCheckForUpdates->Window1UpdateRequestWasAutomaic;
    if (content.startsWith(kServiceErrorPage, Qt::CaseInsensitive)) {
        SystemLog::error(QStringLiteral("VDLog : The update server is unavailable"));
        if (!automatic)
            ModuleGlobal::MessageBoxPro(
                QStringLiteral("Communication with the update server was not successful at this time."));
        return;
    }
    const QStringList fields = updateReplyFields(content);
    // A reply that cannot be read is passed over without a message. The session flag stays unset,
    // so the next window may check again.
    if (fields.size() < 7)
        return;
    // Major and minor are joined into one number: 2.15 becomes 2015 and is newer than 2.14 with
    // 2014. The order holds as long as the minor version stays below 1000.
    const qint64 server = updateVersionNumber(fields[0]) * 1000 + updateVersionNumber(fields[1]);
    const qint64 own = qint64(App().MajorVersion) * 1000 + App().MinorVersion;
    // A program newer than the server's version also counts as up to date.
    if (own >= server) {
        if (!automatic)
            ModuleGlobal::MessageBoxPro(QStringLiteral("The latest update is already installed."));
        ModuleGlobal::zUpdatesCheckedInThisSession = true;
        return;
    }

    // The texts come from the network: the dialog shows them as plain text.
    MessageDialogRequest request;
    // The dialog belongs to the window the user is working in, which may be another one than this;
    // with none active, it falls back to this window.
    request.activeWindow = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    request.actionButton.caption = fields[4];
    request.actionButton.visible = true;
    request.cancelButton.caption = QStringLiteral("Not Now");
    request.cancelButton.visible = true;
    request.alternateActionButton.caption = fields[5];
    // This button turns the automatic checks off, so it is offered only when such a check brought
    // up the dialog.
    request.alternateActionButton.visible = automatic;
    request.message = fields[2];
    request.explanation = fields[3];
    const QString answer = Dialogs::get().messageDialog(request);
    if (answer == kAction) {
        // The address comes from the reply, so it has to pass isWebAddress before anything opens
        // it; a refused one is logged and nothing opens.
        const QUrl address(fields[6], QUrl::StrictMode);
        if (!isWebAddress(address))
            SystemLog::warning(QStringLiteral("VDLog : The download address is not a web address: ") + fields[6]);
        else if (hooks().openUrl)
            hooks().openUrl(address);
        else
            QDesktopServices::openUrl(address);
    } else if (answer == kAlternate && automatic && ModuleGlobal::mPreferences) {
        // Written to the file at once rather than at the next close, so the choice survives even
        // if the program does not end normally.
        ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically = false;
        ModuleGlobal::mPreferences->writeXMLPrefs();
    }
    // Set for every answer, "Not Now" included, so the user is not asked about the same update
    // again when another project opens in this session.
    ModuleGlobal::zUpdatesCheckedInThisSession = true;
}

// Also called directly by SendUpdateCheck for an address it refuses. The reason is logged each
// time, while the user gets a general message and only after asking for the check.
void Window1::URLCheckForUpdates_Error(const QString& reason, const QString& message) {
    SystemLog::error(reason + QStringLiteral(" - ") + message);
    if (!m_form.URLCheckForUpdates->Window1UpdateRequestWasAutomaic)
        ModuleGlobal::MessageBoxPro(QStringLiteral("Could not check for updates at this time."));
    m_form.URLCheckForUpdates->Disconnect();
}

namespace {
// Must hold the same names as the chain in handleMenuItem: a name missing here is reported as
// having no handler, and one listed only here would be an enabled item that does nothing.
const QStringList kMenuItems = {
    QStringLiteral("FileNewTrack"),
    QStringLiteral("FileNewProject"),
    QStringLiteral("FileRecentProjects"),
    QStringLiteral("FileOpenProject"),
    QStringLiteral("FileSave"),
    QStringLiteral("FileSaveAs"),
    QStringLiteral("FileCheckForUpdates"),
    QStringLiteral("FileExportMA2Timecodes"),
    QStringLiteral("FilePreferences"),
    QStringLiteral("FileKeyboardShortcuts"),
    QStringLiteral("EditSelectAll"),
    QStringLiteral("EditCopyMarker"),
    QStringLiteral("EditCutMarker"),
    QStringLiteral("EditPasteMarker"),
    QStringLiteral("EditUndo"),
    QStringLiteral("EditRedo"),
    QStringLiteral("ToolsNewOffsetFromCurrentPosition"),
    QStringLiteral("ToolsToggleFadeTimeDisplay"),
    QStringLiteral("ToolsToggleMultiTrackView"),
    QStringLiteral("ToolsLabelVardelOsAtCreation"),
    QStringLiteral("ToolsTogglePauseForLabel"),
    QStringLiteral("ViewLTCisLeft"),
    QStringLiteral("ViewLTCIsRight"),
    QStringLiteral("ViewOffsets"),
};
// The items that are enabled by the window's own step, not by the
// auto-enable rule alone.
const QStringList kEnabledByWindow = {
    QStringLiteral("EditUndo"),        QStringLiteral("EditRedo"),
    QStringLiteral("EditCutMarker"),   QStringLiteral("EditCopyMarker"),
    QStringLiteral("EditPasteMarker"), QStringLiteral("ToolsTogglePauseForLabel"),
    QStringLiteral("ViewLTCisLeft"),   QStringLiteral("ViewLTCIsRight"),
};
} // namespace

bool Window1::hasMenuHandler(const QString& itemName) const {
    return kMenuItems.contains(itemName);
}

// Names are matched exactly, case included. The result is that of the action, so false can mean an
// unknown name or a command that did not go through, such as an export with nothing to export.
bool Window1::handleMenuItem(const QString& itemName) {
    if (itemName == QLatin1String("FileNewTrack"))
        return _FileNewTrack_Action();
    if (itemName == QLatin1String("FileNewProject"))
        return _FileNewProject_Action();
    if (itemName == QLatin1String("FileRecentProjects"))
        return _FileRecentProjects_Action();
    if (itemName == QLatin1String("FileOpenProject"))
        return _FileOpenProject_Action();
    if (itemName == QLatin1String("FileSave"))
        return _FileSave_Action();
    if (itemName == QLatin1String("FileSaveAs"))
        return _FileSaveAs_Action();
    if (itemName == QLatin1String("FileCheckForUpdates"))
        return _FileCheckForUpdates_Action();
    if (itemName == QLatin1String("FileExportMA2Timecodes"))
        return _FileExportMA2Timecodes_Action();
    if (itemName == QLatin1String("FilePreferences"))
        return _FilePreferences_Action();
    if (itemName == QLatin1String("FileKeyboardShortcuts"))
        return _FileKeyboardShortcuts_Action();
    if (itemName == QLatin1String("EditSelectAll")) {
        // The marker list answers Select All itself while it has the focus.
        if (m_form.ListboxMarkers->hasFocus())
            return m_markers->ListboxMarkers_EditSelectAll();
        return _EditSelectAll_Action();
    }
    if (itemName == QLatin1String("EditCopyMarker"))
        return _EditCopyMarker_Action();
    if (itemName == QLatin1String("EditCutMarker"))
        return _EditCutMarker_Action();
    if (itemName == QLatin1String("EditPasteMarker"))
        return _EditPasteMarker_Action();
    if (itemName == QLatin1String("EditUndo"))
        return _EditUndo_Action();
    if (itemName == QLatin1String("EditRedo"))
        return _EditRedo_Action();
    if (itemName == QLatin1String("ToolsNewOffsetFromCurrentPosition"))
        return _ToolsNewOffsetFromCurrentPosition_Action();
    if (itemName == QLatin1String("ToolsToggleFadeTimeDisplay"))
        return _ToolsToggleFadeTimeDisplay_Action();
    if (itemName == QLatin1String("ToolsToggleMultiTrackView"))
        return _ToolsToggleMultiTrackView_Action();
    if (itemName == QLatin1String("ToolsLabelVardelOsAtCreation"))
        return _ToolsLabelVardelOsAtCreation_Action();
    if (itemName == QLatin1String("ToolsTogglePauseForLabel"))
        return _ToolsTogglePauseForLabel_Action();
    if (itemName == QLatin1String("ViewLTCisLeft"))
        return _ViewLTCisLeft_Action();
    if (itemName == QLatin1String("ViewLTCIsRight"))
        return _ViewLTCIsRight_Action();
    if (itemName == QLatin1String("ViewOffsets"))
        return _ViewOffsets_Action();
    return false;
}

// Items with a condition of their own are answered first; any other is enabled exactly when the
// window has a handler for it.
bool Window1::menuItemEnabled(const QString& itemName) const {
    if (itemName == QLatin1String("EditPaste") || itemName == QLatin1String("EditPasteMarker"))
        return !m_state.mMarkersClipboard.isEmpty();
    if (itemName == QLatin1String("EditCopyMarker") || itemName == QLatin1String("EditCutMarker"))
        return m_form.ListboxMarkers->selectedRowIndex() != -1;
    if (itemName == QLatin1String("EditUndo"))
        return Window1Markers::undoAvailable();
    if (itemName == QLatin1String("EditRedo"))
        return Window1Markers::redoAvailable();
    // The pause for a label makes sense only while markers are labelled as they are created, so
    // the item follows that setting and is off without preferences.
    if (itemName == QLatin1String("ToolsTogglePauseForLabel"))
        return ModuleGlobal::mPreferences && ModuleGlobal::mPreferences->pLabelMarkersAtCreation;
    if (itemName == QLatin1String("ViewLTCisLeft") || itemName == QLatin1String("ViewLTCIsRight"))
        return m_state.LoadedTrack != nullptr;
    return hasMenuHandler(itemName);
}

// Each item must have a handler as well as meet its condition, so a name with no handler is set to
// disabled instead of being left in its old state.
void Window1::enableMenuItems(IMenuItemStates& items) {
    for (const QString& name : kEnabledByWindow)
        items.setItemEnabled(name, hasMenuHandler(name) && menuItemEnabled(name));
}

// ---- timers and passes ----

void Window1::TimerAutoSave_Action() {
    ModuleGlobal::log(QStringLiteral("Timer autosave running; interval = ") +
                      QString::number(m_form.TimerAutoSave->Period()));
    const QString folder = ModuleGlobal::AutoBackupFolderItem;
    // Looked at in every period, since a backup folder can vanish while the program runs. If it is
    // missing, the hook below gets its turn and no pass is started until a later period finds a
    // folder.
    if (!folder.isEmpty() && QFileInfo::exists(folder)) {
        // A pass still queued or running finishes; this period starts none.
        m_form.ThreadAutoSaveAction->Start();
        return;
    }
    if (hooks().AutoBackupTestFolderExists)
        hooks().AutoBackupTestFolderExists();
}

void Window1::ThreadAutoSaveAction_Run() {
    // The hook is looked up at each run, so a backup pass installed later takes over from the next
    // one. Its result is not used here: a retry depends on what the pass leaves in the dirty flag.
    if (hooks().AutoSaveActionByThread)
        hooks().AutoSaveActionByThread();
}

void Window1::URLCheckUpdatesTimer_Action() {
    // Marks the request as automatic before it is sent, which keeps failures and "already
    // installed" replies from interrupting the user.
    m_form.URLCheckForUpdates->Window1UpdateRequestWasAutomaic = true;
    if (hooks().checkForUpdates)
        hooks().checkForUpdates(true);
}

void Window1::SyncMarkersTimer_Action() {
    // Markers are synchronised while nothing plays, and never by two passes at once; a period that
    // finds one still running is skipped and the next one tries again.
    if (m_state.SyncMarkers && !m_state.mIsPlaying && !m_form.SyncMarkersThread->isRunning())
        m_form.SyncMarkersThread->Start();
}

void Window1::SyncMarkersThread_Run() {
    // The marker list is not touched from the pass itself. The request comes back through
    // UserInterfaceUpdate, and only when the hook reports true.
    if (hooks().SyncMarkersNow && hooks().SyncMarkersNow())
        m_form.SyncMarkersThread->AddUserInterfaceUpdate({{QStringLiteral("UpdateListbox"), 1}});
}

void Window1::SyncMarkersThread_UserInterfaceUpdate(const QList<QVariantMap>& items) {
    // What counts is that the key is there, not its value. Each such item refreshes the list, so
    // several requests arriving together refresh it several times.
    for (const QVariantMap& item : items)
        if (item.contains(QStringLiteral("UpdateListbox")))
            m_markers->UpdateMarkersToListbox();
}

// ---- what the core and the model read of the window ----

bool Window1::hasLoadedTrack() const {
    return m_state.LoadedTrack != nullptr;
}

qint64 Window1::loadedTrackId() const {
    // 0 stands for no loaded track, so callers should not take it for a record's number.
    return m_state.LoadedTrack ? m_state.LoadedTrack->dbIndexID : 0;
}

qint64 Window1::loadedTrackFrameRate() const {
    // 30 is the rate used while no track is loaded, so a caller that divides by it does not meet a
    // zero for want of a track.
    return m_state.LoadedTrack ? m_state.LoadedTrack->tcFrameRate : 30;
}

double Window1::playheadPositionInSeconds() const {
    return m_state.mPlayheadPositionInSeconds;
}

int Window1::markerListScrollPosition() const {
    return m_form.ListboxMarkers ? m_form.ListboxMarkers->verticalScrollBar()->value() : 0;
}

QString Window1::playheadDisplay(double seconds) const {
    return m_transport->PlayheadDisplay(seconds);
}

// A borrowed pointer, null without a loaded track. The window's state owns its share of the track
// and may let go of it on the next load, so it should not be kept.
const Track* Window1::loadedTrack() const {
    return m_state.LoadedTrack.get();
}

double Window1::timelineZoom() const {
    return m_form.canvasTimeline1->ZoomLevel;
}

double Window1::timelineWidth() const {
    return m_form.canvasTimeline1->width();
}

qint64 Window1::timelineScrollOffset() const {
    return m_form.canvasTimeline1->XPositionScrollOffset;
}

void Window1::pauseTransport() {
    m_transport->TransportController(ModuleGlobal::TransportControlPause);
}

void Window1::openTrackEditor() {
    // Without a registered opener the request is dropped.
    if (ITrackEditorOpener* opener = Services::trackEditorOpener())
        opener->openNewTrackEditor();
}
