#pragma once

#include "player/PictureView.h"
#include "player/PipelinePlayer.h"

#include <QTest>

// Paused and settled, its picture drawn.
inline bool waitPausedSettled(const PipelinePlayer& player, int timeoutMs = 15000) {
    return QTest::qWaitFor(
        [&] { return player.isSettled() && player.state() == PipelinePlayer::State::Paused; }, timeoutMs);
}

inline bool waitPlayingForReal(const PipelinePlayer& player, int timeoutMs = 15000) {
    return QTest::qWaitFor([&] { return player.isPlayingForReal(); }, timeoutMs);
}

// Opens the film and waits until it stands paused at its start.
inline bool openPaused(PipelinePlayer& player, const QString& file) {
    return player.open(file) && waitPausedSettled(player);
}
