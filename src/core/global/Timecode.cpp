// Timecode arithmetic of the global module: seconds to and from timecode text,
// snapping to frames, ruler labels.
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"

#include <algorithm>
#include <cmath>

namespace ModuleGlobal {
namespace {

// Milliseconds per frame as 1000 / format in double.
double frameMilliseconds(qint64 frameFormat) {
    switch (frameFormat) {
    case 24:
        return 41.666666666666664;
    case 25:
        return 40.0;
    case 30:
        return 33.333333333333336;
    case 1000:
        return 1.0;
    default:
        return 0.0;
    }
}

// Writes a field that is never negative, zero-padded to at least `width`
// digits, and moves `out` past it. The list's rebuild writes a time text for
// every marker, so this stays clear of QString::arg.
void putField(char16_t*& out, qint64 value, int width) {
    char16_t digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i)
        *out++ = u'0';
    while (n > 0)
        *out++ = digits[--n];
}

} // namespace

double clampTime(double seconds) {
    if (std::isnan(seconds))
        return 0.0;
    return std::clamp(seconds, -kTimeLimitSeconds, kTimeLimitSeconds);
}

double HHMMSSFFToSeconds(qint64 hours, qint64 minutes, qint64 seconds, qint64 frames, qint64 frameFormat) {
    double frameMs = 0.0;
    if (frameFormat == 1000)
        frameMs = static_cast<double>(frames);
    else
        frameMs = static_cast<double>(frames) * frameMilliseconds(frameFormat);
    // The products in double: the same values as integer products for any
    // field a timecode can hold, and no overflow for the others.
    const double result = ((static_cast<double>(seconds) + frameMs / 1000.0) + static_cast<double>(minutes) * 60.0) +
                          static_cast<double>(hours) * 3600.0;
    if (App().StageCode == 0)
        log(QStringLiteral("%^%^%^%^%^%^%^%^%^%^%^%^%^%^%^%^%^ ModuleGlobal.HHMMSSFFToSeconds outputSeconds = ") +
            QString::number(result, 'g', 17));
    return result;
}

QString secondsToHHMMSSFF(double seconds, qint64 frameFormat) {
    // A negative time is written as a sign and its magnitude; within the
    // time limit every field below fits a 64-bit integer.
    seconds = clampTime(seconds);
    const bool negative = seconds < 0.0;
    const double magnitude = negative ? -seconds : seconds;
    qint64 whole = static_cast<qint64>(std::floor(magnitude));
    const double fraction = magnitude - static_cast<double>(whole);
    qint64 count = 0;
    if (frameFormat == 24 || frameFormat == 25 || frameFormat == 30 || frameFormat == 1000)
        count = static_cast<qint64>(std::round(fraction * static_cast<double>(frameFormat)));
    if (count >= frameFormat && frameFormat > 0) {
        count = 0;
        whole += 1;
    }
    const qint64 hours = whole / 3600;
    const qint64 rest = whole - hours * 3600;
    const qint64 minutes = rest / 60;
    const qint64 secs = rest - minutes * 60;
    // Sign, up to 19 digits of hours and three fields of at most 3 digits.
    char16_t buffer[40];
    char16_t* out = buffer;
    // A time that rounds to zero is zero: no "-00:00:00:00".
    if (negative && (whole != 0 || count != 0))
        *out++ = u'-';
    putField(out, hours, 2);
    *out++ = u':';
    putField(out, minutes, 2);
    *out++ = u':';
    putField(out, secs, 2);
    *out++ = frameFormat == 1000 ? u'.' : u':';
    putField(out, count, frameFormat == 1000 ? 3 : 2);
    return QString(reinterpret_cast<const QChar*>(buffer), out - buffer);
}

double RoundToFrame(double seconds) { return RoundToFrame(seconds, Services::mainWindow().loadedTrackFrameRate()); }

double RoundToFrame(double seconds, qint64 frameFormat) {
    // The limit is a whole second, so a clamped time stays on a frame.
    seconds = clampTime(seconds);
    if (frameFormat <= 0)
        return seconds;
    const qint64 wholeSeconds = static_cast<qint64>(std::floor(seconds));
    const double fraction = seconds - static_cast<double>(wholeSeconds);
    const double milliseconds = fraction * 1000.0;
    const double msPerFrame = 1000.0 / static_cast<double>(frameFormat);
    const qint64 nearestFrame = static_cast<qint64>(std::round(milliseconds / msPerFrame));
    const double addOn = static_cast<double>(nearestFrame) * msPerFrame;
    const double rounded = static_cast<double>(wholeSeconds) + addOn / 1000.0;
    if (SystemLog::hotEnabled()) {
        const auto n = [](double v) { return QString::number(v, 'g', 17); };
        SystemLog::hot(QStringLiteral("ModuleGlobal.RoundToFramenewPosition = ") + n(seconds));
        SystemLog::hot(QStringLiteral("ModuleGlobal.RoundToFramewholeSeconds = ") + QString::number(wholeSeconds));
        SystemLog::hot(QStringLiteral("ModuleGlobal.RoundToFramedecimal = ") + n(fraction));
        SystemLog::hot(QStringLiteral("ModuleGlobal.RoundToFramemiliseconds = ") + n(milliseconds));
        SystemLog::hot(QStringLiteral("ModuleGlobal.RoundToFramemilisecondsPerFrame = ") + n(msPerFrame));
        SystemLog::hot(QStringLiteral("ModuleGlobal.RoundToFramenearestFame = ") + QString::number(nearestFrame));
        SystemLog::hot(QStringLiteral("ModuleGlobal.RoundToFramenumberOfMillisecondsToAddOn = ") + n(addOn));
        SystemLog::hot(QStringLiteral("ModuleGlobal.RoundToFrameroundedPosition = ") + n(rounded));
    }
    return rounded;
}

QString TimelineTickDisplay(double seconds) {
    QString text = Services::mainWindow().playheadDisplay(seconds);
    if (text.startsWith(QLatin1String("00:")))
        text.remove(0, 3);
    return text;
}

} // namespace ModuleGlobal
