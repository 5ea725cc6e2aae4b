#include "app/MenuRouter.h"

#include "app/IMenuHandler.h"
#include "app/MenuBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

MenuRouter::MenuRouter() = default;

MenuRouter& MenuRouter::instance() {
    // Lives as long as the process; it holds no widgets.
    static MenuRouter* router = new MenuRouter();
    return *router;
}

void MenuRouter::setFocusProvider(std::function<QWidget*()> provider) {
    mFocusProvider = std::move(provider);
}

void MenuRouter::setFrontWindowProvider(std::function<QWidget*()> provider) {
    mFrontProvider = std::move(provider);
}

QWidget* MenuRouter::focusWidget() const {
    QWidget* focus = mFocusProvider ? mFocusProvider() : QApplication::focusWidget();
    // A menu opened in a window's bar acts in that window: a control with the
    // focus elsewhere is not asked.
    if (mMenuWindow && focus && focus->window() != mMenuWindow)
        return nullptr;
    return focus;
}

QWidget* MenuRouter::frontWindow() const {
    if (mMenuWindow)
        return mMenuWindow;
    if (mFrontProvider)
        return mFrontProvider();
    return QApplication::activeWindow();
}

QWidget* MenuRouter::windowShowingMenu(QMenu* menu) {
    // The bar the menu drops from holds its title as the active item.
    QAction* title = menu->menuAction();
    for (QObject* object : title->associatedObjects())
        if (auto* bar = qobject_cast<QMenuBar*>(object);
            bar && bar->isVisible() && bar->activeAction() == title)
            return bar->window();
    return nullptr;
}

bool MenuRouter::isStandardTextCommand(const QString& itemName) {
    return itemName == QLatin1String("EditCut") || itemName == QLatin1String("EditCopy") ||
           itemName == QLatin1String("EditPaste") || itemName == QLatin1String("EditClear") ||
           itemName == QLatin1String("EditSelectAll");
}

bool MenuRouter::textFieldHandles(QWidget* widget, const QString& itemName) {
    if (!isStandardTextCommand(itemName))
        return false;
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget);
}

bool MenuRouter::textFieldAct(QWidget* widget, const QString& itemName) {
    if (!textFieldHandles(widget, itemName))
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        if (itemName == QLatin1String("EditCut"))
            line->cut();
        else if (itemName == QLatin1String("EditCopy"))
            line->copy();
        else if (itemName == QLatin1String("EditPaste"))
            line->paste();
        else if (itemName == QLatin1String("EditClear")) {
            if (line->hasSelectedText())
                line->del();
        } else
            line->selectAll();
        return true;
    }
    // QTextEdit and QPlainTextEdit share these slots but no base class.
    const auto act = [&](auto* edit) {
        if (itemName == QLatin1String("EditCut"))
            edit->cut();
        else if (itemName == QLatin1String("EditCopy"))
            edit->copy();
        else if (itemName == QLatin1String("EditPaste"))
            edit->paste();
        else if (itemName == QLatin1String("EditClear")) {
            QTextCursor cursor = edit->textCursor();
            cursor.removeSelectedText();
            edit->setTextCursor(cursor);
        } else
            edit->selectAll();
        return true;
    };
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return act(text);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return act(plain);
    return false;
}

bool MenuRouter::hasHandler(const QString& itemName) const {
    QWidget* focus = focusWidget();
    if (textFieldHandles(focus, itemName))
        return true;
    if (auto* handler = dynamic_cast<IMenuHandler*>(focus); handler && handler->hasMenuHandler(itemName))
        return true;
    if (auto* handler = dynamic_cast<IMenuHandler*>(frontWindow());
        handler && handler->hasMenuHandler(itemName))
        return true;
    return mAppHandler && mAppHandler->hasMenuHandler(itemName);
}

bool MenuRouter::route(const QString& itemName) {
    QWidget* focus = focusWidget();
    if (textFieldAct(focus, itemName))
        return true;
    if (auto* handler = dynamic_cast<IMenuHandler*>(focus); handler && handler->handleMenuItem(itemName))
        return true;
    if (auto* handler = dynamic_cast<IMenuHandler*>(frontWindow());
        handler && handler->handleMenuItem(itemName))
        return true;
    return mAppHandler && mAppHandler->handleMenuItem(itemName);
}

void MenuRouter::refreshEnabled(MenuBar& bar) {
    for (QAction* action : bar.items()) {
        if (action->isSeparator())
            continue;
        action->setEnabled(bar.isAutoEnabled(action) && hasHandler(action->objectName()));
    }
    if (auto* handler = dynamic_cast<IMenuHandler*>(frontWindow()))
        handler->enableMenuItems(bar);
}

MenuBar* MenuRouter::refreshFrontBar() {
    MenuBar* bar = MenuBar::barOfWindow(frontWindow());
    if (bar)
        refreshEnabled(*bar);
    return bar;
}

void MenuRouter::attachMenu(MenuBar* bar, QMenu* menu) {
    const QPointer<MenuBar> guard(bar);
    connect(menu, &QMenu::aboutToShow, this, [this, guard, menu] {
        // The window whose bar the menu was opened in is the window in front
        // for its items, also where no window is active (an X server without
        // a window manager activates none).
        mMenuWindow = windowShowingMenu(menu);
        mMenuShown = menu;
        if (guard)
            refreshEnabled(*guard);
    });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // A chosen item is routed right after its menu hides; later items
        // (shortcuts) go by the active window again. The next menu of the bar
        // may already be up by then: its window stays.
        QTimer::singleShot(0, this, [this, menu] {
            if (mMenuShown == menu && !menu->isVisible())
                mMenuWindow.clear();
        });
    });
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        // Submenus report their items too; only plain items are routed.
        if (!action->menu() && !action->isSeparator())
            route(action->objectName());
    });
    if (!mFilterInstalled && qApp) {
        qApp->installEventFilter(this);
        mFilterInstalled = true;
    }
}

bool MenuRouter::eventFilter(QObject* watched, QEvent* event) {
    // A shortcut is matched after its override event went to the focus
    // widget: refresh the enabled states first, so that the enable rules
    // hold for shortcuts as they do for the opened menu.
    if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusObject())
        refreshFrontBar();
    return QObject::eventFilter(watched, event);
}
