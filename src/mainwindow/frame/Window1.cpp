#include "mainwindow/frame/Window1.h"

#include "controls/Appearance.h"
#include "controls/IDialogs.h"
#include "controls/PopupEntryWindow.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/IWindow1Application.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/PassThread.h"
#include "mainwindow/frame/QtMoviePlayer.h"
#include "mainwindow/frame/UpdateCheckConnection.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <cmath>

namespace {

QPointer<Window1> s_instance;
IWindow1Application* s_application = nullptr;
MoviePlayerFactory s_playerFactory;
bool s_hooksReady = false;
Window1Hooks s_hooks;

// The backup pass the window runs until the auto-backup module installs its
// own: one backup copy when something changed since the last pass. A failed
// copy keeps the dirty flag, so the next period tries again.
bool basicAutoSavePass() {
    if (!ModuleGlobal::AutoBackupChangesToSave) {
        SystemLog::info(QStringLiteral("NO AUTOSAVE NEEDED"));
        return true;
    }
    if (!ModuleDatabase::dbaBackupToFile(true))
        return false;
    ModuleGlobal::AutoBackupChangesToSave = false;
    return true;
}

MoviePlayer* realPlayer(MoviePlayerRole role) {
    return new QtMoviePlayer(role != MoviePlayerRole::PrimaryLeft);
}

// The window's content: the form is built for 1500 x 876.
class Content : public QWidget {
public:
    using QWidget::QWidget;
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

QString askSaveQuestion(QWidget* window, const QuestionText& text) {
    MessageDialogRequest request;
    request.activeWindow = window;
    request.message = QString::fromLatin1(text.message);
    request.explanation = QStringLiteral("If you don't save, any changes will be lost.");
    request.actionButton.caption =
        App().AllowSave ? QString::fromLatin1(text.saveCaption) : QStringLiteral("Save As...");
    request.actionButton.visible = true;
    request.alternateActionButton.caption = QStringLiteral("Don't Save");
    request.alternateActionButton.visible = true;
    request.alternateActionButton.color = ModuleGlobal::uiColour6_ButtonDelete;
    request.cancelButton.visible = true;
    return Dialogs::get().messageDialog(request);
}

const QLatin1String kAction("ActionButton");
const QLatin1String kAlternate("AlternateActionButton");
const QLatin1String kCancel("CancelButton");

bool saveProject(bool quick) {
    return s_application && s_application->fileSaveAs(quick);
}

} // namespace

// ---- the single instance ----

Window1* Window1::instance() {
    if (!s_instance)
        s_instance = new Window1();
    return s_instance;
}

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

Window1Hooks& Window1::hooks() {
    if (!s_hooksReady)
        resetHooks();
    return s_hooks;
}

void Window1::resetHooks() {
    s_hooks = Window1Hooks();
    s_hooks.AutoSaveActionByThread = basicAutoSavePass;
    s_hooksReady = true;
}

QString Window1::kAppVersion() {
    return QStringLiteral("v") + QString::number(App().MajorVersion) + QLatin1Char('.') +
           QString::number(App().MinorVersion);
}

// ---- building ----

Window1::Window1() {
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    m_content = new Content(this);
    m_content->setMinimumSize(1200, 630);
    m_content->setMaximumSize(32000, 32000);
    m_content->resize(1500, 876);
    setCentralWidget(m_content);

    m_transport = new Window1Transport(*this);
    m_timeline = new Window1Timeline(*this);
    m_markers = new Window1Markers(*this);
    m_tracks = new Window1Tracks(*this);

    m_form.CreateControls(this, m_content,
                          s_playerFactory ? s_playerFactory : MoviePlayerFactory(realPlayer));
    connectFrame();
    m_transport->connectForm();
    m_timeline->connectForm();
    m_markers->connectForm();
    m_tracks->connectForm();

    m_resizeEnd.setSingleShot(true);
    m_resizeEnd.setInterval(150);
    connect(&m_resizeEnd, &QTimer::timeout, this, &Window1::Event_Resized);

    Services::setMainWindowView(this);
    ModelServices::setLoadedTrackView(this);
    resize(sizeHint());

    m_form.layout->runOpenHandlers();
    Event_Open();
}

Window1::~Window1() {
    if (s_instance == this)
        s_instance = nullptr;
    if (&Services::mainWindow() == this)
        Services::setMainWindowView(nullptr);
    if (ModelServices::loadedTrackView() == this)
        ModelServices::setLoadedTrackView(nullptr);
}

void Window1::Layout() {
    // The menu bar first, then the window's other settings.
    if (s_application)
        s_application->installMainMenuBar(this);
    // A document window with close and minimise buttons, no zoom button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setTitleText(QStringLiteral("Untitled"));
}

void Window1::connectFrame() {
    Window1Form& f = m_form;
    connect(f.TimerAutoSave, &ModeTimer::Action, this, &Window1::TimerAutoSave_Action);
    connect(f.ThreadAutoSaveAction, &PassThread::Run, this, &Window1::ThreadAutoSaveAction_Run);
    connect(f.URLCheckUpdatesTimer, &ModeTimer::Action, this, &Window1::URLCheckUpdatesTimer_Action);
    connect(f.SyncMarkersTimer, &ModeTimer::Action, this, &Window1::SyncMarkersTimer_Action);
    connect(f.SyncMarkersThread, &PassThread::Run, this, &Window1::SyncMarkersThread_Run);
    connect(f.SyncMarkersThread, &PassThread::UserInterfaceUpdate, this,
            &Window1::SyncMarkersThread_UserInterfaceUpdate);
}

void Window1::setTitleText(const QString& title) {
    m_title = title;
    // The placeholder shows the unsaved-changes mark.
    setWindowTitle(title + QStringLiteral("[*]"));
}

// ---- opening and window events ----

void Window1::Event_Open() {
    if (s_application)
        s_application->closeStartWindow();
    ModuleGlobal::Window1IsOpen = true;

    if (s_application) {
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

    m_form.lbSources->LoadListboxFromDB();
    if (m_form.lbSources->rowCount() > 0) {
        m_tracks->LoadTrackIntoWindow1(m_form.lbSources->rowTag(0), 0.0);
        m_form.lbSources->clearSelection();
        m_form.lbSources->selectRow(0);
        m_form.lbSources->viewport()->update();
    }

    if (hooks().AutoBackupTestFolderExists)
        hooks().AutoBackupTestFolderExists();

    if (ModuleGlobal::mPreferences)
        ModuleGlobal::gMasterVolume = static_cast<double>(ModuleGlobal::mPreferences->pMasterVolume);

    const bool automaticCheck =
        ModuleGlobal::mPreferences && ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically;
    m_form.URLCheckUpdatesTimer->setRunMode(
        automaticCheck && !ModuleGlobal::zUpdatesCheckedInThisSession ? ModeTimer::Single : ModeTimer::Off);
}

void Window1::Event_Activate() {
    setWindowModified(App().SaveNeeded);
    m_transport->invalidateStepButtons();
}

void Window1::Event_Resizing() {
    m_tracks->AutoArrangeMoviePlayers();
    m_timeline->fitScrollbarToTimeline();
}

void Window1::Event_Resized() {
    m_timeline->fitScrollbarToTimeline();
}

void Window1::Event_Moved() {}

bool Window1::Event_MouseDown(int x, int y) {
    ModuleGlobal::log(QStringLiteral("mouse pressed in window1 event at X=") + QString::number(x));
    ModuleGlobal::log(QStringLiteral("mouse pressed in  window1 event at Y=") + QString::number(y));
    return false;
}

void Window1::SetWindow1Title() {
    QString prefix;
    if (App().StageCode < 3)
        prefix = QStringLiteral("Vardelos ") + kAppVersion() + QStringLiteral(" - ");
    if (!ModuleGlobal::globalDbFile.isEmpty())
        prefix += ModuleGlobal::globalSaveAsName() + QStringLiteral(" | ");
    if (m_state.LoadedTrack)
        setTitleText(prefix + m_state.LoadedTrack->trackName);
}

bool Window1::CloseAllOtherWindows() {
    if (m_state.PopupEntry && m_state.PopupEntry->isVisible()) {
        m_state.PopupEntry->close();
        return true;
    }
    return false;
}

void Window1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void Window1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    m_form.layout->sync();
    m_shown = true;
}

void Window1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Only the user's resizing: not the sizing while the window is built
    // and first shown.
    if (!m_shown || !isVisible())
        return;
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
    const QPoint pos = m_content->mapFrom(this, event->position().toPoint());
    if (!Event_MouseDown(pos.x(), pos.y()))
        event->ignore();
}

// ---- closing and switching projects ----

void Window1::emptyTracksAndMarkers() {
    ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
    ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
}

void Window1::showStartWindowUnlessQuitting(bool appQuitting) {
    if (!appQuitting && s_application)
        s_application->showStartWindow();
}

bool Window1::Event_CancelClose(bool appQuitting) {
    if (ModuleGlobal::mPreferences) {
        ModuleGlobal::mPreferences->pMasterVolume =
            static_cast<qint64>(std::trunc(ModuleGlobal::gMasterVolume));
        ModuleGlobal::mPreferences->writeXMLPrefs();
    }
    if (s_application)
        s_application->StoreWindow1Dimentions(geometry());
    ModuleGlobal::Window1IsOpen = false;

    if (!App().SaveNeeded) {
        emptyTracksAndMarkers();
        showStartWindowUnlessQuitting(appQuitting);
        return false;
    }
    if (s_application && s_application->SaveProtectionHandledByFileOpen())
        return false;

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

bool Window1::closeMainWindow() {
    if (m_closed)
        return true;
    close();
    return m_closed;
}

bool Window1::_FileNewProject_Action() {
    if (!App().SaveNeeded) {
        closeMainWindow();
        if (s_application)
            s_application->showStartWindow();
        return true;
    }
    const QString answer = askSaveQuestion(this, kNewProjectQuestion);
    if (answer == kAction) {
        // "Save and Exit": after a save the project is left as when nothing
        // needed saving; a cancelled or failed save stops here.
        if (saveProject(App().AllowSave) && closeMainWindow() && s_application)
            s_application->showStartWindow();
        return true;
    }
    if (answer == kAlternate) {
        // The close puts its own question, since the changes are still
        // unsaved; the start window follows only when the window closed.
        if (closeMainWindow() && s_application)
            s_application->showStartWindow();
        return true;
    }
    // Cancelled: nothing changes (showing the start window would rebuild
    // the working state under the open project).
    return true;
}

bool Window1::_FileRecentProjects_Action() {
    if (!App().SaveNeeded) {
        closeMainWindow();
        if (s_application)
            s_application->showStartWindow();
        return true;
    }
    const QString answer = askSaveQuestion(this, kOpenRecentQuestion);
    if (answer == kAction) {
        if (App().AllowSave) {
            if (saveProject(true) && closeMainWindow() && s_application)
                s_application->showStartWindow();
        } else {
            // The project gets its file; the user then chooses the command again.
            saveProject(false);
        }
        return false;
    }
    if (answer == kAlternate) {
        if (s_application)
            s_application->setSaveProtectionHandledByFileOpen(true);
        if (closeMainWindow() && s_application)
            s_application->showStartWindow();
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
    saveProject(App().AllowSave);
    return true;
}

bool Window1::_FileSaveAs_Action() {
    saveProject(false);
    return true;
}

bool Window1::_FileCheckForUpdates_Action() {
    m_form.URLCheckForUpdates->Window1UpdateRequestWasAutomaic = false;
    if (hooks().checkForUpdates)
        hooks().checkForUpdates(false);
    return true;
}

bool Window1::_FileExportMA2Timecodes_Action() {
    // Something to export: the loaded track holds markers of at least one
    // visible marker type.
    const RowSetPtr types = m_state.LoadedTrack ? ModuleDatabase::dbaReturnRowSetDISTINCTJOIN(true) : nullptr;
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

namespace {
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
    return false;
}

bool Window1::menuItemEnabled(const QString& itemName) const {
    if (itemName == QLatin1String("EditPaste") || itemName == QLatin1String("EditPasteMarker"))
        return !m_state.mMarkersClipboard.isEmpty();
    if (itemName == QLatin1String("EditCopyMarker") || itemName == QLatin1String("EditCutMarker"))
        return m_form.ListboxMarkers->selectedRowIndex() != -1;
    if (itemName == QLatin1String("EditUndo"))
        return Window1Markers::undoAvailable();
    if (itemName == QLatin1String("EditRedo"))
        return Window1Markers::redoAvailable();
    return hasMenuHandler(itemName);
}

void Window1::enableMenuItems(IMenuItemStates& items) {
    for (const QString& name : kEnabledByWindow)
        items.setItemEnabled(name, hasMenuHandler(name) && menuItemEnabled(name));
}

// ---- timers and passes ----

void Window1::TimerAutoSave_Action() {
    ModuleGlobal::log(QStringLiteral("Timer autosave running; interval = ") +
                      QString::number(m_form.TimerAutoSave->Period()));
    const QString folder = ModuleGlobal::AutoBackupFolderItem;
    if (!folder.isEmpty() && QFileInfo::exists(folder)) {
        // A pass still queued or running finishes; this period starts none.
        m_form.ThreadAutoSaveAction->Start();
        return;
    }
    if (hooks().AutoBackupTestFolderExists)
        hooks().AutoBackupTestFolderExists();
}

void Window1::ThreadAutoSaveAction_Run() {
    if (hooks().AutoSaveActionByThread)
        hooks().AutoSaveActionByThread();
}

void Window1::URLCheckUpdatesTimer_Action() {
    SystemLog::error(QStringLiteral("VDLog : Check For Update"));
    m_form.URLCheckForUpdates->Window1UpdateRequestWasAutomaic = true;
    if (hooks().checkForUpdates)
        hooks().checkForUpdates(true);
}

void Window1::SyncMarkersTimer_Action() {
    if (m_state.SyncMarkers && !m_state.mIsPlaying && !m_form.SyncMarkersThread->isRunning())
        m_form.SyncMarkersThread->Start();
}

void Window1::SyncMarkersThread_Run() {
    if (hooks().SyncMarkersNow && hooks().SyncMarkersNow())
        m_form.SyncMarkersThread->AddUserInterfaceUpdate({{QStringLiteral("UpdateListbox"), 1}});
}

void Window1::SyncMarkersThread_UserInterfaceUpdate(const QList<QVariantMap>& items) {
    for (const QVariantMap& item : items)
        if (item.contains(QStringLiteral("UpdateListbox")))
            m_markers->UpdateMarkersToListbox();
}

// ---- what the core and the model read of the window ----

bool Window1::hasLoadedTrack() const {
    return m_state.LoadedTrack != nullptr;
}

qint64 Window1::loadedTrackId() const {
    return m_state.LoadedTrack ? m_state.LoadedTrack->dbIndexID : 0;
}

qint64 Window1::loadedTrackFrameRate() const {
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
    if (ITrackEditorOpener* opener = Services::trackEditorOpener())
        opener->openNewTrackEditor();
}
