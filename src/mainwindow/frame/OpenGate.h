#pragma once

// Qt's GStreamer player opens a source on the calling thread: it stops the
// old pipeline, adds the new source's decoder, starts the pipeline and at
// once seeks it to its start. The pipeline's own streaming thread meanwhile
// finds the source's streams and adds the player's audio and video outputs
// to the pipeline, links them and changes their state. Should the seek reach
// an output the streaming thread has just linked, the two wait for each
// other for ever: the seek holds the output's state lock and waits for the
// stream lock of the demuxer, and the streaming thread holds that stream
// lock and waits for the output's state lock. The thread that opened the
// source, the GUI thread, hangs with it (seen on a busy machine, about once
// in a few thousand opens, more often with WAV files, whose streams are found
// at once).
//
// The gate keeps every other thread from adding anything to a pipeline while
// it is being opened: from the moment the opening thread adds the new
// decoder until the open returns. The streaming thread adds the outputs a
// moment later, once the seek has gone out (it then finds no output and
// returns at once, as it does whenever the streams are found after it).
typedef struct _GstElement GstElement;

namespace OpenGate {

// Puts the gate into GStreamer, once; later calls do nothing. False when
// GStreamer does not take it (the opens then run unguarded, as before).
bool install();

// The calling thread opens a source of a Qt player while this lives.
class Opening {
public:
    Opening();
    ~Opening();
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;

    // The pipeline this open has added its source to so far (the Qt
    // player's own), or null. Not referenced: it lives as long as its
    // player.
    GstElement* pipeline() const;
};

// How many times a streaming thread has been held back so far.
int heldBack();

} // namespace OpenGate
