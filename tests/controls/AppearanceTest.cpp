#include "support/Fakes.h"

#include "controls/Appearance.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <QFontDatabase>
#include <QWidget>

namespace {

class Appearance : public CoreFixture {};

TEST_F(Appearance, FontFallsBackToAnInstalledFamily) {
    const QStringList installed = QFontDatabase::families();
    const QString avenir = KitFont::resolveFamily("Avenir");
    QString expected = "Avenir";
    if (!installed.contains("Avenir"))
        expected = installed.contains("Lato") ? "Lato" : "DejaVu Sans";
    EXPECT_EQ(avenir, expected);
    EXPECT_EQ(KitFont::resolveFamily("No Such Family 123"), avenir);
    EXPECT_EQ(KitFont::family(), avenir);
}

TEST_F(Appearance, SizesArePixelSizes) {
    EXPECT_EQ(KitFont::named(55).pixelSize(), 55);
    EXPECT_EQ(KitFont::named(0).pixelSize(), KitFont::kDefaultPixelSize);
    EXPECT_EQ(KitFont::system(16, true).pixelSize(), 16);
    EXPECT_TRUE(KitFont::system(16, true).bold());
}

TEST_F(Appearance, ColourHelperFoldsTransparencyIntoAlpha) {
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
    const double expected = (KitPaint::ascent(font) * 0.8 + 17) / 2.0;
    EXPECT_EQ(KitPaint::baselineCentred(font, 17), static_cast<int>(expected));
}

TEST_F(Appearance, ForceDarkModeGivesTheDarkPalette) {
    QWidget window;
    ModuleGlobal::ForceDarkMode(&window);
    EXPECT_EQ(window.palette().color(QPalette::Window),
              kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
    EXPECT_EQ(window.palette().color(QPalette::WindowText), kitColor(ModuleGlobal::cTextColor));
    ModuleGlobal::ForceDarkMode(nullptr);
}

} // namespace
