#pragma once

#include "app/DocumentHandOver.h"
#include "app/FileRevealer.h"
#include "app/ProjectDialogs.h"
#include "app/Window1Host.h"
#include "app/Window2.h"
#include "app/WindowSplash.h"

#include <QStringList>

class QApplication;

// Everything the program sets up before its event loop: the look, the
// services the data layer calls back into, the application object with its
// windows and dialogs, the work the main window's timers start, the start
// window, and a project given as the program's argument. Undone when it goes.
class ApplicationStartup {
public:
    // What must be set before the QApplication exists: the media backend is
    // GStreamer unless the user chose one (Qt 6.4's FFmpeg backend crashes
    // when the machine has no sound device).
    static void prepareEnvironment();

    explicit ApplicationStartup(QApplication& app);
    ~ApplicationStartup();
    ApplicationStartup(const ApplicationStartup&) = delete;
    ApplicationStartup& operator=(const ApplicationStartup&) = delete;

    // Opens the start window; a first argument names a project to open.
    // From then on, projects handed over by later starts open here too.
    void start(const QStringList& arguments);

    // A later start hands its project to the program that already runs:
    // true when the first argument names a project and a running program
    // took it, so this start ends.
    static bool handToRunningProgram(const QStringList& arguments);

    StartWindowHost& startWindow() { return mStartWindow; }
    Window1Host& mainWindow() { return mMainWindow; }

private:
    FileRevealer mRevealer;
    DebugLogSink mDebugLog;
    ProjectDialogs mDialogs;
    StartWindowHost mStartWindow;
    Window1Host mMainWindow;
    DocumentHandOver mHandOver;
};
