/*
 * Draws a still picture of console faders from rectangles worked out afresh at every paint.
 * faders() turns the widget size and the public settings into a list of tracks, knobs and colours,
 * and paint() walks that list in order, laying each knob over its track. One-page rectangles are
 * in widget coordinates, two-page ones are relative to a cell that paint() moves to.
 */
#include "controls/Faders.h"

#include "controls/KitColor.h"
#include "controls/KitPaint.h"

#include <QRandomGenerator>

#include <cmath>

Faders::Faders(QWidget* parent) : KitCanvas(parent) {
    randomInRange = [](int lo, int hi) {
        // bounded() leaves out its upper limit, so hi + 1 keeps hi reachable.
        return static_cast<int>(QRandomGenerator::global()->bounded(lo, hi + 1));
    };
}

QList<Faders::Fader> Faders::faders() const {
    using namespace ModuleGlobal;
    const double W = width();
    const double H = height();
    QList<Fader> result;
    if (PageQty < 2) {
        // With W = 100, k is 20 and the three tracks centre on 50, 20 and 80.
        const double k = std::trunc(W / 5.0);
        const double knobH = H / 9.0;
        Color color = Colourful ? Color3_Red : cTextColor;
        result.append({QRectF(W / 2.0 - 1.0, 0, 2, H),
                       QRectF(W / 2.0 - k / 2.0, std::trunc(H / 8.0), k, knobH), color, QRectF()});
        if (FaderQty != 3)
            return result;
        if (Colourful)
            color = Color8_Green;
        result.append({QRectF(k - 1.0, 0, 2, H), QRectF(k - k / 2.0, std::trunc(H / 5.0 * 4.0), k, knobH),
                       color, QRectF()});
        if (Colourful)
            color = Color6_Blue;
        result.append({QRectF(4.0 * k - 1.0, 0, 2, H),
                       QRectF(4.0 * k - k / 2.0, std::trunc(H / 5.0 * 3.0), k, knobH), color, QRectF()});
        return result;
    }

    static constexpr Color palette[6] = {Color2_Orange, Color3_Red,  Color4_Pink,
                                         Color6_Blue,   Color7_Cyan, Color8_Green};
    const double pw = std::trunc(W / 5.0);
    const double ph = std::trunc(H / 2.0);
    for (int n = 1; n <= 10; ++n) {
        const Color color = palette[randomInRange(0, 5)];
        const QRectF track(pw / 2.0 - 1.0, 0, 2, std::trunc(ph / 1.2));
        // The divisor places the knob: with ph = 100, 2 puts its top at 50 and 8 at 12, both
        // within the 83 high track.
        const int d = randomInRange(2, 8);
        const double knobW = std::trunc(pw / 1.1);
        const QRectF knob(std::trunc(pw / 2.0 - knobW / 2.0), std::trunc(ph / d), knobW, ph / 9.0);
        // Faders 1 to 5 form the upper row, 6 to 10 the lower; n = 7 lands in the second column,
        // at W / 5.
        const QRectF cell(n <= 5 ? W / 5.0 * (n - 1) : W / 5.0 * (n - 6), n <= 5 ? 0.0 : H / 2.0, pw, ph);
        result.append({track, knob, color, cell});
    }
    return result;
}

void Faders::paint(QPainter& p) {
    for (const Fader& f : faders()) {
        p.save();
        if (!f.cell.isNull()) {
            // Each two-page fader lives in a picture of its cell's size.
            p.translate(f.cell.topLeft());
            p.setClipRect(QRectF(0, 0, f.cell.width(), f.cell.height()));
        }
        const QColor c = kitColor(f.color);
        KitPaint::fillRect(p, f.track, c);
        KitPaint::fillRoundRect(p, f.knob, 5, 5, c);
        p.restore();
    }
}
