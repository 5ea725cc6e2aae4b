/*
 * Paints small pictures in code at first request and serves later requests from a hash keyed by
 * name. Colours are read while a picture is painted, so a later colour change does not reach one
 * already cached. The hash has no lock and pixmaps belong to the GUI thread, so picture() must be
 * called there.
 */
#include "markertypes/MarkerSettingsPictures.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "core/global/ModuleGlobal.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// A new QPixmap starts with undefined pixels; without the fill, the areas left unpainted could
// show garbage.
QPixmap blank(int w, int h) {
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Dark all over but for an almond eye with a dark pupil: the state colour
// shows through the eye's white.
QPixmap eye() {
    // An image with an alpha channel: the eye is cut out of it.
    QImage image(25, 25, QImage::Format_ARGB32_Premultiplied);
    image.fill(kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath almond;
    almond.moveTo(2, 12.5);
    almond.quadTo(12.5, 1, 23, 12.5);
    almond.quadTo(12.5, 24, 2, 12.5);
    // Clear mode makes the covered pixels transparent whatever the brush colour; black only
    // supplies the coverage. SourceOver has to come back before the pupil, or the ellipse would be
    // erased instead of painted.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(almond, Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(Qt::NoPen);
    p.setBrush(kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
    p.drawEllipse(QPointF(12.5, 12.5), 4, 4);
    p.end();
    return QPixmap::fromImage(image);
}

QPixmap padlock(bool open) {
    QPixmap pixmap = blank(16, 20);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = kitColor(ModuleGlobal::cTextColor);
    QPen pen(c, 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The shackle, lifted and turned aside when open.
    QPainterPath shackle;
    if (open) {
        shackle.moveTo(11, 5);
        shackle.arcTo(QRectF(7, 1, 8, 8), 0, 180);
        shackle.moveTo(11, 5);
    } else {
        shackle.moveTo(4, 10);
        shackle.lineTo(4, 6);
        // Qt measures angles counter-clockwise from three o'clock: 180 starts at (4, 6), and the
        // sweep of -180 runs clockwise over the top to (12, 6), where the right leg begins.
        shackle.arcTo(QRectF(4, 2, 8, 8), 180, -180);
        shackle.lineTo(12, 10);
    }
    p.drawPath(shackle);
    // The open arc ends at (7, 5); this leg takes it down to y 10, inside the body that starts at
    // y 9.
    if (open) {
        p.drawLine(QPointF(7, 5), QPointF(7, 10));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Painted after the shackle so that it covers the ends of the legs.
    p.drawRoundedRect(QRectF(2, 9, 12, 10), 2, 2);
    p.setBrush(kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
    p.drawEllipse(QPointF(8, 13.5), 1.5, 1.5);
    return pixmap;
}

// A sync sign drawn from its arrow character.
QPixmap glyph(const QString& character) {
    QPixmap pixmap = blank(24, 22);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    // DejaVu Sans has the arrows block.
    QFont f(KitFont::resolveFamily(QStringLiteral("DejaVu Sans")));
    f.setPixelSize(18);
    p.setFont(f);
    p.setPen(kitColor(ModuleGlobal::cTextColor));
    p.drawText(QRect(0, 0, 24, 22), Qt::AlignCenter, character);
    return pixmap;
}

} // namespace

namespace MarkerSettingsPictures {

const QPixmap& picture(const QString& name) {
    static QHash<QString, QPixmap> cache;
    static const QPixmap none;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return it.value();
    // An unknown name returns before the insert, so it never adds an entry to the cache.
    QPixmap made;
    if (name == QLatin1String("TransparentEye_25x25"))
        made = eye();
    else if (name == QLatin1String("iconsUnlockTIFF"))
        made = padlock(true);
    else if (name == QLatin1String("iconsLockTIFF"))
        made = padlock(false);
    else if (name == QLatin1String("iconsSyncBroadcastTIFF"))
        made = glyph(QStringLiteral("\u21F6"));
    else if (name == QLatin1String("iconsSyncListenTIFF"))
        made = glyph(QStringLiteral("\u21E4"));
    else if (name == QLatin1String("iconsSyncTIFF"))
        made = glyph(QStringLiteral("\u21C4"));
    else
        return none;
    return cache.insert(name, made).value();
}

} // namespace MarkerSettingsPictures
