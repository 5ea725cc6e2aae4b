/*
 * Stateless arithmetic on times in seconds. Both stepTarget and framePlace end on
 * ModuleGlobal::RoundToFrame, but framePlace takes its upper limit from lastFrame, while
 * stepTarget limits to the clip's length before it rounds.
 */
#include "mainwindow/transport/TransportMath.h"

#include "core/global/ModuleGlobal.h"

#include <algorithm>
#include <cmath>

double TransportMath::millisecondsPerFrame(qint64 frameFormat) {
    switch (frameFormat) {
    case 30:
        return 1000.0 / 30.0;
    case 25:
        return 40.0;
    case 24:
        return 1000.0 / 24.0;
    case 1000:
        return 1.0;
    default:
        return 0.0;
    }
}

double TransportMath::stepSeconds(qint64 seconds, qint64 frames, qint64 frameFormat) {
    // One second and 5 frames at format 25 give (1000 + 5 * 40) / 1000 = 1.2.
    return (static_cast<double>(seconds) * 1000.0 +
            static_cast<double>(frames) * millisecondsPerFrame(frameFormat)) /
           1000.0;
}

double TransportMath::stepTarget(double t, double step, bool forwards, double lengthOfClip,
                                 qint64 frameFormat) {
    t = forwards ? t + step : t - step;
    if (t > lengthOfClip)
        t = lengthOfClip;
    // Tested after the upper limit, so a negative length still ends at 0.
    if (t < 0.0)
        t = 0.0;
    return ModuleGlobal::RoundToFrame(t, frameFormat);
}

double TransportMath::lastFrame(double lengthOfClip, qint64 frameFormat) {
    // Also keeps a format of 0 from reaching the divisions by rate below.
    if (lengthOfClip <= 0.0 || millisecondsPerFrame(frameFormat) <= 0.0)
        return std::max(0.0, lengthOfClip);
    const auto rate = static_cast<double>(frameFormat);
    // The frame that holds the end, then back while its place, as the
    // rounding writes it, does not lie before the end (an end on a frame's
    // start, or a product a hair above a whole number).
    auto frame = static_cast<qint64>(std::ceil(ModuleGlobal::clampTime(lengthOfClip) * rate)) - 1;
    // Stops at frame 0, so a clip shorter than one frame gives 0.
    while (frame > 0 && ModuleGlobal::RoundToFrame(static_cast<double>(frame) / rate, frameFormat) >= lengthOfClip)
        --frame;
    return frame > 0 ? ModuleGlobal::RoundToFrame(static_cast<double>(frame) / rate, frameFormat) : 0.0;
}

double TransportMath::framePlace(double t, double lengthOfClip, qint64 frameFormat) {
    double place = std::max(0.0, ModuleGlobal::RoundToFrame(t, frameFormat));
    // Without this test a missing clip, whose length is 0, would pin every place to 0.
    if (lengthOfClip > 0.0)
        place = std::min(place, lastFrame(lengthOfClip, frameFormat));
    return place;
}

double TransportMath::snappedRate(int sliderValue) {
    const int whole = sliderValue / 100;
    const int hundredths = sliderValue % 100;
    // 180 gives 1.5, 181 gives 2 and 129 gives 1.
    double rate = whole + 0.5;
    if (hundredths > 80)
        rate = whole + 1.0;
    else if (hundredths < 30)
        rate = whole;
    // Slider values 25 to 29 round down to 0, which would be a standstill.
    if (rate == 0.0)
        rate = 0.25;
    return rate;
}

QString TransportMath::rateLabel(double rate) {
    // The default number format drops trailing zeros, so 1.0 reads "1x".
    return QString::number(rate) + QLatin1Char('x');
}
