/*
 * Covers the global helpers: colour look-up and dimming, names derived from file paths, the
 * development log, the character rules for typed and pasted text, and the enumeration values. Most
 * are pure functions, but globalSaveAsName and log read global state, so their tests set that
 * state and put it back. The character rules come as a pair, a test for a single key and a cleaner
 * for whole strings, and they agree on printable ASCII except for the comma.
 */
#include "core/global/ModuleGlobal.h"
#include "support/Fakes.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ModuleGlobal;

TEST(GlobalModule, PaletteLookupFallsBackToPurple) {
    EXPECT_EQ(GetColor(QStringLiteral("Color8_Green")), 0x26D256u);
    EXPECT_EQ(GetColor(QStringLiteral("Color1_Yellow")), 0xCFB228u);
    EXPECT_EQ(GetColor(QString()), Color5_Purple);
    EXPECT_EQ(GetColor(QStringLiteral("Blue")), Color5_Purple);
}

TEST(GlobalModule, PaletteNamesMatchWhateverTheirLetterCase) {
    // A colour name typed by hand, or written by another tool, paints in the
    // same colour everywhere: the button bar and the other colour look-ups.
    for (const char* name : {"color8_green", "COLOR8_GREEN", "Color8_green"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetColor(QString::fromLatin1(name)), Color8_Green);
    }
    EXPECT_EQ(GetColor(QStringLiteral("color3_RED")), Color3_Red);
}

// The second argument scales the value and the third the saturation. Channels are rounded, not cut
// off: 255 * 0.3 = 76.5 becomes 0x4D (77), and 255 * 0.5 = 127.5 becomes 0x80 (128).
TEST(GlobalModule, BrightnessScalesValueKeepingHueAndAlpha) {
    // Pure hues scale exactly: 0xFF0000 at 0.3 keeps red with 30% value.
    EXPECT_EQ(Brightness(0xFF0000, 0.3, 1.0), 0x4D0000u);
    EXPECT_EQ(Brightness(0x7F00FF00u, 0.5, 1.0), 0x7F008000u); // alpha byte kept
    EXPECT_EQ(Brightness(0x3FB6DC, 1.0, 1.0), 0x3FB6DCu);     // identity
    EXPECT_EQ(Brightness(0x3FB6DC, 1.0, 0.0), 0xDCDCDCu);     // no saturation: grey at the same value
}

TEST(GlobalModule, FileNameHelpers) {
    // The name is cut at its first dot, not its last, so "Show.final.mov" loses ".final" too. A
    // name that starts with a dot leaves nothing.
    EXPECT_EQ(StripFileExtension(QStringLiteral("/x/Show.final.mov")), QStringLiteral("Show"));
    EXPECT_EQ(StripFileExtension(QStringLiteral("/x/Track")), QStringLiteral("Track"));
    EXPECT_EQ(StripFileExtension(QStringLiteral("/x/.wav")), QString());
    globalDbFile = QStringLiteral("/home/u/Show.vdlop");
    EXPECT_EQ(globalSaveAsName(), QStringLiteral("Show"));
    globalDbFile.clear();
    EXPECT_EQ(globalSaveAsName(), QString());
}

namespace {
// Puts each new line at the front, so the latest log line is at index 0.
class RecordingDevLog : public IDevLog {
public:
    void insertTopRow(const QString& line) override { rows.prepend(line); }
    QStringList rows;
};
} // namespace

TEST(GlobalModule, DevelopmentLogOnlyInDevelopmentBuilds) {
    RecordingDevLog devLog;
    // The service keeps a pointer to this local object, so it has to be reset to null before the
    // test returns.
    Services::setDevLog(&devLog);
    const int stage = App().StageCode;
    App().StageCode = 2;
    log(QStringLiteral("hidden"));
    EXPECT_TRUE(devLog.rows.isEmpty());
    App().StageCode = 0;
    log(QStringLiteral("first"));
    log(QStringLiteral("second"));
    ASSERT_EQ(devLog.rows.size(), 2);
    // Only the end is compared because log puts other text before " : ".
    EXPECT_TRUE(devLog.rows.at(0).endsWith(QStringLiteral(" : second")));
    EXPECT_TRUE(devLog.rows.at(1).endsWith(QStringLiteral(" : first")));
    App().StageCode = stage;
    Services::setDevLog(nullptr);
}

TEST(CharacterRules, KeyTestAndCleanerCoverPrintableAscii) {
    const QString refused = QStringLiteral("[]{}\\,;~!\"$&^`|?");
    for (char16_t c = 32; c < 127; ++c) {
        const QString s(QChar{c});
        SCOPED_TRACE(s.toStdString());
        const bool keyRefused = IllegalCharacterKeyDownTest(s);
        const bool kept = IllegalCharacterCleaner(s) == s;
        EXPECT_EQ(keyRefused, refused.contains(s));
        // Every printable character is refused as a key or kept by the cleaner;
        // only the comma is both refused and kept.
        EXPECT_TRUE(keyRefused != kept || c == u',');
    }
}

TEST(CharacterRules, CleanerKeepsExactlyTheAllowedClassForEveryCodeUnit) {
    // The allowed set written as the character class it is: ASCII letters,
    // digits and white space, and . @ % * ( ) : ' # + , - / = _ < >.
    const QRegularExpression allowed(QStringLiteral("([A-Za-z0-9\\s.@%*\\(\\):'#+-/=_\\<\\>])"));
    QString everything;
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        if (!QChar::isSurrogate(c)) // the expression needs valid UTF-16
            everything += QChar(char16_t(c));
    // Adds two characters outside the basic plane, each a surrogate pair. Both halves must be
    // dropped, while the " a" and "b" next to them stay.
    everything += QStringLiteral("\U0001F3B5 a\U00010348b");
    QString expected;
    auto it = allowed.globalMatch(everything);
    while (it.hasNext())
        expected += it.next().captured(0);
    EXPECT_EQ(IllegalCharacterCleaner(everything), expected);
    EXPECT_EQ(IllegalCharacterCleaner(QString()), QString());
}

// Above ASCII the two rules part. The key test refuses 0xE9 and 0xFF but lets 0xA0 and 0x100 pass,
// while the cleaner removes everything that is not in its allowed set. A string of two characters
// is never refused as a key.
TEST(CharacterRules, BeyondAscii) {
    EXPECT_FALSE(IllegalCharacterKeyDownTest(QString(QChar(0xA0))));
    EXPECT_EQ(IllegalCharacterCleaner(QString(QChar(0xA0))), QString());
    EXPECT_TRUE(IllegalCharacterKeyDownTest(QString(QChar(0xE9))));
    EXPECT_TRUE(IllegalCharacterKeyDownTest(QString(QChar(0xFF))));
    EXPECT_FALSE(IllegalCharacterKeyDownTest(QString(QChar(0x100))));
    EXPECT_EQ(IllegalCharacterCleaner(QStringLiteral("Caf\u00e9 \u263A Ok")), QStringLiteral("Caf  Ok"));
    EXPECT_FALSE(IllegalCharacterKeyDownTest(QStringLiteral("ab")));
    EXPECT_EQ(IllegalCharacterCleaner(QStringLiteral("a\tb\nc")), QStringLiteral("a\tb\nc"));
    EXPECT_EQ(IllegalCharacterCleaner(QStringLiteral("[]{}")), QString());
    const QString once = IllegalCharacterCleaner(QStringLiteral("Intro: Drop #1 (L/R) = 'big' <x>, ok?"));
    EXPECT_EQ(once, QStringLiteral("Intro: Drop #1 (L/R) = 'big' <x>, ok"));
    // Cleaning text that is already clean must change nothing.
    EXPECT_EQ(IllegalCharacterCleaner(once), once);
}

// Inserting or reordering members would shift the numbers behind these names without a compile
// error, and these checks would catch it.
TEST(Enumerations, MemberValuesAreFixed) {
    EXPECT_EQ(TransportControlSkipToStartAndPlay, 11);
    EXPECT_EQ(TransportControlPlaybackEnded, 10);
    EXPECT_EQ(TrackAudioSettingRightSolo, 4);
    EXPECT_EQ(LTCStripeIsLeft, 2);
    EXPECT_EQ(ExportTypeGrandMA3, 2);
    EXPECT_EQ(ExecPerVardelo, 1);
    EXPECT_EQ(ExportTimecodePerTrack, 2);
    EXPECT_EQ(ExportTracksPagePerTrack, 3);
}
