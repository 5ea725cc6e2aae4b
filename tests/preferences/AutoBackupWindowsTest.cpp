// The auto-backup's windows: the custom-folder test with "Fix Now...", and
// the confirmation of a backup made on request.
#include "controls/IconGenericCycleButton.h"
#include "core/global/ModuleGlobal.h"
#include "preferences/AutoBackupTestFolderExists.h"
#include "preferences/PreferencesFixture.h"
#include "preferences/Window1AutoBackupHost.h"
#include "preferences/WindowPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

namespace {

// Starts each test where the folder test has something to say: a custom folder that is missing
// while timed backups run. A test then departs from that in one respect, or scripts the dialog's
// answer, and looks at the recorded timer calls and the preferences.
class FolderTest : public PreferencesFixture {
protected:
    void SetUp() override {
        PreferencesFixture::SetUp();
        prefs().pAutoBackupLocation = QStringLiteral("Custom Location");
        prefs().pAutoBackupIntervalSeconds = 300;
        prefs().pAutoBackupIsRunning = true;
        // Only a path: nothing creates this folder, so it counts as removed.
        ModuleGlobal::AutoBackupFolderItem = dir.file(QStringLiteral("removed"));
        // Stands in for the preferences window and returns at once. It notes the interval while it
        // runs, because a value read after the call could not tell whether the interval was right
        // during it. The base TearDown puts an empty opener back, so the captured fixture is not
        // used after its end.
        ModuleGlobal::setPreferencesWindowOpener([this] {
            ++opened;
            intervalWhileOpen = prefs().pAutoBackupIntervalSeconds;
        });
    }
    int opened = 0;
    // Stays -1 until the opener runs, so a window that never opened cannot pass for one that saw
    // 300.
    qint64 intervalWhileOpen = -1;
};

} // namespace

// Each case takes away one of the conditions set up before it, so a question asked in spite of it
// points to that condition alone.
TEST_F(FolderTest, NothingHappensUnlessTheCustomFolderIsMissing) {
    const struct {
        const char* what;
        std::function<void()> setUp;
    } cases[] = {
        {"subfolder", [this] { prefs().pAutoBackupLocation = QStringLiteral("'Backups' Subfolder"); }},
        {"overwrite", [this] { prefs().pAutoBackupLocation = QStringLiteral("Overwrite Original File"); }},
        {"folder exists", [this] { ModuleGlobal::AutoBackupFolderItem = dir.path(); }},
        {"interval 0", [this] { prefs().pAutoBackupIntervalSeconds = 0; }},
        {"interval -5", [this] { prefs().pAutoBackupIntervalSeconds = -5; }},
        {"timed backups off", [this] { prefs().pAutoBackupIsRunning = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the full set of conditions is restored each round.
        // Without this the location left by "subfolder" would keep the later cases quiet, whatever
        // they changed themselves.
        prefs().pAutoBackupLocation = QStringLiteral("Custom Location");
        prefs().pAutoBackupIntervalSeconds = 300;
        prefs().pAutoBackupIsRunning = true;
        ModuleGlobal::AutoBackupFolderItem = dir.file(QStringLiteral("removed"));
        c.setUp();
        // Read after the case's change, so that "interval -5" expects -5 to be left alone and not
        // 300.
        const qint64 interval = prefs().pAutoBackupIntervalSeconds;

        ModuleGlobal::AutoBackupTestFolderExists();

        EXPECT_TRUE(dialogs.messageRequests.isEmpty());
        EXPECT_TRUE(timer.calls.isEmpty());
        EXPECT_EQ(prefs().pAutoBackupIntervalSeconds, interval);
        EXPECT_EQ(opened, 0);
    }
}

TEST_F(FolderTest, CancelLeavesTimedBackupsOff) {
    // The answer has to be queued before the call, since the dialog is asked and answered within
    // it.
    dialogs.messageAnswers << QStringLiteral("CancelButton");

    ModuleGlobal::AutoBackupTestFolderExists();

    // An assertion that ends the test, because the next line takes the first request from the
    // list.
    ASSERT_EQ(dialogs.messageRequests.size(), 1);
    const MessageDialogRequest& r = dialogs.messageRequests[0];
    EXPECT_EQ(r.message, QStringLiteral("Auto-Backup has been disabled."));
    EXPECT_EQ(
        r.explanation,
        QStringLiteral("The custom backup location no longer exists. Please check Auto-Backup Preferences."));
    EXPECT_EQ(r.actionButton.caption, QStringLiteral("Fix Now..."));
    EXPECT_TRUE(r.cancelButton.visible);
    EXPECT_EQ(r.cancelButton.caption, QStringLiteral("Cancel"));
    EXPECT_FALSE(r.alternateActionButton.visible);
    // Switched off, as the preferences window then shows it; the interval
    // stays what the user chose.
    EXPECT_FALSE(prefs().pAutoBackupIsRunning);
    EXPECT_EQ(prefs().pAutoBackupIntervalSeconds, 300);
    // The whole list is compared, so a "repeat" after the "off" would fail here too.
    EXPECT_EQ(timer.calls, QStringList{"off"});
    EXPECT_EQ(opened, 0);
}

TEST_F(FolderTest, AfterCancelThePreferencesWindowShowsWhatRuns) {
    // With a project file a timer could start, as the "Fix Now..." tests show. Without one, the
    // missing "repeat" below would prove nothing.
    openProject();
    dialogs.messageAnswers << QStringLiteral("CancelButton");
    ModuleGlobal::AutoBackupTestFolderExists();
    // Drops the "off" of the folder test, so that only the window's own calls are looked at.
    timer.calls.clear();

    WindowPreferences* w = WindowPreferences::instance();
    w->show();
    EXPECT_EQ(w->buttonAutoBackupOnOff->currentOption(), QStringLiteral("Auto Backup Disabled"));
    // 300 seconds are 5 minutes: the choice is still shown although the backups are off.
    EXPECT_EQ(w->buttonAutoBackup->currentOption(), QStringLiteral("5 Minutes"));
    w->close();
    // Carries out deletions put off by the close, which would otherwise wait for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing the window starts nothing, as the window said.
    EXPECT_FALSE(timer.calls.contains(QStringLiteral("repeat 300000")));
    EXPECT_FALSE(readPrefsFile()->pAutoBackupIsRunning);
    EXPECT_EQ(readPrefsFile()->pAutoBackupIntervalSeconds, 300);

    // Nor does the folder test speak up again while backups are off.
    dialogs.messageRequests.clear();
    ModuleGlobal::AutoBackupTestFolderExists();
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
}

TEST_F(FolderTest, FixNowOpensThePreferencesAndThenRestartsTheTimer) {
    openProject();
    dialogs.messageAnswers << QStringLiteral("ActionButton");

    ModuleGlobal::AutoBackupTestFolderExists();

    EXPECT_EQ(opened, 1);
    // The folder test must not put a 0 or another marker into the interval while the window is up,
    // or the window would show that as the user's choice.
    EXPECT_EQ(intervalWhileOpen, 300) << "the window shows the interval that will run";
    EXPECT_EQ(prefs().pAutoBackupIntervalSeconds, 300);
    // The first "off" comes with the missing folder. The second belongs to the restart, since
    // without a project file only one is recorded. The period is in milliseconds: 300 s * 1000 =
    // 300000.
    EXPECT_EQ(timer.calls, (QStringList{"off", "off", "repeat 300000"}));
}

TEST_F(FolderTest, FixNowRunsTheIntervalChosenInTheWindow) {
    openProject();
    dialogs.messageAnswers << QStringLiteral("ActionButton");
    // Plays a user who picks 15 minutes in the window. The restart has to read the interval after
    // the opener returns: 900 s give 900000 ms, while a value kept from before would give 300000.
    ModuleGlobal::setPreferencesWindowOpener([this] { prefs().pAutoBackupIntervalSeconds = 900; });

    ModuleGlobal::AutoBackupTestFolderExists();

    EXPECT_EQ(prefs().pAutoBackupIntervalSeconds, 900);
    ASSERT_FALSE(timer.calls.isEmpty());
    EXPECT_EQ(timer.calls.last(), QStringLiteral("repeat 900000"));
}

// No project is opened here. The window still comes up and the interval is kept, but the single
// "off" is not followed by a restart.
TEST_F(FolderTest, FixNowWithoutAProjectFileStartsNoTimer) {
    dialogs.messageAnswers << QStringLiteral("ActionButton");

    ModuleGlobal::AutoBackupTestFolderExists();

    EXPECT_EQ(opened, 1);
    EXPECT_EQ(prefs().pAutoBackupIntervalSeconds, 300);
    EXPECT_EQ(timer.calls, QStringList{"off"});
}

TEST_F(FolderTest, FixNowShowsTheRealPreferencesWindow) {
    openProject();
    // With an empty opener the real window is shown, in place of the counting one from SetUp.
    ModuleGlobal::setPreferencesWindowOpener({});
    dialogs.messageAnswers << QStringLiteral("ActionButton");
    const QString chosen = dir.file(QStringLiteral("new backups"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    // Taken by the chooser when the location button is pressed below.
    chooser.answers << chosen;
    bool sawWindow = false;
    // While the window is up: choose a new folder, then close it.
    QTimer::singleShot(0, [&] {
        // Asks for a window that is already there and does not make one, so sawWindow shows that
        // the folder test itself opened it.
        WindowPreferences* w = WindowPreferences::existing();
        sawWindow = w && w->isVisible();
        if (!w)
            return;
        w->buttonChooseLocation_Pressed();
        w->close();
    });

    ModuleGlobal::AutoBackupTestFolderExists();

    EXPECT_TRUE(sawWindow);
    // The window is not just hidden but deleted by the time the call returns.
    EXPECT_EQ(WindowPreferences::existing(), nullptr);
    EXPECT_EQ(ModuleGlobal::AutoBackupFolderItem, chosen);
    EXPECT_EQ(prefs().pAutoBackupIntervalSeconds, 300);
    ASSERT_FALSE(timer.calls.isEmpty());
    EXPECT_EQ(timer.calls.last(), QStringLiteral("repeat 300000"));
    // The window's closing wrote the interval that runs.
    EXPECT_EQ(readPrefsFile()->pAutoBackupIntervalSeconds, 300);
}

// ---- the confirmation of a backup made on request ----

TEST_F(PreferencesFixture, ForcedBackupConfirmationAndOpenFolder) {
    // The real host is called directly, so the recording one that SetUp installed plays no part;
    // the dialog is still the scripted one.
    Window1AutoBackupHost host;
    QStringList opened;
    // Notes the folder instead of opening it on the desktop.
    host.openFolder = [&](const QString& folder) { opened << folder; };
    // Only a path, as no file is made here: the folder to open must be found even though the
    // target does not exist.
    const QString project = dir.file(QStringLiteral("Show.vdlop"));
    const struct {
        const char* answer;
        QString target;
        QStringList opened;
    } cases[] = {
        {"ActionButton", dir.path(), {}},
        {"", dir.path(), {}},
        {"AlternateActionButton", dir.path(), {dir.path()}},
        {"AlternateActionButton", project, {dir.path()}},
    };
    // The last two cases differ only in the target: a folder is opened itself, while for
    // Show.vdlop the folder that holds it is opened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        opened.clear();
        dialogs.messageRequests.clear();
        // Replaces the list instead of adding to it, so an answer left unused in one round cannot
        // reach the next.
        dialogs.messageAnswers = QStringList{QString::fromLatin1(c.answer)};

        host.confirmForcedBackup(c.target);

        ASSERT_EQ(dialogs.messageRequests.size(), 1);
        const MessageDialogRequest& r = dialogs.messageRequests[0];
        EXPECT_EQ(r.message, QStringLiteral("Backup file saved to"));
        EXPECT_EQ(r.explanation, QDir::toNativeSeparators(c.target));
        EXPECT_EQ(r.actionButton.caption, QStringLiteral("Ok"));
        EXPECT_EQ(r.alternateActionButton.caption, QStringLiteral("Open Folder"));
        EXPECT_TRUE(r.alternateActionButton.visible);
        EXPECT_FALSE(r.cancelButton.visible);
        EXPECT_EQ(opened, c.opened);
    }
}
