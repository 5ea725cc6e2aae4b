/*
 * Checks the drawing helpers: font choice, colours with transparency, baseline placing, cutting
 * long text to what a box can show, and the dark palette. Expectations that depend on fonts are
 * worked out from the installed families and measured metrics. The cutting is tested first by
 * length, then by comparing drawn pixels.
 */
#include "support/Fakes.h"

#include "controls/Appearance.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace {

class Appearance : public CoreFixture {};

TEST_F(Appearance, FontFallsBackToAnInstalledFamily) {
    const QStringList installed = QFontDatabase::families();
    const QString avenir = KitFont::resolveFamily("Avenir");
    // The order is Avenir, Lato, DejaVu Sans; the last is expected without checking that it is
    // installed.
    QString expected = "Avenir";
    if (!installed.contains("Avenir"))
        expected = installed.contains("Lato") ? "Lato" : "DejaVu Sans";
    EXPECT_EQ(avenir, expected);
    EXPECT_EQ(KitFont::resolveFamily("No Such Family 123"), avenir);
    EXPECT_EQ(KitFont::family(), avenir);
}

TEST_F(Appearance, SizesArePixelSizes) {
    // pixelSize() is -1 for a font set in points, so these checks also prove the unit.
    EXPECT_EQ(KitFont::named(55).pixelSize(), 55);
    EXPECT_EQ(KitFont::named(0).pixelSize(), KitFont::kDefaultPixelSize);
    EXPECT_EQ(KitFont::system(16, true).pixelSize(), 16);
    EXPECT_TRUE(KitFont::system(16, true).bold());
}

TEST_F(Appearance, ColourHelperFoldsTransparencyIntoAlpha) {
    // The second argument is transparency in percent: 60 leaves an alpha of 0.4, 100 leaves none,
    // and omitting it gives full opacity.
    const QColor c = kitColor(0x325A82, 60);
    EXPECT_EQ(c.red(), 0x32);
    EXPECT_EQ(c.green(), 0x5A);
    EXPECT_EQ(c.blue(), 0x82);
    EXPECT_NEAR(c.alphaF(), 0.4, 0.01);
    EXPECT_EQ(kitColor(0xFFFFFF).alpha(), 255);
    EXPECT_EQ(kitColor(0xFFFFFF, 100).alpha(), 0);
}

TEST_F(Appearance, CentredBaselineIsCutToAWholePixel) {
    const QFont font = KitFont::named(12);
    // With an ascent of 11 this would be (8.8 + 17) / 2 = 12.9, which the cast cuts to 12.
    const double expected = (KitPaint::ascent(font) * 0.8 + 17) / 2.0;
    EXPECT_EQ(KitPaint::baselineCentred(font, 17), static_cast<int>(expected));
}

// Words of varied length, long enough to wrap many times in a small box.
QString wordyText(int words) {
    static const char* const pool[] = {"cue", "blackout", "a", "strobe", "fade-in", "wash", "go"};
    QStringList list;
    // The i / 3 term keeps the order from repeating every seven words; it starts cue, wash,
    // strobe, a, cue.
    for (int i = 0; i < words; ++i)
        list << QString::fromLatin1(pool[(i * 5 + i / 3) % 7]);
    return list.join(QLatin1Char(' '));
}

TEST_F(Appearance, ShownPartKeepsAtMostWhatTheBoxHolds) {
    const QFont font = KitFont::named(11);
    const QString huge(5 * 1024 * 1024, QLatin1Char('W'));
    const double lineSpacing = QFontMetricsF(font).lineSpacing();
    // The limit is the whole part of the width plus 1, times the whole lines that fit plus 2.
    // Width 300.7 gives 301 and a height just over three lines gives 5; negative sizes count as
    // zero, so 1 * 2 = 2.
    const struct {
        QString text;
        double width;
        double height;
        qsizetype expected;
    } cases[] = {
        {QString(), 300, 20, 0},
        {QStringLiteral("Intro"), 300, 20, 5},
        {QStringLiteral("Intro"), 0, 0, 2},
        {huge, 300, 20, static_cast<qsizetype>(301 * (std::floor(20 / lineSpacing) + 2))},
        {huge, 300.7, 3 * lineSpacing + 0.5, 301 * 5},
        {huge, -5, -5, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const QString shown = KitPaint::shownPart(font, c.text, c.width, c.height);
        EXPECT_EQ(shown.size(), std::min(c.expected, c.text.size()));
        EXPECT_TRUE(c.text.startsWith(shown));
    }
    // A character outside the basic plane stays whole: three lines of three would end inside one.
    QString notes;
    // Each symbol takes two UTF-16 units, so nine units would split the fifth symbol, while eight
    // keep four whole.
    for (int i = 0; i < 200; ++i)
        notes += QStringLiteral("\U0001F3B5");
    const QString shown = KitPaint::shownPart(font, notes, 2, lineSpacing);
    EXPECT_EQ(shown.size(), 8);
    EXPECT_FALSE(shown.back().isHighSurrogate());
}

TEST_F(Appearance, ShownPartDrawsLikeTheWholeText) {
    const QString text = wordyText(3000);
    for (int size : {11, 15}) {
        SCOPED_TRACE(size);
        const QFont font = KitFont::named(size);
        const QRect box(10, 10, 180, 40);
        const auto draw = [&](const QString& s, bool wrapped) {
            QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter p(&image);
            // Without the clip the full text would paint beyond the box and the images would
            // differ.
            p.setClipRect(box);
            if (wrapped)
                KitPaint::wrappedText(p, font, box.left(), box.top() + 12, box.width(), s, Qt::white);
            else
                KitPaint::text(p, font, box.left(), box.top() + 12, s, Qt::white);
            return image;
        };
        const QString shown = KitPaint::shownPart(font, text, box.width(), box.height());
        // If nothing were cut, the comparisons below would pass without testing anything.
        ASSERT_LT(shown.size(), text.size());
        EXPECT_EQ(draw(shown, true), draw(text, true));
        EXPECT_EQ(draw(shown, false), draw(text, false));
    }
}

TEST_F(Appearance, ForceDarkModeGivesTheDarkPalette) {
    QWidget window;
    ModuleGlobal::ForceDarkMode(&window);
    EXPECT_EQ(window.palette().color(QPalette::Window),
              kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
    EXPECT_EQ(window.palette().color(QPalette::WindowText), kitColor(ModuleGlobal::cTextColor));
    // A null window must be accepted; the test only needs this call to return.
    ModuleGlobal::ForceDarkMode(nullptr);
}

} // namespace
