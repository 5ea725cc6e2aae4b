#pragma once

#include <QString>
#include <QtGlobal>

// Turns a time typed into the main window's entry popup into seconds. The
// text is first tried as strict timecode of the track's frame format
// ("hh:mm:ss:ff", or "hh:mm:ss.mmm" at the millisecond format 1000), then as
// a free form: unit letters ("1h2m3s4f"), a decimal number of seconds
// ("12.5") or a bare number of seconds ("90"). Nothing here needs a window.
class TimecodeEntry {
public:
    // What a rejected entry gives; callers compare it exactly.
    static constexpr double kInvalidEntry = -10000.999;
    // The message a rejected entry shows.
    static QString invalidEntryMessage();

    // True when the text is nothing but strict timecode of the frame format
    // (one or more whole matches written back to back).
    static bool CalcFrameEntryValidationTest(const QString& text, bool allowNegative, qint64 frameFormat);
    // The free form; kInvalidEntry when the text does not fit its grammar.
    static double CalcFrameEntryTryAndFigureOut(const QString& text, qint64 frameFormat);
    // Strict timecode first, then the free form. A rejected entry shows the
    // message (ModuleGlobal::MessageBoxPro) and gives kInvalidEntry. A
    // leading minus sign counts only when allowNegative is set.
    static double CalcFrameEntryToDouble(const QString& text, bool allowNegative, qint64 frameFormat);

    // The number at the start of a text: an optional sign, digits and a
    // decimal part, up to the first character that cannot belong to it; 0
    // when the text starts with no number.
    static double leadingNumber(const QString& text);

private:
    static double strictToSeconds(const QString& text, qint64 frameFormat);
};
