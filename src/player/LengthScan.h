#pragma once

#include "player/ReadingThread.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

// Reads the length of a file whose pipeline cannot tell it standing: an
// elementary stream (MPEG video or audio, ADTS AAC) carries neither an
// index nor a length, and its parser estimates one only after it has
// parsed a good many frames, which a paused pipeline never does. The scan
// runs the file through its parsers alone (nothing is decoded), as fast as
// they go, and takes the end of its last frame: the length exactly, where a
// parser's estimate is a few tenths off. An hour of MPEG audio takes a
// couple of seconds, a file on a slow share or disk far longer: the scan
// reads on a thread of its own (ReadingThread), and the thread that makes
// it (the player's) never waits for it, not even to let it go.
class LengthScan {
public:
    // Calls done, on the thread of `replyTo` (the one making the scan,
    // which destroys it), with the length in seconds and the times (ns) of
    // the keyframes met; never for a file the scan cannot read to its end,
    // nor after the scan has gone.
    LengthScan(const QString& file, GMainContext* replyTo,
               std::function<void(double, std::vector<qint64>)> done);
    // Stops the scan without waiting for it: its reads end with the one
    // under way.
    ~LengthScan();
    LengthScan(const LengthScan&) = delete;
    LengthScan& operator=(const LengthScan&) = delete;

    class Reading;

private:
    ReadingThread<Reading> mOwnThread;
};
