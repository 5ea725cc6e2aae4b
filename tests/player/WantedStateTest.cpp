// How the requests posted to a player while a seek is under way merge into
// the one request that waits: the latest of each kind wins, a place takes
// the player off its time line, a time line drops the place asked before.
#include "player/WantedState.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {
// A running time line at 10 s.
PlayerClock::Line runningLine() {
    return PlayerClock::Line{10.0, 1.0, 0, true};
}

// Runs requests written as "place 3", "start 3" (a place to start from),
// "play", "pause", "line 0.5" (a running time line at that offset),
// "rate 2", one after the other.
void ask(WantedState& want, const QString& requests) {
    for (const QString& request : requests.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QStringList words = request.split(QLatin1Char(' '));
        const double value = words.size() > 1 ? words[1].toDouble() : 0.0;
        if (words[0] == QLatin1String("place"))
            want.askPlace(value, false);
        else if (words[0] == QLatin1String("start"))
            want.askPlace(value, true);
        else if (words[0] == QLatin1String("play"))
            want.askPlay(true);
        else if (words[0] == QLatin1String("pause"))
            want.askPlay(false);
        else if (words[0] == QLatin1String("line"))
            want.askLine(runningLine, value);
        else if (words[0] == QLatin1String("rate"))
            want.askRate(value);
        else
            ADD_FAILURE() << "no such request: " << qPrintable(request);
    }
}
} // namespace

TEST(WantedState, TheLatestRequestsWin) {
    const struct {
        const char* requests;
        bool play;
        bool onLine;
        bool placeGiven;
        double place;
        bool toStart;
        double rate;
    } cases[] = {
        {"place 3, play, place 5", true, false, true, 5.0, false, 1.0},
        {"play, pause, place 2, play", true, false, true, 2.0, false, 1.0},
        {"start 3, place 4", false, false, true, 4.0, false, 1.0},
        {"place 4, start 3", false, false, true, 3.0, true, 1.0},
        {"place -2", false, false, true, 0.0, false, 1.0},
        // A place asked for takes the player off its time line; it plays on
        // from the place.
        {"line 0.5, place 2", true, false, true, 2.0, false, 1.0},
        // A time line joined drops the place asked before it.
        {"pause, place 2, line 0.5", true, true, false, 0.0, false, 1.0},
        // A pause leaves the time line.
        {"line 0, pause", false, false, false, 0.0, false, 1.0},
        {"line 0, pause, play", true, false, false, 0.0, false, 1.0},
        {"rate 2, rate 0, rate -1", false, false, false, 0.0, false, 2.0},
        {"rate 0.5, place 1, rate 1.5", false, false, true, 1.0, false, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requests);
        WantedState want;
        ask(want, QString::fromLatin1(c.requests));
        EXPECT_EQ(want.play, c.play);
        EXPECT_EQ(want.playsOnLine(), c.onLine);
        EXPECT_EQ(bool(want.line), c.onLine);
        EXPECT_EQ(want.placeGiven, c.placeGiven);
        if (c.placeGiven) {
            EXPECT_DOUBLE_EQ(want.place, c.place);
        }
        EXPECT_EQ(want.placeToStart, c.toStart);
        EXPECT_DOUBLE_EQ(want.rate, c.rate);
    }
}

// A player told to play opens its file anew first when it has changed: that
// is done once, as play is asked after none was.
TEST(WantedState, TellsWhenPlayIsAskedAnew) {
    WantedState want;
    EXPECT_TRUE(want.askPlay(true));
    EXPECT_FALSE(want.askPlay(true));
    EXPECT_FALSE(want.askLine(runningLine, 0.0)) << "already playing";
    EXPECT_FALSE(want.askPlay(false));
    EXPECT_TRUE(want.askLine(runningLine, 0.0));
    EXPECT_FALSE(want.askPlay(true));
}

// What is due is taken once: a place, and whether it is to be sought for a
// start there; the time line once joined.
TEST(WantedState, WhatIsDueIsTakenOnce) {
    WantedState want;
    want.askPlace(3.0, true);
    const WantedState::PlaceTaken first = want.takePlace();
    EXPECT_TRUE(first.given);
    EXPECT_DOUBLE_EQ(first.place, 3.0);
    EXPECT_TRUE(first.toStart);
    const WantedState::PlaceTaken again = want.takePlace();
    EXPECT_FALSE(again.given);
    EXPECT_FALSE(again.toStart);

    // A place to start from, then a time line: the line drops the place.
    want.askPlace(3.0, true);
    want.askLine(runningLine, 0.0);
    EXPECT_TRUE(want.lineChanged);
    want.takeLine();
    EXPECT_FALSE(want.lineChanged);
    EXPECT_FALSE(want.takePlace().given);
    EXPECT_TRUE(want.runs());
    EXPECT_DOUBLE_EQ(want.lineNow().place, 10.0);
}

// A place asked for stands against one the player would go back to (a
// picture made again at another size, a seek that never landed); a player
// on a time line goes onto it again instead.
TEST(WantedState, APlaceAskedForIsKept) {
    WantedState want;
    EXPECT_TRUE(want.askPlaceUnlessGiven(4.0));
    EXPECT_FALSE(want.askPlaceUnlessGiven(7.0));
    EXPECT_DOUBLE_EQ(want.place, 4.0);

    EXPECT_FALSE(want.rejoinLine()) << "it plays on no time line";
    want.askLine(runningLine, 0.0);
    want.takeLine();
    EXPECT_TRUE(want.rejoinLine());
    EXPECT_TRUE(want.lineChanged);
}

// Through damage a player plays on the time line it follows; following
// none, on its own as it ran, at no offset. A pause or an end stops it.
TEST(WantedState, KeepsItsLineThroughDamage) {
    const auto own = [] { return PlayerClock::Line{2.0, 1.0, 5, true}; };
    WantedState want;
    want.askPlay(true);
    want.keepLine(own);
    ASSERT_TRUE(want.playsOnLine());
    EXPECT_DOUBLE_EQ(want.lineNow().place, 2.0);
    EXPECT_DOUBLE_EQ(want.offset, 0.0);
    EXPECT_TRUE(want.lineChanged);

    want.askLine(runningLine, 0.5);
    want.takeLine();
    want.keepLine([]() -> PlayerClock::Line {
        ADD_FAILURE() << "its own line is not read while it follows one";
        return {};
    });
    EXPECT_DOUBLE_EQ(want.lineNow().place, 10.0);
    EXPECT_DOUBLE_EQ(want.offset, 0.5);
    EXPECT_TRUE(want.lineChanged);

    want.stop();
    EXPECT_FALSE(want.play);
    EXPECT_FALSE(want.line);
    EXPECT_FALSE(want.runs());
    EXPECT_FALSE(want.lineNow().running);
}
