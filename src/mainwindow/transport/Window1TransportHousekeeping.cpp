// The main window's timers that nothing starts and its developer test
// buttons: kept apart from playback, which none of them takes part in.
#include "mainwindow/transport/Window1Transport.h"

#include "controls/Appearance.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/IWindow1Application.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"

#include <QDir>
#include <QPushButton>
#include <QStandardPaths>

// A second call would connect every signal again and each handler would then run twice, so this
// belongs to one-time set-up. Only PushButton1 is tested before all four buttons are wired, so the
// form must make the four together or not at all.
void Window1Transport::connectUnnumberedObjects() {
    using T = Window1Transport;
    Window1Form& f = w.form();
    connect(f.TimerTransportMarkersToTrig, &ModeTimer::Action, this, &T::TimerTransportMarkersToTrig_Action);
    connect(f.TimerMediaSyncTest, &ModeTimer::Action, this, &T::TimerMediaSyncTest_Action);
    connect(f.TimerWindowsCanvasUpdater, &ModeTimer::Action, this, &T::TimerWindowsCanvasUpdater_Action);
    connect(f.TimerWindowsMediaPlayerUpdater, &ModeTimer::Action, this,
            &T::TimerWindowsMediaPlayerUpdater_Action);
    // Made only in a development build.
    if (f.PushButton1) {
        connect(f.PushButton1, &QPushButton::clicked, this, &T::PushButton1_Action);
        connect(f.PushButton2, &QPushButton::clicked, this, &T::PushButton2_Action);
        connect(f.PushButton3, &QPushButton::clicked, this, &T::PushButton3_Action);
        connect(f.PushButton4, &QPushButton::clicked, this, &T::PushButton4_Action);
    }
}

void Window1Transport::TimerTransportMarkersToTrig_Action() {
    CreateMarkersToTrig();
}

void Window1Transport::TimerMediaSyncTest_Action() {
    const double primary = w.form().MoviePlayerPrimary->position();
    const double left = w.form().MoviePlayerPrimaryLeft->position();
    // An exact comparison of doubles: even the smallest difference is logged, and equal positions
    // log nothing. A positive offset means the primary player is ahead: 12.5 against 12.25 gives
    // "SYNC OFFSET = 0.25".
    if (primary != left)
        ModuleGlobal::log(QStringLiteral("SYNC OFFSET = ") + QString::number(primary - left));
}

void Window1Transport::TimerWindowsCanvasUpdater_Action() {
    w.form().canvasTimeline1->update();
    w.form().canvasTimelineScrollbar->update();
}

void Window1Transport::TimerWindowsMediaPlayerUpdater_Action() {}

void Window1Transport::modeTest(bool forceDark) {
    // The buttons act only in a development build, whatever reaches them.
    if (App().StageCode != 0)
        return;
    // Checked before the flag is written, so a refused test leaves ForceDarkModeAlways as it was.
    if (systemIsInDarkMode()) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("This can only be tested if the OS is set to Light Mode"));
        return;
    }
    // Set before fileNewMenu runs, so that the call already finds the new value. The flag is
    // global and is not put back afterwards; without an application object it still changes.
    ModuleGlobal::ForceDarkModeAlways = forceDark;
    if (IWindow1Application* application = Window1::application())
        application->fileNewMenu();
}

void Window1Transport::PushButton1_Action() {
    modeTest(false);
}

void Window1Transport::PushButton2_Action() {
    modeTest(true);
}

void Window1Transport::PushButton3_Action() {
    if (App().StageCode != 0)
        return;
    // The hook may be unset, in which case the button does nothing.
    if (Window1::hooks().openKeyboardShortcutsDialog)
        Window1::hooks().openKeyboardShortcutsDialog();
}

// Gives the full path, such as /home/me/Desktop/markers_export.xml for a Desktop at
// /home/me/Desktop, or an empty string when no absolute Desktop path is reported. Whether the file
// exists is not checked here.
QString Window1Transport::developerImportFile() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QDir::isAbsolutePath(desktop))
        return {};
    return QDir(desktop).absoluteFilePath(QStringLiteral("markers_export.xml"));
}

void Window1Transport::PushButton4_Action() {
    if (App().StageCode != 0 || !Window1::hooks().importMarkersFile)
        return;
    const QString file = developerImportFile();
    if (file.isEmpty()) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("No markers were imported: there is no Desktop folder."));
        return;
    }
    // The marker list is left as it is; the new markers show at its next
    // rebuild.
    const QString error = Window1::hooks().importMarkersFile(file);
    // An empty string from the hook means success, which shows no message. The closing full stop
    // is added here, so the hook's text should come without one.
    if (!error.isEmpty())
        ModuleGlobal::MessageBoxPro(QStringLiteral("No markers were imported from \"") + file +
                                    QStringLiteral("\": ") + error + QLatin1Char('.'));
}
