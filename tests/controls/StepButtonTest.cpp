/*
 * Checks the text and painting of the forward and backward step buttons. A button's mValue picks
 * one of three step sizes in the preferences, and skipTimeString() turns that size into a short
 * label such as "10f" or "1s". The tests change mValue or the global preferences and read the
 * label again, so the text is worked out on request and not stored.
 */
#include "KitTestEvents.h"
#include "support/Fakes.h"

#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "core/preferences/XmlWritePrefs.h"

using namespace ModuleGlobal;

namespace {

class StepButtons : public CoreFixture {};

TEST_F(StepButtons, StartOnThePlainStepSet) {
    IconTransportFrameFwd fwd;
    IconTransportFrameBwd bwd;
    EXPECT_EQ(fwd.mValue, TransportControlSkipForwards1);
    EXPECT_EQ(bwd.mValue, TransportControlSkipBackwards1);
    EXPECT_EQ(fwd.ButtonColor, 0x324E6Bu);
}

TEST_F(StepButtons, DefaultStepSizesRead10f1s1f) {
    IconTransportFrameFwd fwd;
    IconTransportFrameBwd bwd;
    const QStringList expected = {"10f", "1s", "1f"};
    const qint64 fwdValues[] = {5, 7, 9};
    const qint64 bwdValues[] = {4, 6, 8};
    for (int set = 0; set < 3; ++set) {
        fwd.mValue = fwdValues[set];
        bwd.mValue = bwdValues[set];
        EXPECT_EQ(fwd.skipTimeString(), expected.at(set)) << "set " << set + 1;
        EXPECT_EQ(bwd.skipTimeString(), expected.at(set)) << "set " << set + 1;
    }
}

// A frame count above zero wins; zero or a negative count falls back to the seconds, which keep
// their sign. So {25, 2} reads "25f", {-2, 1} reads "1s" and {0, -2} reads "-2s".
TEST_F(StepButtons, FramesWinWheneverThereAreAny) {
    struct Case {
        qint64 frames;
        qint64 seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0s"}, {3, 5, "3f"}, {-2, 1, "1s"}, {0, -2, "-2s"}, {1, 0, "1f"}, {25, 2, "25f"},
    };
    IconTransportFrameFwd fwd;
    fwd.mValue = TransportControlSkipForwards1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mPreferences->pSkipFrames1 = c.frames;
        mPreferences->pSkipSeconds1 = c.seconds;
        EXPECT_EQ(fwd.skipTimeString(), QString::fromLatin1(c.text));
    }
}

TEST_F(StepButtons, ValuesOfTheOtherTwinOrNoStepShowNoText) {
    IconTransportFrameFwd fwd;
    IconTransportFrameBwd bwd;
    for (qint64 v : {0, 1, 2, 3, 10, 11, 4, 6, 8}) {
        fwd.mValue = v;
        EXPECT_TRUE(fwd.skipTimeString().isEmpty()) << "forward with " << v;
    }
    for (qint64 v : {0, 1, 2, 3, 10, 11, 5, 7, 9}) {
        bwd.mValue = v;
        EXPECT_TRUE(bwd.skipTimeString().isEmpty()) << "back with " << v;
    }
}

TEST_F(StepButtons, PaintsWithAndWithoutTheAltKey) {
    // The paint reads the owner's Alt flag; a paint with and without it must
    // not fail, with or without the preferences.
    IconTransportFrameFwd fwd;
    fwd.resize(30, 30);
    bool alt = false;
    // Captured by reference, so setting alt later changes what the next paint is told.
    fwd.altKeyDown = [&alt] { return alt; };
    fwd.grab();
    alt = true;
    fwd.mHighlight = true;
    fwd.grab();
    delete mPreferences;
    // Cleared straight after the delete, so the label and the last paint find no preferences and
    // not a dangling pointer.
    mPreferences = nullptr;
    EXPECT_TRUE(fwd.skipTimeString().isEmpty());
    fwd.grab();
}

} // namespace
