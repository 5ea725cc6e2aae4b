// Typed times: strict timecode per frame format, the free form, the
// combining rules, the message and the value of a rejected entry.
#include "mainwindow/transport/TimecodeEntry.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace {

constexpr double kInvalid = TimecodeEntry::kInvalidEntry;

struct EntryCase {
    qint64 format;
    const char* text;
    bool allowNegative;
    double seconds; // kInvalid: rejected with the message
};

// Frame format 30 unless another is named.
const EntryCase kEntries[] = {
    // Strict timecode.
    {30, "00:01:02:15", false, 62.5},
    {30, "01:00:00:00", false, 3600.0},
    {30, "29:59:59:29", false, 29 * 3600 + 59 * 60 + 59 + 29 / 30.0},
    {30, "00:00:00:29", false, 29 / 30.0},
    {24, "00:00:01:15", false, 1.625},
    {24, "00:00:01:23", false, 1 + 23 / 24.0},
    {25, "00:00:01:24", false, 1.96},
    {1000, "00:00:05.250", false, 5.25},
    {1000, "01:02:03.004", false, 3723.004},
    // Two timecodes written together: the fields after the third colon run
    // into one frame number.
    {30, "00:00:01:0000:00:02:00", false, 1.0},
    {30, "00:00:01:0500:00:02:00", false, 1 + 500 / 30.0},
    // No such frame, hour, minute or second; wrong separators; extra text.
    {30, "00:00:00:30", false, kInvalid},
    {24, "00:00:01:24", false, kInvalid},
    {25, "00:00:01:25", false, kInvalid},
    {1000, "00:00:05:250", false, kInvalid},
    {1000, "00:00:05,250", false, kInvalid},
    {1000, "00:00:05.25", false, kInvalid},
    {30, "30:00:00:00", false, kInvalid},
    {30, "00:60:00:00", false, kInvalid},
    {30, "00:00:60:00", false, kInvalid},
    {30, " 00:00:01:00", false, kInvalid},
    {30, "00:00:01:00 ", false, kInvalid},
    {30, "00:00:01:00:", false, kInvalid},
    {30, "10:00", false, kInvalid},
    // Free form: unit letters.
    {25, "1h2m3s4f", false, 3723.16},
    {30, "1h2m3s4f", false, 3723 + 4 / 30.0},
    {1000, "1h2m3s4f", false, 3723.004},
    {30, "5f", false, 5 / 30.0},
    {24, "5f", false, 5 / 24.0},
    {30, "2m", false, 120.0},
    {30, "1h", false, 3600.0},
    {30, "99s", false, 99.0},
    {30, "1m30", false, 60.0}, // the 30 carries no unit and does not count
    {30, "1h2h", false, kInvalid},
    {30, "123h", false, kInvalid},
    {30, "2m1h", false, kInvalid},
    {30, "1h2m3s4f5", false, kInvalid},
    {30, "1H", false, kInvalid},
    {30, "abc", false, kInvalid},
    // Decimal seconds: the digits after the point are a fraction at every
    // frame format, unless minutes or hours are given too.
    {30, "12.5", false, 12.5},
    {24, "12.5", false, 12.5},
    {25, "12.5", false, 12.5},
    {1000, "12.5", false, 12.5},
    {30, "12.25", false, 12.25},
    {30, "12.05", false, 12.05},
    {30, ".5", false, 0.5},
    {30, "5.", false, 5.0},
    {30, "1m12.5", false, 72 + 5 / 30.0},
    {1000, "1m12.5", false, 72.005},
    {30, "1.2.3", false, kInvalid},
    // Bare numbers of seconds.
    {30, "90", false, 90.0},
    {30, "123", false, 123.0},
    {30, "1234", false, 0.0},
    {30, "123456789", false, kInvalid},
    {30, "", false, 0.0},
    // Signs: only with allowNegative.
    {30, "-00:00:10:00", true, -10.0},
    {30, "-00:00:10:00", false, kInvalid},
    {30, "-5s", true, -5.0},
    {30, "-5s", false, kInvalid},
    {30, "-5", false, kInvalid},
    {30, "-12.5", true, -12.5},
    {30, "-1h2m", true, -3720.0},
    {30, "5s-", false, kInvalid},
};

class TimecodeEntryTest : public CoreFixture {};

} // namespace

TEST_F(TimecodeEntryTest, EntriesGiveTheirSecondsOrTheMessage) {
    for (const EntryCase& c : kEntries) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.format) +
                     (c.allowNegative ? " (negative allowed)" : ""));
        messages.clear();
        const double seconds =
            TimecodeEntry::CalcFrameEntryToDouble(QString::fromLatin1(c.text), c.allowNegative, c.format);
        if (c.seconds == kInvalid) {
            EXPECT_EQ(seconds, kInvalid); // exactly: callers compare it so
            ASSERT_EQ(messages.pro.size(), 1);
            EXPECT_EQ(messages.pro.first(),
                      "Expected entry to be in the format hh:mm:ss:ff seperated by colon : ");
        } else {
            EXPECT_NEAR(seconds, c.seconds, 1e-9);
            EXPECT_TRUE(messages.pro.isEmpty());
        }
    }
}

TEST_F(TimecodeEntryTest, StrictCheckAcceptsOnlyWholeTimecode) {
    const struct {
        qint64 format;
        const char* text;
        bool allowNegative;
        bool strict;
    } cases[] = {
        {30, "00:00:01:00", false, true},
        {30, "00:00:01:0000:00:02:00", false, true},
        {30, "", false, false},
        {30, "x00:00:01:00", false, false},
        {30, "00:00:01:00x", false, false},
        {30, "-05:00:00:00", false, false},
        {30, "-05:00:00:00", true, true},
        {30, "-19:00:00:00", true, true},
        {30, "-25:00:00:00", true, false}, // a sign stands only before hours 00 to 19
        {1000, "00:00:01.000", false, true},
        {1000, "00:00:01:000", false, false},
        {1000, "00:00:01.000.000", false, false},
        {24, "00:00:00:23", false, true},
        {24, "00:00:00:24", false, false},
        {25, "00:00:00:24", false, true},
        {25, "00:00:00:25", false, false},
        {30, "00:00:00:29", false, true},
        {30, "00:00:00:30", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.format));
        EXPECT_EQ(TimecodeEntry::CalcFrameEntryValidationTest(QString::fromLatin1(c.text), c.allowNegative,
                                                              c.format),
                  c.strict);
    }
}

TEST_F(TimecodeEntryTest, FreeFormAloneGivesTheInvalidValueWithoutAMessage) {
    EXPECT_EQ(TimecodeEntry::CalcFrameEntryTryAndFigureOut("abc", 30), kInvalid);
    EXPECT_EQ(TimecodeEntry::CalcFrameEntryTryAndFigureOut("00:00:01:00", 30), kInvalid);
    // A sign passes the grammar; the combining method refuses the result.
    EXPECT_EQ(TimecodeEntry::CalcFrameEntryTryAndFigureOut("-5s", 30), -5.0);
    EXPECT_TRUE(messages.pro.isEmpty());
}

TEST(TimecodeEntryNumbers, LeadingNumberReadsUpToTheFirstStrangeCharacter) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"12", 12},    {"12h", 12}, {"-5s", -5},  {"05.250", 5.25}, {"1.5x", 1.5},
                 {"", 0},       {"abc", 0},  {"-", 0},     {".5", 0.5},      {"+7", 7},
                 {"0500", 500}, {"3.", 3},   {"  42", 42}, {"4 2", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(TimecodeEntry::leadingNumber(QString::fromLatin1(c.text)), c.value);
    }
}
