#include "controls/WidgetUserMessages.h"

#include "controls/IDialogs.h"
#include "core/global/SystemLog.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Runs a message on the GUI thread: at once when called there, else queued,
// since no window may be touched from a worker thread.
template <typename Show> void onGuiThread(const QString& text, Show show) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        SystemLog::warning(text);
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        show(text);
        return;
    }
    QMetaObject::invokeMethod(
        app, [text, show] { show(text); }, Qt::QueuedConnection);
}

} // namespace

void WidgetUserMessages::messageDialog(const QString& text) {
    onGuiThread(text, [](const QString& t) { Dialogs::get().standardMessage(t); });
}

void WidgetUserMessages::standardMessageBox(const QString& text) {
    onGuiThread(text, [](const QString& t) { Dialogs::get().standardMessage(t); });
}

void WidgetUserMessages::messageBoxPro(const QString& text) {
    onGuiThread(text, [](const QString& t) { Dialogs::get().messageDialog(Dialogs::notice(t)); });
}

void installWidgetUserMessages() {
    static WidgetUserMessages messages;
    Services::setUserMessages(&messages);
}
