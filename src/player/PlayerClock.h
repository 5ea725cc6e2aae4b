#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>

typedef struct _GstClock GstClock;

// The clock of a window's players: one monotonic GStreamer clock that every
// pipeline of the window runs on, and the time line of the track on it: a
// place (seconds of the track), a rate, and the clock time at which the
// track stood at that place. Players do not follow it by watching it: a
// player that joins computes from the time line when its own place must
// come and sets its pipeline's base time so, and then runs on the same
// clock as the others (see PipelinePlayer::playOnClock). Any thread.
class PlayerClock {
public:
    PlayerClock();
    ~PlayerClock();
    PlayerClock(const PlayerClock&) = delete;
    PlayerClock& operator=(const PlayerClock&) = delete;

    // The time line as it stands: the track is at place at clock time
    // baseNs, and moves rate seconds a second while running.
    struct Line {
        double place = 0.0;
        double rate = 1.0;
        qint64 baseNs = 0;
        bool running = false;
        // The place at clock time ns: a line started to run from a time
        // still to come stands at its place until then.
        double placeAt(qint64 ns) const {
            return running && ns > baseNs ? place + (ns - baseNs) * 1e-9 * rate : place;
        }
        // When the running track reaches a place.
        qint64 timeOf(double at) const {
            return baseNs + static_cast<qint64>((at - place) / rate * 1e9);
        }
    };

    // Runs from place at the rate, from now (or that many ns from now).
    void start(double place, double rate = 1.0, qint64 inNs = 0);
    // Freezes at the place it has reached.
    void stop();
    // Stands at a place (running on from it when it runs).
    void jump(double place);
    double now() const;
    // The time line as it will stand, for a player that follows it: it
    // stays readable after the clock has gone (a player torn down after
    // its window's clock), standing where the clock left it.
    std::function<Line()> lineSource() const;
    bool isRunning() const;
    double rate() const;
    Line line() const;

    // The clock (a reference of the clock's own; the caller does not unref).
    GstClock* gstClock() const { return mClock; }
    qint64 clockTimeNs() const;

private:
    struct Shared {
        std::mutex mutex;
        Line line;
    };
    GstClock* mClock;
    std::shared_ptr<Shared> mShared;
};
