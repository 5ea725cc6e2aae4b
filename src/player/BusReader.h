#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

typedef struct _GMainContext GMainContext;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
class PlayerPipeline;

// Reads what a player's pipeline tells on its bus, on the player's thread,
// and turns each message into a call on the player. Warnings are only
// logged; errors are logged and handed on in words, and so is a stream the
// machine has no decoder for (the pipeline plays on without it).
class BusReader {
public:
    struct Calls {
        // The pipeline has prerolled: a load or a seek has landed.
        std::function<void()> prerolled;
        // Its length may have changed, or a stream has started.
        std::function<void()> changed;
        // Its stream has ended, after that many seeks (see
        // PlayerPipeline::seeksBefore).
        std::function<void(quint32)> ended;
        // Its stream broke, told in words.
        std::function<void(const QString&)> broke;
        // A stream of the file has no decoder here: whether it is a video
        // stream, and its format in words.
        std::function<void(bool video, const QString& format)> undecodable;
        // Pictures were lost where the file is damaged: the last picture
        // shown before them starts at fromNs of the stream's time, the
        // first shown after them at toNs (see TransportGaps).
        std::function<void(qint64 fromNs, qint64 toNs)> lost;
        // The pipeline read is gone: the reading stops.
        std::function<bool()> gone;
    };

    // `owner` names the player in the log.
    BusReader(Calls calls, const void* owner) : mCalls(std::move(calls)), mOwner(owner) {}
    BusReader(const BusReader&) = delete;
    BusReader& operator=(const BusReader&) = delete;

    // Reads the bus of the pipeline, which plays the file, on the
    // context's thread until the pipeline goes.
    void watch(PlayerPipeline& pipeline, const QString& file, GMainContext* context);

private:
    static int onMessage(GstBus* bus, GstMessage* message, void* reader);
    bool read(GstMessage* message);

    const Calls mCalls;
    const void* const mOwner;
    QString mFile;
};
