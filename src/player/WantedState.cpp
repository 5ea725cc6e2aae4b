/*
 * Holds pending requests as plain fields that later calls overwrite, so nothing queues up. The
 * bool results tell the caller whether a call changed anything it must act on. takePlace hands
 * over a place once.
 */
#include "player/WantedState.h"

#include <algorithm>
#include <utility>

void WantedState::askPlace(double at, bool toStart) {
    placeGiven = true;
    placeToStart = toStart;
    // A negative place becomes the start: -2.5 gives 0.0, while 3.0 stays 3.0.
    place = std::max(0.0, at);
    line = nullptr;
}

bool WantedState::askPlaceUnlessGiven(double at) {
    if (placeGiven)
        return false;
    placeGiven = true;
    place = at;
    return true;
}

bool WantedState::askPlay(bool yes) {
    // Read before the overwrite, so that a second askPlay(true) in a row returns false.
    const bool wanted = play;
    play = yes;
    if (!yes)
        line = nullptr;
    return yes && !wanted;
}

void WantedState::askRate(double atRate) {
    if (atRate > 0.0)
        rate = atRate;
}

bool WantedState::askLine(std::function<PlayerClock::Line()> onLine, double atOffset) {
    const bool wanted = play;
    play = true;
    line = std::move(onLine);
    offset = atOffset;
    lineChanged = true;
    placeGiven = false;
    return !wanted;
}

void WantedState::keepLine(const std::function<PlayerClock::Line()>& ownLine) {
    if (!line) {
        // Read once and captured by value: later calls of line return this same Line, without
        // calling ownLine again.
        const PlayerClock::Line own = ownLine();
        line = [own] { return own; };
        offset = 0.0;
    }
    lineChanged = true;
}

bool WantedState::rejoinLine() {
    if (!playsOnLine())
        return false;
    lineChanged = true;
    return true;
}

void WantedState::stop() {
    play = false;
    line = nullptr;
}

PlayerClock::Line WantedState::lineNow() const {
    return line ? line() : PlayerClock::Line{};
}

WantedState::PlaceTaken WantedState::takePlace() {
    const PlaceTaken taken{placeGiven, place, placeToStart};
    placeGiven = false;
    placeToStart = false;
    return taken;
}
