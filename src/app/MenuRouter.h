#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class IMenuHandler;
class MenuBar;
class QMenu;
class QWidget;

// Sends a chosen menu item by its name to the control that has the keyboard
// focus, then to the window in front (the window whose bar the menu was
// opened in, else the active window), then to the application object; the
// first that handles it ends the search. It also works out the items'
// enabled state each time a menu is about to open and before a shortcut is
// carried out: an auto-enabled item is enabled when one of the three has a
// handler for it, any other item is disabled, and then the window in front
// runs its own enable step.
class MenuRouter : public QObject {
    Q_OBJECT
public:
    static MenuRouter& instance();

    void setApplicationHandler(IMenuHandler* handler) { mAppHandler = handler; }
    // Where the focused control and the window in front come from (the
    // application's focus and active window unless a test sets its own).
    void setFocusProvider(std::function<QWidget*()> provider);
    void setFrontWindowProvider(std::function<QWidget*()> provider);

    // The standard text commands that a focused text field answers itself.
    static bool isStandardTextCommand(const QString& itemName);

    // Offers the item along the chain; true when something handled it.
    bool route(const QString& itemName);
    // Whether something in the chain has a handler for the item.
    bool hasHandler(const QString& itemName) const;
    // Recomputes the enabled state of every item of a bar.
    void refreshEnabled(MenuBar& bar);
    // The bar of the window in front, refreshed; nullptr when it has none.
    MenuBar* refreshFrontBar();

    // Called by a bar for each menu it builds.
    void attachMenu(MenuBar* bar, QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MenuRouter();
    QWidget* focusWidget() const;
    QWidget* frontWindow() const;
    static bool textFieldHandles(QWidget* widget, const QString& itemName);
    static bool textFieldAct(QWidget* widget, const QString& itemName);
    // The window whose bar widget the menu is dropping from, or nullptr.
    static QWidget* windowShowingMenu(QMenu* menu);

    IMenuHandler* mAppHandler = nullptr;
    std::function<QWidget*()> mFocusProvider;
    std::function<QWidget*()> mFrontProvider;
    // While a menu opened in a window's bar is up and its chosen item is
    // routed: that window.
    QPointer<QWidget> mMenuWindow;
    QPointer<QMenu> mMenuShown;
    bool mFilterInstalled = false;
};
