#pragma once

#include "mainwindow/frame/QtMoviePlayer.h"

// The window's real player behind its interface; null for any other.
inline QtMoviePlayer* realPlayer(MoviePlayer* player) {
    return qobject_cast<QtMoviePlayer*>(player);
}

// Playing at the place asked for, nothing under way.
inline bool runsSettled(const QtMoviePlayer* player) {
    return player->isSettled() && player->mediaPlayer().playbackState() == QMediaPlayer::PlayingState;
}
