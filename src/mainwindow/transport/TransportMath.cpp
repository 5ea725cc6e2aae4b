#include "mainwindow/transport/TransportMath.h"

#include "core/global/ModuleGlobal.h"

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
    return (static_cast<double>(seconds) * 1000.0 +
            static_cast<double>(frames) * millisecondsPerFrame(frameFormat)) /
           1000.0;
}

double TransportMath::stepTarget(double t, double step, bool forwards, double lengthOfClip,
                                 qint64 frameFormat) {
    t = forwards ? t + step : t - step;
    if (t > lengthOfClip)
        t = lengthOfClip;
    if (t < 0.0)
        t = 0.0;
    return ModuleGlobal::RoundToFrame(t, frameFormat);
}

double TransportMath::snappedRate(int sliderValue) {
    const int whole = sliderValue / 100;
    const int hundredths = sliderValue % 100;
    double rate = whole + 0.5;
    if (hundredths > 80)
        rate = whole + 1.0;
    else if (hundredths < 30)
        rate = whole;
    if (rate == 0.0)
        rate = 0.25;
    return rate;
}

QString TransportMath::rateLabel(double rate) {
    return QString::number(rate) + QLatin1Char('x');
}
