#pragma once

#include <QString>

class QWidget;

// The search for one moved media file while a track loads: the machine's
// index (or, without one, a walk of the home folder) and a probe of every
// candidate, on a worker thread. The load waits for the result, but the
// program keeps answering: after a moment a modal window says what the
// search is doing and offers Cancel, which ends it with nothing found.
namespace MissingMediaLocatorProgress {

// The found file, or an empty path (none, or cancelled).
QString locate(QWidget* within, const QString& missingFile, double storedDuration);

// How long the search runs before its window shows.
inline constexpr int kShowAfterMs = 400;

} // namespace MissingMediaLocatorProgress
