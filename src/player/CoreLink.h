#pragma once

#include "player/PipelinePlayer.h"

#include <QtGlobal>
#include <functional>
#include <memory>

typedef struct _GstClock GstClock;
struct PlayerShared;

// The core's side of what it shares with the GUI side of its player: the
// clock both read the time of (the system's monotonic clock until the
// player joins a window's), the values written under the shared mutex, and
// the reports queued to the GUI thread, which go nowhere once the player
// has gone. On the player's thread only.
class CoreLink {
public:
    explicit CoreLink(std::shared_ptr<PlayerShared> shared);
    ~CoreLink();
    CoreLink(const CoreLink&) = delete;
    CoreLink& operator=(const CoreLink&) = delete;

    GstClock* clock() const { return mClock; }
    // Keeps time on the clock given (taking a reference of its own) from
    // now on, its time line not running; false when it is the clock kept.
    bool useClock(GstClock* clock);
    qint64 clockNow() const;
    // Where the player stands now on its time line.
    double positionNow() const;

    void setState(PipelinePlayer::State state);
    void notify(void (PipelinePlayer::*signal)());
    void tell(std::function<void(PipelinePlayer&)> report);
    // From now on no core reports to the application: it is about to go.
    // On the GUI thread, at the program's end.
    static void closeReports();

private:
    std::shared_ptr<PlayerShared> mShared;
    GstClock* mClock = nullptr;
};
