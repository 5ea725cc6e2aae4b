// The secondary windows as the running program reaches them from the main
// window: File > Export, Preferences and Keyboard Shortcuts through the main
// window's hooks (and the real windows, closed again by a scripted action),
// the export's refusal without markers, the auto-backup timer armed from the
// preferences, New Track opening the track editor, and the marker-type
// settings window behind the bar's settings button.
#include "AppFixture.h"

#include "app/AppObject.h"
#include "app/MainMenuBar.h"
#include "app/MainMenuBarOnlyCopyPaste.h"
#include "app/MainWindowHooks.h"
#include "app/MenuRouter.h"
#include "core/autobackup/AutoSaveActionByThread.h"
#include "core/autobackup/IAutoBackupHost.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "export/window/OpenExportWindow.h"
#include "export/window/WindowExportMaster.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "markertypes/sync/SyncMarkersNow.h"
#include "model/Track.h"
#include "preferences/AutoBackupTestFolderExists.h"
#include "preferences/PreferencesWindows.h"
#include "preferences/Window3.h"
#include "preferences/WindowPreferences.h"
#include "trackeditor/WindowTrackEditor.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

// The export test compares this text exactly with the recorded messages, so a change to the
// wording in the program has to be made here too.
const QString kNothingToExport = QStringLiteral("There are no Vardelos to export");

// Whether a std::function holds exactly that free function.
template <typename Signature, typename Function>
bool holds(const std::function<Signature>& f, Function* target) {
    // target() gives a pointer only when the stored callable has exactly the type Function*. An
    // empty hook, or a lambda that merely calls the same function, gives null, so the answer is
    // false for both.
    Function* const* stored = f.template target<Function*>();
    return stored && *stored == target;
}

// Adds to the application fixture a way to open a project with the menu router pointed at its main
// window, and a way to look into a modal window that blocks its caller. Tests replace single hooks
// by assigning to Window1::hooks(), which returns the live set.
class SecondaryWindowsTest : public AppFixture {
protected:
    void TearDown() override {
        // The providers are set on the shared router by openProject and would otherwise still be
        // in place after the test.
        MenuRouter::instance().setFrontWindowProvider(nullptr);
        MenuRouter::instance().setFocusProvider(nullptr);
        // topLevelWidgets() returns a list of its own, so closing editors inside the loop does not
        // disturb the iteration. They go before the base TearDown runs.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<WindowTrackEditor*>(w))
                w->close();
        flushDeletes();
        AppFixture::TearDown();
    }

    // The main window on a project file with one track (loaded) and that
    // many markers of the first default type.
    Window1* openProject(int markers) {
        // The checks here are EXPECT, not ASSERT, because ASSERT needs a function returning void.
        // A failed opening therefore still returns, possibly with null, and callers must test the
        // result before using it.
        const QString path = writeProject(QStringLiteral("proj/Show.vdlop"), markers);
        EXPECT_TRUE(AppObject::instance().fileOpenMenu(path));
        flushDeletes();
        Window1* window = Window1::existing();
        EXPECT_NE(window, nullptr);
        MenuRouter& router = MenuRouter::instance();
        // Looks the main window up at each call instead of capturing the pointer, so the provider
        // stays valid when a test closes this window and opens another project.
        router.setFrontWindowProvider([] { return static_cast<QWidget*>(Window1::existing()); });
        // Reports no focused widget, so routing does not depend on what really has the focus on
        // the machine running the test.
        router.setFocusProvider([] { return static_cast<QWidget*>(nullptr); });
        return window;
    }

    // Runs `action` (which shows a modal window and returns when it has
    // closed) while a timer waits for the modal window, hands it to
    // `inspect` and closes it. Returns whether a modal window came up; a
    // window that never comes up leaves no loop waiting, and one that
    // refuses to close is closed by force after a bound.
    // Generous: the window may come up late on a busy machine.
    static constexpr qint64 kModalWaitMs = 30000;

    // The action blocks in the modal window's own event loop, and that loop is what delivers the
    // timer's ticks. If the action returns without running a loop, no tick arrives and the result
    // is false.
    static bool whileModalShows(const std::function<void()>& action,
                                const std::function<void(QWidget*)>& inspect) {
        // The tick handler captures these locals by reference. The timer is declared last and so
        // destroyed first, which means no tick can come after they are gone.
        bool seen = false;
        QElapsedTimer clock;
        // Started once and never restarted, so the bound covers waiting and closing together: a
        // window that comes up after 29 seconds has about one second left to close before it is
        // forced.
        clock.start();
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                if (clock.elapsed() > kModalWaitMs)
                    poll.stop();
                return;
            }
            // Set before inspecting, so the inspection runs once. Later ticks take the other
            // branch, which does nothing until the bound has passed; that holds for a second modal
            // window too, which is neither inspected nor closed before then.
            if (!seen) {
                seen = true;
                inspect(modal);
                // close() is only a request, which the window's close event can refuse; the branch
                // below deals with that.
                modal->close();
            } else if (clock.elapsed() > kModalWaitMs) {
                // It would not close: end its loop so the test can fail.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->done(QDialog::Rejected);
                // Covers a modal window that is not a QDialog, for which done() is not available.
                modal->hide();
            }
        });
        poll.start();
        action();
        poll.stop();
        return seen;
    }

    // Counts visible editors only, because a closed one can stay among the top-level widgets until
    // it is deleted.
    static QList<WindowTrackEditor*> trackEditors() {
        QList<WindowTrackEditor*> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<WindowTrackEditor*>(w); editor && editor->isVisible())
                editors << editor;
        return editors;
    }
};

TEST_F(SecondaryWindowsTest, StartUpInstallsEverySecondaryWindowAndUninstallTakesThemAway) {
    // The fixture has installed what the program installs.
    const Window1Hooks& hooks = Window1::hooks();
    EXPECT_TRUE(holds(hooks.openExportWindow, &openExportWindow));
    EXPECT_TRUE(holds(hooks.openPreferencesWindow, &openPreferencesWindow));
    EXPECT_TRUE(holds(hooks.openKeyboardShortcutsDialog, &openKeyboardShortcutsDialog));
    // Checked only for being set, since there is no named function here to compare it with.
    EXPECT_TRUE(static_cast<bool>(hooks.openMarkerTypeSettings));
    EXPECT_TRUE(holds(hooks.AutoSaveActionByThread, &ModuleGlobal::AutoSaveActionByThread));
    EXPECT_TRUE(holds(hooks.AutoBackupTestFolderExists, &ModuleGlobal::AutoBackupTestFolderExists));
    EXPECT_TRUE(holds(hooks.SyncMarkersNow, &ModuleGlobal::SyncMarkersChangedMarkers));
    EXPECT_NE(AutoBackup::host(), nullptr);
    EXPECT_NE(Services::trackEditorOpener(), nullptr);

    MainWindowHooks::uninstall();
    const Window1Hooks& defaults = Window1::hooks();
    EXPECT_FALSE(defaults.openExportWindow);
    EXPECT_FALSE(defaults.openPreferencesWindow);
    EXPECT_FALSE(defaults.openKeyboardShortcutsDialog);
    EXPECT_FALSE(defaults.openMarkerTypeSettings);
    EXPECT_FALSE(defaults.SyncMarkersNow);
    // Rules out the installed function only; unlike the hooks above, this one is not required to
    // be empty after uninstalling.
    EXPECT_FALSE(holds(defaults.AutoSaveActionByThread, &ModuleGlobal::AutoSaveActionByThread));
    EXPECT_EQ(AutoBackup::host(), nullptr);
    EXPECT_EQ(Services::trackEditorOpener(), nullptr);
    // Puts back what the fixture had installed, so its teardown meets the state it set up.
    MainWindowHooks::install();
}

TEST_F(SecondaryWindowsTest, EachFileItemOpensItsWindowThroughItsHook) {
    Window1* window = openProject(1);
    ASSERT_NE(window, nullptr);
    QStringList opened;
    QWidget* exportParent = nullptr;
    Window1::hooks().openExportWindow = [&](QWidget* parent) {
        opened << QStringLiteral("export");
        exportParent = parent;
    };
    Window1::hooks().openPreferencesWindow = [&] { opened << QStringLiteral("preferences"); };
    Window1::hooks().openKeyboardShortcutsDialog = [&] { opened << QStringLiteral("shortcuts"); };

    MenuRouter& router = MenuRouter::instance();
    MenuBar& bar = MainMenuBar::instance();
    // Brings the enabled states up to date with the open project before the loop reads them.
    router.refreshEnabled(bar);
    const struct {
        const char* item;
        const char* window;
    } cases[] = {
        {"FileExportMA2Timecodes", "export"},
        {"FilePreferences", "preferences"},
        {"FileKeyboardShortcuts", "shortcuts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const QString item = QString::fromLatin1(c.item);
        EXPECT_TRUE(window->hasMenuHandler(item));
        EXPECT_TRUE(bar.item(item)->isEnabled()) << "enabled while the main window is in front";
        // Emptied for each item, so the comparison below fails when a wrong hook runs and also
        // when the right one runs twice.
        opened.clear();
        EXPECT_TRUE(router.route(item));
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.window)});
    }
    EXPECT_EQ(exportParent, window) << "the export window is modal within the main window";
    EXPECT_TRUE(messages.pro.isEmpty());
}

TEST_F(SecondaryWindowsTest, ExportRefusesWhenTheLoadedTrackHasNoMarkerOfAVisibleType) {
    // The first row is the only one that opens the window. Each other row differs from it in a
    // single condition, so a refusal can be put down to that condition.
    const struct {
        const char* name;
        int markers;
        bool unloadTrack;
        bool hideTheType;
        bool markersOnAnotherTrack;
        bool opens;
    } cases[] = {
        {"markers of a visible type", 2, false, false, false, true},
        {"no track loaded", 2, true, false, false, false},
        {"a track without markers", 0, false, false, false, false},
        {"only markers of a hidden type", 2, false, true, false, false},
        {"markers only on another track", 2, false, false, true, false},
    };
    // Each round opens a fresh project, because the rows change the database and the window's
    // state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window1* window = openProject(c.markers);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->state().LoadedTrack, nullptr);
        // Read before the track may be unloaded below, as the pointer is null from then on.
        const qint64 trackId = window->state().LoadedTrack->dbIndexID;
        if (c.unloadTrack)
            window->state().LoadedTrack.reset();
        // The values bind in order: visibility 0 for the type with ID 1, the one the project's
        // markers use.
        if (c.hideTheType) {
            ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
                QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_VISABILITY = ? WHERE ID = ?"), {0, 1}));
        }
        if (c.markersOnAnotherTrack) {
            // Moves all markers to an index that the one-track project does not use: with track 1
            // loaded they end up on 101.
            ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
                QStringLiteral("UPDATE MARKERS SET TRACK_LIST_INDEX_LOOKUP = ?"), {trackId + 100}));
        }
        int opened = 0;
        // Counts instead of opening, so the row that succeeds does not block in a modal window.
        Window1::hooks().openExportWindow = [&](QWidget*) { ++opened; };
        messages.clear();

        EXPECT_EQ(MenuRouter::instance().route(QStringLiteral("FileExportMA2Timecodes")), c.opens)
            << "a refusal is not handled and nobody else answers the item";
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        EXPECT_EQ(messages.pro, c.opens ? QStringList() : QStringList{kNothingToExport});
        EXPECT_TRUE(messages.dialog.isEmpty());
        EXPECT_TRUE(messages.standard.isEmpty());

        // Cleared so that unsaved changes do not hold up the close, which has to succeed before
        // the next round opens its project.
        App().SaveNeeded = false;
        ASSERT_TRUE(mainWindow.closeMainWindow());
        flushDeletes();
    }
}

TEST_F(SecondaryWindowsTest, TheRealWindowsOpenModalOverTheMainWindowAndClose) {
    Window1* window = openProject(1);
    ASSERT_NE(window, nullptr);
    const struct {
        const char* item;
        const char* className;
    } cases[] = {
        {"FileExportMA2Timecodes", "WindowExportMaster"},
        {"FilePreferences", "WindowPreferences"},
        {"FileKeyboardShortcuts", "Window3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        QString shown;
        bool overMainWindow = false;
        bool visible = false;
        bool handled = false;
        // The inspection only copies values out, since the window may be gone by the time they are
        // checked. The routing result is written last, when the modal window has closed and
        // route() returns.
        const bool came = whileModalShows(
            [&] { handled = MenuRouter::instance().route(QString::fromLatin1(c.item)); },
            [&](QWidget* modal) {
                shown = QString::fromLatin1(modal->metaObject()->className());
                overMainWindow = modal->parentWidget() == window;
                visible = modal->isVisible();
            });
        // Runs before the checks, so that a window waiting for deletion is not still found by
        // existing().
        flushDeletes();
        EXPECT_TRUE(came) << "no modal window came up";
        EXPECT_TRUE(handled);
        EXPECT_EQ(shown, QString::fromLatin1(c.className));
        EXPECT_TRUE(overMainWindow);
        EXPECT_TRUE(visible);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the window has closed";
    }
    EXPECT_EQ(WindowPreferences::existing(), nullptr);
    EXPECT_EQ(Window3::existing(), nullptr);
    EXPECT_TRUE(messages.pro.isEmpty());
}

TEST_F(SecondaryWindowsTest, ClosingThePreferencesArmsTheBackupTimerFromThem) {
    Window1* window = openProject(1);
    ASSERT_NE(window, nullptr);
    ModeTimer* timer = window->form().TimerAutoSave;
    ASSERT_EQ(timer->runMode(), ModeTimer::Off) << "timed backups are off by default";
    // The user switches timed backups on while the preferences are open.
    const bool came = whileModalShows([] { MenuRouter::instance().route(QStringLiteral("FilePreferences")); },
                                      [](QWidget*) {
                                          // Changed while the window is open, so the timer can
                                          // pick the values up only from what happens as the
                                          // preferences close.
                                          ModuleGlobal::mPreferences->pAutoBackupIsRunning = true;
                                          ModuleGlobal::mPreferences->pAutoBackupIntervalSeconds = 20;
                                          ModuleGlobal::mPreferences->pAutoBackupLocation =
                                              QStringLiteral("'Backups' Subfolder");
                                      });
    flushDeletes();
    ASSERT_TRUE(came);
    EXPECT_EQ(timer->runMode(), ModeTimer::Multiple);
    // The interval is kept in seconds and the timer's period in milliseconds: 20 becomes 20000.
    EXPECT_EQ(timer->Period(), 20000);
    // The subfolder setting resolves beside the project file: proj/Show.vdlop gives proj/Backups.
    EXPECT_EQ(ModuleGlobal::AutoBackupFolderItem, QDir(home->path()).filePath(QStringLiteral("proj/Backups")));
}

TEST_F(SecondaryWindowsTest, NewTrackOpensTheTrackEditorWithTheCopyAndPasteBar) {
    Window1* window = openProject(0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(trackEditors().isEmpty());
    // Set to true beforehand, so that finding it false below shows that New Track itself cleared
    // it.
    ModuleGlobal::global_trackEditPressed = true;

    EXPECT_TRUE(MenuRouter::instance().route(QStringLiteral("FileNewTrack")));
    const QList<WindowTrackEditor*> editors = trackEditors();
    ASSERT_EQ(editors.size(), 1);
    WindowTrackEditor* editor = editors.first();
    EXPECT_FALSE(ModuleGlobal::global_trackEditPressed) << "New Track adds a track";
    EXPECT_EQ(editor->CurrentTrack.dbIndexID, 0) << "a new track, not the loaded one";
    EXPECT_EQ(MenuBar::barOfWindow(editor), &MainMenuBarOnlyCopyPaste::instance());

    // The editor belongs to this project: it goes with the main window.
    QPointer<WindowTrackEditor> watched(editor);
    ASSERT_TRUE(mainWindow.closeMainWindow());
    flushDeletes();
    // Either outcome will do: the QPointer turns null if the editor was deleted, and otherwise the
    // editor must at least be hidden.
    EXPECT_TRUE(watched.isNull() || !watched->isVisible());

    // Without the track editor installed New Track opens nothing.
    MainWindowHooks::uninstall();
    window = openProject(0);
    ASSERT_NE(window, nullptr);
    // The item still counts as handled without an opener; only the editor stays away.
    EXPECT_TRUE(MenuRouter::instance().route(QStringLiteral("FileNewTrack")));
    EXPECT_TRUE(trackEditors().isEmpty());
    MainWindowHooks::install();
}

TEST_F(SecondaryWindowsTest, TheMarkerTypeBarsSettingsButtonOpensTheSettingsWindow) {
    Window1* window = openProject(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Window1::hooks().openMarkerTypeSettings);
    // Calls the installed hook directly. It returns with the window still open, so the checks can
    // follow in line without the polling helper.
    Window1::hooks().openMarkerTypeSettings(0, 0);
    QPointer<WindowSettings01MarkerTypes> settings = WindowSettings01MarkerTypes::existing();
    ASSERT_FALSE(settings.isNull());
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->parentWidget(), window);
    // Window modality blocks the main window without a nested event loop, and the window still
    // counts as the active modal widget.
    EXPECT_EQ(settings->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), settings.data());
    settings->close();
    flushDeletes();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
