/*
 * Checks the tracks, knobs and colours that faders() works out from the control's size and its
 * public settings. A single page gives fixed positions that can be compared exactly. Two pages
 * give ten faders with random parts, so one test puts its own randomInRange in place to see the
 * ranges asked for, and another leaves it alone to see the picture change.
 */
#include "support/Fakes.h"

#include "controls/Faders.h"

namespace {

class FaderPicture : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        faders.resize(48, 32);
    }
    Faders faders;
};

TEST_F(FaderPicture, OneFaderAt48By32) {
    for (int qty : {0, 1, 2, 4}) {
        SCOPED_TRACE(qty);
        faders.FaderQty = qty;
        const auto f = faders.faders();
        ASSERT_EQ(f.size(), 1);
        // The track is 2 wide and centred: 48 / 2 - 1 = 23. The knob is 9 wide about the same
        // centre: 24 - 4.5 = 19.5.
        EXPECT_EQ(f[0].track, QRectF(23, 0, 2, 32));
        EXPECT_EQ(f[0].knob.x(), 19.5);
        EXPECT_EQ(f[0].knob.y(), 4);
        EXPECT_EQ(f[0].knob.width(), 9);
        EXPECT_NEAR(f[0].knob.height(), 3.56, 0.01);
        EXPECT_EQ(f[0].color, ModuleGlobal::cTextColor);
    }
}

TEST_F(FaderPicture, ThreeFadersInTextColourOrInThreeColours) {
    faders.FaderQty = 3;
    for (int pages : {0, 1, -3}) {
        const auto f = faders.faders();
        ASSERT_EQ(f.size(), 3) << pages;
        EXPECT_EQ(f[0].track.x(), 23);
        EXPECT_EQ(f[1].track.x(), 8);
        EXPECT_EQ(f[2].track.x(), 35);
        EXPECT_EQ(f[0].knob.topLeft(), QPointF(19.5, 4));
        EXPECT_EQ(f[1].knob.topLeft(), QPointF(4.5, 25));
        EXPECT_EQ(f[2].knob.topLeft(), QPointF(31.5, 19));
        for (const auto& fader : f)
            EXPECT_EQ(fader.color, ModuleGlobal::cTextColor);
    }
    faders.Colourful = true;
    const auto f = faders.faders();
    // The order is middle, left, right, as the track positions 23, 8 and 35 show, so red stands in
    // the middle.
    EXPECT_EQ(f[0].color, ModuleGlobal::Color3_Red);
    EXPECT_EQ(f[1].color, ModuleGlobal::Color8_Green);
    EXPECT_EQ(f[2].color, ModuleGlobal::Color6_Blue);
}

TEST_F(FaderPicture, TwoPagesDrawTenRandomFadersInTheirCells) {
    faders.PageQty = 2;
    QList<QPair<int, int>> asked;
    int next = 0;
    faders.randomInRange = [&](int lo, int hi) {
        asked << qMakePair(lo, hi);
        // Walk through the ranges so that both ends are used.
        const int v = lo + (next++ % (hi - lo + 1));
        return v;
    };
    const auto f = faders.faders();
    ASSERT_EQ(f.size(), 10);
    for (const auto& range : asked)
        EXPECT_TRUE(range == qMakePair(0, 5) || range == qMakePair(2, 8));
    // Cells are 9 wide but start 48 / 5 = 9.6 apart, five to a row. Cell 7, for example, starts at
    // x = 9.6 * 2 = 19.2 and y = 16.
    const double pw = 9, ph = 16;
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(f[n].cell, QRectF(n < 5 ? 48 / 5.0 * n : 48 / 5.0 * (n - 5), n < 5 ? 0 : 16, pw, ph));
        // The same numbers hold for all ten, so tracks and knobs are measured from the corner of
        // their cell, not of the control.
        EXPECT_EQ(f[n].track, QRectF(pw / 2 - 1, 0, 2, 13));
        // The knob's top lies in the upper half of its cell.
        EXPECT_GE(f[n].knob.y(), static_cast<int>(ph / 8));
        EXPECT_LE(f[n].knob.y(), ph / 2);
        EXPECT_EQ(f[n].knob.width(), 8);
    }
    faders.grab();
}

TEST_F(FaderPicture, EveryTwoPagePaintDrawsANewPicture) {
    faders.PageQty = 2;
    const auto a = faders.faders();
    QList<ModuleGlobal::Color> colorsA;
    for (const auto& f : a)
        colorsA << f.color;
    bool differs = false;
    // Two random pictures can agree by chance, so up to 20 more are compared and the first that
    // differs ends the search.
    for (int i = 0; i < 20 && !differs; ++i) {
        QList<ModuleGlobal::Color> colorsB;
        for (const auto& f : faders.faders())
            colorsB << f.color;
        differs = colorsA != colorsB;
    }
    EXPECT_TRUE(differs);
}

} // namespace
