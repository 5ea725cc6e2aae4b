#include "controls/IconTCClock.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <QRegion>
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

void IconTCClock::showTimecode(const QString& timecode) {
    if (timecode == Timecode)
        return;
    const QString before = Timecode;
    Timecode = timecode;
    if (usesFrameLayout(before) != usesFrameLayout(timecode)) {
        update();
        return;
    }
    const QFont font = clockFont();
    const QFontMetricsF metrics(font);
    const QList<Cell> was = cells(metrics, before, width());
    const QList<Cell> now = cells(metrics, timecode, width());
    const double baseline = KitPaint::baselineCentred(font, height());
    // A cell's box, or the ink of its text where that reaches further,
    // with two pixels of room for the smoothed edges.
    const auto reach = [&](const Cell& cell) {
        QRectF r(cell.x, baseline - metrics.ascent(), cell.width, metrics.ascent() + metrics.descent());
        if (!cell.text.isEmpty())
            r |= metrics.boundingRect(cell.text).translated(cell.x, baseline);
        return r.toAlignedRect().adjusted(-2, -2, 2, 2);
    };
    QRegion changed;
    for (qsizetype i = 0; i < now.size() && i < was.size(); ++i)
        if (now[i].text != was[i].text)
            changed += reach(was[i]).united(reach(now[i]));
    if (!changed.isEmpty())
        update(changed);
}

void IconTCClock::paint(QPainter& p) {
    const QFont font = clockFont();
    const QColor c = kitColor(ClockColor, ClockTransparancy);
    const int y = KitPaint::baselineCentred(font, height());
    for (const Cell& cell : cells(QFontMetricsF(font), Timecode, width()))
        KitPaint::text(p, font, cell.x, y, cell.text, c);
}
