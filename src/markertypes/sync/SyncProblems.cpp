#include "markertypes/sync/SyncProblems.h"

#include "core/global/Services.h"
#include "core/global/SystemLog.h"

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
    Services::messages().standardMessageBox(text);
}

void clear(const QString& key) {
    shown().remove(key);
}

void forgetAll() {
    shown().clear();
}

} // namespace SyncProblems
