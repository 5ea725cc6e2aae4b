#include "app/AppObject.h"

#include "app/IMainWindowHost.h"
#include "app/IProjectDialogs.h"
#include "app/IStartWindowHost.h"
#include "app/MainMenuBar.h"
#include "controls/IDialogs.h"
#include "core/autobackup/ProcessAutoSave.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/frame/Window1.h"
#include "model/WorkingFolderLock.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const QString kExplanation = QStringLiteral("If you don't save, any changes will be lost.");

fs::path toPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromPath(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

} // namespace

AppObject::AppObject() {
    Window1::setApplication(this);
}

AppObject& AppObject::instance() {
    static AppObject* object = new AppObject();
    return *object;
}

QString AppObject::kAppVersion() {
    return QStringLiteral("v") + QString::number(App().MajorVersion) + QLatin1Char('.') +
           QString::number(App().MinorVersion);
}

// ---------------------------------------------------------------- events

void AppObject::Event_Open() {
    ModuleGlobal::cFontName = QStringLiteral("Avenir");
    // The windows force the dark look only while the system is not dark itself.
    if (mSystemIsDark && mSystemIsDark())
        ModuleGlobal::ForceDarkModeAlways = false;
    if (App().StageCode == 0 && mOpenDebugLog)
        mOpenDebugLog();
}

bool AppObject::Event_CancelClose() {
    CleanupApplicationSupport();
    return false;
}

void AppObject::Event_NewDocument() {
    showStartWindow();
}

void AppObject::Event_OpenDocument(const QString& file) {
    fileOpenMenu(file);
}

bool AppObject::_FileNewProject_Action() {
    leaveProjectForStartWindow(QStringLiteral("FileNewProject"));
    return true;
}

bool AppObject::_FileOpenProject_Action() {
    fileOpenMenu();
    return true;
}

bool AppObject::_FileOpenRecent_Action() {
    leaveProjectForStartWindow(QStringLiteral("FileRecentProjects"));
    return true;
}

bool AppObject::mainWindowShowsProject() const {
    // The flag drops as the main window's close begins: from then on the
    // project is being left, and the start window may take over.
    return ModuleGlobal::Window1IsOpen && mMainWindow && mMainWindow->isMainWindowOpen();
}

void AppObject::leaveProjectForStartWindow(const QString& mainWindowItem) {
    // An open project is left the main window's own way, whichever window the
    // item was chosen in: its save question, its close, then the start
    // window. Showing the start window under it would drop the project the
    // main window still shows. Whatever the main window's handler answers,
    // the item has been dealt with: after a cancelled question nothing else
    // may happen.
    if (mainWindowShowsProject()) {
        mMainWindow->handleMainWindowMenuItem(mainWindowItem);
        return;
    }
    showStartWindow();
}

bool AppObject::hasMenuHandler(const QString& itemName) const {
    return itemName == QLatin1String("FileNewProject") || itemName == QLatin1String("FileOpenProject") ||
           itemName == QLatin1String("FileOpenRecent") || itemName == QLatin1String("FileQuit");
}

bool AppObject::handleMenuItem(const QString& itemName) {
    // Each of these closes the main window or shows a window that can; chosen
    // in a modal window (the export window, the keyboard-shortcuts dialog, the
    // missing-media locator, the marker-type windows), it waits until that
    // window has closed, so that nothing goes from under its caller.
    if (itemName == QLatin1String("FileNewProject")) {
        afterModalWindows([this] { _FileNewProject_Action(); });
        return true;
    }
    if (itemName == QLatin1String("FileOpenProject")) {
        afterModalWindows([this] { _FileOpenProject_Action(); });
        return true;
    }
    if (itemName == QLatin1String("FileOpenRecent")) {
        afterModalWindows([this] { _FileOpenRecent_Action(); });
        return true;
    }
    if (itemName == QLatin1String("FileQuit")) {
        quitAfterModalWindows();
        return true;
    }
    return false;
}

void AppObject::quitAfterModalWindows() {
    afterModalWindows([this] { requestQuit(); });
}

void AppObject::afterModalWindows(std::function<void()> action) {
    // The modal window closes as by its own close button, and the action runs
    // once its modal loop has returned.
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal) {
        action();
        return;
    }
    modal->close();
    QTimer::singleShot(0, qApp, [this, modal, action = std::move(action)]() mutable {
        // A window that refused to close keeps everything as it was.
        if (modal && modal->isVisible())
            return;
        afterModalWindows(std::move(action));
    });
}

// ---------------------------------------------------------------- windows

QWidget* AppObject::frontWindow() const {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (mMainWindow && mMainWindow->mainWindowWidget())
        return mMainWindow->mainWindowWidget();
    return mStartWindow ? mStartWindow->startWindowWidget() : nullptr;
}

void AppObject::showStartWindow() {
    if (mStartWindow)
        mStartWindow->showStartWindow();
}

void AppObject::closeStartWindow() {
    if (mStartWindow)
        mStartWindow->closeStartWindow();
}

void AppObject::StoreWindow1Dimentions(const QRect& frame) {
    Window1Height = frame.height();
    Window1Width = frame.width();
    Window1Top = frame.y();
    Window1Left = frame.x();
}

QRect AppObject::RecallWindow1Dimentions() const {
    // The main window applies a frame only when one was remembered.
    if (Window1Height <= 0)
        return QRect();
    return QRect(static_cast<int>(Window1Left), static_cast<int>(Window1Top), static_cast<int>(Window1Width),
                 static_cast<int>(Window1Height));
}

bool AppObject::SaveProtectionHandledByFileOpen() const {
    return App().SaveHandled;
}

void AppObject::setSaveProtectionHandledByFileOpen(bool handled) {
    App().SaveHandled = handled;
}

void AppObject::installMainMenuBar(QMainWindow* window) {
    MainMenuBar::instance().installOn(window);
}

// ---------------------------------------------------------------- save questions

MessageDialogRequest AppObject::saveQuestion(const QString& message, const QString& saveCaption) const {
    MessageDialogRequest request;
    request.activeWindow = frontWindow();
    request.message = message;
    request.explanation = kExplanation;
    request.actionButton.caption = saveCaption;
    request.alternateActionButton.caption = QStringLiteral("Don't Save");
    request.alternateActionButton.color = ModuleGlobal::uiColour6_ButtonDelete;
    return request;
}

bool AppObject::askToSave(const QString& message, bool* answered) {
    *answered = false;
    const QString button = Dialogs::get().messageDialog(
        saveQuestion(message, App().AllowSave ? QStringLiteral("Save") : QStringLiteral("Save As...")));
    if (button == QLatin1String("CancelButton"))
        return false;
    if (button == QLatin1String("ActionButton")) {
        *answered = true;
        // A save that was cancelled or failed stops the operation: the
        // changes would be lost otherwise.
        return fileSaveAs(App().AllowSave);
    }
    if (button == QLatin1String("AlternateActionButton"))
        *answered = true;
    return true;
}

// ---------------------------------------------------------------- new, open, save

bool AppObject::fileNewMenu() {
    bool answered = false;
    if (App().SaveNeeded &&
        !askToSave(QStringLiteral("Do you want to save before starting a new project"), &answered))
        return false;
    // The question has been answered here; the main window's close must not
    // ask it a second time.
    if (answered)
        App().SaveHandled = true;
    // The main window's close remembers its frame; its open handling
    // applies it again.
    if (mMainWindow && !mMainWindow->closeMainWindow()) {
        App().SaveHandled = false;
        return false;
    }
    ModuleGlobal::globalDbFile.clear();
    ModuleGlobal::log(QStringLiteral("Closing window1"));
    ModuleDatabase::RemoveAllRowsAllTables();
    ModuleUndoStack::uClearOutUndoStack();
    ModuleDatabase::dbaCreateDefaultMarkerTypes();
    if (mMainWindow)
        mMainWindow->showMainWindow();
    App().AllowSave = false;
    App().SaveNeeded = false;
    App().SaveHandled = false;
    return true;
}

bool AppObject::projectFileOpens(const QString& file) {
    const QString problem = ModuleDatabase::projectFileProblem(file);
    if (problem.isEmpty())
        return true;
    SystemLog::warning(QStringLiteral("Not opened: ") + file + QStringLiteral(": ") + problem);
    ModuleGlobal::MessageBoxPro(ModuleDatabase::cannotOpenMessage(file, problem));
    return false;
}

bool AppObject::fileOpenMenu(const QString& file) {
    // A file handed to the program (its argument, a recent project) that
    // cannot be opened is refused before anything is asked or closed: the
    // project in memory stays as it was.
    if (!file.isEmpty() && !projectFileOpens(QFileInfo(file).absoluteFilePath()))
        return false;
    bool answered = false;
    const bool asked = App().SaveNeeded && !ModuleGlobal::globalDbFile.isEmpty();
    if (asked) {
        if (!askToSave(QStringLiteral("Do you want to save before opening a different project?"), &answered))
            return false;
        if (answered)
            App().SaveHandled = true;
    }
    QString chosen = file;
    if (chosen.isEmpty()) {
        chosen = mDialogs ? mDialogs->chooseProjectToOpen(frontWindow()) : QString();
        if (chosen.isEmpty()) {
            // Nothing was opened: the next close asks its question again.
            App().SaveHandled = false;
            return false;
        }
    }
    // Kept apart from the current file until the main window has closed: a
    // save in its close question must not change which file is opened.
    chosen = QFileInfo(chosen).absoluteFilePath();
    // A file chosen in the dialog is checked before the main window goes,
    // and so is one that waited through a save question (time enough for it
    // to go or change).
    if ((file.isEmpty() || asked) && !projectFileOpens(chosen)) {
        App().SaveHandled = false;
        return false;
    }
    if (ModuleGlobal::Window1IsOpen && mMainWindow && !mMainWindow->closeMainWindow()) {
        // The user kept the main window: its project stays in memory.
        App().SaveHandled = false;
        return false;
    }
    ModuleGlobal::log(QStringLiteral("Closing window1"));
    ModuleDatabase::RemoveAllRowsAllTables();
    ModuleUndoStack::uClearOutUndoStack();
    ModuleGlobal::globalDbFile = chosen;
    if (!ModuleDatabase::dbaLoadFromFile()) {
        abandonFailedLoad();
        return false;
    }
    // Every marker is stored unselected after an open.
    ModuleDatabase::dbaUpdateSQL(QStringLiteral("UPDATE MARKERS SET M_SELECTED = ?"),
                                 {QStringLiteral("False")});
    // The project is as its file holds it, once its markers are unselected.
    // The main window's first track load comes after: a moved media file
    // found there (in the locator window or by the load's own search) gives
    // the project a new place for it, a change to be saved like any other.
    App().SaveNeeded = false;
    if (!ModuleGlobal::Window1IsOpen && mMainWindow)
        mMainWindow->showMainWindow();
    App().AllowSave = true;
    if (ModuleGlobal::mPreferences)
        ModuleGlobal::mPreferences->InsertRecentFile();
    // The backup timer of the window just shown, from the preferences; no
    // backup is made now.
    ModuleGlobal::ProcessAutoSave(false);
    App().SaveHandled = false;
    if (mMainWindow)
        mMainWindow->setUnsavedChangesMark(App().SaveNeeded);
    return true;
}

void AppObject::abandonFailedLoad() {
    // Nothing of the unreadable file stays: no rows, no current file that a
    // quick save could write over, no entry in the recent projects.
    ModuleDatabase::RemoveAllRowsAllTables();
    ModuleGlobal::globalDbFile.clear();
    App().AllowSave = false;
    App().SaveNeeded = false;
    App().SaveHandled = false;
    showStartWindow();
}

bool AppObject::fileSaveAs(bool quick) {
    QString target;
    if (quick && !ModuleGlobal::globalDbFile.isEmpty()) {
        target = ModuleGlobal::globalDbFile;
    } else {
        target = mDialogs ? mDialogs->chooseProjectSaveTarget(frontWindow()) : QString();
        if (target.isEmpty())
            return false;
        target = QFileInfo(target).absoluteFilePath();
        if (QFileInfo(target).suffix() != QLatin1String("vdlop"))
            target += QStringLiteral(".vdlop");
    }
    const QString previous = ModuleGlobal::globalDbFile;
    ModuleGlobal::globalDbFile = target;
    // The write goes to a temporary file beside the target, renamed over it
    // only once complete: a failed save leaves the old file as it was.
    const bool written = ModuleDatabase::dbaBackupToFile(false);
    if (!written) {
        // The failure has been reported; the project keeps its file and its
        // unsaved changes.
        ModuleGlobal::globalDbFile = previous;
        if (mMainWindow)
            mMainWindow->setUnsavedChangesMark(App().SaveNeeded);
        return false;
    }
    App().AllowSave = true;
    App().SaveNeeded = false;
    if (mMainWindow) {
        mMainWindow->SetWindow1Title();
        mMainWindow->setUnsavedChangesMark(App().SaveNeeded);
    }
    if (ModuleGlobal::mPreferences)
        ModuleGlobal::mPreferences->InsertRecentFile();
    // The project may have just got its file: timed backups can start.
    ModuleGlobal::ProcessAutoSave(false);
    return true;
}

// ---------------------------------------------------------------- quit

bool AppObject::requestQuit() {
    App().Quitting = true;
    if (mMainWindow && mMainWindow->isMainWindowOpen() && !mMainWindow->closeMainWindow()) {
        App().Quitting = false;
        return false;
    }
    // Quitting is certain now: the working folders may go.
    Event_CancelClose();
    if (mStartWindow)
        mStartWindow->closeStartWindow();
    if (mQuit)
        mQuit();
    else
        QCoreApplication::quit();
    return true;
}

// ---------------------------------------------------------------- clean-up

void AppObject::CleanupApplicationSupport(const QString& folder) {
    // This program's folders go now; another program's stay while it runs.
    WorkingFolderLock::releaseAll();
    const QString root = folder.isEmpty() ? XmlWritePrefs::applicationDataFolder() : folder;
    if (root.isEmpty())
        return;
    std::error_code ec;
    QList<fs::directory_entry> entries;
    for (fs::directory_iterator it(toPath(root), ec), end; !ec && it != end; it.increment(ec))
        entries << *it;
    for (const fs::directory_entry& entry : std::as_const(entries)) {
        const QString path = fromPath(entry.path());
        SystemLog::info(QStringLiteral("Deleting folder ") + path);
        // Only real folders: a symbolic link here, even to a folder, is not
        // followed and stays, so nothing outside this folder is touched.
        std::error_code statusError;
        if (entry.symlink_status(statusError).type() != fs::file_type::directory)
            continue;
        const WorkingFolderLock::Removal removal = WorkingFolderLock::removeUnlessInUse(
            path, [&path] { return DeleteEntireFolder(path, false) == 0; });
        if (removal == WorkingFolderLock::Removal::InUse)
            SystemLog::info(QStringLiteral("Kept: another program that runs uses it"));
        else if (removal == WorkingFolderLock::Removal::Removed)
            SystemLog::info(QStringLiteral("Deleted"));
    }
    WorkingFolderLock::removeLeftOverLocks(root);
}

qint64 AppObject::DeleteEntireFolder(const QString& folder, bool continueIfErrors) {
    if (folder.isEmpty())
        return 0;
    const fs::path root = toPath(folder);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(root, ec);
    if (ec || !fs::exists(status))
        return 0;
    if (status.type() != fs::file_type::directory) {
        // A link or file given as the folder: it goes, its target stays.
        fs::remove(root, ec);
        return ec ? ec.value() : 0;
    }
    QList<fs::path> folders;
    QList<fs::path> files;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        // Links count as files: the link itself is deleted, never followed.
        if (it->symlink_status(statusError).type() == fs::file_type::directory)
            folders << it->path();
        else
            files << it->path();
    }
    if (ec)
        return ec.value();
    qint64 firstError = 0;
    for (const fs::path& file : std::as_const(files)) {
        std::error_code removeError;
        fs::remove(file, removeError);
        if (removeError) {
            if (!continueIfErrors)
                return removeError.value();
            if (firstError == 0)
                firstError = removeError.value();
        }
    }
    for (const fs::path& sub : std::as_const(folders)) {
        const qint64 result = DeleteEntireFolder(fromPath(sub), continueIfErrors);
        if (result != 0) {
            if (!continueIfErrors)
                return result;
            if (firstError == 0)
                firstError = result;
        }
    }
    if (firstError != 0)
        return firstError;
    fs::remove(root, ec);
    return ec ? ec.value() : 0;
}
