/*
 * Turns typed timecode text into seconds. An entry is first tested against the strict hh:mm:ss
 * pattern of its frame format; if that fails, it is read in a free form of numbers with unit
 * letters, a decimal number or a bare number of seconds. A leading minus is taken off before
 * either reading and applied to the result, so both mostly work on unsigned text. Text that
 * neither reading accepts brings up a message and yields kInvalidEntry.
 */
#include "mainwindow/transport/TimecodeEntry.h"

#include "core/global/ModuleGlobal.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdlib>

namespace {

// Hours 00 to 29; the negative variant allows a sign before 00 to 19.
const QString kHms = QStringLiteral("([01][0-9]|2[0-9]):[0-5][0-9](:[0-5][0-9])");
const QString kHmsNegative = QStringLiteral("(-?[01][0-9]|2[0-9]):[0-5][0-9](:[0-5][0-9])");

// The last field of the strict pattern: three digits after a point at 1000, otherwise a colon and
// a frame number that stays below the rate, so 24 ends at 23 and 25 at 24. Any other format takes
// 00 to 29.
QString framePart(qint64 frameFormat) {
    switch (frameFormat) {
    case 1000:
        return QStringLiteral("(\\.[0-9]{3})");
    case 25:
        return QStringLiteral("(:([01][0-9]|2[0-4]))");
    case 24:
        return QStringLiteral("(:([01][0-9]|2[0-3]))");
    default:
        return QStringLiteral("(:[0-2][0-9])");
    }
}

const QRegularExpression& strictPattern(bool allowNegative, qint64 frameFormat) {
    // One compiled pattern per variant and frame format.
    static const QRegularExpression patterns[2][4] = {
        {QRegularExpression(kHms + framePart(24)), QRegularExpression(kHms + framePart(25)),
         QRegularExpression(kHms + framePart(30)), QRegularExpression(kHms + framePart(1000))},
        {QRegularExpression(kHmsNegative + framePart(24)), QRegularExpression(kHmsNegative + framePart(25)),
         QRegularExpression(kHmsNegative + framePart(30)),
         QRegularExpression(kHmsNegative + framePart(1000))},
    };
    // The columns follow the order of the table above: 24, 25, 30, 1000. An unlisted format falls
    // to the 30 column, in keeping with the default case of framePart.
    int column = 2;
    if (frameFormat == 24)
        column = 0;
    else if (frameFormat == 25)
        column = 1;
    else if (frameFormat == 1000)
        column = 3;
    return patterns[allowNegative ? 1 : 0][column];
}

// The whole-entry grammar of the free form: at most two digits before each
// unit letter, the units in the order h, m, s, f, a sign only at the start.
const QRegularExpression
    kFreeForm(QStringLiteral("(-?[0-9]{0,2}[h]?)([0-9]{0,2}[m]?)([0-9]{0,2}[s]?)([0-9]{0,2}[f]?)"));
const QRegularExpression kHours(QStringLiteral("-?[0-9]{1,2}[h]"));
const QRegularExpression kMinutes(QStringLiteral("-?[0-9]{1,2}[m]"));
const QRegularExpression kSeconds(QStringLiteral("-?[0-9]{1,2}[s]"));
const QRegularExpression kFrames(QStringLiteral("-?[0-9]{1,2}[f]"));
const QRegularExpression kBareNumber(QStringLiteral("-?[0-9]{1,3}"));

// A number read as the leading-number conversion reads it, cut toward zero.
qint64 wholeNumber(const QString& text) {
    return static_cast<qint64>(std::trunc(TimecodeEntry::leadingNumber(text)));
}

} // namespace

QString TimecodeEntry::invalidEntryMessage() {
    return QStringLiteral("Expected entry to be in the format hh:mm:ss:ff seperated by colon : ");
}

// Reads the longest number at the start of the text and ignores what follows: "12abc" gives 12,
// ".5" gives 0.5, and text without a leading number gives 0. Exponents are not read.
double TimecodeEntry::leadingNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const int digitsStart = i;
    // isDigit() also accepts digits of other scripts, which toLatin1() below could not carry over;
    // the limit of 128 keeps to 0 to 9.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    bool anyDigit = i > digitsStart;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        const int fractionStart = i + 1;
        int j = fractionStart;
        while (j < text.size() && text.at(j).isDigit() && text.at(j).unicode() < 128)
            ++j;
        // A point counts only with a digit on at least one side: "5." is 5, but a lone "." leaves
        // anyDigit false and gives 0.
        if (j > fractionStart || anyDigit) {
            anyDigit = anyDigit || j > fractionStart;
            i = j;
        }
    }
    if (!anyDigit)
        return 0.0;
    const QByteArray number = text.mid(start, i - start).toLatin1();
    return std::strtod(number.constData(), nullptr);
}

bool TimecodeEntry::CalcFrameEntryValidationTest(const QString& text, bool allowNegative,
                                                 qint64 frameFormat) {
    const QRegularExpression& pattern = strictPattern(allowNegative, frameFormat);
    QString matched;
    bool found = false;
    qsizetype from = 0;
    // The pattern is not anchored, so a match alone would accept stray characters around a
    // timecode. Joining the matches and comparing them with the whole text refuses these. No match
    // can be empty, so the search moves forward each time.
    while (from <= text.size()) {
        const QRegularExpressionMatch m = pattern.match(text, from);
        if (!m.hasMatch())
            break;
        found = true;
        matched += m.captured(0);
        from = m.capturedEnd(0);
    }
    return found && matched == text;
}

double TimecodeEntry::strictToSeconds(const QString& text, qint64 frameFormat) {
    const QStringList fields = text.split(QLatin1Char(':'));
    const qint64 hours = wholeNumber(fields.value(0));
    const qint64 minutes = wholeNumber(fields.value(1));
    const qint64 seconds = wholeNumber(fields.value(2));
    qint64 frames = 0;
    // At 1000 the milliseconds share the third field with the seconds: "05.250" is cut to 5 for
    // the seconds above, and its last three characters give 250.
    if (frameFormat == 1000)
        frames = wholeNumber(fields.value(2).right(3));
    else
        frames = wholeNumber(fields.value(3));
    return ModuleGlobal::HHMMSSFFToSeconds(hours, minutes, seconds, frames, frameFormat);
}

// Reads the free form, such as "1h30m", "12.5" or "90". Returns kInvalidEntry when the text does
// not fit the grammar; an empty entry fits it and is converted with every unit at zero.
double TimecodeEntry::CalcFrameEntryTryAndFigureOut(const QString& entry, qint64 frameFormat) {
    QString text = entry;
    bool decimal = false;
    if (text.contains(QLatin1Char('.'))) {
        // "12.5" is read as "12s5f": seconds, then what followed the point.
        text += QLatin1Char('f');
        text.replace(QLatin1Char('.'), QLatin1Char('s'));
        decimal = true;
    }
    // Every part of the grammar is optional, so it matches at least emptily on any text; the
    // comparison with the whole text is what refuses an entry. "12.345" becomes "12s345f" and
    // fails, as at most two digits may stand before a letter.
    const QRegularExpressionMatch whole = kFreeForm.match(text);
    if (!whole.hasMatch() || whole.captured(0) != text)
        return kInvalidEntry;

    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
    qint64 frames = 0;
    QString frameDigits;
    bool found = false;
    const struct {
        const QRegularExpression* pattern;
        qint64* value;
    } units[] = {{&kHours, &hours}, {&kMinutes, &minutes}, {&kSeconds, &seconds}, {&kFrames, &frames}};
    // Each unit is searched for by its letter, and one that is absent stays 0: "1h30m" sets hours
    // to 1 and minutes to 30. The digits of the frames are also kept as text, since their count
    // gives the scale of a decimal fraction: "05" must become 0.05, not 0.5.
    for (const auto& unit : units) {
        const QRegularExpressionMatch m = unit.pattern->match(text);
        if (!m.hasMatch())
            continue;
        *unit.value = wholeNumber(m.captured(0));
        found = true;
        if (unit.value == &frames)
            frameDigits = m.captured(0).chopped(1).remove(QLatin1Char('-'));
    }

    // With hours or minutes present, the digits after the point stay a frame number: "1m2.5" goes
    // on to the conversion below as 1 minute, 2 seconds, frame 5.
    if (decimal && hours == 0 && minutes == 0 && found) {
        // The digits after the point are a fraction of a second at every
        // frame format: "12.5" is 12.5 s and "12.25" is 12.25 s.
        const double fraction =
            frameDigits.isEmpty() ? 0.0 : static_cast<double>(frames) / std::pow(10.0, frameDigits.size());
        return static_cast<double>(seconds) + fraction;
    }
    // A number without a letter matched none of the units above, so it is taken here as whole
    // seconds: "90" is 90 s and "123" is 123 s.
    const QRegularExpressionMatch bare = kBareNumber.match(text);
    if (bare.hasMatch() && bare.captured(0) == text)
        return static_cast<double>(wholeNumber(text));
    return ModuleGlobal::HHMMSSFFToSeconds(hours, minutes, seconds, frames, frameFormat);
}

double TimecodeEntry::CalcFrameEntryToDouble(const QString& entry, bool allowNegative, qint64 frameFormat) {
    QString text = entry;
    bool negative = false;
    if (allowNegative && text.startsWith(QLatin1Char('-'))) {
        text.remove(0, 1);
        negative = true;
    }
    // The sign is already off when negatives are allowed, and must not appear when they are not,
    // so the unsigned pattern serves both cases.
    if (CalcFrameEntryValidationTest(text, false, frameFormat)) {
        const double seconds = strictToSeconds(text, frameFormat);
        return negative ? -seconds : seconds;
    }
    const double seconds = CalcFrameEntryTryAndFigureOut(text, frameFormat);
    // Results of -1 or less count as refused, which also catches a minus sign still in the text:
    // "-5" with negatives not allowed is read as -5 and ends in the message.
    if (seconds > -1.0)
        return negative ? -seconds : seconds;
    ModuleGlobal::MessageBoxPro(invalidEntryMessage());
    return kInvalidEntry;
}
