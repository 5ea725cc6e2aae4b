#pragma once

#include "app/DocumentHandOver.h"
#include "app/FileRevealer.h"
#include "app/ProjectDialogs.h"
#include "app/Window1Host.h"
#include "app/Window2.h"
#include "app/WindowSplash.h"

#include <QByteArrayList>
#include <optional>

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

    // While the QApplication is being made, a fatal error of the windowing
    // system (no display to reach, no platform plugin) ends the start with a
    // message and exit code 1 rather than an abort. Lifted once it exists, so
    // any later fatal error still aborts with its core dump.
    class PlatformStartGuard {
    public:
        PlatformStartGuard();
        ~PlatformStartGuard();
        PlatformStartGuard(const PlatformStartGuard&) = delete;
        PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
    };

    explicit ApplicationStartup(QApplication& app);
    ~ApplicationStartup();
    ApplicationStartup(const ApplicationStartup&) = delete;
    ApplicationStartup& operator=(const ApplicationStartup&) = delete;

    // The program's arguments as the bytes it was given (after the
    // QApplication took its own options out): a file name need not be text
    // in the system's encoding, and QCoreApplication::arguments() would
    // turn the bytes it cannot decode into another name.
    static QByteArrayList rawArguments(int argc, char** argv);

    // Opens the start window; a first argument names a project to open.
    // With the user's hand-over channel (claimed by handToRunningProgram),
    // later starts are served here from then on: their projects open, and a
    // start without one brings the front window forward.
    void start(const QByteArrayList& arguments, DocumentHandOver* handOver = nullptr);

    // One program per user: while one runs, a start hands it its project (or
    // asks it to come to the front) and ends. Returns this start's exit code
    // when it ends here; nothing when it is the user's program and goes on.
    // A running program that does not answer gets a message, never a second
    // program beside it.
    static std::optional<int> handToRunningProgram(DocumentHandOver& handOver, const QByteArrayList& arguments);
    // What the program does with a request of a later start: brings its
    // front window forward and opens the project handed over.
    static void serveHandOver(const DocumentHandOver::Request& request);

    StartWindowHost& startWindow() { return mStartWindow; }
    Window1Host& mainWindow() { return mMainWindow; }

private:
    FileRevealer mRevealer;
    DebugLogSink mDebugLog;
    ProjectDialogs mDialogs;
    StartWindowHost mStartWindow;
    Window1Host mMainWindow;
};
