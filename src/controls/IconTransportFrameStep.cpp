/*
 * Draws a double arrow, a circle and the step size that the current mValue stands for. The label
 * is worked out from the preferences at each paint, so a new mValue or preference shows at the
 * next repaint without being stored here.
 */
#include "controls/IconTransportFrameStep.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/preferences/XmlWritePrefs.h"

IconTransportFrameStep::IconTransportFrameStep(bool forward, QWidget* parent)
    : IconPressButton(false, parent), m_forward(forward) {
    // Starting on the first set of its own direction gives the button a label before the owner
    // chooses a set.
    mValue =
        forward ? ModuleGlobal::TransportControlSkipForwards1 : ModuleGlobal::TransportControlSkipBackwards1;
}

QString IconTransportFrameStep::skipTimeString() const {
    using namespace ModuleGlobal;
    // 0 marks a value outside this button's direction: a forward button holding a backward value
    // gets an empty label.
    int set = 0;
    if (m_forward) {
        if (mValue == TransportControlSkipForwards1)
            set = 1;
        else if (mValue == TransportControlSkipForwards2)
            set = 2;
        else if (mValue == TransportControlSkipForwards3)
            set = 3;
    } else {
        if (mValue == TransportControlSkipBackwards1)
            set = 1;
        else if (mValue == TransportControlSkipBackwards2)
            set = 2;
        else if (mValue == TransportControlSkipBackwards3)
            set = 3;
    }
    const XmlWritePrefs* prefs = mPreferences;
    if (set == 0 || prefs == nullptr)
        return {};
    const qint64 frames = set == 1   ? prefs->pSkipFrames1
                          : set == 2 ? prefs->pSkipFrames2
                                     : prefs->pSkipFrames3;
    const qint64 seconds = set == 1   ? prefs->pSkipSeconds1
                           : set == 2 ? prefs->pSkipSeconds2
                                      : prefs->pSkipSeconds3;
    // Frames win whenever there are any, although the transport steps by both.
    if (frames > 0)
        return QString::number(frames) + QLatin1Char('f');
    // Reached when the set has no frames, so 0 frames and 0 seconds read "0s".
    return QString::number(seconds) + QLatin1Char('s');
}

void IconTransportFrameStep::paint(QPainter& p) {
    ModuleGlobal::Color rgb = symbolColor();
    // Calling an empty std::function throws, hence the first test. The Alt colour also replaces
    // the pressed grey.
    if (altKeyDown && altKeyDown())
        rgb = ButtonColor;
    const QColor c = kitColor(rgb);
    if (m_forward) {
        KitPaint::fillPolygon(p, {{10, 0}, {10, 8}, {18, 4}}, c);
        KitPaint::fillPolygon(p, {{15, 0}, {15, 8}, {23, 4}}, c);
    } else {
        // The forward pair mirrored about x = 16: the tip at 23 becomes 9.
        KitPaint::fillPolygon(p, {{17, 0}, {17, 8}, {9, 4}}, c);
        KitPaint::fillPolygon(p, {{22, 0}, {22, 8}, {14, 4}}, c);
    }
    KitPaint::strokeOval(p, QRectF(2, 3, 26, 26), c, 2.0);
    const QString s = skipTimeString();
    const QFont font = KitFont::system(10);
    const double w = KitPaint::textWidth(font, s);
    KitPaint::text(p, font, width() / 2.0 - w / 2.0, 20, s, c);
}
