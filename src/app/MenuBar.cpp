/*
 * Turns declared menus into one set of QMenu and QAction objects that all windows showing the bar
 * share. buildMenu creates a menu from its spec, files it and its items by name and connects it to
 * MenuRouter, which routes a chosen item by its object name. The install methods put the shared
 * objects on a window and note the bar in a window property; barOfWindow reads it back so that the
 * router can refresh that bar. Menus must be built before a window receives the bar, since only
 * those present then are added.
 */
#include "app/MenuBar.h"

#include "app/MenuRouter.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {
const char* const kBarProperty = "vardelosMenuBar";
}

MenuBar::MenuBar(const QString& barName) {
    setObjectName(barName);
}

// Each item's action is a child of its menu and goes with it.
MenuBar::~MenuBar() {
    // The menus have no parent widget: the bar owns them.
    qDeleteAll(mMenus);
}

// "Cmd+Option+l" sets Ctrl and Alt from the first two parts and takes "L" as the key. A last part
// that is not a single character leaves the key at 0, which gives an empty sequence.
QKeySequence MenuBar::shortcutFromText(const QString& text) {
    if (text.isEmpty())
        return {};
    const QStringList parts = text.split(QLatin1Char('+'));
    Qt::KeyboardModifiers modifiers;
    int key = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts.at(i);
        if (i + 1 < parts.size()) {
            if (part == QLatin1String("Cmd"))
                modifiers |= Qt::ControlModifier;
            else if (part == QLatin1String("Option"))
                modifiers |= Qt::AltModifier;
            else if (part == QLatin1String("Shift"))
                modifiers |= Qt::ShiftModifier;
            continue;
        }
        // The last part is the key: one character, letters upper case.
        if (part.size() == 1)
            key = part.at(0).toUpper().unicode();
    }
    if (key == 0)
        return {};
    // The cast works because Qt::Key values of Latin letters and digits equal their upper-case
    // character codes.
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

MenuItemSpec MenuBar::separator(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("-"), {}, MenuItemKind::Separator};
}

MenuItemSpec MenuBar::entry(const char* name, const char* caption, const char* shortcut, MenuItemKind kind,
                            bool visible, bool autoEnabled) {
    return {QString::fromLatin1(name),
            QString::fromUtf8(caption),
            QString::fromLatin1(shortcut),
            kind,
            visible,
            autoEnabled};
}

QAction* MenuBar::item(const QString& name) const {
    return mByName.value(name);
}

QMenu* MenuBar::menu(const QString& name) const {
    return mMenusByName.value(name);
}

void MenuBar::setItemEnabled(const QString& itemName, bool enabled) {
    if (QAction* action = item(itemName))
        action->setEnabled(enabled);
}

bool MenuBar::isAutoEnabled(const QAction* action) const {
    return mAuto.value(action, false);
}

void MenuBar::buildMenu(const MenuSpec& spec) {
    // Without a parent, the menu outlives any single window that shows it.
    auto* menu = new QMenu(spec.caption);
    menu->setObjectName(spec.name);
    QAction* menuAction = menu->menuAction();
    menuAction->setObjectName(spec.name);
    menuAction->setVisible(spec.visible);
    mAuto.insert(menuAction, true);
    mMenus << menu;
    mMenusByName.insert(spec.name, menu);
    // The menu's title can be found through item() too, but stays out of mItems, so the router's
    // refresh does not touch its enabled state.
    mByName.insert(spec.name, menuAction);
    mSpecs << spec;

    for (const MenuItemSpec& itemSpec : spec.items) {
        auto* action = new QAction(itemSpec.caption, menu);
        action->setObjectName(itemSpec.name);
        action->setVisible(itemSpec.visible);
        switch (itemSpec.kind) {
        case MenuItemKind::Separator:
            // A separator with text is drawn as a titled section: the "-"
            // stays in the declaration only, the menu shows a plain line.
            action->setSeparator(true);
            action->setText(QString());
            break;
        case MenuItemKind::ApplicationMenuItem:
            action->setMenuRole(QAction::ApplicationSpecificRole);
            break;
        case MenuItemKind::QuitItem:
            action->setMenuRole(QAction::QuitRole);
            break;
        case MenuItemKind::Ordinary:
            // Keeps Qt on macOS from moving the item into the application menu because of its
            // caption.
            action->setMenuRole(QAction::NoRole);
            break;
        }
        if (itemSpec.kind != MenuItemKind::Separator)
            action->setShortcut(shortcutFromText(itemSpec.shortcut));
        mAuto.insert(action, itemSpec.autoEnabled);
        // An item that is not auto-enabled stays disabled until an enable
        // step turns it on.
        action->setEnabled(itemSpec.autoEnabled);
        // Look the menu up by its name, as every item does.
        this->menu(spec.name)->addAction(action);
        mItems << action;
        mByName.insert(itemSpec.name, action);
    }
    MenuRouter::instance().attachMenu(this, menu);
}

void MenuBar::installOn(QMainWindow* window) {
    // The widget belongs to the window; addMenu does not take ownership, so the menus survive it.
    QMenuBar* bar = new QMenuBar(window);
    for (QMenu* m : std::as_const(mMenus))
        bar->addMenu(m);
    window->setMenuBar(bar);
    window->setProperty(kBarProperty, QVariant::fromValue<QObject*>(this));
}

// The caller must place the returned widget in its layout.
QMenuBar* MenuBar::createMenuBarWidget(QWidget* window) {
    auto* bar = new QMenuBar(window);
    for (QMenu* m : std::as_const(mMenus))
        bar->addMenu(m);
    window->setProperty(kBarProperty, QVariant::fromValue<QObject*>(this));
    return bar;
}

// The actions also stay in their menus, whose triggered signal carries a shortcut to the router.
void MenuBar::installAsActions(QWidget* window) {
    for (QAction* action : std::as_const(mItems))
        if (!action->isSeparator())
            window->addAction(action);
    window->setProperty(kBarProperty, QVariant::fromValue<QObject*>(this));
}

MenuBar* MenuBar::barOfWindow(const QWidget* window) {
    if (!window)
        return nullptr;
    // A window without the property yields a null pointer here, hence nullptr.
    return qobject_cast<MenuBar*>(window->property(kBarProperty).value<QObject*>());
}
