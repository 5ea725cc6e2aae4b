// Every item of the four menu bars, checked from one table: caption,
// shortcut, kind, visibility and whether it is enabled with its usual window
// in front; then the router's order and the main window's enable step.
#include "AppFixture.h"

#include "app/AppObject.h"
#include "app/MainMenuBar.h"
#include "app/MainMenuBarCopyWithNormalCopyPaste.h"
#include "app/MainMenuBarOnlyCopyPaste.h"
#include "app/MainMenuBarSplash.h"
#include "app/MenuRouter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// A main window with the handlers the main window binds, and its enable step.
class FakeWindow1 : public QWidget, public IMenuHandler {
public:
    // Answers from the same list that handleMenuItem checks, so a name reported here as handled is
    // accepted there too. The lookup is an exact, case-sensitive match and has no side effect, so
    // it can be asked any number of times while items are being enabled.
    bool hasMenuHandler(const QString& name) const override { return kHandled.contains(name); }
    bool handleMenuItem(const QString& name) override {
        // A name outside the list is refused and leaves no trace in `handled`. The false result
        // tells the caller that the item is still unanswered, which is what lets route() go on to
        // the application for FileOpenRecent in the routing test.
        if (!kHandled.contains(name))
            return false;
        handled << name;
        return true;
    }
    // Sets eight items from the public fields below, so a test changes a field and then needs
    // another refresh before the bar shows it. Names not set here, such as FileSave, get their
    // state from the other enable rules. Undo is on from index 0 upward: -1 turns it off, 0
    // already turns it on.
    void enableMenuItems(IMenuItemStates& bar) override {
        bar.setItemEnabled(QStringLiteral("EditUndo"), undoIndex >= 0);
        bar.setItemEnabled(QStringLiteral("EditRedo"), redoAvailable);
        bar.setItemEnabled(QStringLiteral("EditCutMarker"), markerSelected);
        bar.setItemEnabled(QStringLiteral("EditCopyMarker"), markerSelected);
        bar.setItemEnabled(QStringLiteral("EditPasteMarker"), clipboardFilled);
        bar.setItemEnabled(QStringLiteral("ToolsTogglePauseForLabel"), labelAtCreation);
        bar.setItemEnabled(QStringLiteral("ViewLTCisLeft"), trackLoaded);
        bar.setItemEnabled(QStringLiteral("ViewLTCIsRight"), trackLoaded);
    }
    // The table's enabled column for the main bar depends on this list. EditClear, ViewDebug and
    // HelpAbout are absent and expected disabled, while FileQuit is absent and still expected
    // enabled. Adding or removing a name therefore means checking its row in kItems. The spelling
    // must match the items exactly, including the lower-case "is" in ViewLTCisLeft beside the
    // capital in ViewLTCIsRight.
    static inline const QStringList kHandled = {"EditCopyMarker",
                                                "EditCutMarker",
                                                "EditPasteMarker",
                                                "EditRedo",
                                                "EditSelectAll",
                                                "EditUndo",
                                                "FileCheckForUpdates",
                                                "FileExportMA2Timecodes",
                                                "FileKeyboardShortcuts",
                                                "FileNewProject",
                                                "FileNewTrack",
                                                "FileOpenProject",
                                                "FilePreferences",
                                                "FileRecentProjects",
                                                "FileSave",
                                                "FileSaveAs",
                                                "ToolsLabelVardelOsAtCreation",
                                                "ToolsNewOffsetFromCurrentPosition",
                                                "ToolsToggleFadeTimeDisplay",
                                                "ToolsToggleMultiTrackView",
                                                "ToolsTogglePauseForLabel",
                                                "ViewLTCisLeft",
                                                "ViewLTCIsRight",
                                                "ViewOffsets"};
    // Accepted names in the order they arrived, repeats included, so comparing the whole list also
    // proves that an item was delivered once and that nothing else came with it.
    QStringList handled;
    // The starting values of this field and the flags below are the state the kItems rows assume.
    // A different default would change the expected enabled value of the matching rows.
    qint64 undoIndex = -1;
    bool redoAvailable = false, markerSelected = false, clipboardFilled = false, labelAtCreation = false,
         trackLoaded = false;
};

// A control that answers Select All itself (as the marker list does).
class FakeMarkerList : public QWidget, public IMenuHandler {
public:
    // The one name this control shares with FakeWindow1, which lets a test see which of the two
    // was asked first. It does not override enableMenuItems, so having it in focus adds no enable
    // step of its own.
    bool hasMenuHandler(const QString& name) const override { return name == QLatin1String("EditSelectAll"); }
    bool handleMenuItem(const QString& name) override {
        if (name != QLatin1String("EditSelectAll"))
            return false;
        ++selectAll;
        return true;
    }
    // A counter rather than a flag, so a command delivered twice would show as 2.
    int selectAll = 0;
};

enum class Bar { Main, Splash, Dialogs, Editors };
using K = MenuItemKind;

// Rows fill these fields by position, and the three flags at the end are easy to swap without a
// compile error. They read visible, autoEnabled, enabled: ToolsTogglePauseForLabel ends in true,
// false, false, meaning shown, not auto-enabled, and off with the usual window in front.
struct ItemRow {
    Bar bar;
    const char* menu;
    // The object name, used as the lookup key within a bar. Separators have distinct names for the
    // same reason, since their captions are all "-".
    const char* name;
    const char* caption;
    const char* shortcut; // as Qt writes it on Linux; "" for none
    K kind;
    bool visible;
    // Compared with the bar's isAutoEnabled, and independent of the result in `enabled`. EditClear
    // is auto-enabled yet ends up disabled because nothing handles it, and
    // ToolsTogglePauseForLabel is not auto-enabled yet can be turned on by the window's enable
    // step.
    bool autoEnabled;
    // Enabled with the bar's usual window in front: the main window (nothing
    // to undo, no selection, labelling off, no track), the start window, a
    // dialog or an editor with a text field in focus.
    bool enabled;
};

// Short names that keep most table rows on one line; they stand for the kind column and select the
// expected menu role and separator checks in checkItem.
constexpr K O = K::Ordinary, S = K::Separator, A = K::ApplicationMenuItem, Q = K::QuitItem;

// Main rows must stay in the order the bar builds its items, because the test compares them
// position by position. Start window rows are checked by name and by total count, not by position.
// The enabled value in a separator row is never compared, so false there is just a filler.
const ItemRow kItems[] = {
    // The main window's bar.
    {Bar::Main, "FileMenu", "FileNewTrack", "New Track...", "Ctrl+N", O, true, true, true},
    {Bar::Main, "FileMenu", "UntitledSeparator2", "-", "", S, true, true, false},
    {Bar::Main, "FileMenu", "FileNewProject", "New Project", "", O, true, true, true},
    {Bar::Main, "FileMenu", "FileOpenProject", "Open...", "Ctrl+Shift+O", O, true, true, true},
    {Bar::Main, "FileMenu", "FileRecentProjects", "Open Recent...", "", O, true, true, true},
    {Bar::Main, "FileMenu", "UntitledSeparator3", "-", "", S, true, true, false},
    {Bar::Main, "FileMenu", "FileSave", "Save", "Ctrl+S", O, true, true, true},
    {Bar::Main, "FileMenu", "FileSaveAs", "Save As...", "Ctrl+Shift+S", O, true, true, true},
    {Bar::Main, "FileMenu", "UntitledSeparator0", "-", "", S, true, true, false},
    {Bar::Main, "FileMenu", "FileExportMA2Timecodes", "Export MA2 Timecodes...", "Ctrl+Shift+E", O, true,
     true, true},
    {Bar::Main, "FileMenu", "UntitledSeparator", "-", "", S, true, true, false},
    {Bar::Main, "FileMenu", "FileCheckForUpdates", "Check For Updates...", "", A, true, true, true},
    {Bar::Main, "FileMenu", "FilePreferences", "Preferences...", "Ctrl+,", A, true, true, true},
    {Bar::Main, "FileMenu", "FileKeyboardShortcuts", "Keyboard Shortcuts...", "", A, true, true, true},
    {Bar::Main, "FileMenu", "UntitledSeparator6", "-", "", S, true, true, false},
    {Bar::Main, "FileMenu", "UntitledSeparator5", "-", "", S, true, true, false},
    {Bar::Main, "FileMenu", "FileQuit", "&Quit", "Ctrl+Q", Q, true, true, true},
    {Bar::Main, "EditMenu", "EditUndo", "&Undo", "Ctrl+Z", O, true, true, false},
    {Bar::Main, "EditMenu", "EditRedo", "Redo", "Ctrl+Shift+Z", O, true, true, false},
    {Bar::Main, "EditMenu", "EditSeparator1", "-", "", S, true, true, false},
    {Bar::Main, "EditMenu", "EditCutMarker", "Cut", "Ctrl+X", O, true, true, false},
    {Bar::Main, "EditMenu", "EditCopyMarker", "Copy", "Ctrl+C", O, true, true, false},
    {Bar::Main, "EditMenu", "EditPasteMarker", "Paste", "Ctrl+V", O, true, true, false},
    {Bar::Main, "EditMenu", "EditClear", "&Delete", "", O, true, true, false},
    {Bar::Main, "EditMenu", "EditSeparator2", "-", "", S, true, true, false},
    {Bar::Main, "EditMenu", "EditSelectAll", "Select &All", "Ctrl+A", O, true, true, true},
    {Bar::Main, "ToolsMenu", "UntitledSeparator9", "-", "", S, true, true, false},
    {Bar::Main, "ToolsMenu", "ToolsNewOffsetFromCurrentPosition", "New Offset From Current Position...", "",
     O, true, true, true},
    {Bar::Main, "ToolsMenu", "UntitledSeparator8", "-", "", S, true, true, false},
    {Bar::Main, "ToolsMenu", "ToolsToggleFadeTimeDisplay", "Toggle Fade Time Display", "Ctrl+T", O, true,
     true, true},
    {Bar::Main, "ToolsMenu", "ToolsToggleMultiTrackView", "Toggle Expand Multi Track", "Ctrl+E", O, true,
     true, true},
    {Bar::Main, "ToolsMenu", "UntitledSeparator7", "-", "", S, true, true, false},
    {Bar::Main, "ToolsMenu", "ToolsLabelVardelOsAtCreation", "Toggle Label Vardelos At Creation",
     "Ctrl+Alt+L", O, true, true, true},
    {Bar::Main, "ToolsMenu", "ToolsTogglePauseForLabel", "Toggle Pause While Labelling", "Ctrl+Alt+P", O,
     true, false, false},
    {Bar::Main, "ToolsMenu", "UntitledSeparator10", "-", "", S, true, true, false},
    {Bar::Main, "ToolsMenu", "ViewLTCisLeft", "LTC Is Left - Display Right Channel Waveform", "", O, true,
     true, false},
    {Bar::Main, "ToolsMenu", "ViewLTCIsRight", "LTC Is Right - Display Left Channel Waveform", "", O, true,
     true, false},
    // Hidden, so it cannot be chosen: Qt keeps an invisible item disabled.
    {Bar::Main, "ViewMenu", "ViewOffsets", "Show Offset", "", O, false, true, false},
    {Bar::Main, "ViewMenu", "UntitledSeparator1", "-", "", S, true, true, false},
    {Bar::Main, "ViewMenu", "ViewDebug", "---DEBUG---", "", O, true, true, false},
    {Bar::Main, "ViewMenu", "UntitledSeparator4", "-", "", S, true, true, false},
    {Bar::Main, "HelpMenu", "HelpAbout", "About", "", A, true, true, false},
    // The start window's bar.
    {Bar::Splash, "FileMenu", "FileNewTrack", "New Track...", "Ctrl+N", O, true, false, false},
    {Bar::Splash, "FileMenu", "UntitledSeparator2", "-", "", S, true, true, false},
    {Bar::Splash, "FileMenu", "FileNewProject", "New Project...", "", O, true, true, true},
    {Bar::Splash, "FileMenu", "FileOpenProject", "Open...", "Ctrl+Shift+O", O, true, true, true},
    {Bar::Splash, "FileMenu", "FileOpenRecent", "Open Recent...", "", O, true, true, true},
    {Bar::Splash, "FileMenu", "UntitledSeparator3", "-", "", S, true, true, false},
    {Bar::Splash, "FileMenu", "FileSave", "Save", "Ctrl+S", O, true, false, false},
    {Bar::Splash, "FileMenu", "FileSaveAs", "Save As...", "Ctrl+Shift+S", O, true, false, false},
    {Bar::Splash, "FileMenu", "UntitledSeparator0", "-", "", S, true, true, false},
    {Bar::Splash, "FileMenu", "FileExportMA2Timecodes", "Export MA2 Timecodes...", "Ctrl+Shift+E", O, true,
     false, false},
    {Bar::Splash, "FileMenu", "UntitledSeparator", "-", "", S, true, true, false},
    {Bar::Splash, "FileMenu", "FilePreferences", "Preferences...", "Ctrl+,", A, true, false, false},
    {Bar::Splash, "FileMenu", "UntitledSeparator5", "-", "", S, true, true, false},
    {Bar::Splash, "FileMenu", "FileQuit", "&Quit", "Ctrl+Q", Q, true, true, true},
};

// The dialogs' and the editors' bars: the File menu differs only in two
// auto-enable flags, the Edit menu is the same.
struct SharedRow {
    // One row describes the same item in two bars, again filled by position. After `visible` come
    // the auto-enable flags for dialogs and editors, then the two expected states, then
    // membership. FileQuit ends in true, false, true, false, true, true: visible, not auto-enabled
    // and off in dialogs, auto-enabled and on in editors, and present in both.
    const char* menu;
    const char* name;
    const char* caption;
    const char* shortcut;
    K kind;
    bool visible;
    bool autoDialogs;
    bool autoEditors;
    bool enabledDialogs;
    bool enabledEditors;
    // False for the View and Help rows, which the editors' bar does not have. For such a row
    // autoEditors and enabledEditors are not read.
    bool inEditors;
};

// Holds 29 rows, 22 of them also in the editors' bar, and both totals are compared with the bars'
// real item counts. Cut, Copy and Paste here are the plain text commands EditCut, EditCopy and
// EditPaste. The main bar uses the same keys for EditCutMarker, EditCopyMarker and
// EditPasteMarker, so the names are not interchangeable.
const SharedRow kShared[] = {
    {"FileMenu", "FileNewTrack", "New Track...", "Ctrl+N", O, true, true, false, false, false, true},
    {"FileMenu", "UntitledSeparator2", "-", "", S, true, true, true, false, false, true},
    {"FileMenu", "FileNewProject", "New Project...", "", O, true, false, false, false, false, true},
    {"FileMenu", "FileOpenProject", "Open Project...", "Ctrl+Shift+O", O, true, false, false, false, false,
     true},
    {"FileMenu", "UntitledSeparator3", "-", "", S, true, true, true, false, false, true},
    {"FileMenu", "FileSave", "Save", "Ctrl+S", O, true, false, false, false, false, true},
    {"FileMenu", "FileSaveAs", "Save As...", "Ctrl+Shift+S", O, true, false, false, false, false, true},
    {"FileMenu", "UntitledSeparator0", "-", "", S, true, true, true, false, false, true},
    {"FileMenu", "FileExportMA2Timecodes", "Export MA2 Timecodes...", "Ctrl+Shift+E", O, true, false, false,
     false, false, true},
    {"FileMenu", "UntitledSeparator", "-", "", S, true, true, true, false, false, true},
    {"FileMenu", "FilePreferences", "Preferences...", "Ctrl+,", A, true, false, false, false, false, true},
    {"FileMenu", "UntitledSeparator5", "-", "", S, true, true, true, false, false, true},
    {"FileMenu", "FileQuit", "&Quit", "Ctrl+Q", Q, true, false, true, false, true, true},
    {"EditMenu", "EditUndo", "&Undo", "Ctrl+Z", O, true, true, true, false, false, true},
    {"EditMenu", "EditRedo", "Redo", "Ctrl+Shift+Z", O, true, true, true, false, false, true},
    {"EditMenu", "EditSeparator1", "-", "", S, true, true, true, false, false, true},
    {"EditMenu", "EditCut", "Cu&t", "Ctrl+X", O, true, true, true, true, true, true},
    {"EditMenu", "EditCopy", "&Copy", "Ctrl+C", O, true, true, true, true, true, true},
    {"EditMenu", "EditPaste", "&Paste", "Ctrl+V", O, true, true, true, true, true, true},
    {"EditMenu", "EditClear", "&Delete", "", O, true, true, true, true, true, true},
    {"EditMenu", "EditSeparator2", "-", "", S, true, true, true, false, false, true},
    {"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A", O, true, true, true, true, true, true},
    {"ViewMenu", "ViewOffsets", "Show Offset", "", O, true, true, true, false, false, false},
    {"ViewMenu", "UntitledSeparator1", "-", "", S, true, true, true, false, false, false},
    {"ViewMenu", "ViewDebug", "---DEBUG---", "", O, true, true, true, false, false, false},
    {"ViewMenu", "ViewLTCisLeft", "LTC Is Left", "", O, true, true, true, false, false, false},
    {"ViewMenu", "ViewLTCIsRight", "LTC Is Right", "", O, true, true, true, false, false, false},
    {"ViewMenu", "UntitledSeparator4", "-", "", S, true, true, true, false, false, false},
    {"HelpMenu", "HelpAbout", "About", "", A, true, false, false, false, false, false},
};

// Returns the object names in bar order, so a single list comparison covers which menus exist, how
// many there are and how they are arranged.
QStringList menuNames(const MenuBar& bar) {
    QStringList names;
    for (const QMenu* m : bar.menus())
        names << m->objectName();
    return names;
}

class MenuBarsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The lambdas read the members at each call, so a test can move the focus or the front
        // window by plain assignment, without registering anything again. Tests use these two
        // providers instead of real window activation, which depends on the desktop the tests run
        // on.
        MenuRouter::instance().setFocusProvider([this] { return focus; });
        MenuRouter::instance().setFrontWindowProvider([this] { return front; });
    }
    void TearDown() override {
        // The router is a shared instance, while the lambdas hold a pointer to this fixture
        // object, which is destroyed after its test. They have to be replaced before that, or a
        // later query would call into a dead object. The test framework runs this step even when
        // an ASSERT ended the test early.
        MenuRouter::instance().setFocusProvider(nullptr);
        MenuRouter::instance().setFrontWindowProvider(nullptr);
        AppFixture::TearDown();
    }
    // Searches the declarations instead of the built actions, because a separator's "-" exists
    // only there.
    static QString declaredCaption(const MenuBar& bar, const char* name) {
        for (const MenuSpec& menu : bar.specs())
            for (const MenuItemSpec& item : menu.items)
                if (item.name == QLatin1String(name))
                    return item.caption;
        // A marker text instead of an empty string makes a missing declaration fail the caption
        // comparison with a readable message.
        return QStringLiteral("(not declared)");
    }
    // Checks one item against its row; the bar must have been refreshed.
    static void checkItem(const MenuBar& bar, const char* menuName, const char* name, const char* caption,
                          const char* shortcut, K kind, bool visible, bool autoEnabled, bool enabled) {
        // All rows go through the same checks, so a failure's line number alone would not tell
        // which item is wrong. The trace adds the bar and item name to each failure reported from
        // here on.
        SCOPED_TRACE(std::string(bar.barName().toStdString()) + " " + name);
        QAction* item = bar.item(QString::fromLatin1(name));
        // ASSERT leaves only this function, which is why it returns void. A missing item ends its
        // own check before the pointer is used, and the caller's loop goes on with the next row.
        ASSERT_TRUE(item);
        // Checks that the item sits in the right menu through its owner: the action's parent must
        // be that menu. An item of the right name built under another menu fails here.
        ASSERT_EQ(item->parent(), bar.menu(QString::fromLatin1(menuName)));
        // A separator keeps its caption "-" in the declaration and shows a
        // plain line (a separator with text would be drawn as a section title).
        EXPECT_EQ(item->text(), kind == K::Separator ? QString() : QString::fromUtf8(caption));
        EXPECT_EQ(declaredCaption(bar, name), QString::fromUtf8(caption));
        EXPECT_EQ(item->isSeparator(), kind == K::Separator);
        // An empty text gives an empty key sequence, so a "" row also proves that the item has no
        // shortcut at all.
        EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(shortcut)));
        EXPECT_EQ(item->isVisible(), visible);
        EXPECT_EQ(bar.isAutoEnabled(item), autoEnabled);
        // On macOS the role decides whether Qt moves an item into the application menu. Ordinary
        // items must say NoRole explicitly, because an action's default role lets Qt guess from
        // the caption, and a text such as "Preferences..." would be picked up by that guess.
        const QAction::MenuRole role = kind == K::ApplicationMenuItem ? QAction::ApplicationSpecificRole
                                       : kind == K::QuitItem          ? QAction::QuitRole
                                                                      : QAction::NoRole;
        if (kind != K::Separator) {
            EXPECT_EQ(item->menuRole(), role);
            EXPECT_EQ(item->isEnabled(), enabled);
        }
    }
    // Not owned. Tests point these at widgets on their own stack or at the start window, and null
    // stands for no focused control or no front window.
    QWidget* focus = nullptr;
    QWidget* front = nullptr;
};

TEST_F(MenuBarsTest, EveryItemOfTheMainAndStartWindowBarsFromOneTable) {
    FakeWindow1 window1;
    front = &window1;
    MenuBar& main = MainMenuBar::instance();
    // The main bar is refreshed while window1 is in front, before `front` moves on. The states
    // stay on the actions, so both bars can be checked afterwards in one loop. Refreshing after
    // the switch would judge the main bar by the start window, and rows such as FileSave would not
    // match.
    MenuRouter::instance().refreshEnabled(main);
    front = startWindow.window();
    MenuBar& splash = MainMenuBarSplash::instance();
    MenuRouter::instance().refreshEnabled(splash);
    int mainRows = 0;
    int splashRows = 0;
    for (const ItemRow& row : kItems) {
        // Whatever is not Bar::Main is checked against the start window's bar, so this table may
        // hold rows for these two bars only.
        MenuBar& bar = row.bar == Bar::Main ? main : splash;
        checkItem(bar, row.menu, row.name, row.caption, row.shortcut, row.kind, row.visible, row.autoEnabled,
                  row.enabled);
        ++(row.bar == Bar::Main ? mainRows : splashRows);
    }
    // The table holds every item, in building order.
    EXPECT_EQ(main.items().size(), mainRows);
    EXPECT_EQ(splash.items().size(), splashRows);
    // Counts main rows only, so the start window's rows in the same table do not shift the
    // position being compared.
    int i = 0;
    for (const ItemRow& row : kItems) {
        if (row.bar == Bar::Main) {
            EXPECT_EQ(main.items().at(i++)->objectName(), QString::fromLatin1(row.name));
        }
    }
    EXPECT_EQ(menuNames(main), (QStringList{"FileMenu", "EditMenu", "ToolsMenu", "ViewMenu", "HelpMenu"}));
    EXPECT_EQ(menuNames(splash), QStringList{"FileMenu"});
    const QStringList titles = {"&File", "&Edit", "Tools", "Debug", "Help"};
    // Titles are matched by position and differ from the object names: index 3 is the menu named
    // ViewMenu, whose title is "Debug".
    for (int m = 0; m < main.menus().size(); ++m) {
        EXPECT_EQ(main.menus().at(m)->title(), titles.at(m));
        // Only the "Debug" menu is hidden, so none of its items ever shows.
        EXPECT_EQ(main.menus().at(m)->menuAction()->isVisible(), m != 3);
    }
}

TEST_F(MenuBarsTest, EveryItemOfTheDialogAndEditorBarsFromOneTable) {
    QDialog dialog;
    // Declared after the dialog so that it is destroyed first and takes itself out of its parent.
    // In the opposite order the dialog would try to delete a child that lives on the stack.
    QLineEdit field(&dialog);
    front = &dialog;
    focus = &field;
    MenuBar& dialogs = MainMenuBarCopyWithNormalCopyPaste::instance();
    MenuBar& editors = MainMenuBarOnlyCopyPaste::instance();
    // Both bars are judged in the same situation: a front window without handlers and a text field
    // in focus. That is why Cut, Copy, Paste, Delete and Select All are expected on, while items
    // such as FileSave stay off.
    MenuRouter::instance().refreshEnabled(dialogs);
    MenuRouter::instance().refreshEnabled(editors);
    int inEditors = 0;
    for (const SharedRow& row : kShared) {
        checkItem(dialogs, row.menu, row.name, row.caption, row.shortcut, row.kind, row.visible,
                  row.autoDialogs, row.enabledDialogs);
        if (row.inEditors) {
            ++inEditors;
            checkItem(editors, row.menu, row.name, row.caption, row.shortcut, row.kind, row.visible,
                      row.autoEditors, row.enabledEditors);
        }
    }
    // std::size is unsigned and Qt's size is signed, hence the cast, which avoids comparing mixed
    // signs.
    EXPECT_EQ(dialogs.items().size(), static_cast<qsizetype>(std::size(kShared)));
    EXPECT_EQ(editors.items().size(), inEditors);
    EXPECT_EQ(menuNames(dialogs), (QStringList{"FileMenu", "EditMenu", "ToolsMenu", "ViewMenu", "HelpMenu"}));
    // The dialogs' Tools menu has no items and so no row in kShared. It is checked here by itself:
    // empty, but with its title still showing in the bar.
    EXPECT_TRUE(dialogs.menu(QStringLiteral("ToolsMenu"))->actions().isEmpty());
    EXPECT_TRUE(dialogs.menu(QStringLiteral("ToolsMenu"))->menuAction()->isVisible());
    // The View rows say visible because that flag belongs to each item; the menu as a whole is
    // what is hidden.
    EXPECT_FALSE(dialogs.menu(QStringLiteral("ViewMenu"))->menuAction()->isVisible());
    EXPECT_EQ(menuNames(editors), (QStringList{"FileMenu", "EditMenu"}));
}

TEST_F(MenuBarsTest, ShortcutsDifferOnlyWhereTheyShould) {
    const MenuBar& main = MainMenuBar::instance();
    EXPECT_EQ(main.item(QStringLiteral("ToolsToggleMultiTrackView"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(main.item(QStringLiteral("FileExportMA2Timecodes"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    // Written with a lower-case letter, still Ctrl+Shift+S.
    EXPECT_EQ(MenuBar::shortcutFromText(QStringLiteral("Cmd+Shift+s")),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // The declarations use macOS key names. Cmd becomes Qt::CTRL and Option becomes Qt::ALT, so
    // "Cmd+Option+L" appears as Ctrl+Alt+L in the table. Qt itself maps its CTRL to the Command
    // key on macOS.
    EXPECT_EQ(MenuBar::shortcutFromText(QStringLiteral("Cmd+Option+L")),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
    EXPECT_EQ(MenuBar::shortcutFromText(QStringLiteral("Cmd+,")), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // No text must give an empty sequence, which is how items without a shortcut are declared.
    EXPECT_TRUE(MenuBar::shortcutFromText(QString()).isEmpty());
}

TEST_F(MenuBarsTest, TheSameBarAndItemsEveryTime) {
    MenuBar& first = MainMenuBar::instance();
    QAction* save = first.item(QStringLiteral("FileSave"));
    EXPECT_EQ(&MainMenuBar::instance(), &first);
    EXPECT_EQ(MainMenuBar::instance().item(QStringLiteral("FileSave")), save);
    // Two windows show the same menus.
    QMainWindow a, b;
    first.installOn(&a);
    first.installOn(&b);
    // Compares action pointers, so the two windows hold the very same menus and not equal copies.
    // An item's enabled state is therefore shared by all windows showing the bar and reflects the
    // latest refresh, whichever window that was made for.
    EXPECT_EQ(a.menuBar()->actions(), b.menuBar()->actions());
    EXPECT_EQ(MenuBar::barOfWindow(&a), &first);
}

TEST_F(MenuBarsTest, TheMainWindowsEnableStepDecidesItsItems) {
    FakeWindow1 window1;
    front = &window1;
    MenuBar& main = MainMenuBar::instance();
    QAction* pause = main.item(QStringLiteral("ToolsTogglePauseForLabel"));
    MenuRouter::instance().refreshEnabled(main);
    // The starting point matters: without it, the later true could have been left over from an
    // earlier state and would not prove that the enable step changed it.
    EXPECT_FALSE(pause->isEnabled());
    window1.labelAtCreation = true;
    window1.trackLoaded = true;
    // Index 0 is the smallest value that counts as something to undo. clipboardFilled and
    // redoAvailable are left false on purpose, so Paste and Redo must stay off although a marker
    // is selected and Undo is on.
    window1.undoIndex = 0;
    window1.markerSelected = true;
    MenuRouter::instance().refreshEnabled(main);
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_TRUE(main.item(QStringLiteral("ViewLTCisLeft"))->isEnabled());
    EXPECT_TRUE(main.item(QStringLiteral("EditUndo"))->isEnabled());
    EXPECT_TRUE(main.item(QStringLiteral("EditCopyMarker"))->isEnabled());
    EXPECT_FALSE(main.item(QStringLiteral("EditPasteMarker"))->isEnabled());
    EXPECT_FALSE(main.item(QStringLiteral("EditRedo"))->isEnabled());
    // Neither "&Delete" nor "About" has a handler anywhere.
    EXPECT_FALSE(main.item(QStringLiteral("EditClear"))->isEnabled());
    EXPECT_FALSE(main.item(QStringLiteral("HelpAbout"))->isEnabled());
}

TEST_F(MenuBarsTest, AnItemGoesToTheFocusedControlThenTheWindowThenTheApplication) {
    FakeWindow1 window1;
    FakeMarkerList list;
    front = &window1;
    focus = &list;
    EXPECT_TRUE(MenuRouter::instance().route(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(list.selectAll, 1);
    // The first one to answer ends the routing. The window also handles Select All, so an entry
    // here would mean the item had been delivered twice.
    EXPECT_TRUE(window1.handled.isEmpty());
    focus = nullptr;
    EXPECT_TRUE(MenuRouter::instance().route(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(window1.handled, QStringList{QStringLiteral("EditSelectAll")});
    // Nobody answers "&Delete".
    EXPECT_FALSE(MenuRouter::instance().route(QStringLiteral("EditClear")));
    // Open Recent... from a window without handlers reaches the application,
    // which shows the start window.
    QDialog plain;
    front = &plain;
    // The start window has to be closed, and its pending deletion carried out, before routing.
    // Otherwise the final check could pass on the window that was already open.
    startWindow.closeStartWindow();
    flushDeletes();
    EXPECT_TRUE(MenuRouter::instance().route(QStringLiteral("FileOpenRecent")));
    EXPECT_TRUE(startWindow.isStartWindowOpen());
}

TEST_F(MenuBarsTest, ATextFieldAnswersThePlainTextCommands) {
    QDialog dialog;
    QLineEdit field(&dialog);
    field.setText(QStringLiteral("label text"));
    front = &dialog;
    focus = &field;
    EXPECT_TRUE(MenuRouter::instance().route(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(field.selectedText(), QStringLiteral("label text"));
    // Select All has just selected the whole text, so the empty field shows that Delete was
    // carried out on the field, but not whether it would remove text outside a selection.
    EXPECT_TRUE(MenuRouter::instance().route(QStringLiteral("EditClear")));
    EXPECT_TRUE(field.text().isEmpty());
    // The marker clipboard items are not text commands.
    EXPECT_FALSE(MenuRouter::instance().route(QStringLiteral("EditCopyMarker")));
}

TEST_F(MenuBarsTest, ChoosingAnItemInAMenuRoutesIt) {
    FakeWindow1 window1;
    front = &window1;
    MenuBar& main = MainMenuBar::instance();
    // trigger() does nothing on a disabled action, so the item first has to be enabled for
    // window1. The front window must be set before this call.
    MenuRouter::instance().refreshEnabled(main);
    main.item(QStringLiteral("FileSave"))->trigger();
    EXPECT_EQ(window1.handled, QStringList{QStringLiteral("FileSave")});
}

// A main window with the main bar, as the shortcuts see it.
class ShortcutWindow : public QMainWindow, public IMenuHandler {
public:
    // Members are constructed before this body runs, so `fake` can already answer if installing
    // the bar asks for handlers. The bar is the shared one, so its item states are not private to
    // this window.
    ShortcutWindow() { MainMenuBar::instance().installOn(this); }
    bool hasMenuHandler(const QString& name) const override { return fake.hasMenuHandler(name); }
    bool handleMenuItem(const QString& name) override { return fake.handleMenuItem(name); }
    void enableMenuItems(IMenuItemStates& bar) override { fake.enableMenuItems(bar); }
    // Holds the state and the record of handled items; the window forwards all three handler calls
    // to it. It is never shown, and tests change its fields directly to change what the window's
    // items do.
    FakeWindow1 fake;
};

TEST_F(MenuBarsTest, AShortcutIsEnabledByTheRulesAtTheMomentItIsPressed) {
    ShortcutWindow window;
    front = &window;
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // Key presses trigger shortcuts only in the active window, so the test stops here if
    // activation does not arrive within 30 seconds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    MenuRouter::instance().refreshEnabled(MainMenuBar::instance());
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window.fake.handled, QStringList{QStringLiteral("FileSave")});
    // Pause While Labelling is off until labelling at creation is on; the
    // rule is asked again when the keys are pressed.
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    // Still just FileSave: the disabled item let the key press pass without reaching the handler.
    EXPECT_EQ(window.fake.handled.size(), 1);
    window.fake.labelAtCreation = true;
    // There is no refresh call between changing the flag and pressing the keys. The item can
    // therefore work only if its state is worked out again as part of handling the key press.
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(window.fake.handled.last(), QStringLiteral("ToolsTogglePauseForLabel"));
    // Ctrl+E and Ctrl+Shift+E are two items.
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    // Skips the two entries already checked, FileSave and ToolsTogglePauseForLabel. Exactly two
    // must follow, in the order pressed, so neither key combination set off the other's item as
    // well.
    EXPECT_EQ(window.fake.handled.mid(2), (QStringList{QStringLiteral("ToolsToggleMultiTrackView"),
                                                       QStringLiteral("FileExportMA2Timecodes")}));
}

TEST_F(MenuBarsTest, AMenuOpenedInAWindowsBarActsForThatWindowWhileAnotherIsActive) {
    // Where no window manager activates the clicked window, the active one
    // is another window, or none.
    ShortcutWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog other;
    // The casts give both entries the same type, which the braced list needs. The null pass covers
    // the case where no window is active at all.
    for (QWidget* active : {static_cast<QWidget*>(&other), static_cast<QWidget*>(nullptr)}) {
        SCOPED_TRACE(active ? "another window active" : "no window active");
        front = active;
        // Both passes use the same window, so the record has to start empty for the exact list
        // comparisons below.
        window.fake.handled.clear();
        QMenuBar* bar = window.menuBar();
        QMenu* file = MainMenuBar::instance().menu(QStringLiteral("FileMenu"));
        QAction* save = MainMenuBar::instance().item(QStringLiteral("FileSave"));
        // Opens the menu with a real click on its title, since the bar learns which window the
        // menu belongs to from where it was opened. Calling trigger() on the item would skip that.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 5000));
        // The window's own items are enabled by its handlers and its step.
        EXPECT_TRUE(save->isEnabled());
        EXPECT_FALSE(MainMenuBar::instance().item(QStringLiteral("EditUndo"))->isEnabled());
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(save).center());
        EXPECT_EQ(window.fake.handled, QStringList{QStringLiteral("FileSave")});
        EXPECT_FALSE(file->isVisible());
        // Once the menu has gone, items go by the active window again.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The refresh is repeated inside the wait because states change only when worked
                // out again, and the link to the clicked window may end a little after the menu
                // hides. Save turning off shows that `front` decides again.
                MenuRouter::instance().refreshEnabled(MainMenuBar::instance());
                return !save->isEnabled();
            },
            5000));
        // From one menu of the bar to the next: still the same window.
        QMenu* edit = MainMenuBar::instance().menu(QStringLiteral("EditMenu"));
        QAction* selectAll = MainMenuBar::instance().item(QStringLiteral("EditSelectAll"));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 5000));
        QTest::keyClick(file, Qt::Key_Right);
        // Waits for both halves of the switch, because the next menu can appear before the
        // previous one has finished hiding.
        ASSERT_TRUE(QTest::qWaitFor([file, edit] { return edit->isVisible() && !file->isVisible(); }, 5000));
        // The first menu's hiding has been dealt with.
        QCoreApplication::processEvents();
        // If the File menu's hiding had dropped the link to the window, Select All would go by
        // `front`, which has no handler for it, and the record would stop at FileSave.
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(selectAll).center());
        EXPECT_EQ(window.fake.handled,
                  (QStringList{QStringLiteral("FileSave"), QStringLiteral("EditSelectAll")}));
    }
}

} // namespace
