#pragma once

#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/support/PictureTiming.h"

#include <QTest>

// Paused and settled, its picture drawn.
inline bool waitPausedSettled(const PipelinePlayer& player, int timeoutMs = 15000) {
    return QTest::qWaitFor(
        [&] { return player.isSettled() && player.state() == PipelinePlayer::State::Paused; }, timeoutMs);
}

// The player shows the file it opened: its view shows the film's first
// picture (opening a file clears the view), or, for a file without
// pictures, the player has settled on it.
inline bool showsItsFile(const PipelinePlayer& player) {
    if (!player.hasMovie())
        return false;
    const PictureView* view = player.pictureView();
    return (view && !view->picture().isNull()) || player.isSettled();
}

// A player that shows no picture, rightly: one of sound alone, or a film
// whose picture cannot be decoded here (its view notes so).
inline bool showsNoPicture(const PipelinePlayer& player) {
    const PictureView* view = player.pictureView();
    return !view || (view->picture().isNull() && !view->note().isEmpty());
}

// Playing, settled, and the picture its view shows holds its place give or
// take a frame (the sink hands a picture over a little after its frame's
// time has come, and the view takes it a little after that). A player that
// rightly shows no picture is judged by its playing and settling alone;
// any other with no picture does not play at its place.
inline bool picturePlaysAtItsPlace(const PipelinePlayer& player) {
    if (player.state() != PipelinePlayer::State::Playing || !player.isSettled())
        return false;
    if (showsNoPicture(player))
        return true;
    const PictureView* view = player.pictureView();
    return pictureHolds(view, player.position(), view->shownFrameDurationUs() / 1e6);
}

// Waits until the player plays with its pictures following its clock: two
// new pictures in a row each held its place as it moved on (one picture
// could be the one it stood on before its start came). A player that
// rightly shows no picture waits for its place to move on instead.
inline bool waitPlaysInStep(const PipelinePlayer& player, int timeoutMs = 15000) {
    qint64 heldStartUs = -1;
    double firstPlace = -1.0;
    return QTest::qWaitFor(
        [&] {
            if (!picturePlaysAtItsPlace(player)) {
                heldStartUs = -1;
                firstPlace = -1.0;
                return false;
            }
            if (showsNoPicture(player)) {
                if (firstPlace < 0.0)
                    firstPlace = player.position();
                return player.position() > firstPlace;
            }
            const qint64 startUs = player.pictureView()->shownFrameStartUs();
            if (heldStartUs >= 0 && startUs != heldStartUs)
                return true;
            heldStartUs = startUs;
            return false;
        },
        timeoutMs);
}

// Opens the film and waits until it stands paused at its start.
inline bool openPaused(PipelinePlayer& player, const QString& file) {
    return player.open(file) && waitPausedSettled(player);
}
