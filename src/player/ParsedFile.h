#pragma once

#include "player/TransportGaps.h"

#include <QString>
#include <functional>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstBus GstBus;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstMessage GstMessage;
typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

// A file read through its parsers alone (nothing is decoded), as fast as
// they go, without a clock: each stream the parsers find ends in a sink
// that drops its frames, each frame handed to `frame` first (with the pad
// of the sink it goes to), on the streaming thread that carries it. The pipeline's messages go to `message`
// on the thread of the context given, until it returns false. Paused, each
// stream's sink holds its first frame without waiting for the others' (one
// thread of a demuxer feeds them all, and would wait for ever on the first
// sink). Made, set going, watched and destroyed on that one thread; the
// streaming threads have ended once this has gone.
class ParsedFile {
public:
    ParsedFile(const QString& file, GMainContext* context, std::function<void(GstPad*, GstBuffer*)> frame,
               std::function<bool(GstMessage*)> message);
    ~ParsedFile();
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;

    // False when GStreamer's parsers are missing: nothing is read.
    bool isValid() const { return mPipeline != nullptr; }
    GstElement* pipeline() const { return mPipeline; }
    // Sets the reading going (paused, or playing through); false when the
    // file cannot be read so.
    bool go(bool paused);
    // Stops reading: the file is let go at once.
    void stop();

private:
    static void onPadAdded(GstElement* parser, GstPad* pad, void* parsed);
    static int onMessage(GstBus* bus, GstMessage* message, void* parsed);

    std::function<void(GstPad*, GstBuffer*)> mFrame;
    std::function<bool(GstMessage*)> mMessage;
    // A transport stream's frames past a gap keep their own times here as
    // in the player's pipeline.
    TransportGaps mGaps;
    GstElement* mPipeline = nullptr;
    GSource* mBusWatch = nullptr;
};
