#pragma once

#include "controls/IMenuHandler.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// How a menu item behaves: an ordinary item, a separator (caption "-"), an
// item of the application menu (on Linux it stays where it was added), or
// the quit item.
enum class MenuItemKind { Ordinary, Separator, ApplicationMenuItem, QuitItem };

// One item as the bar declares it. shortcut is the written form ("Cmd+Shift+O",
// "Cmd+Option+L"); empty for none.
struct MenuItemSpec {
    QString name;
    QString caption;
    QString shortcut;
    MenuItemKind kind = MenuItemKind::Ordinary;
    bool visible = true;
    bool autoEnabled = true;
};

// One menu: its own item (name, title, visibility) and its items in order.
struct MenuSpec {
    QString name;
    QString caption;
    bool visible = true;
    QList<MenuItemSpec> items;
};

// A menu bar declared in code. Its menus and items are built once and shared
// by every window that shows the bar; a window gets its own QMenuBar widget
// holding the shared menus. Items are QActions named after their items.
class MenuBar : public QObject, public IMenuItemStates {
    Q_OBJECT
public:
    ~MenuBar() override;

    // "Cmd" is Ctrl, "Option" is Alt, "Shift" is Shift; the key letter counts
    // without regard to case. Empty text gives an empty sequence.
    static QKeySequence shortcutFromText(const QString& text);

    // The item or menu of that name, nullptr when the bar has none.
    QAction* item(const QString& name) const;
    QMenu* menu(const QString& name) const;
    const QList<QMenu*>& menus() const { return mMenus; }
    // Every item that is not a menu, in building order.
    const QList<QAction*>& items() const { return mItems; }
    const QList<MenuSpec>& specs() const { return mSpecs; }
    bool isAutoEnabled(const QAction* action) const;
    // IMenuItemStates: a window's enable step sets items by name.
    void setItemEnabled(const QString& itemName, bool enabled) override;
    // The bar's name ("MainMenuBar", "MainMenuBarSplash", ...).
    QString barName() const { return objectName(); }

    // Gives a main window this bar (as its menu bar widget).
    void installOn(QMainWindow* window);
    // A menu bar widget for a window without QMainWindow, e.g. a dialog's layout.
    QMenuBar* createMenuBarWidget(QWidget* window);
    // Gives a fixed-size dialog the bar's items as its own actions, with
    // their shortcuts and routing, without a visible bar that its form has
    // no room for.
    void installAsActions(QWidget* window);
    // The bar a window was given, or nullptr.
    static MenuBar* barOfWindow(const QWidget* window);

protected:
    explicit MenuBar(const QString& barName);
    // Builds one menu with its items and appends it to the bar.
    void buildMenu(const MenuSpec& spec);
    // Table rows: a separator, and an item (visible and auto-enabled unless
    // told otherwise).
    static MenuItemSpec separator(const char* name);
    static MenuItemSpec entry(const char* name, const char* caption, const char* shortcut = "",
                              MenuItemKind kind = MenuItemKind::Ordinary, bool visible = true,
                              bool autoEnabled = true);

private:
    QList<MenuSpec> mSpecs;
    QList<QMenu*> mMenus;
    QList<QAction*> mItems;
    QHash<QString, QAction*> mByName;
    QHash<QString, QMenu*> mMenusByName;
    QHash<const QAction*, bool> mAuto;
};
