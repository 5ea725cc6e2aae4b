#pragma once

#include "player/PlayerClock.h"

#include <functional>

// What a player is asked to be: the one request that waits while a seek is
// under way, into which every request posted on the player's thread is
// merged, the latest of each kind winning. A place asked for takes the
// player off the time line it followed; a pause leaves the line; a line
// joined drops the place asked before it and asks to play. The player
// reads the fields and takes what is due from them as it stands still; they
// change through the calls below alone. On the player's thread only.
class WantedState {
public:
    bool play = false;
    double rate = 1.0;
    // A place asked for and not yet gone to; `placeToStart`: it is sought
    // (never stepped to), so that the player can start from it at once.
    bool placeGiven = false;
    double place = 0.0;
    bool placeToStart = false;
    // Plays under this time line (a clock's, or its own kept through a
    // recovery), its place being the line's plus offset.
    std::function<PlayerClock::Line()> line;
    double offset = 0.0;
    // The line was joined (or is to be joined again) since the player last
    // went onto it.
    bool lineChanged = false;

    // Stand at a place (never before the film's start).
    void askPlace(double at, bool toStart);
    // Stand at a place, unless one is asked already; true when it is asked
    // now.
    bool askPlaceUnlessGiven(double at);
    // Play, or pause (off any time line); true when play is asked now and
    // was not before.
    bool askPlay(bool yes);
    // Rates of 0 or less are not taken.
    void askRate(double atRate);
    // Play on a time line, at its place plus offset, instead of at a place
    // asked before; true when play is asked now and was not before.
    bool askLine(std::function<PlayerClock::Line()> onLine, double atOffset);
    // Go onto the time line followed again; with none, onto the player's
    // own, as `ownLine` gives it, at no offset.
    void keepLine(const std::function<PlayerClock::Line()>& ownLine);
    // Go onto the line played on again, if any; false when it plays on none.
    bool rejoinLine();
    // Stop playing, off any time line.
    void stop();
    // Forget a place asked for: the file opens afresh.
    void forgetPlace() { placeGiven = false; }

    // Plays on a time line.
    bool playsOnLine() const { return play && line; }
    // The time line as it stands now; none (not running) when it follows
    // none.
    PlayerClock::Line lineNow() const;
    // Whether the player is to run now: play asked, on no time line or on
    // one that runs.
    bool runs() const { return play && (!line || line().running); }

    // What the player takes to go to a place: the place asked for (if any),
    // and whether it is to be sought for a start there. Both are cleared.
    struct PlaceTaken {
        bool given = false;
        double place = 0.0;
        bool toStart = false;
    };
    PlaceTaken takePlace();
    // The player goes onto the line now.
    void takeLine() { lineChanged = false; }
};
