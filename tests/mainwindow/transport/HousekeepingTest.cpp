// The main window's timers that nothing starts, and the developer test
// buttons that only a development build has.
#include "TransportFixture.h"

#include "controls/Appearance.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "controls/IconTransportPlayPause.h"
#include "mainwindow/frame/FormCanvas.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1Hooks.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"

#include <QDir>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// Timers are tested by setting a run mode and calling fire() by hand, buttons by click(); the
// outcome is then read from the window state, the shown messages, the counted app calls or the
// collected log lines. Whether the buttons exist is settled while the window is opened, so a test
// that depends on the stage code sets it first. The log, the hooks, the dark-mode switch and the
// stage code are global and outlive a test's window, which is why TearDown() puts them back.
class LinesLog : public IDevLog {
public:
    // Appends in spite of the method's name, so lines.first() is the oldest line and not the
    // newest.
    void insertTopRow(const QString& line) override { lines << line; }
    QStringList lines;
};

class Housekeeping : public TransportFixture {
protected:
    // Undoes the global settings whether or not the test changed them, so that the next test
    // starts from the same ground.
    void TearDown() override {
        // The log is a member of this fixture; the global pointer would dangle once the fixture is
        // destroyed.
        Services::setDevLog(nullptr);
        setSystemIsInDarkMode(false);
        // The hooks hold lambdas that capture locals of the test body by reference, and those
        // locals are already gone here.
        Window1::hooks().openKeyboardShortcutsDialog = nullptr;
        Window1::hooks().importMarkersFile = nullptr;
        TransportFixture::TearDown();
        // Reset last, so the base teardown still runs under the stage code the test's window was
        // opened with.
        App().StageCode = VARDELOS_STAGE_CODE;
    }
    // The window of a development build.
    Window1* openDevelopmentWindow() {
        // Has to come before openWithTrack(): the buttons are made, or left out, while the window
        // is being built.
        App().StageCode = 0;
        Services::setDevLog(&devLog);
        return openWithTrack();
    }
    LinesLog devLog;
};

} // namespace

TEST_F(Housekeeping, TheTimersNothingStartsAreThereOffWithTheirPeriods) {
    openWithTrack();
    const struct {
        ModeTimer* timer;
        const char* name;
        int period;
    } timers[] = {
        {form().TimerTransportMarkersToTrig, "TimerTransportMarkersToTrig", 1000},
        {form().TimerMediaSyncTest, "TimerMediaSyncTest", 500},
        {form().TimerWindowsCanvasUpdater, "TimerWindowsCanvasUpdater", 1},
        {form().TimerWindowsMediaPlayerUpdater, "TimerWindowsMediaPlayerUpdater", 325},
    };
    for (const auto& t : timers) {
        SCOPED_TRACE(t.name);
        // Stops here on a missing timer, as the checks below dereference it.
        ASSERT_NE(t.timer, nullptr);
        EXPECT_EQ(t.timer->objectName(), QLatin1String(t.name));
        EXPECT_EQ(t.timer->Period(), t.period);
        EXPECT_EQ(t.timer->runMode(), ModeTimer::Off);
    }
    // Playing starts none of them.
    window->transport().TransportController(ModuleGlobal::TransportControlPlay);
    for (const auto& t : timers)
        EXPECT_EQ(t.timer->runMode(), ModeTimer::Off) << t.name;
}

// With the player at 10 s, the marker at 3 s lies behind and the one at 20 s lies ahead, so one of
// the two is left.
TEST_F(Housekeeping, TheUpcomingMarkersTimerRebuildsTheListFromThePlayer) {
    openWithTrack();
    addMarker(3.0, 0);
    addMarker(20.0, 0);
    rebuildList();
    // Set on the player itself and not by a seek, so the list can come out right only if the tick
    // asks the player.
    primary()->mPosition = 10.0;
    // Emptied so that whatever is found below was put there by the tick.
    state().mMarkersToTrig.clear();
    // Nothing starts it: started here for one tick.
    form().TimerTransportMarkersToTrig->setRunMode(ModeTimer::Single);
    form().TimerTransportMarkersToTrig->fire();
    ASSERT_EQ(state().mMarkersToTrig.size(), 1);
    EXPECT_EQ(state().mMarkersToTrig.first()->markerPositionSeconds, 20.0);
}

// The offset is the primary player's position minus the left one's: 4.0 - 4.0 logs nothing, 4.0 -
// 3.5 logs 0.5.
TEST_F(Housekeeping, TheSyncTestLogsTheOffsetOfTheAudioPlayerOnlyWhenThereIsOne) {
    openDevelopmentWindow();
    primary()->mPosition = 4.0;
    primaryLeft()->mPosition = 4.0;
    // The log was already attached while the window opened, so lines from the opening are dropped
    // first.
    devLog.lines.clear();
    form().TimerMediaSyncTest->setRunMode(ModeTimer::Multiple);
    form().TimerMediaSyncTest->fire();
    EXPECT_TRUE(devLog.lines.filter(QStringLiteral("SYNC OFFSET")).isEmpty());
    primaryLeft()->mPosition = 3.5;
    form().TimerMediaSyncTest->fire();
    // Filtered because the log may hold other lines; the first, silent tick must not have added
    // one of this kind.
    const QStringList lines = devLog.lines.filter(QStringLiteral("SYNC OFFSET"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" : SYNC OFFSET = 0.5"))) << lines.first().toStdString();
}

TEST_F(Housekeeping, ADeliveredBuildHasNoDeveloperButtons) {
    App().StageCode = 2;
    openWithTrack();
    EXPECT_EQ(form().PushButton1, nullptr);
    EXPECT_EQ(form().PushButton4, nullptr);
    // Searches the widget tree too: a button that was made but never stored in the form would pass
    // the null checks above.
    EXPECT_TRUE(window->findChildren<QPushButton*>(QStringLiteral("PushButton4")).isEmpty());
    // Reached some other way, a handler does nothing there.
    int opened = 0;
    Window1::hooks().openKeyboardShortcutsDialog = [&] { ++opened; };
    // Calls the handler directly, as there is no button to click; the stage code alone must keep
    // it from the hook.
    window->transport().PushButton3_Action();
    EXPECT_EQ(opened, 0);
}

TEST_F(Housekeeping, ADevelopmentBuildHasTheFourInvisibleButtonsInTheTransportBar) {
    openDevelopmentWindow();
    const struct {
        QPushButton* button;
        const char* name;
        const char* caption;
    } buttons[] = {
        {form().PushButton1, "PushButton1", "Light Mode Test"},
        {form().PushButton2, "PushButton2", "Dark Mode Test"},
        {form().PushButton3, "PushButton3", "Shortcut Test"},
        {form().PushButton4, "PushButton4", "IMPORT"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        ASSERT_NE(b.button, nullptr);
        EXPECT_EQ(b.button->objectName(), QLatin1String(b.name));
        EXPECT_EQ(b.button->text(), QLatin1String(b.caption));
        EXPECT_EQ(b.button->height(), 20);
        EXPECT_FALSE(b.button->isVisible());
        // Within the transport bar, placed as its other controls are.
        EXPECT_EQ(b.button->parentWidget(), form().IconTransportPlayPause1->parentWidget());
        // geometry() is given in the parent's coordinates, so this comparison relies on the
        // toolbar group and the button sharing a parent.
        EXPECT_TRUE(form().grpCanvasTopToolbar1->geometry().contains(b.button->geometry()));
    }
}

TEST_F(Housekeeping, TheModeTestsStartANewProjectOnlyOnALightSystem) {
    openDevelopmentWindow();
    setSystemIsInDarkMode(true);
    // click() works on a hidden button, since Qt refuses it only when the button is disabled.
    form().PushButton1->click();
    form().PushButton2->click();
    // One message for each of the two clicks, and neither gets as far as the new project.
    EXPECT_EQ(messages.pro, QStringList(2, QStringLiteral("This can only be tested if the OS is set to Light Mode")));
    EXPECT_EQ(app.count(QStringLiteral("fileNewMenu")), 0);

    setSystemIsInDarkMode(false);
    // Starts from true so that the first button has something to clear; the second then has to set
    // it again.
    ModuleGlobal::ForceDarkModeAlways = true;
    form().PushButton1->click();
    EXPECT_FALSE(ModuleGlobal::ForceDarkModeAlways);
    EXPECT_EQ(app.count(QStringLiteral("fileNewMenu")), 1);
    form().PushButton2->click();
    EXPECT_TRUE(ModuleGlobal::ForceDarkModeAlways);
    // The count adds up over the test: one new project from each button.
    EXPECT_EQ(app.count(QStringLiteral("fileNewMenu")), 2);
}

TEST_F(Housekeeping, TheShortcutTestOpensTheKeyboardShortcutsDialog) {
    openDevelopmentWindow();
    int opened = 0;
    Window1::hooks().openKeyboardShortcutsDialog = [&] { ++opened; };
    form().PushButton3->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(Housekeeping, TheImportReadsTheDesktopFileAndReportsWhyItCouldNot) {
    openDevelopmentWindow();
    QStringList asked;
    QString answer;
    // answer is captured by reference, so changing it later changes what the next import reports.
    // A text returned here is the reason for a failure.
    Window1::hooks().importMarkersFile = [&](const QString& path) {
        asked << path;
        return answer;
    };
    form().PushButton4->click();
    const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
                                 .absoluteFilePath(QStringLiteral("markers_export.xml"));
    EXPECT_EQ(asked, QStringList{expected});
    EXPECT_TRUE(messages.pro.isEmpty());

    answer = QStringLiteral("there is no such file");
    form().PushButton4->click();
    ASSERT_EQ(messages.pro.size(), 1);
    // The message has to name both the file that was tried and the reason the hook gave.
    EXPECT_TRUE(messages.pro.first().contains(expected));
    EXPECT_TRUE(messages.pro.first().contains(QStringLiteral("there is no such file")));
}
