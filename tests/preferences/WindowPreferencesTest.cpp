// The preferences window: what it shows for the stored preferences, what
// each control stores, the skip rows, the default fade, Restore Default,
// the auto-backup controls and closing.
#include "preferences/WindowPreferences.h"
#include "controls/IconGenericButton.h"
#include "controls/IconGenericCycleButton.h"
#include "controls/KitColor.h"
#include "core/autobackup/AutoSaveActionByThread.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/ShellPath.h"
#include "preferences/LeadingNumber.h"
#include "preferences/PreferencesCanvas.h"
#include "preferences/PreferencesFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using prefs_test::click;
using prefs_test::key;

namespace {

// Opens the window over prepared preferences, works its controls with simulated clicks and typing,
// and compares what they show with the preferences in memory and those written to the file. Calls
// to the main window, the backup timer and the folder chooser are recorded by the fixture and
// compared as lists. Preferences are set before openWindow(), because the window reads them while
// loading; a later change needs LoadPrefsToWindow(). Opening itself records a timer call, so tests
// that look at the timer clear its list first. A closed window is gone only after its deferred
// delete has been delivered.
class PreferencesWindow : public PreferencesFixture {
protected:
    // Returns the window that is already open if there is one, so a test that wants a freshly
    // loaded window has to close the old one first.
    WindowPreferences* openWindow() {
        window = WindowPreferences::instance();
        window->show();
        return window;
    }
    // Closes the window the given way and lets it go.
    void closeWindow() {
        window->close();
        // close() only schedules the destruction. Delivering the event here makes existing()
        // return null before the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Turns null when the window is destroyed, which the closing test relies on.
    QPointer<WindowPreferences> window;
};

// Tests compare the option's text, not its index, so a failure names the option.
QString shown(const IconGenericCycleButton* b) {
    return b->currentOption();
}

} // namespace

TEST_F(PreferencesWindow, DefaultPreferencesAsShown) {
    WindowPreferences* w = openWindow();

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Preferrences"));
    EXPECT_EQ(w->size(), QSize(900, 662));
    const struct {
        IconGenericCycleButton* button;
        const char* option;
    } expected[] = {
        {w->buttonAutoBackupOnOff, "Auto Backup Disabled"},
        {w->buttonAutoBackup, "1 Minute"},
        {w->buttonAutoBackupNumber, "3"},
        {w->buttonAutoBackupLocation, "'Backups' Subfolder"},
        {w->buttonLabelMarkersAtCreation, "Yes"},
        {w->buttonPauseTrackForLabelEntry, "Keep Playing"},
        {w->buttonAutoScrollCuelist, "Enabled"},
        {w->buttonVardeloRowHeight, "Double"},
        {w->buttonClockColorChange, "Enabled"},
        {w->buttonUseFadeTimesForMarkers, "Disabled"},
        {w->buttonSkip1, "Frames"},
        {w->buttonSkip2, "Seconds"},
        {w->buttonSkip3, "Frames"},
        {w->buttonTrackDefaultFrameRate, "30 FPS"},
        {w->buttonTrackNumbering, "'1.' Track Name"},
        {w->buttonShowOffset, "Enabled"},
        {w->buttonSkipToStart, "Yes"},
        {w->buttonAutoCheckForUpdates, "Automatically"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.option);
        EXPECT_EQ(shown(e.button), QString::fromUtf8(e.option));
    }
    // While auto-backup is off, its switch has the delete colour and the interval button is
    // greyed, whereas a skip button keeps the ordinary colour.
    EXPECT_EQ(w->buttonAutoBackupOnOff->ButtonColor, ModuleGlobal::uiColour6_ButtonDelete);
    EXPECT_EQ(w->buttonAutoBackup->ButtonColor, kPressedGrey);
    EXPECT_EQ(w->buttonSkip1->ButtonColor, kDefaultButtonColor);
    EXPECT_EQ(w->TextField1->text(), QStringLiteral("10"));
    EXPECT_EQ(w->TextField2->text(), QStringLiteral("1"));
    EXPECT_EQ(w->TextField3->text(), QStringLiteral("1"));
    // The fade field is hidden because fade times are disabled; the label entry button below is
    // visible because labelling at creation is on.
    EXPECT_TRUE(w->TextField4->isHidden());
    EXPECT_FALSE(w->Canvas4->isHidden());
    EXPECT_FALSE(w->Label20->isHidden());
    EXPECT_FALSE(w->buttonPauseTrackForLabelEntry->isHidden());
    // The backup button is hidden because auto-backup is off, the path and its chooser because the
    // location is the subfolder.
    EXPECT_TRUE(w->buttonBackupNow->isHidden());
    EXPECT_TRUE(w->LabelBackupLocation->isHidden());
    EXPECT_TRUE(w->buttonChooseLocation->isHidden());
    EXPECT_FALSE(w->Label8->isEnabled());
    EXPECT_FALSE(w->Label20->isEnabled());
    EXPECT_EQ(w->LabelBackupLocation->text(), QStringLiteral("Backup Location Filepath"));
    // The window's opening rests the backup timer and changes no preference.
    EXPECT_EQ(timer.calls, QStringList{"off"});
    EXPECT_FALSE(prefsFileWritten());
    // Filling the skip fields during loading must not alter the amounts they were filled from.
    EXPECT_EQ(prefs().pSkipFrames1, 10);
    EXPECT_EQ(prefs().pSkipSeconds2, 1);
    EXPECT_EQ(prefs().pSkipFrames3, 1);
}

TEST_F(PreferencesWindow, EachSettingStoresItsValueAndActsOnTheMainWindow) {
    WindowPreferences* w = openWindow();
    // One click and all its effects: the option then shown, a check on the stored value, the exact
    // calls the main window gets, and whether the file is written at once.
    struct Case {
        const char* what;
        IconGenericCycleButton* button;
        const char* option;
        // The checks capture the window by reference and run after the click, while the window is
        // still open.
        std::function<bool()> stored;
        QStringList mainWindowCalls;
        bool writesFile;
    };
    // The order of the rows matters. All cases share one window and each click moves a button to
    // its next option, so the frame rate goes from 30 to 25, 24 and then 1/1000. Rows for the same
    // button must stay in sequence.
    const Case cases[] = {
        {"label at creation off",
         w->buttonLabelMarkersAtCreation,
         "No",
         [&] { return !prefs().pLabelMarkersAtCreation && w->buttonPauseTrackForLabelEntry->isHidden(); },
         {},
         false},
        {"label at creation on",
         w->buttonLabelMarkersAtCreation,
         "Yes",
         [&] { return prefs().pLabelMarkersAtCreation && !w->buttonPauseTrackForLabelEntry->isHidden(); },
         {},
         false},
        {"pause for label",
         w->buttonPauseTrackForLabelEntry,
         "Pause Track",
         [&] { return prefs().pPausePlaybackForLabelEntry; },
         {},
         false},
        {"auto-scroll",
         w->buttonAutoScrollCuelist,
         "Disabled",
         [&] { return !prefs().pAutoScrollCuelist; },
         {},
         false},
        {"row height",
         w->buttonVardeloRowHeight,
         "Single",
         [&] { return prefs().pRowHeight == 20; },
         {"rowHeight 20"},
         false},
        {"row height back",
         w->buttonVardeloRowHeight,
         "Double",
         [&] { return prefs().pRowHeight == 30; },
         {"rowHeight 30"},
         false},
        {"clock colour",
         w->buttonClockColorChange,
         "Disabled",
         [&] { return !prefs().pClockColorChange; },
         {},
         false},
        {"fade timing",
         w->buttonUseFadeTimesForMarkers,
         "Enabled",
         [&] { return prefs().pUseFadeTimesForMarkers && !w->TextField4->isHidden(); },
         {},
         false},
        {"frame rate",
         w->buttonTrackDefaultFrameRate,
         "25 FPS",
         [&] { return prefs().pTrackDefaultFrameRate == 25; },
         {},
         false},
        {"frame rate 24",
         w->buttonTrackDefaultFrameRate,
         "24 FPS",
         [&] { return prefs().pTrackDefaultFrameRate == 24; },
         {},
         false},
        {"frame rate ms",
         w->buttonTrackDefaultFrameRate,
         "1/1000",
         [&] { return prefs().pTrackDefaultFrameRate == 1000; },
         {},
         false},
        {"numbering",
         w->buttonTrackNumbering,
         "'[1]' Track Name",
         [&] { return prefs().pTrackNumbering == QLatin1String("'[1]' Track Name"); },
         {"prefixes"},
         false},
        {"offset",
         w->buttonShowOffset,
         "Disabled",
         [&] { return !prefs().pShowOffset; },
         {"markerList", "clock"},
         true},
        {"skip to start",
         w->buttonSkipToStart,
         "No",
         [&] { return !prefs().pSkipToStartOnTrackChange; },
         {},
         false},
        {"updates",
         w->buttonAutoCheckForUpdates,
         "Never",
         [&] { return !prefs().pCheckForUpdatesAutomatically; },
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are emptied for each case, so calls or a file from the case before cannot
        // be counted here.
        mainWindowCalls.calls.clear();
        forgetPrefsFile();

        click(c.button);

        EXPECT_EQ(shown(c.button), QString::fromUtf8(c.option));
        EXPECT_TRUE(c.stored());
        EXPECT_EQ(mainWindowCalls.calls, c.mainWindowCalls);
        // Only the offset setting is written at once; the other cases here change just the memory.
        EXPECT_EQ(prefsFileWritten(), c.writesFile);
        if (c.writesFile) {
            // This check is tied to the offset, the one case that writes the file. A further case
            // with writesFile set would need a check of its own.
            EXPECT_FALSE(readPrefsFile()->pShowOffset);
        }
    }
}

TEST_F(PreferencesWindow, StoredValuesThatMatchNoOption) {
    // None of these values belongs to an option: the intervals on offer, for example, are 60, 300
    // and 900 seconds.
    prefs().pAutoBackupIntervalSeconds = 120;
    prefs().pAutoBackupNumber = 4;
    prefs().pTrackNumbering = QStringLiteral("Roman numerals");
    prefs().pRowHeight = 25;
    prefs().pTrackDefaultFrameRate = 48;
    prefs().pAutoBackupLocation = QStringLiteral("Overwrite Original File");
    WindowPreferences* w = openWindow();

    // Each button has its own fallback, and it need not be the first option: an interval of 120
    // shows "5 Minutes".
    EXPECT_EQ(shown(w->buttonAutoBackup), QStringLiteral("5 Minutes"));
    EXPECT_EQ(shown(w->buttonAutoBackupNumber), QStringLiteral("3"));
    EXPECT_EQ(shown(w->buttonTrackNumbering), QStringLiteral("'1.' Track Name"));
    EXPECT_EQ(shown(w->buttonVardeloRowHeight), QStringLiteral("Double"));
    EXPECT_EQ(shown(w->buttonTrackDefaultFrameRate), QStringLiteral("30 FPS"));
    EXPECT_EQ(shown(w->buttonAutoBackupLocation), QStringLiteral("Custom Location"));
    // The button falls back to "Custom Location", yet the path row stays hidden for this stored
    // text.
    EXPECT_TRUE(w->LabelBackupLocation->isHidden());
    // Nothing is stored until the user presses the button.
    EXPECT_EQ(prefs().pAutoBackupIntervalSeconds, 120);
    EXPECT_EQ(prefs().pAutoBackupNumber, 4);

    // A click steps on from the option shown, not from the stored value: "5 Minutes" goes to 15
    // minutes, which is 900 seconds, and "3" goes to 5.
    click(w->buttonAutoBackup);
    click(w->buttonAutoBackupNumber);
    click(w->buttonTrackNumbering);
    click(w->buttonVardeloRowHeight);
    EXPECT_EQ(prefs().pAutoBackupIntervalSeconds, 900);
    EXPECT_EQ(prefs().pAutoBackupNumber, 5);
    EXPECT_EQ(prefs().pTrackNumbering, QStringLiteral("'[1]' Track Name"));
    EXPECT_EQ(prefs().pRowHeight, 20);
}

TEST_F(PreferencesWindow, StoredTextsMatchOptionsIgnoringCase) {
    // The differing case must not stop the match, and the button then shows the option in its own
    // spelling.
    prefs().pTrackNumbering = QStringLiteral("'1-' TRACK NAME");
    prefs().pTrackDefaultFrameRate = 1000;
    prefs().pAutoBackupLocation = QStringLiteral("custom location");
    ModuleGlobal::AutoBackupFolderItem = dir.path();
    WindowPreferences* w = openWindow();

    EXPECT_EQ(shown(w->buttonTrackNumbering), QStringLiteral("'1-' Track Name"));
    EXPECT_EQ(shown(w->buttonTrackDefaultFrameRate), QStringLiteral("1/1000"));
    EXPECT_EQ(shown(w->buttonAutoBackupLocation), QStringLiteral("Custom Location"));
    // The path row appears as well, so the stored location is compared without regard to case
    // there too.
    EXPECT_FALSE(w->LabelBackupLocation->isHidden());
}

// ---- skip rows and the default fade ----

TEST_F(PreferencesWindow, SkipRowsKeepOneUnitAndFallBack) {
    WindowPreferences* w = openWindow();
    struct Case {
        int row;
        const char* text;
        int unit; // 0 frames, 1 seconds
        qint64 frames;
        qint64 seconds;
    };
    // Empty and zero amounts fall back to the row's default: 10 frames, 1 second or 1 frame. The
    // default brings its own unit with it, so row 1 with "0" in seconds stores 10 frames and 0
    // seconds. In each result one of the two amounts is 0.
    const Case cases[] = {
        {1, "", 0, 10, 0}, {1, "25", 0, 25, 0}, {1, "25", 1, 0, 25}, {1, "0", 1, 10, 0},
        {2, "0", 1, 0, 1}, {2, "00", 0, 0, 1},  {2, "12", 1, 0, 12}, {2, "99", 0, 99, 0},
        {3, "", 1, 1, 0},  {3, "7", 1, 0, 7},   {3, "7", 0, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " '" + c.text + "' unit " + std::to_string(c.unit));
        IconGenericCycleButton* unit = c.row == 1   ? w->buttonSkip1
                                       : c.row == 2 ? w->buttonSkip2
                                                    : w->buttonSkip3;
        QLineEdit* field = c.row == 1 ? w->TextField1 : c.row == 2 ? w->TextField2 : w->TextField3;
        // A single click is enough, since the button has just two units.
        if (unit->OptionIndex != c.unit)
            click(unit);
        const int repaints = mainWindowCalls.stepRepaints;
        // It also makes sure that the text really changes: two cases in a row use "25", and
        // setting the same text again would send no change signal.
        field->setText(QStringLiteral("x")); // a text that is no number: the fallback
        field->setText(QString::fromUtf8(c.text));

        const qint64 frames = c.row == 1   ? prefs().pSkipFrames1
                              : c.row == 2 ? prefs().pSkipFrames2
                                           : prefs().pSkipFrames3;
        const qint64 seconds = c.row == 1   ? prefs().pSkipSeconds1
                               : c.row == 2 ? prefs().pSkipSeconds2
                                            : prefs().pSkipSeconds3;
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.text)); // the field keeps what was typed
        // Setting two texts may cause more than one repaint, so the count only has to grow.
        EXPECT_GT(mainWindowCalls.stepRepaints, repaints);
    }
}

TEST_F(PreferencesWindow, AUnitClickMovesTheAmountToTheOtherUnit) {
    WindowPreferences* w = openWindow();
    w->TextField2->setText(QStringLiteral("12"));
    ASSERT_EQ(shown(w->buttonSkip2), QStringLiteral("Seconds"));
    EXPECT_EQ(prefs().pSkipSeconds2, 12);

    // The number is carried over without conversion: 12 seconds become 12 frames, and the seconds
    // drop to 0.
    click(w->buttonSkip2);

    EXPECT_EQ(shown(w->buttonSkip2), QStringLiteral("Frames"));
    EXPECT_EQ(prefs().pSkipFrames2, 12);
    EXPECT_EQ(prefs().pSkipSeconds2, 0);
    EXPECT_EQ(w->TextField2->text(), QStringLiteral("12"));
}

TEST_F(PreferencesWindow, StoredStepSizesAreShownAndNormalised) {
    // The three rows cover the possible states: only seconds set, both set, and neither set.
    prefs().pSkipFrames1 = 0;
    prefs().pSkipSeconds1 = 4;
    prefs().pSkipFrames2 = 6;
    prefs().pSkipSeconds2 = 2; // both set: the frames win, the seconds go
    prefs().pSkipFrames3 = 0;
    prefs().pSkipSeconds3 = 0;
    WindowPreferences* w = openWindow();

    EXPECT_EQ(shown(w->buttonSkip1), QStringLiteral("Seconds"));
    EXPECT_EQ(w->TextField1->text(), QStringLiteral("4"));
    EXPECT_EQ(shown(w->buttonSkip2), QStringLiteral("Frames"));
    EXPECT_EQ(w->TextField2->text(), QStringLiteral("6"));
    // Opening the window corrects the stored pair itself, not just what is shown.
    EXPECT_EQ(prefs().pSkipSeconds2, 0);
    EXPECT_EQ(shown(w->buttonSkip3), QStringLiteral("Frames"));
    EXPECT_EQ(w->TextField3->text(), QStringLiteral("1"));
    // With neither amount set, the row's default of 1 frame is stored.
    EXPECT_EQ(prefs().pSkipFrames3, 1);
}

TEST_F(PreferencesWindow, DefaultFadeField) {
    prefs().pUseFadeTimesForMarkers = true;
    prefs().pUseFadeTimeDefault = 2.0;
    WindowPreferences* w = openWindow();
    EXPECT_FALSE(w->TextField4->isHidden());
    // A whole number is shown without a decimal part.
    EXPECT_EQ(w->TextField4->text(), QStringLiteral("2"));

    // Texts such as "12." and ".5" occur halfway through typing, so they must give a number as
    // well. An empty field stores 0.
    const struct {
        const char* text;
        double fade;
    } cases[] = {{"2.5", 2.5}, {"", 0.0}, {"12.", 12.0}, {".5", 0.5}, {"99.9", 99.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        w->TextField4->setText(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(prefs().pUseFadeTimeDefault, c.fade);
    }

    click(w->buttonUseFadeTimesForMarkers);
    EXPECT_TRUE(w->TextField4->isHidden());
    EXPECT_FALSE(prefs().pUseFadeTimesForMarkers);
}

TEST_F(PreferencesWindow, FieldsTakeOnlyWhatTheirMasksAllow) {
    WindowPreferences* w = openWindow();
    // The field starts with "10", which already fills its two places, so without clearing it no
    // digit would be accepted.
    w->TextField1->clear();
    w->TextField1->setFocus();
    // Typed one character at a time, because setText() puts texts into these fields that typing
    // cannot.
    for (const char* typed : {"1", "x", "2", "3"})
        key(w->TextField1, 0, QString::fromUtf8(typed));
    // The "x" is refused as no digit and the "3" as a third character.
    EXPECT_EQ(w->TextField1->text(), QStringLiteral("12"));
    EXPECT_EQ(prefs().pSkipFrames1, 12);

    prefs().pUseFadeTimesForMarkers = true;
    // The preference was changed behind the window's back; loading again lets it take effect.
    w->LoadPrefsToWindow();
    w->TextField4->clear();
    for (const char* typed : {"1", ".", "2", "5", "7"})
        key(w->TextField4, 0, QString::fromUtf8(typed));
    // One digit is allowed after the point, so "5" and "7" are refused.
    EXPECT_EQ(w->TextField4->text(), QStringLiteral("1.2"));
    EXPECT_DOUBLE_EQ(prefs().pUseFadeTimeDefault, 1.2);
}

TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
    // Reading stops at the first character that does not fit, so "12abc" gives 12, while "abc12"
    // gives 0. A leading space, a sign and an exponent are accepted. A number too large for a
    // double, such as 1e999, gives 0 and not infinity.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"", 0},     {"12", 12}, {"12abc", 12}, {"abc12", 0}, {" 7", 7}, {"2.5", 2.5},
                 {".5", 0.5}, {"-3", -3}, {"1e2", 100},  {"1e999", 0}, {".", 0},  {"4.", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(c.text)), c.value);
    }
}

// ---- the auto-backup controls ----

TEST_F(PreferencesWindow, SwitchingAutoBackupOnAndOff) {
    // The project must be open, since the expected backup folder lies beside its file.
    openProject();
    WindowPreferences* w = openWindow();
    // Drops the "off" recorded by the opening, so the list holds only what the click causes.
    timer.calls.clear();

    click(w->buttonAutoBackupOnOff);

    EXPECT_TRUE(prefs().pAutoBackupIsRunning);
    EXPECT_EQ(shown(w->buttonAutoBackupOnOff), QStringLiteral("Auto Backup Enabled"));
    EXPECT_EQ(w->buttonAutoBackupOnOff->ButtonColor, ModuleGlobal::uiColour4_ButtonSave);
    EXPECT_FALSE(w->buttonBackupNow->isHidden());
    // The switch is written to the file at once, not when the window closes.
    EXPECT_TRUE(readPrefsFile()->pAutoBackupIsRunning);
    // The timer is stopped before it is started again, with the interval in milliseconds: 60
    // seconds give 60000.
    EXPECT_EQ(timer.calls, (QStringList{"off", "repeat 60000"}));
    // With the subfolder the hidden path label holds the folder beside the project.
    EXPECT_EQ(w->LabelBackupLocation->text(), QDir::toNativeSeparators(dir.file(QStringLiteral("Backups"))));

    timer.calls.clear();
    click(w->buttonAutoBackupOnOff);

    EXPECT_FALSE(prefs().pAutoBackupIsRunning);
    EXPECT_EQ(shown(w->buttonAutoBackupOnOff), QStringLiteral("Auto Backup Disabled"));
    EXPECT_EQ(w->buttonAutoBackupOnOff->ButtonColor, ModuleGlobal::uiColour6_ButtonDelete);
    EXPECT_TRUE(w->buttonBackupNow->isHidden());
    // The interval and the number stay visible while auto-backup is off; only the backup button
    // goes.
    EXPECT_FALSE(w->buttonAutoBackup->isHidden());
    EXPECT_FALSE(w->buttonAutoBackupNumber->isHidden());
    EXPECT_FALSE(readPrefsFile()->pAutoBackupIsRunning);
    // Switching off ends with the stop, and no new start follows.
    EXPECT_EQ(timer.calls, QStringList{"off"});
}

TEST_F(PreferencesWindow, IntervalAndNumberAreStoredWrittenAndArmTheTimer) {
    openProject();
    prefs().pAutoBackupIsRunning = true;
    WindowPreferences* w = openWindow();
    // Each row gives both values, because all clicks happen in one window and the value not
    // clicked keeps its last state. After 15 minutes and 10 files the buttons start over at 1
    // minute and 1 file.
    const struct {
        IconGenericCycleButton* button;
        const char* option;
        qint64 interval;
        qint64 number;
    } cases[] = {
        {w->buttonAutoBackup, "5 Minutes", 300, 3}, {w->buttonAutoBackup, "15 Minutes", 900, 3},
        {w->buttonAutoBackupNumber, "5", 900, 5},   {w->buttonAutoBackupNumber, "10", 900, 10},
        {w->buttonAutoBackup, "1 Minute", 60, 10},  {w->buttonAutoBackupNumber, "1", 60, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        timer.calls.clear();
        forgetPrefsFile();

        click(c.button);

        EXPECT_EQ(shown(c.button), QString::fromUtf8(c.option));
        EXPECT_EQ(prefs().pAutoBackupIntervalSeconds, c.interval);
        EXPECT_EQ(prefs().pAutoBackupNumber, c.number);
        // The file must hold the changed value and the untouched one.
        const auto written = readPrefsFile();
        EXPECT_EQ(written->pAutoBackupIntervalSeconds, c.interval);
        EXPECT_EQ(written->pAutoBackupNumber, c.number);
        // The timer is stopped twice and then started once with the new interval, so 300 seconds
        // give "repeat 300000".
        EXPECT_EQ(timer.calls, (QStringList{"off", "off",
                                            QStringLiteral("repeat ") + QString::number(c.interval * 1000)}));
    }
}

TEST_F(PreferencesWindow, LocationShowsThePathRowAndMovesTheTestButton) {
    prefs().pAutoBackupIsRunning = true;
    ModuleGlobal::AutoBackupFolderItem = dir.path();
    WindowPreferences* w = openWindow();
    // While the path row is hidden, the backup button takes the place of the folder chooser at
    // 213.
    ASSERT_EQ(w->buttonChooseLocation->y(), 213);
    EXPECT_EQ(w->buttonBackupNow->y(), 213);

    click(w->buttonAutoBackupLocation);

    EXPECT_EQ(prefs().pAutoBackupLocation, QStringLiteral("Custom Location"));
    EXPECT_EQ(readPrefsFile()->pAutoBackupLocation, QStringLiteral("Custom Location"));
    EXPECT_FALSE(w->LabelBackupLocation->isHidden());
    EXPECT_FALSE(w->buttonChooseLocation->isHidden());
    // The chooser needs its place back, so the backup button moves 45 pixels down.
    EXPECT_EQ(w->buttonBackupNow->y(), 258);

    // There are two locations, so a second click returns to the first and the layout must return
    // with it.
    click(w->buttonAutoBackupLocation);

    EXPECT_EQ(prefs().pAutoBackupLocation, QStringLiteral("'Backups' Subfolder"));
    EXPECT_TRUE(w->LabelBackupLocation->isHidden());
    EXPECT_TRUE(w->buttonChooseLocation->isHidden());
    EXPECT_EQ(w->buttonBackupNow->y(), 213);
}

TEST_F(PreferencesWindow, ChoosingACustomFolder) {
    prefs().pAutoBackupLocation = QStringLiteral("Custom Location");
    const QString old = dir.file(QStringLiteral("old"));
    ASSERT_TRUE(QDir().mkpath(old));
    ModuleGlobal::AutoBackupFolderItem = old;
    WindowPreferences* w = openWindow();

    // Cancelled: nothing changes.
    click(w->buttonChooseLocation);
    // The chooser has no answer queued, which counts as cancelling. The request is recorded all
    // the same, so its texts can be checked.
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests[0].title, QStringLiteral("Choose Backup Location"));
    EXPECT_EQ(chooser.requests[0].prompt, QStringLiteral("Choose Backup Location"));
    EXPECT_EQ(chooser.requests[0].acceptLabel, QStringLiteral("Choose"));
    EXPECT_EQ(ModuleGlobal::AutoBackupFolderItem, old);
    EXPECT_FALSE(prefsFileWritten());

    // The name contains a space, so the escaped path is tested with more than plain letters.
    const QString chosen = dir.file(QStringLiteral("new place"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    // A queued answer makes the next request return this folder.
    chooser.answers << chosen;
    click(w->buttonChooseLocation);

    // The choice is kept in two forms: the plain path in the global setting and the escaped one in
    // the preferences and their file.
    EXPECT_EQ(ModuleGlobal::AutoBackupFolderItem, chosen);
    EXPECT_EQ(prefs().pAutobackupLocationShellPath, ShellPath::escape(chosen));
    EXPECT_EQ(readPrefsFile()->pAutobackupLocationShellPath, ShellPath::escape(chosen));
    // Label and tooltip show the path with the separators of the platform.
    EXPECT_EQ(w->LabelBackupLocation->text(), QDir::toNativeSeparators(chosen));
    EXPECT_EQ(w->LabelBackupLocation->toolTip(), QDir::toNativeSeparators(chosen));
    EXPECT_EQ(prefs().pAutoBackupLocation, QStringLiteral("Custom Location"));
}

TEST_F(PreferencesWindow, AMissingCustomFolderIsShownRed) {
    prefs().pAutoBackupLocation = QStringLiteral("Custom Location");
    // The folder is deliberately not created yet.
    ModuleGlobal::AutoBackupFolderItem = dir.file(QStringLiteral("gone"));
    WindowPreferences* w = openWindow();

    // The active colour group is read, so the result does not depend on whether the window has the
    // focus.
    const QColor colour = w->LabelBackupLocation->palette().color(QPalette::Active, QPalette::WindowText);
    EXPECT_EQ(colour, kitColor(ModuleGlobal::uiColour6_ButtonDelete));
    EXPECT_EQ(w->LabelBackupLocation->toolTip(), QDir::toNativeSeparators(dir.file(QStringLiteral("gone"))));

    // Creating the folder does not recolour the label by itself; loading the preferences again
    // looks for the folder once more.
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("gone"))));
    w->LoadPrefsToWindow();
    EXPECT_EQ(w->LabelBackupLocation->palette().color(QPalette::Active, QPalette::WindowText),
              kitColor(ModuleGlobal::cTextColor));
}

TEST_F(PreferencesWindow, TestBackupFileNowMakesABackupEvenWithoutChanges) {
    openProject();
    prefs().pAutoBackupIsRunning = true;
    WindowPreferences* w = openWindow();
    // Says that there is nothing new to save, so a backup can only come from the button ignoring
    // this flag.
    ModuleGlobal::AutoBackupChangesToSave = false;
    timer.calls.clear();

    click(w->buttonBackupNow);

    const QString backups = dir.file(QStringLiteral("Backups"));
    const QStringList files = QDir(backups).entryList(QDir::Files);
    // ASSERT, because the name check below reads the first entry.
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(ModuleGlobal::AutoBackupNamePattern(QStringLiteral("Show")).match(files[0]).hasMatch());
    // The timer is stopped and then used to confirm the folder; the click records no "repeat".
    EXPECT_EQ(timer.calls, (QStringList{"off", QStringLiteral("confirm ") + backups}));
    EXPECT_TRUE(prefsFileWritten());
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
}

TEST_F(PreferencesWindow, TestBackupFileNowWithoutAProjectWritesOnlyThePreferences) {
    prefs().pAutoBackupIsRunning = true;
    WindowPreferences* w = openWindow();
    timer.calls.clear();

    click(w->buttonBackupNow);

    EXPECT_TRUE(prefsFileWritten());
    // With no project open there is no backup to confirm, so the timer is left alone.
    EXPECT_TRUE(timer.calls.isEmpty());
    // The flag is still set, whereas a backup that was made leaves it false.
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
}

// ---- Restore Default and closing ----

TEST_F(PreferencesWindow, RestoreDefaultKeepsTheRecentProjects) {
    // The names are not in alphabetical order, so a list that came back sorted would be noticed.
    const QStringList recent = {dir.file(QStringLiteral("b.vdlop")), dir.file(QStringLiteral("a.vdlop")),
                                dir.file(QStringLiteral("c.vdlop"))};
    // Creates the files, so the recent list names projects that exist.
    for (const QString& path : recent) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    prefs().pRecentFiles = recent;
    // Sets values that differ from the defaults, since a value already at its default would pass
    // without any reset.
    prefs().pRowHeight = 20;
    prefs().pAutoBackupIsRunning = true;
    prefs().pAutoBackupNumber = 10;
    prefs().pSkipSeconds1 = 5;
    prefs().pSkipFrames1 = 0;
    prefs().pUseFadeTimesForMarkers = true;
    prefs().pUseFadeTimeDefault = 3.5;
    prefs().pMasterVolume = 40;
    prefs().pKBShortcuts[0].kbKey = 112;
    // Export settings are kept outside the preferences, and the 7 must survive the reset.
    ModuleGlobal::currentExportSettings->pGlobalNegativeOffsetFrames = 7;
    WindowPreferences* w = openWindow();
    timer.calls.clear();

    click(w->buttonExitLoadDefaults);

    // A freshly built object serves as the measure, so these checks follow if a default changes.
    const XmlWritePrefs defaults;
    EXPECT_EQ(prefs().pRecentFiles, recent);
    EXPECT_EQ(prefs().pRowHeight, defaults.pRowHeight);
    EXPECT_FALSE(prefs().pAutoBackupIsRunning);
    // Also in numbers, as a check that does not move along with the defaults.
    EXPECT_EQ(prefs().pAutoBackupNumber, 3);
    EXPECT_EQ(prefs().pSkipFrames1, 10);
    EXPECT_EQ(prefs().pSkipSeconds1, 0);
    EXPECT_FALSE(prefs().pUseFadeTimesForMarkers);
    EXPECT_EQ(prefs().pUseFadeTimeDefault, 0.0);
    EXPECT_EQ(prefs().pMasterVolume, 128);
    EXPECT_EQ(prefs().pKBShortcuts[0].kbKey, 32);
    EXPECT_EQ(ModuleGlobal::currentExportSettings->pGlobalNegativeOffsetFrames, 7);
    // Written at once, with the recent projects in their order.
    const auto written = readPrefsFile();
    EXPECT_EQ(written->pRecentFiles, recent);
    EXPECT_FALSE(written->pAutoBackupIsRunning);
    EXPECT_EQ(written->pRowHeight, defaults.pRowHeight);
    // The window shows the defaults and the timer is off.
    EXPECT_EQ(shown(w->buttonVardeloRowHeight), QStringLiteral("Double"));
    EXPECT_EQ(shown(w->buttonAutoBackupOnOff), QStringLiteral("Auto Backup Disabled"));
    EXPECT_EQ(shown(w->buttonSkip1), QStringLiteral("Frames"));
    EXPECT_EQ(w->TextField1->text(), QStringLiteral("10"));
    EXPECT_TRUE(w->TextField4->isHidden());
    EXPECT_TRUE(w->buttonBackupNow->isHidden());
    EXPECT_FALSE(timer.calls.isEmpty());
    EXPECT_EQ(timer.calls.last(), QStringLiteral("off"));
    // Auto-backup was running before the reset, so a start left over from the old settings would
    // show up here as "repeat".
    EXPECT_FALSE(timer.calls.join(QLatin1Char(' ')).contains(QStringLiteral("repeat")));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(PreferencesWindow, EveryWayOfClosingWritesThePreferences) {
    openProject();
    // The functions receive the window as an argument, because each round opens a new one.
    const struct {
        const char* how;
        std::function<void(WindowPreferences*)> close;
    } ways[] = {
        {"close box", [](WindowPreferences* w) { w->close(); }},
        {"Escape", [](WindowPreferences* w) { key(w, Qt::Key_Escape, QString(QChar(27))); }},
        {"Ctrl+W",
         [](WindowPreferences* w) { key(w, Qt::Key_W, QStringLiteral("\x17"), Qt::ControlModifier); }},
        {"Escape in a field",
         [](WindowPreferences* w) {
             // With the focus in a field the field gets Escape first, and it must still close the
             // window.
             w->TextField2->setFocus();
             key(w->TextField2, Qt::Key_Escape, QString(QChar(27)));
         }},
        {"Ctrl+W in the fade field",
         [](WindowPreferences* w) {
             // Sent to the field itself, so the field must let the shortcut reach the window and
             // not treat it as typing.
             key(w->TextField4, Qt::Key_W, QStringLiteral("\x17"), Qt::ControlModifier);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Without this, the file written by the way before would satisfy the check for this one.
        forgetPrefsFile();
        prefs().pAutoBackupIsRunning = true;
        WindowPreferences* w = openWindow();
        // Typing changes only the memory, so the 5 can be in the file only if closing writes it.
        w->TextField1->setText(QStringLiteral("5"));
        timer.calls.clear();

        way.close(w);
        // The next round needs a new window, so this one must be destroyed before instance() is
        // called again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(WindowPreferences::existing(), nullptr);
        EXPECT_TRUE(prefsFileWritten());
        EXPECT_EQ(readPrefsFile()->pSkipFrames1, 5);
        // Closing starts the timer that the opening had stopped, here with the default interval of
        // 60 seconds.
        EXPECT_EQ(timer.calls, (QStringList{"off", "repeat 60000"}));
    }
}

TEST_F(PreferencesWindow, ThereIsOnlyOneWindow) {
    WindowPreferences* first = openWindow();
    EXPECT_EQ(WindowPreferences::instance(), first);
    closeWindow();
    // existing() only looks and creates nothing, so it can tell that the window is gone.
    EXPECT_EQ(WindowPreferences::existing(), nullptr);
    // instance() builds a new window once the old one has been destroyed.
    EXPECT_NE(WindowPreferences::instance(), nullptr);
}
