#include "app/Window1Host.h"

#include "mainwindow/frame/Window1.h"

void Window1Host::showMainWindow() {
    // A new window runs its open handling while it is made: it closes the
    // start window, applies the remembered frame and fills itself from the
    // working database.
    Window1* window = Window1::instance();
    window->show();
    window->raise();
    window->activateWindow();
}

bool Window1Host::closeMainWindow() {
    Window1* window = Window1::existing();
    return !window || window->closeMainWindow();
}

bool Window1Host::isMainWindowOpen() const {
    const Window1* window = Window1::existing();
    return window && window->isVisible();
}

void Window1Host::SetWindow1Title() {
    if (Window1* window = Window1::existing())
        window->SetWindow1Title();
}

void Window1Host::setUnsavedChangesMark(bool unsaved) {
    if (Window1* window = Window1::existing())
        window->setWindowModified(unsaved);
}

QWidget* Window1Host::mainWindowWidget() const {
    return Window1::existing();
}

bool Window1Host::handleMainWindowMenuItem(const QString& itemName) {
    Window1* window = Window1::existing();
    return window && window->isOpen() && window->handleMenuItem(itemName);
}
