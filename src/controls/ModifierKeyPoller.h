#pragma once

#include <QTimer>
#include <functional>

// Polls one modifier key and reports its changes as KeyDown and KeyUp, also
// when no key event reaches the window. The owner sets the period and starts
// it (the main window: 100 ms, repeating).
class ModifierKeyPoller : public QTimer {
    Q_OBJECT
public:
    // The key state as last reported.
    bool Pressed = false;

    // The keyboard-state query; Qt's unless a test sets its own.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

    // One poll: at most one event.
    void tick();

signals:
    void KeyDown();
    void KeyUp();

protected:
    ModifierKeyPoller(Qt::KeyboardModifier key, QObject* parent);

private:
    bool keyIsHeld() const;
    Qt::KeyboardModifier m_key;
};
