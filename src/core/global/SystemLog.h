#pragma once

#include <QLoggingCategory>
#include <QString>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcSystem)
// Lines written on hot paths (per frame rounding, per copied column): debug
// level, off unless QT_LOGGING_RULES turns "vardelos.hot.debug" on.
Q_DECLARE_LOGGING_CATEGORY(lcHot)

// The program's system log: Qt logging (standard error and the journal).
namespace SystemLog {
void info(const QString& line);
void notice(const QString& line);
void warning(const QString& line);
void error(const QString& line);
// Hot-path lines; callers test hotEnabled() before building the text.
bool hotEnabled();
void hot(const QString& line);

// Tests observe the lines through a sink; pass nullptr to remove it.
using Sink = std::function<void(const QString& line)>;
void setSink(Sink sink);
} // namespace SystemLog
