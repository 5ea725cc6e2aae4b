#pragma once

#include "player/ReadingThread.h"

#include <QString>
#include <functional>

// Tells whether a file whose stream ended long before the length the file
// tells has anything to read past that place. A file with bytes missing in
// its middle (a copy broken off and joined again) has: it plays on past
// them. A file cut short (a copy that never finished, its header still
// telling the whole length) has not: it ends there. GStreamer's demuxers
// end the stream at either with no error, and a seek into missing bytes
// lands on the keyframe before them, so the check seeks the file's parsers
// alone (nothing is decoded) to a few places between the length told and
// the place the stream ended, from the far end back, and reads on from each
// until a frame past that place comes or the stream ends. The frames it
// reads tell where the file's last frame ends.
//
// The check reads the file on a thread of its own (ReadingThread): the
// thread that makes the check (the player's) never waits for it.
class EndCheck {
public:
    enum class Reads {
        // Something past the place the stream ended can be read.
        Past,
        // Nothing past it can: the file ends there.
        NotPast,
        // The file could not be read at all here.
        Unknown
    };
    struct Answer {
        Reads reads = Reads::Unknown;
        // Where the last frame read ends, in seconds of the film; -1 for
        // none read.
        double lastEnd = -1.0;
        // Where the frame read past the place starts (Past only).
        double pastAt = -1.0;
    };

    // Checks whether the file can be read past `endedAt` s of the film,
    // whose file tells it lasts `toldEnd` s. Calls done once with the
    // answer, on the thread of `replyTo` (the one making the check, which
    // destroys it), never after the check has gone.
    EndCheck(const QString& file, double endedAt, double toldEnd, GMainContext* replyTo,
             std::function<void(Answer)> done);
    // Lets the check go without waiting for it.
    ~EndCheck();
    EndCheck(const EndCheck&) = delete;
    EndCheck& operator=(const EndCheck&) = delete;

    class Reading;

private:
    ReadingThread<Reading> mOwnThread;
};
