#pragma once

#include "app/IMenuHandler.h"
#include "controls/IDialogs.h"
#include "mainwindow/frame/IWindow1Application.h"

#include <QObject>
#include <QString>
#include <functional>

class IMainWindowHost;
class IProjectDialogs;
class IStartWindowHost;
class QWidget;

// The one application object: start-up and quit, the project operations
// new, open and save with their save questions, the remembered frame of the
// main window, and the three menu items the application answers when no
// window does. Its save-state flags live in App() (core/global/Services.h):
// SaveNeeded, AllowSave, and SaveHandled, the flag that the main window's
// coming close has had its save question answered already.
//
// It is the main window's application (IWindow1Application) and installs
// itself as such when it is created. The save question of a closing main
// window is the window's own (Window1::Event_CancelClose); the object asks
// only the questions of new and open, before it closes the window.
class AppObject : public QObject, public IMenuHandler, public IWindow1Application {
    Q_OBJECT
public:
    static AppObject& instance();

    // The windows and dialogs the object works with.
    void setMainWindowHost(IMainWindowHost* host) { mMainWindow = host; }
    IMainWindowHost* mainWindowHost() const { return mMainWindow; }
    void setStartWindowHost(IStartWindowHost* host) { mStartWindow = host; }
    IStartWindowHost* startWindowHost() const { return mStartWindow; }
    void setDialogs(IProjectDialogs* dialogs) { mDialogs = dialogs; }
    IProjectDialogs* dialogs() const { return mDialogs; }
    // What ends the event loop once quitting is certain (QCoreApplication::quit
    // unless a test sets its own).
    void setQuitFunction(std::function<void()> quit) { mQuit = std::move(quit); }
    // Whether the system's appearance is dark (asked once at start-up).
    void setSystemDarkQuery(std::function<bool()> query) { mSystemIsDark = std::move(query); }
    // Shows the debug log window (development builds only).
    void setDebugLogOpener(std::function<void()> opener) { mOpenDebugLog = std::move(opener); }

    // "v" + major + "." + minor version.
    static QString kAppVersion();

    // Start-up: font name, the dark-appearance flag, and the debug log window
    // in a development build. The start window is opened by the caller.
    void Event_Open();
    // The quit clean-up. Returns false: quitting goes on.
    bool Event_CancelClose();
    void Event_NewDocument();
    // A project file handed to the program (its argument) opens as a project.
    void Event_OpenDocument(const QString& file);
    // New Project and Open Recent... show the start window; while a main
    // window shows a project they are its own items (FileNewProject,
    // FileRecentProjects), with its save question and close first.
    bool _FileNewProject_Action();
    bool _FileOpenProject_Action();
    bool _FileOpenRecent_Action();
    // Whether a main window is open on a project that has not begun to
    // close: the working database is that project, which the start window
    // must not replace.
    bool mainWindowShowsProject() const;

    // Starts a new project. False when it stopped (the question was
    // cancelled, its save failed, or the main window stayed open).
    bool fileNewMenu() override;
    // Opens a project file, asking for one when file is empty. A file the
    // load cannot open is reported and changes nothing. False when it stopped
    // or the load failed.
    bool fileOpenMenu(const QString& file = QString()) override;
    // Saves into the current project file (quick) or a chosen one. False when
    // cancelled or the write failed; the unsaved-changes flag then stays.
    bool fileSaveAs(bool quick) override;

    // The quit request (the quit item, closing the start window): closes the
    // main window with its question, and only when that went through runs the
    // clean-up and ends the event loop. False when quitting was cancelled.
    bool requestQuit();
    // The quit item: any modal windows close first, then the quit request.
    void quitAfterModalWindows();
    // Runs the action once every modal window has closed (at once when none
    // is open); nothing runs when one refuses to close.
    void afterModalWindows(std::function<void()> action);

    // Deletes every folder directly inside the application's data folder
    // (folder empty: the real one); files and symbolic links there stay, and
    // so do the folders another program that still runs holds the lock of.
    static void CleanupApplicationSupport(const QString& folder = QString());
    // Deletes a folder with everything in it, never following a symbolic
    // link. 0 on success, else the first error code (errno) met.
    static qint64 DeleteEntireFolder(const QString& folder, bool continueIfErrors);

    // IWindow1Application: the start window, the remembered frame (a null
    // rectangle while none is remembered), the answered-question flag
    // (App().SaveHandled) and the main menu bar.
    void showStartWindow() override;
    void closeStartWindow() override;
    QRect RecallWindow1Dimentions() const override;
    void StoreWindow1Dimentions(const QRect& frame) override;
    bool SaveProtectionHandledByFileOpen() const override;
    void setSaveProtectionHandledByFileOpen(bool handled) override;
    void installMainMenuBar(QMainWindow* window) override;

    // IMenuHandler: FileNewProject, FileOpenProject, FileOpenRecent, FileQuit.
    bool hasMenuHandler(const QString& itemName) const override;
    bool handleMenuItem(const QString& itemName) override;

    // The remembered frame of the main window (memory only; 0 at start).
    qint64 Window1Height = 0;
    qint64 Window1Width = 0;
    qint64 Window1Top = 0;
    qint64 Window1Left = 0;

private:
    AppObject();
    QWidget* frontWindow() const;
    // The start window, reached through the main window's item of that name
    // while a main window shows a project.
    void leaveProjectForStartWindow(const QString& mainWindowItem);
    // Asks a save question; false when the operation must stop (cancelled,
    // or the save it led to failed). answered tells whether a save or
    // "Don't Save" was chosen.
    bool askToSave(const QString& message, bool* answered);
    MessageDialogRequest saveQuestion(const QString& message, const QString& saveCaption) const;
    void abandonFailedLoad();
    // True when the load can open the file; otherwise tells the user which
    // file and why not, and changes nothing.
    bool projectFileOpens(const QString& file);

    IMainWindowHost* mMainWindow = nullptr;
    IStartWindowHost* mStartWindow = nullptr;
    IProjectDialogs* mDialogs = nullptr;
    std::function<void()> mQuit;
    std::function<bool()> mSystemIsDark;
    std::function<void()> mOpenDebugLog;
    bool mCleanedUp = false;
};
