// The dialogs' and editors' menu bars as the windows carry them: which bar
// each window takes, its items' shortcuts on the window, which items the
// rules enable there, Quit from the marker-type settings window, and Quit
// and Open from the windows that carry the application's default bar, and
// New Project and Open Recent from the File menu those windows show.
#include "AppFixture.h"

#include "app/AppObject.h"
#include "app/MainMenuBar.h"
#include "app/MainMenuBarCopyWithNormalCopyPaste.h"
#include "app/MainMenuBarOnlyCopyPaste.h"
#include "app/MainMenuBarSplash.h"
#include "app/MenuRouter.h"
#include "app/Window2.h"
#include "app/WindowMissingMedia.h"
#include "controls/MessageDialogPro.h"
#include "controls/PopupEntryWindow.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "export/window/WindowExportMaster.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "markertypes/WindowMarkerDetailsPanel.h"
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "preferences/Window3.h"
#include "preferences/WindowPreferences.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

// Brings a shown window in front and waits until it is. Under an X server
// without a window manager a request made before the window is mapped is
// lost, so it is made again until it holds.
bool bringToFront(QWidget* window) {
    if (!QTest::qWaitForWindowExposed(window, 30000))
        return false;
    return QTest::qWaitFor(
        [window] {
            if (QApplication::activeWindow() == window)
                return true;
            QApplication::setActiveWindow(window);
            window->activateWindow();
            return false;
        },
        30000);
}

class SecondaryMenuBarsTest : public AppFixture {
protected:
    void TearDown() override {
        MenuRouter::instance().setFrontWindowProvider(nullptr);
        MenuRouter::instance().setFocusProvider(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != mainWindow.mainWindowWidget() && w->isVisible())
                w->close();
        flushDeletes();
        AppFixture::TearDown();
    }

    Window1* openProject() {
        const QString path = writeProject(QStringLiteral("proj/Show.vdlop"), 1);
        EXPECT_TRUE(AppObject::instance().fileOpenMenu(path));
        flushDeletes();
        return Window1::existing();
    }

    // The enabled state of an item of the window's bar with that window in
    // front and that control focused.
    static bool enabledIn(QWidget* window, QWidget* focus, const QString& item) {
        MenuRouter& router = MenuRouter::instance();
        router.setFrontWindowProvider([window] { return window; });
        router.setFocusProvider([focus] { return focus; });
        MenuBar* bar = router.refreshFrontBar();
        EXPECT_NE(bar, nullptr);
        return bar && bar->item(item) && bar->item(item)->isEnabled();
    }
};

// The window's own action of that item name, or nullptr.
QAction* windowAction(QWidget* window, const char* name) {
    for (QAction* a : window->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

} // namespace

TEST_F(SecondaryMenuBarsTest, EachDialogCarriesTheItemsAndShortcutsOfItsBar) {
    Window1* main = openProject();
    ASSERT_NE(main, nullptr);
    MenuBar& dialogs = MainMenuBarCopyWithNormalCopyPaste::instance();
    MenuBar& editors = MainMenuBarOnlyCopyPaste::instance();
    MenuBar& splash = MainMenuBarSplash::instance();
    const struct {
        const char* name;
        QWidget* window;
        MenuBar* bar;
    } windows[] = {
        {"message dialog", new MessageDialogPro(main), &dialogs},
        {"entry popup", new PopupEntryWindow(main), &dialogs},
        {"preferences", WindowPreferences::instance(main), &dialogs},
        {"marker-type settings", WindowSettings01MarkerTypes::instance(main), &editors},
        {"marker-type details", WindowMarkerDetailsPanel::instance(main), &editors},
        // No bar of their own: the application's default bar.
        {"export", new WindowExportMaster(main), &splash},
        {"keyboard shortcuts", Window3::instance(main), &splash},
        {"missing-media locator", new WindowMissingMedia(main), &splash},
        {"debug log", new Window2(), &splash},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.window, nullptr);
        EXPECT_EQ(MenuBar::barOfWindow(w.window), w.bar);
        // Every item but the separators, with the bar's own action and
        // shortcut; the fixed-size dialogs show no bar of their own.
        int items = 0;
        for (QAction* item : w.bar->items()) {
            if (item->isSeparator())
                continue;
            ++items;
            EXPECT_TRUE(w.window->actions().contains(item)) << item->objectName().toStdString();
        }
        EXPECT_EQ(w.window->actions().size(), items);
        ASSERT_NE(windowAction(w.window, "FileQuit"), nullptr);
        EXPECT_EQ(windowAction(w.window, "FileQuit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        EXPECT_EQ(windowAction(w.window, "FileOpenProject")->shortcut(),
                  QKeySequence(QStringLiteral("Ctrl+Shift+O")));
        if (w.bar == &splash)
            continue;
        EXPECT_EQ(windowAction(w.window, "EditCopy")->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
        EXPECT_EQ(windowAction(w.window, "EditRedo")->shortcut(),
                  QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    }
    for (const auto& w : windows)
        if (!w.window->testAttribute(Qt::WA_DeleteOnClose))
            delete w.window;
}

TEST_F(SecondaryMenuBarsTest, QuitActsFromTheEditorBarOnlyAndTextItemsWhereAFieldHasTheFocus) {
    Window1* main = openProject();
    ASSERT_NE(main, nullptr);
    auto* popup = new PopupEntryWindow(main);
    auto* message = new MessageDialogPro(main);
    WindowSettings01MarkerTypes* settings = WindowSettings01MarkerTypes::instance(main);
    const QString quit = QStringLiteral("FileQuit");
    const QString copy = QStringLiteral("EditCopy");
    const QString open = QStringLiteral("FileOpenProject");
    EXPECT_FALSE(enabledIn(popup, popup->TextField1, quit));
    EXPECT_TRUE(enabledIn(popup, popup->TextField1, copy));
    EXPECT_FALSE(enabledIn(popup, popup->TextField1, open));
    EXPECT_FALSE(enabledIn(message, nullptr, quit));
    EXPECT_FALSE(enabledIn(message, nullptr, copy));
    EXPECT_TRUE(enabledIn(settings, nullptr, quit));
    EXPECT_FALSE(enabledIn(settings, nullptr, copy));
    EXPECT_FALSE(enabledIn(settings, nullptr, open));
    delete popup;
    delete message;
}

TEST_F(SecondaryMenuBarsTest, CtrlQInTheMarkerTypeSettingsWindowClosesItAndQuits) {
    Window1* main = openProject();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Window1::hooks().openMarkerTypeSettings);
    Window1::hooks().openMarkerTypeSettings(0, 0);
    QPointer<WindowSettings01MarkerTypes> settings = WindowSettings01MarkerTypes::existing();
    ASSERT_FALSE(settings.isNull());
    ASSERT_TRUE(bringToFront(settings));
    EXPECT_EQ(quits, 0);
    QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
    const QDeadlineTimer deadline(5000);
    while (quits == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(settings.isNull() || !settings->isVisible());
}

namespace {

// Presses the keys in the modal window of that class once it is up and in
// front; a window that is still up afterwards is closed as by its own
// button, so that a failing test ends.
void pressInModalWindow(const char* className, QKeyCombination keys) {
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(10000);
    QObject::connect(poll, &QTimer::timeout, [poll, className, keys, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->inherits(className)) {
            if (deadline.hasExpired()) {
                ADD_FAILURE() << "no " << className << " came up";
                poll->deleteLater();
            }
            return;
        }
        poll->deleteLater();
        if (!bringToFront(modal))
            ADD_FAILURE() << className << " is not in front";
        QTest::keyClick(modal, keys.key(), keys.keyboardModifiers());
        // Whatever the keys did runs once the modal loop has returned; a
        // window left up fails the test and is ended here.
        QPointer<QWidget> left = modal;
        QTimer::singleShot(2000, qApp, [left] {
            if (auto* dialog = qobject_cast<QDialog*>(left.data()); dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        });
    });
    poll->start(10);
}

} // namespace

// A window without a bar of its own, and the default bar's item pressed in it.
struct DefaultBarCase {
    const char* window;
    bool quit; // Ctrl+Q; else Ctrl+Shift+O
};

void PrintTo(const DefaultBarCase& c, std::ostream* os) {
    *os << c.window << (c.quit ? " Ctrl+Q" : " Ctrl+Shift+O");
}

class DefaultBarItems : public SecondaryMenuBarsTest, public ::testing::WithParamInterface<DefaultBarCase> {};

TEST_P(DefaultBarItems, QuitAndOpenActThere) {
    const DefaultBarCase c = GetParam();
    Window1* main = openProject();
    ASSERT_NE(main, nullptr);
    const QKeyCombination keys = c.quit ? QKeyCombination(Qt::ControlModifier, Qt::Key_Q)
                                        : QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O);
    const QString which = QString::fromLatin1(c.window);
    QPointer<QWidget> debugLog;
    if (which == QLatin1String("WindowExportMaster")) {
        pressInModalWindow(c.window, keys);
        Window1::hooks().openExportWindow(main);
    } else if (which == QLatin1String("Window3")) {
        pressInModalWindow(c.window, keys);
        Window1::hooks().openKeyboardShortcutsDialog();
    } else if (which == QLatin1String("WindowMissingMedia")) {
        pressInModalWindow(c.window, keys);
        WindowMissingMedia locator(main);
        locator.exec();
    } else {
        // The debug log is no modal window.
        debugLog = new Window2();
        debugLog->show();
        ASSERT_TRUE(bringToFront(debugLog));
        QTest::keyClick(debugLog, keys.key(), keys.keyboardModifiers());
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    if (c.quit) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
    } else {
        // The open dialog for a project is asked (and cancelled here).
        EXPECT_TRUE(QTest::qWaitFor([&] { return files.openAsked == 1; }, 5000));
        EXPECT_EQ(quits, 0);
    }
    delete debugLog;
}

INSTANTIATE_TEST_SUITE_P(WindowsWithoutABarOfTheirOwn, DefaultBarItems,
                         ::testing::Values(DefaultBarCase{"WindowExportMaster", true},
                                           DefaultBarCase{"WindowExportMaster", false},
                                           DefaultBarCase{"Window3", true}, DefaultBarCase{"Window3", false},
                                           DefaultBarCase{"WindowMissingMedia", true},
                                           DefaultBarCase{"WindowMissingMedia", false},
                                           DefaultBarCase{"Window2", true}, DefaultBarCase{"Window2", false}),
                         [](const ::testing::TestParamInfo<DefaultBarCase>& info) {
                             return std::string(info.param.window) + (info.param.quit ? "_Quit" : "_Open");
                         });

namespace {

// A window without a bar of its own, and the File menu's item chosen in it.
struct FileMenuCase {
    const char* window;
    const char* item;
};

void PrintTo(const FileMenuCase& c, std::ostream* os) {
    *os << c.window << ' ' << c.item;
}

// What a user sees of the File menu in the window, and the item chosen in
// it with the keyboard: Alt+F opens the menu, the item is clicked.
struct FileMenuSeen {
    bool bar = false;
    bool alongTop = false;
    bool formBelow = true;
    bool itemShown = false;
};

// In front, the window's File menu is opened with Alt+F; otherwise another
// window stays in front and the menu is opened with a click on the bar.
void chooseFromFileMenu(QWidget* window, const QString& itemName, FileMenuSeen& seen, bool inFront = true) {
    if (inFront) {
        if (!bringToFront(window))
            ADD_FAILURE() << "the window is not in front";
    }
    auto* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    seen.bar = bar && bar->isVisible();
    if (!seen.bar)
        return;
    seen.alongTop = bar->geometry() == QRect(0, 0, window->width(), bar->height()) && bar->height() > 0;
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != bar && child->isVisible() && child->geometry().intersects(bar->geometry()))
            seen.formBelow = false;
    MenuBar* items = MenuBar::barOfWindow(window);
    QMenu* file = items ? items->menu(QStringLiteral("FileMenu")) : nullptr;
    QAction* item = items ? items->item(itemName) : nullptr;
    if (!file || !item)
        return;
    const auto openFile = [&] {
        if (inFront)
            QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
        else
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    };
    openFile();
    if (!QTest::qWaitFor([file] { return file->isVisible(); }, 20000)) {
        // Under an X server without a window manager a focus event that
        // arrives late on a busy machine can take the window out of front
        // between its activation and the key: once more, in front again.
        if (!inFront)
            return;
        if (!bringToFront(window))
            return;
        openFile();
        if (!QTest::qWaitFor([file] { return file->isVisible(); }, 20000))
            return;
    }
    seen.itemShown = item->isVisible() && item->isEnabled() && file->actions().contains(item);
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(item).center());
}

// Once the modal window of that class is up, chooses the item from its File
// menu; a window still up 2 s later fails the test and is ended.
void chooseInModalWindowOnceUp(const char* className, const QString& itemName, FileMenuSeen& seen) {
    QTimer::singleShot(0, qApp, [className, itemName, &seen] {
        QWidget* modal = nullptr;
        const bool up = QTest::qWaitFor(
            [&] {
                modal = QApplication::activeModalWidget();
                return modal && modal->inherits(className);
            },
            10000);
        if (!up) {
            ADD_FAILURE() << "no " << className << " came up";
            return;
        }
        chooseFromFileMenu(modal, itemName, seen);
        QPointer<QWidget> left = modal;
        QTimer::singleShot(2000, qApp, [left] {
            if (auto* dialog = qobject_cast<QDialog*>(left.data()); dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        });
    });
}

class DefaultBarFileMenu : public SecondaryMenuBarsTest, public ::testing::WithParamInterface<FileMenuCase> {};

TEST_P(DefaultBarFileMenu, NewProjectAndOpenRecentAreChosenFromTheFileMenuTheWindowShows) {
    const FileMenuCase c = GetParam();
    Window1* main = openProject();
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(startWindow.isStartWindowOpen());
    const QString which = QString::fromLatin1(c.window);
    const QString item = QString::fromLatin1(c.item);
    FileMenuSeen seen;
    if (which == QLatin1String("Window2")) {
        // The debug log is no modal window.
        auto* debugLog = new Window2();
        debugLog->show();
        chooseFromFileMenu(debugLog, item, seen);
    } else {
        chooseInModalWindowOnceUp(c.window, item, seen);
        if (which == QLatin1String("WindowExportMaster")) {
            Window1::hooks().openExportWindow(main);
        } else if (which == QLatin1String("Window3")) {
            Window1::hooks().openKeyboardShortcutsDialog();
        } else {
            WindowMissingMedia locator(main);
            locator.exec();
        }
    }
    EXPECT_TRUE(seen.bar) << "the window shows no bar";
    EXPECT_TRUE(seen.alongTop);
    EXPECT_TRUE(seen.formBelow) << "the bar covers part of the window's form";
    EXPECT_TRUE(seen.itemShown);
    // The item closed the modal window and showed the start window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return startWindow.isStartWindowOpen(); }, 5000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(quits, 0);
}

INSTANTIATE_TEST_SUITE_P(WindowsWithoutABarOfTheirOwn, DefaultBarFileMenu,
                         ::testing::Values(FileMenuCase{"WindowExportMaster", "FileNewProject"},
                                           FileMenuCase{"WindowExportMaster", "FileOpenRecent"},
                                           FileMenuCase{"Window3", "FileNewProject"},
                                           FileMenuCase{"Window3", "FileOpenRecent"},
                                           FileMenuCase{"WindowMissingMedia", "FileNewProject"},
                                           FileMenuCase{"WindowMissingMedia", "FileOpenRecent"},
                                           FileMenuCase{"Window2", "FileNewProject"},
                                           FileMenuCase{"Window2", "FileOpenRecent"}),
                         [](const ::testing::TestParamInfo<FileMenuCase>& info) {
                             return std::string(info.param.window) + "_" + info.param.item;
                         });

// The answer to the save question of a project left with unsaved changes.
enum class Answer { Cancel, DontSave, Save };

// Where New Project... or Open Recent... is chosen: the class of the window
// in front, or "Window1 behind" for the main window's own bar while another
// window is the active one.
struct LeaveCase {
    const char* window;
    bool recent;
    Answer answer;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.window << (c.recent ? " Open Recent " : " New Project ") << int(c.answer);
}

class LeavingAProject : public SecondaryMenuBarsTest, public ::testing::WithParamInterface<LeaveCase> {
protected:
    void TearDown() override {
        SystemLog::setSink(nullptr);
        SecondaryMenuBarsTest::TearDown();
    }
};

TEST_P(LeavingAProject, TheMainWindowAsksFirstAndNoRouteWritesAnEmptyProjectOverTheFile) {
    const LeaveCase c = GetParam();
    const QString which = QString::fromLatin1(c.window);
    const QString path = writeProject(QStringLiteral("proj/Show.vdlop"), 1);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    QPointer<Window1> main = Window1::existing();
    ASSERT_FALSE(main.isNull());
    const QWidget* const mainWindowAsked = main;
    QStringList log;
    SystemLog::setSink([&log](const QString& line) { log << line; });
    // A marker added: the title shows the unsaved-changes mark.
    DatabaseRow marker;
    marker.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), 1);
    marker.setDoubleColumn(QStringLiteral("POSITION"), 3.5);
    marker.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), 1);
    ASSERT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), marker));
    qint64 trackWithoutItsFile = 0;
    if (which == QLatin1String("WindowMissingMedia")) {
        // A track whose file has gone: its load shows the locator.
        DatabaseRow track;
        track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Moved"));
        track.setTextColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY"),
                            QDir(home->path()).filePath(QStringLiteral("gone/moved.wav")));
        track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), 60.0);
        ASSERT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), track));
        trackWithoutItsFile = ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));
    }
    App().SaveNeeded = true;
    mainWindow.setUnsavedChangesMark(true);
    const qint64 tracks = rows(QStringLiteral("TRACK_LIST"));
    const qint64 markers = rows(QStringLiteral("MARKERS"));
    const char* const buttons[] = {"CancelButton", "AlternateActionButton", "ActionButton"};
    questions.messageAnswers << QString::fromLatin1(buttons[int(c.answer)]);

    const bool mainBar = which.startsWith(QLatin1String("Window1"));
    const QString item = !c.recent ? QStringLiteral("FileNewProject")
                         : mainBar ? QStringLiteral("FileRecentProjects")
                                   : QStringLiteral("FileOpenRecent");
    FileMenuSeen seen;
    QPointer<QWidget> debugLog;
    if (which == QLatin1String("Window1")) {
        chooseFromFileMenu(main, item, seen);
    } else if (which == QLatin1String("Window1 behind")) {
        // Another window is the active one (under an X server without a
        // window manager, none may be).
        debugLog = new Window2();
        debugLog->show();
        ASSERT_TRUE(bringToFront(debugLog));
        chooseFromFileMenu(main, item, seen, false);
    } else if (which == QLatin1String("Window2")) {
        debugLog = new Window2();
        debugLog->show();
        chooseFromFileMenu(debugLog, item, seen);
    } else {
        chooseInModalWindowOnceUp(c.window, item, seen);
        if (which == QLatin1String("WindowExportMaster"))
            Window1::hooks().openExportWindow(main);
        else if (which == QLatin1String("Window3"))
            Window1::hooks().openKeyboardShortcutsDialog();
        else
            main->tracks().LoadTrackIntoWindow1(trackWithoutItsFile, 0.0);
    }
    EXPECT_TRUE(seen.itemShown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !questions.messageRequests.isEmpty(); }, 10000))
        << "the project was left without a question";
    if (c.answer != Answer::Cancel) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return main.isNull() && startWindow.isStartWindowOpen(); }, 10000));
    }
    // Whatever the windows still had to do is done.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000));
    flushDeletes();
    ASSERT_EQ(questions.messageRequests.size(), 1);
    EXPECT_EQ(questions.messageRequests.first().message,
              c.recent ? QStringLiteral("Do you want to save before displaying recent projects?")
                       : QStringLiteral("Do you want to save before starting a new project"));
    EXPECT_EQ(questions.messageRequests.first().activeWindow, mainWindowAsked);
    const qint64 savedTracks = c.answer == Answer::Save ? tracks : 1;
    const qint64 savedMarkers = c.answer == Answer::Save ? markers : 1;
    EXPECT_EQ(rowsInFile(path, QStringLiteral("TRACK_LIST")), savedTracks);
    EXPECT_EQ(rowsInFile(path, QStringLiteral("MARKERS")), savedMarkers);
    EXPECT_TRUE(log.filter(QStringLiteral("to update")).isEmpty()) << log.join('\n').toStdString();
    EXPECT_EQ(quits, 0);
    if (c.answer == Answer::Cancel) {
        // Everything stays: the window, its project, its mark and its file.
        ASSERT_FALSE(main.isNull());
        EXPECT_TRUE(main->isOpen());
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(startWindow.isStartWindowOpen());
        EXPECT_TRUE(App().SaveNeeded);
        EXPECT_TRUE(main->isWindowModified());
        EXPECT_EQ(ModuleGlobal::globalDbFile, path);
        EXPECT_EQ(rows(QStringLiteral("TRACK_LIST")), tracks);
        EXPECT_EQ(rows(QStringLiteral("MARKERS")), markers);
        // Saved now, the file gets the whole project.
        EXPECT_TRUE(main->handleMenuItem(QStringLiteral("FileSave")));
        EXPECT_EQ(rowsInFile(path, QStringLiteral("TRACK_LIST")), tracks);
        EXPECT_EQ(rowsInFile(path, QStringLiteral("MARKERS")), markers);
    } else {
        // The project is closed; the start window holds a new empty one that
        // no save can write over the file.
        EXPECT_TRUE(main.isNull());
        EXPECT_TRUE(startWindow.isStartWindowOpen());
        EXPECT_FALSE(App().SaveNeeded);
        EXPECT_TRUE(ModuleGlobal::globalDbFile.isEmpty());
        EXPECT_EQ(rows(QStringLiteral("TRACK_LIST")), 0);
    }
    delete debugLog;
}

std::vector<LeaveCase> leaveCases() {
    std::vector<LeaveCase> cases;
    for (const char* window :
         {"Window1", "Window1 behind", "WindowExportMaster", "Window3", "WindowMissingMedia", "Window2"})
        for (bool recent : {false, true})
            for (Answer answer : {Answer::Cancel, Answer::DontSave, Answer::Save})
                cases.push_back({window, recent, answer});
    return cases;
}

std::string leaveCaseName(const ::testing::TestParamInfo<LeaveCase>& info) {
    const char* const answers[] = {"Cancel", "DontSave", "Save"};
    std::string window = info.param.window;
    std::replace(window.begin(), window.end(), ' ', '_');
    return window + (info.param.recent ? "_OpenRecent_" : "_NewProject_") + answers[int(info.param.answer)];
}

INSTANTIATE_TEST_SUITE_P(FromEachWindow, LeavingAProject, ::testing::ValuesIn(leaveCases()), leaveCaseName);

// A hand's clicks, as the X server delivers them (xdotool under xvfb-run):
// New Project in the main window's own bar while the X server has another
// window active, as where no window manager activates the clicked window.
TEST_F(SecondaryMenuBarsTest, AHandsNewProjectInTheMainWindowsBarAsksItsQuestionWhicheverWindowIsActive) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        GTEST_SKIP() << "needs xdotool";
    const QString path = writeProject(QStringLiteral("proj/Show.vdlop"), 1);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    QPointer<Window1> main = Window1::existing();
    ASSERT_FALSE(main.isNull());
    main->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    DatabaseRow marker;
    marker.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), 1);
    marker.setDoubleColumn(QStringLiteral("POSITION"), 3.5);
    ASSERT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), marker));
    App().SaveNeeded = true;
    // The debug log has the X server's input focus, away from the bar.
    auto* debugLog = new Window2();
    debugLog->move(700, 500);
    debugLog->show();
    ASSERT_TRUE(bringToFront(debugLog));
    questions.messageAnswers << QStringLiteral("CancelButton");

    const auto click = [&xdotool](const QPoint& at) {
        QProcess hand;
        hand.start(xdotool, {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                             QStringLiteral("click"), QStringLiteral("1")});
        EXPECT_TRUE(hand.waitForStarted(30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return hand.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(hand.exitCode(), 0) << hand.readAllStandardError().constData();
    };
    QMenuBar* bar = main->menuBar();
    QMenu* file = MainMenuBar::instance().menu(QStringLiteral("FileMenu"));
    QAction* item = MainMenuBar::instance().item(QStringLiteral("FileNewProject"));
    click(bar->mapToGlobal(bar->actionGeometry(file->menuAction()).center()));
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 10000));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(MainMenuBar::instance().item(QStringLiteral("FileSave"))->isEnabled());
    click(file->mapToGlobal(file->actionGeometry(item).center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !questions.messageRequests.isEmpty(); }, 10000))
        << "the project was left without a question";
    EXPECT_TRUE(QTest::qWaitFor([file] { return !file->isVisible(); }, 10000));
    flushDeletes();
    // Cancelled: everything stays.
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isOpen());
    EXPECT_FALSE(startWindow.isStartWindowOpen());
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_EQ(ModuleGlobal::globalDbFile, path);
    EXPECT_EQ(rows(QStringLiteral("MARKERS")), 2);
    EXPECT_EQ(rowsInFile(path, QStringLiteral("MARKERS")), 1);
    delete debugLog;
}

} // namespace
