#include "controls/ModifierKeyPoller.h"

#include <QGuiApplication>

ModifierKeyPoller::ModifierKeyPoller(Qt::KeyboardModifier key, QObject* parent) : QTimer(parent), m_key(key) {
    keyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    connect(this, &QTimer::timeout, this, &ModifierKeyPoller::tick);
}

bool ModifierKeyPoller::keyIsHeld() const {
    return (keyboardModifiers() & m_key) != 0;
}

void ModifierKeyPoller::tick() {
    if (keyIsHeld() && !Pressed) {
        Pressed = true;
        emit KeyDown();
        return;
    }
    // Asked again: a key that went down since the first query waits for the next tick.
    if (!keyIsHeld() && Pressed) {
        Pressed = false;
        emit KeyUp();
    }
}
