#include "controls/IconTCClock.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <cmath>

IconTCClock::IconTCClock(QWidget* parent) : IconPressButton(true, parent) {}

bool IconTCClock::usesFrameLayout(const QString& timecode) {
    return timecode.indexOf(QLatin1Char(':'), 8) >= 0;
}

QFont IconTCClock::clockFont() {
    return KitFont::named(55);
}

QList<IconTCClock::Cell> IconTCClock::cells(const QFontMetricsF& metrics, const QString& timecode,
                                            int areaWidth) {
    const bool frames = usesFrameLayout(timecode);
    const double digit = metrics.horizontalAdvance(QStringLiteral("8"));
    const double separator = metrics.horizontalAdvance(QStringLiteral(":"));
    const double templateWidth =
        metrics.horizontalAdvance(frames ? QStringLiteral("88:88:88:88") : QStringLiteral("88:88:88:888"));
    const auto charAt = [&timecode](int i) {
        return i < timecode.size() ? QString(timecode.at(i)) : QString();
    };

    // Cell kind and content in order: digits come from the text, separators
    // from the clock.
    struct CellPlan {
        bool isSeparator;
        QString text;
    };
    QList<CellPlan> plans = {
        {false, charAt(0)}, {false, charAt(1)},  {true, QStringLiteral(":")},
        {false, charAt(3)}, {false, charAt(4)},  {true, QStringLiteral(":")},
        {false, charAt(6)}, {false, charAt(7)},  {true, frames ? QStringLiteral(":") : QStringLiteral(".")},
        {false, charAt(9)}, {false, charAt(10)},
    };
    if (!frames)
        plans.append({false, charAt(11)});

    QList<Cell> result;
    result.reserve(plans.size());
    double x = std::trunc(areaWidth / 2.0 - templateWidth / 2.0);
    for (const CellPlan& plan : plans) {
        const double w = plan.isSeparator ? separator : digit;
        result.append({x, w, plan.text});
        x = std::trunc(x + w);
    }
    return result;
}

void IconTCClock::paint(QPainter& p) {
    const QFont font = clockFont();
    const QColor c = kitColor(ClockColor, ClockTransparancy);
    const int y = KitPaint::baselineCentred(font, height());
    for (const Cell& cell : cells(QFontMetricsF(font), Timecode, width()))
        KitPaint::text(p, font, cell.x, y, cell.text, c);
}
