#pragma once

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

// Mouse and key events sent straight to a widget, as the window system
// delivers them to the widget that holds a press: positions are in the
// widget's coordinates and may lie outside it.
namespace kit_test {

inline void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event{type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier};
    QApplication::sendEvent(w, &event);
}

inline void press(QWidget* w, QPoint at) {
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
inline void drag(QWidget* w, QPoint at) {
    sendMouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}
inline void release(QWidget* w, QPoint at) {
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
inline void click(QWidget* w, QPoint at) {
    press(w, at);
    release(w, at);
}
inline void click(QWidget* w) {
    click(w, w->rect().center());
}

inline void enter(QWidget* w, QPoint at = {1, 1}) {
    QEnterEvent event{QPointF(at), QPointF(at), QPointF(w->mapToGlobal(at))};
    QApplication::sendEvent(w, &event);
}
inline void leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

// One key with its text, as typed.
inline void key(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}

// A key to the modal window that is up; when none is, the test fails and
// every dialog is closed so that the modal call returns.
inline void keyToModal(int k, const QString& text = {}) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        ADD_FAILURE() << "no modal window is up";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
        return;
    }
    QWidget* target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
    key(target, k, text);
}

} // namespace kit_test
