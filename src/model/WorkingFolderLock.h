#pragma once

#include <QString>

#include <functional>

// The working folders in the application's folder (a track's routed audio)
// are kept for as long as any program uses them: beside each is a lock file
// (".<folder name>.lock") on which every program that made the folder, or
// whose loaded project refers to it, holds a shared lock. Two programs of
// one user can run side by side (a second login session with another
// runtime folder never meets the first) and open the same project; the quit
// clean-up of one must leave alone every folder another one uses. The locks
// are the system's record locks: they go with the program that held them,
// so a program that crashed holds nothing.
namespace WorkingFolderLock {

// Takes the lock of a folder this program is about to make. False when it
// cannot be taken (another program holds that name): the folder is not
// this program's then.
bool claim(const QString& folder);
// Holds a folder that the loaded project uses, shared with any other
// program that uses it. Only folders directly in `applicationFolder` are
// locked (true for any other: nothing of ours deletes those); false when the
// folder is being removed by another program.
bool use(const QString& folder, const QString& applicationFolder);
// Lets go of this program's lock of a folder.
void release(const QString& folder);
// Lets go of every lock this program holds (it is quitting).
void releaseAll();
// Whether another program that still runs holds the folder's lock. A lock
// left by a program that has ended counts for nothing.
bool heldByAnotherProgram(const QString& folder);

enum class Removal { Removed, InUse, Failed };
// Removes a folder with `remove` (true when it went) unless another program
// holds it; this program's own lock is let go first. No program can take the
// folder's lock while it is being removed, and its lock file goes with it.
Removal removeUnlessInUse(const QString& folder, const std::function<bool()>& remove);
// Removes the lock files in `root` whose folder is gone and that no program
// holds; with a `prefix`, only those of folders whose names start with it
// (in a folder other programs share, their lock files are not ours).
void removeLeftOverLocks(const QString& root, const QString& prefix = QString());

} // namespace WorkingFolderLock
