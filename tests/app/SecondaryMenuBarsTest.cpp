// The dialogs' and editors' menu bars as the windows carry them: which bar
// each window takes, its items' shortcuts on the window, which items the
// rules enable there, and Quit from the marker-type settings window.
#include "AppFixture.h"

#include "app/AppObject.h"
#include "app/MainMenuBarCopyWithNormalCopyPaste.h"
#include "app/MainMenuBarOnlyCopyPaste.h"
#include "app/MenuRouter.h"
#include "controls/MessageDialogPro.h"
#include "controls/PopupEntryWindow.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/Window1.h"
#include "markertypes/WindowMarkerDetailsPanel.h"
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "preferences/WindowPreferences.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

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
        EXPECT_EQ(windowAction(w.window, "EditCopy")->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
        EXPECT_EQ(windowAction(w.window, "EditRedo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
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
    QApplication::setActiveWindow(settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings, 30000));
    EXPECT_EQ(quits, 0);
    QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
    const QDeadlineTimer deadline(5000);
    while (quits == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(settings.isNull() || !settings->isVisible());
}
