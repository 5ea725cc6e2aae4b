/*
 * Draws a timecode as a row of separately placed cells and repaints just those that change.
 * cells() works out the places, measures() caches them, and shownCells() puts the texts of a
 * timecode into the cached places. showTimecode() compares the old and new cells and asks for a
 * repaint of the differing ones; paintEvent() then records the region for paint(), which skips
 * cells outside it. reach() reads mMeasures directly, so shownCells() must have run before it with
 * the same font.
 */
#include "controls/IconTCClock.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <QPaintEvent>
#include <QRegion>
#include <cmath>

IconTCClock::IconTCClock(QWidget* parent) : IconPressButton(true, parent) {}

// The search starts past the colons at 2 and 5: "00:00:00:00" has one at 8, while "00:00:00.000"
// or a text too short to reach index 8 finds none and gets the millisecond layout.
bool IconTCClock::usesFrameLayout(const QString& timecode) {
    return timecode.indexOf(QLatin1Char(':'), 8) >= 0;
}

QFont IconTCClock::clockFont() {
    return KitFont::named(55);
}

namespace {

// Cell kind and content in order: digits come from the text, separators
// from the clock.
struct CellPlan {
    bool isSeparator;
    QString text;
};

QList<CellPlan> cellPlans(const QString& timecode) {
    const bool frames = IconTCClock::usesFrameLayout(timecode);
    // A text shorter than its layout yields empty cells, which keep their place in the row but
    // draw nothing.
    const auto charAt = [&timecode](int i) {
        return i < timecode.size() ? QString(timecode.at(i)) : QString();
    };
    QList<CellPlan> plans = {
        {false, charAt(0)}, {false, charAt(1)},  {true, QStringLiteral(":")},
        {false, charAt(3)}, {false, charAt(4)},  {true, QStringLiteral(":")},
        {false, charAt(6)}, {false, charAt(7)},  {true, frames ? QStringLiteral(":") : QStringLiteral(".")},
        {false, charAt(9)}, {false, charAt(10)},
    };
    if (!frames)
        plans.append({false, charAt(11)});
    return plans;
}

} // namespace

QList<IconTCClock::Cell> IconTCClock::cells(const QFontMetricsF& metrics, const QString& timecode,
                                            int areaWidth) {
    const bool frames = usesFrameLayout(timecode);
    const double digit = metrics.horizontalAdvance(QStringLiteral("8"));
    const double separator = metrics.horizontalAdvance(QStringLiteral(":"));
    const double templateWidth =
        metrics.horizontalAdvance(frames ? QStringLiteral("88:88:88:88") : QStringLiteral("88:88:88:888"));
    const QList<CellPlan> plans = cellPlans(timecode);

    QList<Cell> result;
    result.reserve(plans.size());
    // The row is centred by the width of the whole template, then moved to a whole pixel: an area
    // of 300 and a template of 241 give 29.5, so the row starts at 29.
    double x = std::trunc(areaWidth / 2.0 - templateWidth / 2.0);
    for (const CellPlan& plan : plans) {
        const double w = plan.isSeparator ? separator : digit;
        result.append({x, w, plan.text});
        // Each start is cut to a whole pixel, so a digit 30.6 wide at 29 puts the next cell at 59.
        // The stored width keeps its fraction.
        x = std::trunc(x + w);
    }
    return result;
}

const IconTCClock::Measures& IconTCClock::measures(const QFont& font, bool frames) const {
    // The initial width of -1 matches no real control, so the first call measures. The ink
    // rectangles belong to the old font and are dropped with the rest.
    if (mMeasures.width != width() || mMeasures.frames != frames || mMeasures.font != font) {
        const QFontMetricsF metrics(font);
        mMeasures.font = font;
        mMeasures.width = width();
        mMeasures.frames = frames;
        // The places depend on the layout only, not on the digits.
        mMeasures.places =
            cells(metrics, frames ? QStringLiteral("00:00:00:00") : QStringLiteral("00:00:00.000"), width());
        mMeasures.ascent = metrics.ascent();
        mMeasures.descent = metrics.descent();
        mMeasures.ink.clear();
    }
    return mMeasures;
}

QList<IconTCClock::Cell> IconTCClock::shownCells(const QString& timecode, const QFont& font) const {
    const Measures& m = measures(font, usesFrameLayout(timecode));
    const QList<CellPlan> plans = cellPlans(timecode);
    QList<Cell> result = m.places;
    // Both lists come from the same layout and so have equal length; each placeholder text taken
    // from the cached places is replaced.
    for (qsizetype i = 0; i < result.size() && i < plans.size(); ++i)
        result[i].text = plans[i].text;
    return result;
}

QRect IconTCClock::reach(const Cell& cell, double baseline) const {
    // The cell's box, or the ink of its text where that reaches further,
    // with two pixels of room for the smoothed edges.
    QRectF r(cell.x, baseline - mMeasures.ascent, cell.width, mMeasures.ascent + mMeasures.descent);
    if (!cell.text.isEmpty()) {
        auto ink = mMeasures.ink.constFind(cell.text);
        if (ink == mMeasures.ink.constEnd())
            ink = mMeasures.ink.insert(cell.text, QFontMetricsF(mMeasures.font).boundingRect(cell.text));
        // The ink rectangle is measured from a text origin at (0, 0) on the baseline, so it is
        // moved to the cell's start and the baseline before the two are joined.
        r |= ink->translated(cell.x, baseline);
    }
    return r.toAlignedRect().adjusted(-2, -2, 2, 2);
}

void IconTCClock::showTimecode(const QString& timecode) {
    if (timecode == Timecode)
        return;
    const QString before = Timecode;
    Timecode = timecode;
    // A hidden clock is painted whole when it shows.
    if (!isVisible())
        return;
    // The two layouts have different template widths and cell counts, so their cells cannot be
    // compared one by one.
    if (usesFrameLayout(before) != usesFrameLayout(timecode)) {
        update();
        return;
    }
    const QFont font = clockFont();
    const QList<Cell> was = shownCells(before, font);
    const QList<Cell> now = shownCells(timecode, font);
    // This must be the baseline paint() uses, or the repainted region would miss the digits.
    const double baseline = KitPaint::baselineCentred(font, height());
    QRegion changed;
    // From "00:00:00:09" to "00:00:00:10" only the last two cells differ. The old reach is
    // included so that ink of the old digit is erased too.
    for (qsizetype i = 0; i < now.size() && i < was.size(); ++i)
        if (now[i].text != was[i].text)
            changed += reach(was[i], baseline).united(reach(now[i], baseline));
    if (!changed.isEmpty())
        update(changed);
}

void IconTCClock::paintEvent(QPaintEvent* event) {
    // Set before the base class runs, because that is what calls paint(); cleared afterwards so
    // that the region never outlives its event.
    mPainting = event->region();
    KitCanvas::paintEvent(event);
    mPainting = QRegion();
}

void IconTCClock::paint(QPainter& p) {
    const QFont font = clockFont();
    const QColor c = kitColor(ClockColor, ClockTransparancy);
    const int y = KitPaint::baselineCentred(font, height());
    for (const Cell& cell : shownCells(Timecode, font)) {
        // Text costs its shaping even where none of it shows: a cell wholly
        // outside the part being painted is left out.
        if (!mPainting.isEmpty() && !mPainting.intersects(reach(cell, y)))
            continue;
        KitPaint::text(p, font, cell.x, y, cell.text, c);
    }
}
