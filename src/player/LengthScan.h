#pragma once

#include <QString>
#include <functional>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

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
    ~LengthScan();
    LengthScan(const LengthScan&) = delete;
    LengthScan& operator=(const LengthScan&) = delete;

private:
    struct Ends;
    static void onPadAdded(GstElement* parser, struct _GstPad* pad, void* scan);
    static int onMessage(struct _GstBus* bus, struct _GstMessage* message, void* scan);

    GstElement* mPipeline = nullptr;
    GSource* mBusWatch = nullptr;
    Ends* mEnds;
    std::function<void(double, const std::vector<qint64>&)> mDone;
};
