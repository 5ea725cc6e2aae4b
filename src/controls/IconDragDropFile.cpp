/*
 * Takes a media file by drag and drop, or reports a click so that the owner can ask for one.
 * AcceptFileDrop() sets the extensions, and acceptedFileOf() checks a drag against them on entry
 * and again at the drop. dropEvent() stores the path, sets the busy flag and emits DroppedOn;
 * nothing here clears that flag, so the owner must. mHighlight carries the drag and press state to
 * paint(), which also looks at the child widgets before drawing the icon.
 */
#include "controls/IconDragDropFile.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <cmath>

IconDragDropFile::IconDragDropFile(QWidget* parent) : KitCanvas(parent) {}

// Each call replaces the earlier list, and an empty one turns drops off again. Lower case is
// stored because the file's suffix is lowered before the comparison.
void IconDragDropFile::AcceptFileDrop(const QStringList& extensions) {
    m_extensions.clear();
    for (const QString& e : extensions)
        m_extensions << e.toLower();
    setAcceptDrops(!m_extensions.isEmpty());
}

QString IconDragDropFile::acceptedFileOf(const QMimeData* mime) const {
    if (mime == nullptr || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        // suffix() is the part after the last dot, so "Take.1.WAV" is looked up as "wav".
        if (m_extensions.contains(info.suffix().toLower()))
            return info.absoluteFilePath();
    }
    return {};
}

double IconDragDropFile::panelTransparency() const {
    // A lower value is more solid, so the highlight makes the panel stand out.
    return mHighlight && !statusIsHidden ? 60.0 : 85.0;
}

bool IconDragDropFile::usesLargeVariant() const {
    return width() > 300 && height() > 300;
}

void IconDragDropFile::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptedFileOf(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    mHighlight = true;
    update();
}

void IconDragDropFile::dragMoveEvent(QDragMoveEvent* event) {
    // The file is not checked again here, since Qt sends moves only after the enter event was
    // accepted.
    event->acceptProposedAction();
    mHighlight = true;
    update();
}

void IconDragDropFile::dragLeaveEvent(QDragLeaveEvent*) {
    mHighlight = false;
    update();
}

void IconDragDropFile::dropEvent(QDropEvent* event) {
    const QString file = acceptedFileOf(event->mimeData());
    if (file.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    droppedFile = file;
    mHighlight = false;
    update();
    // Set before the signal, so an owner that finishes the file inside its DroppedOn slot can
    // clear the flag and it stays cleared.
    DropProcessingInProgress = true;
    emit DroppedOn();
}

bool IconDragDropFile::mouseDown(int, int) {
    mHighlight = true;
    update();
    return true;
}

void IconDragDropFile::mouseExit() {
    mHighlight = false;
    update();
}

void IconDragDropFile::mouseUp(int x, int y) {
    if (isStrictlyInside(x, y) && !DropProcessingInProgress)
        emit Pressed();
    mHighlight = false;
    update();
}

// A control put on the zone is watched, so that the zone is drawn again
// whole when it shows or hides.
void IconDragDropFile::childEvent(QChildEvent* event) {
    if (event->added())
        event->child()->installEventFilter(this);
    KitCanvas::childEvent(event);
}

bool IconDragDropFile::eventFilter(QObject* watched, QEvent* event) {
    // A child moved to another parent keeps this filter, so the parent test leaves its events out.
    if (watched->parent() == this && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        update();
    return KitCanvas::eventFilter(watched, event);
}

bool IconDragDropFile::carriesShownControl() const {
    for (const QObject* child : children()) {
        // isHidden() reads the child's own state, so a child that was shown counts even while the
        // window around it is not visible.
        if (child->isWidgetType() && !static_cast<const QWidget*>(child)->isHidden())
            return true;
    }
    return false;
}

void IconDragDropFile::paint(QPainter& p) {
    const int W = width();
    const int H = height();
    KitPaint::fillRoundRect(p, QRectF(0, 0, W, H), 10, 10,
                            kitColor(ModuleGlobal::cTextColor, panelTransparency()));
    if (statusIsHidden || carriesShownControl())
        return;

    const QColor c = kitColor(ModuleGlobal::cTextColor);
    const bool large = usesLargeVariant();
    const double pen = large ? 3.0 : 2.0;
    const QFont font = KitFont::named(large ? 14 : 12);

    const int w10 = W / 10;
    const int h10 = H / 10;
    const int cx = W / 2;
    const double halfH = H / 2.0;
    // The arrow points down into the tray; its tip is level with the tray's uprights.
    const QPointF top(cx, std::trunc(halfH - 2 * h10));
    // With H = 200 the shaft runs from 60 to 80, and the tray's base lies at 100 with uprights
    // reaching up to 80.
    const QPointF tip(cx, std::trunc(halfH - h10));
    KitPaint::line(p, top, tip, c, pen);
    // The shaft's direction; each barb runs 10 pixels back from the tip, turned about 26 degrees
    // to one side.
    const double a = std::atan2(tip.y() - top.y(), tip.x() - top.x());
    const double theta = 3.1415926 / 7.0;
    KitPaint::line(p, tip, {tip.x() - 10 * std::cos(a - theta), tip.y() - 10 * std::sin(a - theta)}, c, pen);
    KitPaint::line(p, tip, {tip.x() - 10 * std::cos(a + theta), tip.y() - 10 * std::sin(a + theta)}, c, pen);
    const double left = W / 2.0 - w10;
    const double right = W / 2.0 + w10;
    KitPaint::line(p, {left, halfH}, {right, halfH}, c, pen);
    KitPaint::line(p, {left, halfH}, {left, halfH - h10}, c, pen);
    KitPaint::line(p, {right, halfH}, {right, halfH - h10}, c, pen);

    const double ascent = KitPaint::ascent(font);
    KitPaint::text(p, font, W / 2.0 - KitPaint::textWidth(font, CaptionLine1) / 2.0, halfH + 2 * ascent,
                   CaptionLine1, c);
    KitPaint::text(p, font, W / 2.0 - KitPaint::textWidth(font, CaptionLine2) / 2.0, halfH + 3.5 * ascent,
                   CaptionLine2, c);
}
