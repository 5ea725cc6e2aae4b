#pragma once

#include <QString>

class QWidget;

// The search for one moved media file while a track loads: the machine's
// index (or, without one, a walk of the home folder) and a probe of every
// candidate, on a worker thread. The load waits for the result while the
// program keeps painting, but from the first moment of the wait no click,
// key, wheel or drop reaches any other window of the program: nothing can
// start a second load inside the first. After a moment a window says what
// the search is doing and offers Cancel, which ends it with nothing found.
// At any moment of the search, before its window shows or after, the Quit
// key quits (whichever window has the focus), and a close of the window
// the search runs within (a quit, its close box, a project closed, opened
// or handed over by a later start) ends the search at once; so does any
// modal window that comes up meanwhile (a save question, a file dialog):
// the search's window never stands over a window that must be answered,
// and that window, with whatever it opens, takes input.
namespace MissingMediaLocatorProgress {

// The found file, or an empty path (none, or the search was ended).
QString locate(QWidget* within, const QString& missingFile, double storedDuration);

// How long the search runs before its window shows.
inline constexpr int kShowAfterMs = 400;
// Tests hold the window back for longer (0 restores kShowAfterMs).
void setShowAfterMs(int ms);

} // namespace MissingMediaLocatorProgress
