// The auto-backup and the preferences window installed into a real main
// window (with fake media players): the backup timer, the backup pass run
// by the timer, and the preferences that act on the main window at once.
#include "controls/IconGenericCycleButton.h"
#include "core/autobackup/AutoSaveActionByThread.h"
#include "core/autobackup/ProcessAutoSave.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/PassThread.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/support/FakeMoviePlayer.h"
#include "preferences/PreferencesFixture.h"
#include "preferences/PreferencesWindows.h"
#include "preferences/WindowPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>

using prefs_test::click;

namespace {

// Puts a real main window under the preferences, so that tests read the effect from the window's
// own timer and lists and not from recorded calls. The base fixture still supplies the temporary
// folder, the preferences and the scripted dialogs.
class PreferencesInMainWindow : public PreferencesFixture {
protected:
    void SetUp() override {
        PreferencesFixture::SetUp();
        // The application's own stand-ins instead of the recording ones.
        PreferencesMainWindow::set(nullptr);
        // Hooks and player factory are set before the window is made, so that it starts with the
        // fake players and an update check that does nothing.
        Window1::resetHooks();
        Window1::hooks().checkForUpdates = [](bool) {};
        Window1::setPlayerFactory([](MoviePlayerRole) { return new FakeMoviePlayer; });
        // Takes the place of the recording timer host from the base SetUp: backup calls now reach
        // the window's TimerAutoSave.
        installAutoBackup();
        window = Window1::instance();
        window->show();
    }
    // Goes from the outside in: the preferences windows first, as they may refer to the main
    // window, then the main window while its hooks and factory still stand, and the base last,
    // since it takes down the globals they use.
    void TearDown() override {
        deleteWindows();
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Window1::setPlayerFactory({});
        Window1::resetHooks();
        PreferencesFixture::TearDown();
    }
    ModeTimer& autoSaveTimer() { return *window->form().TimerAutoSave; }
    // Turns null if the window is deleted elsewhere, so the delete in TearDown cannot strike
    // twice.
    QPointer<Window1> window;
};

// Makes an empty file, or empties an existing one. A failed assertion leaves only this function;
// the calling test goes on.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

// Keeps 2 backups per project. With the new one "Show" has three, so the oldest, of 2001, goes.
// "Other" is a different project: its file stays although it is older still, which leaves three
// files in all.
TEST_F(PreferencesInMainWindow, TheTimerRunsThePassThatPrunes) {
    openProject();
    prefs().pAutoBackupIsRunning = true;
    prefs().pAutoBackupIntervalSeconds = 300;
    prefs().pAutoBackupNumber = 2;
    const QString backups = dir.file(QStringLiteral("Backups"));
    ASSERT_TRUE(QDir().mkpath(backups));
    for (const char* old : {"Show_2001-01-01T00t00t00_backup.vdlop", "Show_2002-01-01T00t00t00_backup.vdlop",
                            "Other_2000-01-01T00t00t00_backup.vdlop"})
        touch(QDir(backups).filePath(QString::fromLatin1(old)));

    ModuleGlobal::ProcessAutoSave(false);
    ASSERT_EQ(autoSaveTimer().runMode(), ModeTimer::Multiple);
    EXPECT_EQ(autoSaveTimer().Period(), 300000);

    ModuleGlobal::AutoBackupChangesToSave = true;
    // Fired by hand instead of waiting five minutes. The pass is then run by the next line, so it
    // is over before the folder is listed.
    autoSaveTimer().fire();
    ASSERT_TRUE(window->form().ThreadAutoSaveAction->runQueuedPass());

    const QStringList left = QDir(backups).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(left.size(), 3);
    EXPECT_EQ(left[0], QStringLiteral("Other_2000-01-01T00t00t00_backup.vdlop"));
    EXPECT_EQ(left[1], QStringLiteral("Show_2002-01-01T00t00t00_backup.vdlop"));
    // The new backup's name holds the time it was made, so it is matched by pattern. It sorts
    // last, as its year is later than 2002.
    EXPECT_TRUE(ModuleGlobal::AutoBackupNamePattern(QStringLiteral("Show")).match(left[2]).hasMatch());
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
}

TEST_F(PreferencesInMainWindow, TheTimerRestsWhileThePreferencesAreOpen) {
    openProject();
    prefs().pAutoBackupIsRunning = true;
    prefs().pAutoBackupIntervalSeconds = 60;
    ModuleGlobal::ProcessAutoSave(false);
    // Makes sure the timer runs beforehand; otherwise finding it off below would prove nothing.
    ASSERT_EQ(autoSaveTimer().runMode(), ModeTimer::Multiple);

    // Making the window is enough to stop the timer; it is never shown here.
    WindowPreferences* w = WindowPreferences::instance(window);
    EXPECT_EQ(autoSaveTimer().runMode(), ModeTimer::Off);
    click(w->buttonAutoBackup); // "5 Minutes": set up again at once
    EXPECT_EQ(autoSaveTimer().runMode(), ModeTimer::Multiple);
    EXPECT_EQ(autoSaveTimer().Period(), 300000);

    w->close();
    // Closing must leave the new 5 minutes running, and not bring back the 60 seconds from before.
    EXPECT_EQ(autoSaveTimer().runMode(), ModeTimer::Multiple);
    EXPECT_EQ(autoSaveTimer().Period(), 300000);
}

TEST_F(PreferencesInMainWindow, SettingsActOnTheMainWindowAtOnce) {
    WindowPreferences* w = WindowPreferences::instance(window);
    // The offset is checked as a change from here: one click moves the position back by 0.1 s.
    const double before = window->state().mLastPositionInSeconds;

    click(w->buttonVardeloRowHeight);
    EXPECT_EQ(window->form().ListboxMarkers->verticalHeader()->defaultSectionSize(), 20);
    click(w->buttonVardeloRowHeight);
    EXPECT_EQ(window->form().ListboxMarkers->verticalHeader()->defaultSectionSize(), 30);

    click(w->buttonShowOffset);
    EXPECT_DOUBLE_EQ(window->state().mLastPositionInSeconds, before - 0.1);

    // The step buttons and the track list follow without a fault.
    w->TextField1->setText(QStringLiteral("4"));
    click(w->buttonTrackNumbering);
    EXPECT_EQ(prefs().pSkipFrames1, 4);
}
