#pragma once

#include <QString>

// The problems of the marker sync, shown once each. The pass runs every two
// seconds: a broadcast folder that has gone or a broken listen file would
// otherwise bring the same message back at every pass. A problem is shown
// again only when its text changes, or after it has cleared.
namespace SyncProblems {

// Shows text in the standard message box unless the same text was the last
// one shown for key (one key per marker type and direction). The message is
// queued to the event loop, so the caller goes on at once.
void report(const QString& key, const QString& text);
// The problem of key has gone.
void clear(const QString& key);
// Forgets every problem (a new project; tests).
void forgetAll();

} // namespace SyncProblems
