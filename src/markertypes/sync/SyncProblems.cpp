#include "markertypes/sync/SyncProblems.h"

#include "core/global/Services.h"
#include "core/global/SystemLog.h"

#include <QCoreApplication>
#include <QHash>

namespace SyncProblems {
namespace {
QHash<QString, QString>& shown() {
    static QHash<QString, QString> problems;
    return problems;
}
} // namespace

void report(const QString& key, const QString& text) {
    auto it = shown().find(key);
    if (it != shown().end() && it.value() == text)
        return;
    shown().insert(key, text);
    SystemLog::warning(text);
    // Shown from the event loop once the pass has ended: a message box
    // waits for its answer, and the passes that follow must not wait with it.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        Services::messages().standardMessageBox(text);
        return;
    }
    QMetaObject::invokeMethod(
        app, [text] { Services::messages().standardMessageBox(text); }, Qt::QueuedConnection);
}

void clear(const QString& key) {
    shown().remove(key);
}

void forgetAll() {
    shown().clear();
}

} // namespace SyncProblems
