#pragma once

#include "player/ParsedFile.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

typedef struct _GMainContext GMainContext;

// Reads the length of a file whose pipeline cannot tell it standing: an
// elementary stream (MPEG video or audio, ADTS AAC) carries neither an
// index nor a length, and its parser estimates one only after it has
// parsed a good many frames, which a paused pipeline never does. The scan
// runs the file through its parsers alone (nothing is decoded), as fast as
// they go, and takes the end of its last frame: the length exactly, where a
// parser's estimate is a few tenths off. An hour of MPEG audio takes a
// couple of seconds. Made, watched and destroyed on one thread (the
// player's), whose context gets the answer; nothing that can wait for
// long runs there but the teardown.
class LengthScan {
public:
    // Calls done with the length in seconds and the times (ns) of the
    // keyframes met (never for a file the scan cannot read to its end); not
    // after the scan has gone.
    LengthScan(const QString& file, GMainContext* context,
               std::function<void(double, const std::vector<qint64>&)> done);
    LengthScan(const LengthScan&) = delete;
    LengthScan& operator=(const LengthScan&) = delete;

private:
    // On the streaming threads.
    void note(GstPad* pad, GstBuffer* buffer);
    bool read(GstMessage* message);

    // The first frame's start and the last one's end, in ns of the file's
    // time, and the keyframes of the picture stream; written on the
    // streaming threads, which end before these go.
    std::atomic<qint64> mFirst{-1};
    std::atomic<qint64> mLast{-1};
    std::mutex mMutex;
    std::vector<qint64> mKeyframes;
    std::function<void(double, const std::vector<qint64>&)> mDone;
    ParsedFile mParsed;
};
