#pragma once

#include <QTimer>
#include <functional>

// Polls one modifier key and reports its changes as KeyDown and KeyUp, also
// when no key event reaches the window. The owner starts it with
// startPolling() (the main window: every 100 ms).
class ModifierKeyPoller : public QTimer {
    Q_OBJECT
public:
    // The key state as last reported.
    bool Pressed = false;

    // The keyboard-state query; Qt's unless a test sets its own.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

    // One poll: at most one event.
    void tick();

    // Polls every intervalMs. Where the window system tells every change of
    // the modifier keys as it happens (the X server's keyboard extension
    // tells each client that asks, whatever window has the focus), the
    // poller asks after each change instead and its timer stays off: a
    // program standing still is not woken ten times a second to hear that
    // nothing changed.
    void startPolling(int intervalMs);

signals:
    void KeyDown();
    void KeyUp();

protected:
    ModifierKeyPoller(Qt::KeyboardModifier key, QObject* parent);

private:
    bool keyIsHeld() const;
    Qt::KeyboardModifier m_key;
};
