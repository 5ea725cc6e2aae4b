// What a player decides from the damage and stream errors of its file,
// given times as the player's thread reads them.
#include "player/DamageWatch.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
constexpr qint64 kSec = 1'000'000'000; // ns
constexpr qint64 kSecUs = 1'000'000;
} // namespace

// Only an end well before the known length is damage; a film of unknown
// length ends where its stream does.
TEST(DamageWatch, AnEndLongBeforeTheKnownLengthIsDamage) {
    const struct {
        double at, known;
        bool early;
    } cases[] = {
        {6.04, 20.02, true}, {18.9, 20.0, true}, {19.1, 20.0, false}, {20.0, 20.0, false},
        {20.5, 20.0, false}, {0.0, 0.5, false},  {3.0, 0.0, false},   {3.0, -1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "end at " << c.at << " of " << c.known);
        EXPECT_EQ(DamageWatch::endsEarly(c.at, c.known), c.early);
    }
}

// Breaks close together are one damage, which keeps the place it first
// broke at; a break after the player got past it is new damage; the watch
// forgets the damage a moment after the last break, and when reset.
TEST(DamageWatch, BreaksCloseTogetherAreOneDamage) {
    DamageWatch watch;
    const qint64 t0 = 500 * kSecUs;
    EXPECT_FALSE(watch.inDamage(t0));
    watch.broke(6.0, t0);
    EXPECT_TRUE(watch.inDamage(t0));
    EXPECT_TRUE(watch.inDamage(t0 + kSecUs));
    watch.broke(6.4, t0 + kSecUs);
    EXPECT_DOUBLE_EQ(watch.damageFrom(), 6.0) << "a try that met the damage again";
    // Tried at a quarter of a second apart, the damage holds as long as
    // each try meets it.
    for (int i = 2; i <= 12; ++i)
        watch.broke(6.0 + 0.25 * i, t0 + kSecUs + i * kSecUs / 4);
    const qint64 last = t0 + kSecUs + 12 * kSecUs / 4;
    EXPECT_DOUBLE_EQ(watch.damageFrom(), 6.0);
    EXPECT_TRUE(watch.inDamage(last + 2 * kSecUs - 1));
    EXPECT_FALSE(watch.inDamage(last + 2 * kSecUs)) << "played on past it";
    watch.broke(14.0, last + 2 * kSecUs);
    EXPECT_DOUBLE_EQ(watch.damageFrom(), 14.0) << "damage further on";
    watch.reset();
    EXPECT_FALSE(watch.inDamage(last + 2 * kSecUs));
}

// Errors of a paused player, each a given time after the one before: it
// opens the file anew a little further on each time the errors follow one
// another, and gives up at the ninth in a row; a pause of three seconds or
// more starts the count again.
TEST(DamageWatch, ErrorsInARowGoFurtherThenGiveUp) {
    const struct {
        const char* name;
        std::vector<qint64> gapsNs; // before each error, after the one before
        bool givesUp;
        double further; // after the last error
    } cases[] = {
        {"one error", {100 * kSec}, false, 0.0},
        {"two close", {100 * kSec, kSec / 10}, false, 0.2},
        {"eight close", {100 * kSec, 1, 1, 1, 1, 1, 1, 1}, false, 1.4},
        {"nine close", {100 * kSec, 1, 1, 1, 1, 1, 1, 1, 1}, true, 1.6},
        {"nine, each just under 3 s apart",
         {100 * kSec, 3 * kSec - 1, 3 * kSec - 1, 3 * kSec - 1, 3 * kSec - 1, 3 * kSec - 1, 3 * kSec - 1,
          3 * kSec - 1, 3 * kSec - 1},
         true,
         1.6},
        {"nine with a 3 s rest", {100 * kSec, 1, 1, 1, 3 * kSec, 1, 1, 1, 1}, false, 0.8},
        {"a rest, then one", {100 * kSec, 1, 1, 1, 1, 1, 1, 1, 10 * kSec}, false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DamageWatch watch;
        qint64 now = 0;
        for (const qint64 gap : c.gapsNs) {
            now += gap;
            EXPECT_FALSE(watch.tooManyErrors());
            watch.errorAt(now);
        }
        EXPECT_EQ(watch.tooManyErrors(), c.givesUp);
        EXPECT_NEAR(watch.pausedFurther(), c.further, 1e-9);
    }
}

// Giving up is kept until the file is opened anew, which also forgets the
// errors counted.
TEST(DamageWatch, AFileOpenedAnewStartsClean) {
    DamageWatch watch;
    for (int i = 0; i < 9; ++i)
        watch.errorAt(100 * kSec + i);
    ASSERT_TRUE(watch.tooManyErrors());
    watch.gaveUp();
    EXPECT_TRUE(watch.hasGivenUp());
    watch.reset();
    EXPECT_FALSE(watch.hasGivenUp());
    EXPECT_FALSE(watch.tooManyErrors());
    watch.errorAt(100 * kSec + 10);
    EXPECT_NEAR(watch.pausedFurther(), 0.0, 1e-9) << "the next error counts as the first";
}

// A file opened anew that fails to load is tried twice in a row; the third
// failure gives up. A load that works, or the file opened afresh, starts
// the count again.
TEST(DamageWatch, LoadsThatFailInARowGiveUpAtTheThird) {
    DamageWatch watch;
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(watch.loadFailed()) << i;
    watch.loaded();
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(watch.loadFailed()) << "after a load " << i;
    EXPECT_TRUE(watch.loadFailed());
    watch.reset();
    EXPECT_FALSE(watch.loadFailed()) << "opened afresh";
}

// The picture a broken stream left stands a quarter second of film, less
// time at a faster rate; a rate not yet known counts as 1x.
TEST(DamageWatch, TheStalePictureStandsAQuarterSecondOfFilm) {
    EXPECT_EQ(DamageWatch::stalePictureMs(1.0), 250);
    EXPECT_EQ(DamageWatch::stalePictureMs(2.0), 125);
    EXPECT_EQ(DamageWatch::stalePictureMs(0.5), 500);
    EXPECT_EQ(DamageWatch::stalePictureMs(0.0), 250);
}
