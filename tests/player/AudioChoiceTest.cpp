// Which sound stream a player's pipeline must be brought to play, and how
// often a load is made again for it.
#include "player/AudioChoice.h"

#include <gtest/gtest.h>

// Only a stream chosen, which the file has, and which the pipeline does not
// play is missed.
TEST(AudioChoice, MissesOnlyAStreamTheFileHasAndDoesNotPlay) {
    const struct {
        int chosen, streams, playing;
        bool missed;
    } cases[] = {
        {-1, 2, 0, false}, {0, 2, 0, false},  {1, 2, 0, true},  {1, 2, 1, false},
        {2, 2, 0, false},  {1, 0, -1, false}, {0, 1, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "stream " << c.chosen << " of " << c.streams << ", playing " << c.playing);
        AudioChoice choice;
        choice.choose(c.chosen);
        EXPECT_EQ(choice.missedBy(c.streams, c.playing), c.missed);
    }
}

// A pipeline that does not take the choice is loaded again twice in a row
// at most; another choice, or the file opened afresh, may load twice again.
TEST(AudioChoice, LoadsAgainAFewTimesAtMost) {
    AudioChoice choice;
    EXPECT_FALSE(choice.choose(-1)) << "the file's default is chosen from the start";
    EXPECT_TRUE(choice.choose(1));
    EXPECT_EQ(choice.chosen(), 1);
    EXPECT_FALSE(choice.reloadFor(2, 1)) << "taken";
    EXPECT_TRUE(choice.reloadFor(2, 0));
    EXPECT_TRUE(choice.reloadFor(2, 0));
    EXPECT_FALSE(choice.reloadFor(2, 0));

    EXPECT_FALSE(choice.choose(1)) << "the same choice again";
    EXPECT_FALSE(choice.reloadFor(2, 0));
    EXPECT_TRUE(choice.choose(0));
    EXPECT_TRUE(choice.reloadFor(2, 1));
    EXPECT_TRUE(choice.reloadFor(2, 1));
    EXPECT_FALSE(choice.reloadFor(2, 1));
    choice.opened();
    EXPECT_TRUE(choice.reloadFor(2, 1));
}
