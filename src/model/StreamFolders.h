#pragma once

#include <QString>

// The folders in the temporary folder ("vardelos-stream-" and six more
// characters) that hold the audio streams written for the players to play.
// They live as the routed-audio working folders do (WorkingFolderLock):
// the program that makes one holds the lock beside it (".<folder>.lock")
// for as long as it uses it, and the quit clean-up removes every one that
// no running program holds, so that the folders of a program that crashed
// go with the next quit instead of filling the temporary folder (on a
// tmpfs, the memory).
namespace StreamFolders {

// The start of every such folder's name.
QString namePrefix();
// A new folder of this program's own, its lock held; empty when none could
// be made.
QString make();
// Removes one of this program's folders with what it holds, and its lock.
void remove(const QString& folder);
// Removes the folders, and the left-over locks, that no running program
// holds (this program lets go of its own first). Folders of other users
// and links are left alone.
void removeUnheld();

} // namespace StreamFolders
