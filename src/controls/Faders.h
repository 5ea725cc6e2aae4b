#pragma once

#include "controls/KitCanvas.h"
#include "core/global/ModuleGlobal.h"

#include <QList>
#include <QRectF>
#include <functional>

// A small decorative picture of console faders: one fader, three faders, or
// two rows of five faders in random colours. It takes no input.
class Faders : public KitCanvas {
    Q_OBJECT
public:
    explicit Faders(QWidget* parent = nullptr);

    // One page: three fixed colours instead of the text colour.
    bool Colourful = false;
    // One page: 3 draws three faders, any other value one.
    int FaderQty = 0;
    // Below 2 draws one page; 2 or more two rows of five random faders.
    int PageQty = 0;

    // A uniform random integer from lo to hi inclusive; the shared generator
    // unless a test sets its own.
    std::function<int(int lo, int hi)> randomInRange;

    struct Fader {
        QRectF track;
        QRectF knob;
        ModuleGlobal::Color color;
        // The cell a two-page fader is drawn in (its own picture); empty for
        // one page.
        QRectF cell;
    };
    // The faders of the next paint, in drawing order. Two pages draw new
    // random colours and knob heights on every call.
    QList<Fader> faders() const;

protected:
    void paint(QPainter& p) override;
};
