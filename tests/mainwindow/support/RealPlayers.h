#pragma once

#include "mainwindow/frame/QtMoviePlayer.h"

#include <cmath>
#include <functional>
#include <vector>

// The window's real player behind its interface; null for any other.
inline QtMoviePlayer* realPlayer(MoviePlayer* player) {
    return qobject_cast<QtMoviePlayer*>(player);
}

// Playing at the place asked for, nothing under way.
inline bool runsSettled(const QtMoviePlayer* player) {
    return player->isSettled() && player->mediaPlayer().playbackState() == QMediaPlayer::PlayingState;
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
inline std::vector<double> readAtOneMoment(const QtMoviePlayer* clockPlayer,
                                           const std::vector<const QtMoviePlayer*>& others,
                                           double* clockAt = nullptr) {
    std::vector<std::function<double()>> reads;
    for (const QtMoviePlayer* p : others)
        reads.push_back([p] { return p->position(); });
    return readAtOneMoment([clockPlayer] { return clockPlayer->position(); }, reads, clockAt);
}
