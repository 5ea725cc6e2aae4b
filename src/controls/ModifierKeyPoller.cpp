#include "controls/ModifierKeyPoller.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <cstdlib>

#if VARDELOS_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace {
// How long one answer of the window system serves every poller.
constexpr qint64 kSharedAnswerMs = 5;

QElapsedTimer& lastAsked() {
    static QElapsedTimer asked;
    return asked;
}

// The pollers tick together and each asks twice; on X11 every question is
// a round trip to the server. One answer serves them all while it is fresh.
Qt::KeyboardModifiers liveModifiers() {
    static Qt::KeyboardModifiers answer;
    QElapsedTimer& asked = lastAsked();
    if (!asked.isValid() || asked.elapsed() >= kSharedAnswerMs) {
        answer = QGuiApplication::queryKeyboardModifiers();
        asked.start();
    }
    return answer;
}

#if VARDELOS_HAS_XCB
// The X server's keyboard extension sends a state event on every change of
// the modifiers to each client that selected it, whatever window has the
// focus; Qt's own keyboard selects them. On each, the pollers that follow
// ask anew (after the event has been handled).
class KeyboardStateEvents : public QAbstractNativeEventFilter {
public:
    // Null where the platform is not X11 or its server has no keyboard
    // extension.
    static KeyboardStateEvents* instance() {
        static KeyboardStateEvents* events = make();
        return events;
    }

    void follow(ModifierKeyPoller* poller) { m_pollers.append(poller); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != m_firstEvent)
            return false;
        // An answer from before the change does not serve.
        lastAsked().invalidate();
        m_pollers.removeAll(nullptr);
        for (const QPointer<ModifierKeyPoller>& poller : std::as_const(m_pollers))
            QMetaObject::invokeMethod(poller.data(), &ModifierKeyPoller::tick, Qt::QueuedConnection);
        return false;
    }

private:
    static KeyboardStateEvents* make() {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return nullptr;
        static const char kName[] = "XKEYBOARD";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr);
        const bool present = reply && reply->present;
        const uint8_t firstEvent = reply ? reply->first_event : 0;
        std::free(reply);
        if (!present)
            return nullptr;
        auto* events = new KeyboardStateEvents(firstEvent);
        app->installNativeEventFilter(events);
        return events;
    }
    explicit KeyboardStateEvents(uint8_t firstEvent) : m_firstEvent(firstEvent) {}

    const uint8_t m_firstEvent;
    QList<QPointer<ModifierKeyPoller>> m_pollers;
};
#endif
} // namespace

ModifierKeyPoller::ModifierKeyPoller(Qt::KeyboardModifier key, QObject* parent) : QTimer(parent), m_key(key) {
    keyboardModifiers = liveModifiers;
    connect(this, &QTimer::timeout, this, &ModifierKeyPoller::tick);
}

void ModifierKeyPoller::startPolling(int intervalMs) {
    setInterval(intervalMs);
#if VARDELOS_HAS_XCB
    if (KeyboardStateEvents* events = KeyboardStateEvents::instance()) {
        events->follow(this);
        // The keys as they stand now; every change after is told.
        QMetaObject::invokeMethod(this, &ModifierKeyPoller::tick, Qt::QueuedConnection);
        return;
    }
#endif
    start();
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
