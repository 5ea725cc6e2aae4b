#include "controls/ModifierKeyPoller.h"

#include <QElapsedTimer>
#include <QGuiApplication>

namespace {
// How long one answer of the window system serves every poller.
constexpr qint64 kSharedAnswerMs = 5;

// The pollers tick together ten times a second and each asks twice; on X11
// every question is a round trip to the server. One answer serves them all
// while it is fresh.
Qt::KeyboardModifiers liveModifiers() {
    static QElapsedTimer asked;
    static Qt::KeyboardModifiers answer;
    if (!asked.isValid() || asked.elapsed() >= kSharedAnswerMs) {
        answer = QGuiApplication::queryKeyboardModifiers();
        asked.start();
    }
    return answer;
}
} // namespace

ModifierKeyPoller::ModifierKeyPoller(Qt::KeyboardModifier key, QObject* parent) : QTimer(parent), m_key(key) {
    keyboardModifiers = liveModifiers;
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
