#pragma once

#include <QString>

// The working folders a program makes in the application's folder (a
// track's routed audio) belong to the program that made them: beside each
// is a lock file (".<folder name>.lock") that its program holds for as long
// as it uses the folder. Two
// programs of one user can run side by side (a second login session with
// another runtime folder never meets the first), and the quit clean-up of
// one must leave the other's folders alone.
namespace WorkingFolderLock {

// Takes the lock of a folder this program is about to make. False when it
// cannot be taken (another program holds that name): the folder is not
// this program's then.
bool claim(const QString& folder);
// Lets go of this program's lock of a folder (it is about to be removed).
void release(const QString& folder);
// Lets go of every lock this program holds (it is quitting).
void releaseAll();
// Whether another program that still runs holds the folder's lock. A lock
// left by a program that has ended counts for nothing.
bool heldByAnotherProgram(const QString& folder);

} // namespace WorkingFolderLock
