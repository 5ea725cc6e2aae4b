/*
 * Sends each line to Qt logging under one of two categories, then to the one optional sink that
 * all the functions share.
 */
#include "core/global/SystemLog.h"

Q_LOGGING_CATEGORY(lcSystem, "vardelos.system", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHot, "vardelos.hot", QtInfoMsg)

namespace SystemLog {
namespace {
Sink gSink;
void toSink(const QString& line) {
    if (gSink)
        gSink(line);
}
} // namespace

void info(const QString& line) {
    qCInfo(lcSystem).noquote() << line;
    toSink(line);
}
void notice(const QString& line) {
    qCInfo(lcSystem).noquote() << line;
    toSink(line);
}
void warning(const QString& line) {
    qCWarning(lcSystem).noquote() << line;
    toSink(line);
}
void error(const QString& line) {
    qCCritical(lcSystem).noquote() << line;
    toSink(line);
}
// An installed sink counts as enabled, so it receives hot lines even while the category's debug
// level is off.
bool hotEnabled() { return lcHot().isDebugEnabled() || gSink; }
void hot(const QString& line) {
    qCDebug(lcHot).noquote() << line;
    toSink(line);
}
void setSink(Sink sink) { gSink = std::move(sink); }
} // namespace SystemLog
