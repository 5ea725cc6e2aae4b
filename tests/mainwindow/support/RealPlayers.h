#pragma once

// What the real-player tests read of the window's real player (the
// pipeline player): every reading goes through here, so that the tests
// check what a user gets, not how the player gets there.

#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "player/support/PictureTiming.h"
#include "player/support/PlayerWaits.h"

#include <QImage>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// The window's real player behind its interface; null for any other (a fake).
inline MoviePlayer* realPlayer(MoviePlayer* player) {
    if (qobject_cast<PipelinePlayer*>(player))
        return player;
    return nullptr;
}

// A real player of the kind the window makes.
inline std::unique_ptr<MoviePlayer> makeRealPlayer(bool showsVideo) {
    return std::make_unique<PipelinePlayer>(showsVideo);
}

// The player shows the file it opened (see showsItsFile in PlayerWaits.h).
inline bool showsItsFile(const MoviePlayer* player) {
    auto* pipeline = qobject_cast<const PipelinePlayer*>(player);
    return pipeline && showsItsFile(*pipeline);
}

// The file the player holds now, as its pipeline was given it; empty for
// none.
inline QString heldFile(const MoviePlayer* player) {
    if (auto* pipeline = qobject_cast<const PipelinePlayer*>(player))
        return pipeline->hasMovie() ? pipeline->file() : QString();
    return {};
}

// Calls `given` on the GUI thread with each file the player's pipeline is
// given to load, while `context` lives: each time it sets out to load a
// file (an open, or the file opened anew), a file given again while it
// still loads it counted once.
inline QMetaObject::Connection onFileGiven(MoviePlayer* player, const QObject* context,
                                           std::function<void(const QString&)> given) {
    if (auto* pipeline = qobject_cast<PipelinePlayer*>(player)) {
        auto loading = std::make_shared<QString>();
        return QObject::connect(pipeline, &MoviePlayer::changed, context,
                                [pipeline, loading, given = std::move(given)] {
                                    if (pipeline->state() != PipelinePlayer::State::Loading) {
                                        loading->clear();
                                    } else if (*loading != pipeline->file()) {
                                        *loading = pipeline->file();
                                        given(*loading);
                                    }
                                });
    }
    return {};
}

// Playing at the place asked for, nothing under way, its picture holding
// its place (see picturePlaysAtItsPlace).
inline bool runsSettled(const MoviePlayer* player) {
    if (auto* pipeline = qobject_cast<const PipelinePlayer*>(player))
        return picturePlaysAtItsPlace(*pipeline);
    return false;
}

// Standing (paused) at the place asked for, nothing under way.
inline bool standsSettled(const MoviePlayer* player) {
    if (auto* pipeline = qobject_cast<const PipelinePlayer*>(player))
        return pipeline->isSettled() && pipeline->state() == PipelinePlayer::State::Paused;
    return false;
}

// The player has played its media to the end and stands there by itself.
inline bool standsAtItsEnd(const MoviePlayer* player) {
    if (auto* pipeline = qobject_cast<const PipelinePlayer*>(player))
        return !pipeline->isPlaying() && pipeline->state() == PipelinePlayer::State::Paused &&
               pipeline->duration() > 0.0 && pipeline->position() >= pipeline->duration() - 0.1;
    return false;
}

// The view that shows the player's pictures; null for a player of sound
// alone or any other than the window's real player.
inline const PictureView* pictureViewOf(const MoviePlayer* player) {
    return qobject_cast<const PictureView*>(player ? player->view() : nullptr);
}

// Watches the pictures the player shows against the film's place the clock
// names (`place`, in seconds: the clock's place plus the player's offset);
// see PictureTiming. Null for a player that shows no pictures.
inline std::unique_ptr<PictureTiming> watchPictureTiming(const MoviePlayer* player, std::function<double()> place,
                                                         std::function<bool(double)> counts = {}) {
    const PictureView* view = pictureViewOf(player);
    if (!view)
        return nullptr;
    return std::make_unique<PictureTiming>(view, std::move(place), std::move(counts));
}

// The picture the player's view shows holds the place (its own place, in
// seconds of the film's time).
inline bool showsPlace(const MoviePlayer* player, double place) {
    return pictureHolds(pictureViewOf(player), place);
}

// The same, and the picture, of a film whose pictures tell their frame
// (numberOfPicture), is the frame its own time names at fps frames a second.
inline bool showsFrameOf(const MoviePlayer* player, double place, double fps) {
    const PictureView* view = pictureViewOf(player);
    return pictureHolds(view, place) && numberOfPicture(view->picture()) == frameNamed(view, fps);
}

// The picture the player's view shows now; null for none.
inline QImage shownPicture(const MoviePlayer* player) {
    if (auto* view = qobject_cast<const PictureView*>(player->view()))
        return view->picture();
    return {};
}

// How many pictures the player's view has shown.
inline int picturesShown(const MoviePlayer* player) {
    if (auto* view = qobject_cast<const PictureView*>(player->view()))
        return view->picturesShown();
    return 0;
}

// Calls `shown` on the GUI thread each time the player's view shows a new
// picture, while `context` lives.
inline QMetaObject::Connection onPictureShown(const MoviePlayer* player, const QObject* context,
                                              std::function<void()> shown) {
    if (auto* view = qobject_cast<const PictureView*>(player->view()))
        return QObject::connect(view, &PictureView::pictureShown, context, std::move(shown));
    return {};
}

// The time span, in the film's own time (microseconds), of the picture the
// player's view shows now: false while it shows none.
inline bool shownPictureSpan(const MoviePlayer* player, qint64* startUs, qint64* durationUs) {
    auto* pipeline = qobject_cast<const PipelinePlayer*>(player);
    if (!pipeline || !pipeline->pictureView() || pipeline->pictureView()->picture().isNull())
        return false;
    *startUs = pipeline->pictureView()->shownFrameStartUs();
    *durationUs = pipeline->pictureView()->shownFrameDurationUs();
    return *startUs >= 0;
}

// The start, in the film's own time (microseconds), of the last picture
// the player's view showed; -1 before any.
inline std::shared_ptr<std::atomic<qint64>> watchPictureStarts(MoviePlayer* player) {
    auto shown = std::make_shared<std::atomic<qint64>>(-1);
    if (auto* pipeline = qobject_cast<PipelinePlayer*>(player)) {
        PictureView* view = pipeline->pictureView();
        QObject::connect(view, &PictureView::pictureShown, player,
                         [shown, view] { shown->store(view->picture().isNull() ? -1 : view->shownFrameStartUs()); });
    }
    return shown;
}

// How far each of `others` stands from the clock (each reading minus the
// clock's), read as nearly at one moment as the test's thread allows. On a
// busy machine the thread can be kept from running between two readings
// for longer than a frame, which would show players in step as a frame
// apart: the clock is read before and after the others, and a reading in
// which it moved more than a few milliseconds is made again. `clockAt`, if
// given, receives the clock's reading.
inline std::vector<double> readAtOneMoment(const std::function<double()>& clock,
                                           const std::vector<std::function<double()>>& others,
                                           double* clockAt = nullptr) {
    constexpr double kMostClockMovesSec = 0.004;
    std::vector<double> best;
    double bestMoves = -1.0;
    double bestClock = 0.0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const double before = clock();
        std::vector<double> read;
        for (const auto& other : others)
            read.push_back(other());
        const double after = clock();
        const double at = (before + after) / 2.0;
        const double moves = std::fabs(after - before);
        if (bestMoves < 0.0 || moves < bestMoves) {
            bestMoves = moves;
            bestClock = at;
            best.clear();
            for (const double r : read)
                best.push_back(r - at);
        }
        if (moves <= kMostClockMovesSec)
            break;
    }
    if (clockAt)
        *clockAt = bestClock;
    return best;
}

// The same for players read by their positions.
inline std::vector<double> readAtOneMoment(const MoviePlayer* clockPlayer,
                                           const std::vector<const MoviePlayer*>& others,
                                           double* clockAt = nullptr) {
    std::vector<std::function<double()>> reads;
    for (const MoviePlayer* p : others)
        reads.push_back([p] { return p->position(); });
    return readAtOneMoment([clockPlayer] { return clockPlayer->position(); }, reads, clockAt);
}

// Becomes true once the player's stream breaks (an error in its pipeline)
// and the player sets out to open its file anew.
inline std::function<bool()> watchStreamBreaks(MoviePlayer* player) {
    auto broke = std::make_shared<bool>(false);
    auto context = std::make_shared<QObject>();
    onFileGiven(player, context.get(), [broke](const QString&) { *broke = true; });
    return [broke, context] { return *broke; };
}
