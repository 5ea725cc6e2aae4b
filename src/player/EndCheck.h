#pragma once

#include "player/ParsedFile.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>

typedef struct _GMainContext GMainContext;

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
// reads tell where the file's last frame ends. Made, watched and destroyed
// on one thread (the player's), whose context gets the answer; a few reads
// of a file's index and frames, as fast as they go.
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
    // answer, never after the check has gone.
    EndCheck(const QString& file, double endedAt, double toldEnd, GMainContext* context,
             std::function<void(Answer)> done);
    EndCheck(const EndCheck&) = delete;
    EndCheck& operator=(const EndCheck&) = delete;

private:
    // On the streaming threads.
    void note(GstBuffer* buffer);
    void tell(const char* what);
    bool read(GstMessage* message);
    // Seeks to the next place to read from; false when none is left.
    bool seekNext();
    void answer(Reads reads);

    // What the parsers give, written on the streaming threads (which end
    // before these go): the earliest time of the first frames (the film's
    // start; each stream's sink holds its first until the reads begin),
    // then, once the check reads from its places, the furthest end of a
    // frame and the first frame past the place the stream ended.
    std::atomic<bool> mFirstCame{false};
    std::atomic<bool> mReading{false};
    std::atomic<qint64> mStart{-1};
    std::atomic<qint64> mFurthest{-1};
    std::atomic<qint64> mPast{-1};
    qint64 mPastNs = 0;
    std::function<void(Answer)> mDone;
    // The places to read from (seconds of the film), the next one last.
    QList<double> mPlaces;
    bool mStarted = false;
    ParsedFile mParsed;
};
