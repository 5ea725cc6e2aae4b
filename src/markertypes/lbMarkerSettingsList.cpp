/*
 * Keeps marker types as rows in memory, paints them as a scrolling table and lets a row be dragged
 * to a new place. DrawRows reads the database into mRows and sets the column widths, which
 * painting and hit testing both depend on. Painting and mouse handling share cellRect, rowAt and
 * columnAt, which convert between cells and viewport coordinates using the scroll value. A press
 * records the row, moves past a threshold turn it into a drag, and the release reorders mRows.
 * Nothing here writes the new order to the database; the owner is told through DropObject.
 */
#include "markertypes/lbMarkerSettingsList.h"

#include "controls/Appearance.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "markertypes/MarkerSettingsPictures.h"
#include "markertypes/MarkerTypeRecord.h"
#include "model/MarkerLookup.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {

// DrawRows stores these marks as the column 3 tags and paintCellBackground compares against them
// to pick the icon, so both must use the same constants.
const QString kBroadcastMark = QStringLiteral("\u21F6");
const QString kListenMark = QStringLiteral("\u21E4");

bool darkAppearance() {
    return ModuleGlobal::ForceDarkModeAlways || systemIsInDarkMode();
}

} // namespace

lbMarkerSettingsList::lbMarkerSettingsList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt delivers moves only while a button is held, and MouseMove would stay
    // silent on a plain hover.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(DefaultRowHeight);
}

// Rereads everything, so tags set through setCellTag and an order made by dragging are replaced by
// what the database holds. Without a row set the list ends up empty.
void lbMarkerSettingsList::DrawRows() {
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSet(
        QStringLiteral("MARKER_TYPES"), QStringLiteral("SORTING_NUMBER"), QString(), QVariant());
    mRows.clear();
    // A press or drag in progress refers to a row index of the old list, so it is dropped together
    // with the rows.
    mDragging = false;
    mPressRow = -1;
    if (rows) {
        for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
            Row row;
            row.tag = rows->stringColumn(QStringLiteral("ID"));
            row.name = rows->stringColumn(QStringLiteral("MARKER_TYPE_NAME"));
            row.cellTags[1] = rows->stringColumn(QStringLiteral("MARKER_TYPE_VISABILITY"));
            const qint64 sync = rows->intColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC"));
            // For sync value 2 the tag stays an invalid QVariant, which the painting treats as
            // locked whatever MARKER_TYPE_EDITABLE says.
            if (sync != 2)
                row.cellTags[2] = rows->stringColumn(QStringLiteral("MARKER_TYPE_EDITABLE"));
            row.cellTags[3] = sync == 0   ? QStringLiteral("-")
                              : sync == 1 ? kBroadcastMark
                              : sync == 2 ? kListenMark
                                          : QString::number(sync);
            mRows << row;
        }
    }
    columnWidthArray = {130, 60, 60, 60, 60};
    int total = 0;
    for (int w : std::as_const(columnWidthArray))
        total += w;
    ModuleGlobal::log(ColumnWidths());
    ModuleGlobal::log(QString::number(total));
    updateScrollRange();
    viewport()->update();
}

QString lbMarkerSettingsList::ColumnWidths() const {
    QStringList parts;
    for (int w : columnWidthArray)
        parts << QString::number(w);
    return parts.join(QStringLiteral(", "));
}

// Does not itself change mRows, so the list shows the old tag until setCellTag or DrawRows is
// called.
bool lbMarkerSettingsList::UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                                          const QString& newStringValue, qint64 newIntegerValue) {
    return MarkerTypeRecord::updateColumn(dbIndexID, columnToUpdate, newStringValue, newIntegerValue);
}

// Adds up widths until the right edge passes x: with 130, 60, 60, 60, 60 an x of 129 gives 0 and
// 130 gives 1. Past the end, from 370 on, it falls back to 0, where columnAt answers -1.
int lbMarkerSettingsList::whatColumnWasClicked(int x) const {
    int edge = 0;
    for (int i = 0; i < columnWidthArray.size(); ++i) {
        edge += columnWidthArray[i];
        if (x < edge)
            return i;
    }
    return 0;
}

int lbMarkerSettingsList::StringLengthInPixels(const QString& text) const {
    QFont font = KitFont::system();
    font.setPixelSize(lozengeFontSize);
    return static_cast<int>(std::lround(KitPaint::textWidth(font, text)));
}

QString lbMarkerSettingsList::RowTag(int row) const {
    return row >= 0 && row < mRows.size() ? mRows[row].tag : QString();
}

QString lbMarkerSettingsList::CellText(int row, int column) const {
    return row >= 0 && row < mRows.size() && column == 0 ? mRows[row].name : QString();
}

// The limit of 5 is the size of Row::cellTags, not the number of widths, so tags can be read
// before the widths are set.
QVariant lbMarkerSettingsList::CellTag(int row, int column) const {
    if (row < 0 || row >= mRows.size() || column < 0 || column >= 5)
        return {};
    return mRows[row].cellTags[column];
}

// Changes only the tag in memory and requests no repaint; an index out of range is ignored.
void lbMarkerSettingsList::setCellTag(int row, int column, const QVariant& tag) {
    if (row < 0 || row >= mRows.size() || column < 0 || column >= 5)
        return;
    mRows[row].cellTags[column] = tag;
}

int lbMarkerSettingsList::rowAt(int y) const {
    const int contentY = y + verticalScrollBar()->value();
    // Tested before the division, because integer division rounds toward zero and -10 / 30 would
    // give row 0.
    if (contentY < 0)
        return -1;
    const int row = contentY / DefaultRowHeight;
    return row < mRows.size() ? row : -1;
}

int lbMarkerSettingsList::columnAt(int x) const {
    if (x < 0)
        return -1;
    int edge = 0;
    for (int i = 0; i < columnWidthArray.size(); ++i) {
        edge += columnWidthArray[i];
        if (x < edge)
            return i;
    }
    return -1;
}

// The result is in viewport coordinates: row 3, column 1 at a scroll value of 20 starts at x 130,
// y 70. The row is not checked, and a column past the last has width 0.
QRect lbMarkerSettingsList::cellRect(int row, int column) const {
    int left = 0;
    for (int i = 0; i < column && i < columnWidthArray.size(); ++i)
        left += columnWidthArray[i];
    const int width = column < columnWidthArray.size() ? columnWidthArray[column] : 0;
    return QRect(left, row * DefaultRowHeight - verticalScrollBar()->value(), width, DefaultRowHeight);
}

// Has to run whenever the number of rows or the viewport height changes. Twenty rows of 30 in a
// viewport of 400 give a range of 0 to 200; when all rows fit, the range is 0 and the bar
// disappears.
void lbMarkerSettingsList::updateScrollRange() {
    const int content = static_cast<int>(mRows.size()) * DefaultRowHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void lbMarkerSettingsList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// The cells are positioned from the scroll value at paint time, so a repaint is all that scrolling
// needs.
void lbMarkerSettingsList::scrollContentsBy(int, int) {
    viewport()->update();
}

// ---- painting ----

void lbMarkerSettingsList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor background = kitColor(darkAppearance() ? ModuleGlobal::uiColour2_DarkWindowBackground
                                                        : ModuleGlobal::uiColour3_LightWindowBackground1);
    // The area below the last row is plain background.
    p.fillRect(viewport()->rect(), background);
    for (int row = 0; row < mRows.size(); ++row) {
        for (int column = 0; column < columnWidthArray.size(); ++column) {
            const QRect cell = cellRect(row, column);
            if (!cell.intersects(viewport()->rect()))
                continue;
            p.save();
            // The cell painters draw as if their cell began at 0, 0. The clip keeps them inside
            // it, and restore undoes both before the next cell.
            p.translate(cell.topLeft());
            const QRect local(0, 0, cell.width(), cell.height());
            p.setClipRect(local);
            paintCellBackground(p, row, column, local);
            paintCellText(p, row, column, local);
            p.restore();
        }
    }
    if (mDragging && !mDragPicture.isNull()) {
        // A pointer below the last row counts as the last row. The inner max keeps the clamp
        // bounds in order when the list is empty.
        const int targetRow = std::clamp(rowAt(mDragPos.y()) < 0 ? RowCount() - 1 : rowAt(mDragPos.y()), 0,
                                         std::max(0, RowCount() - 1));
        // The line shows where moveRow will put the row: dragging row 1 onto row 3 draws it below
        // row 3, dragging row 3 onto row 1 draws it above row 1.
        const int lineY = cellRect(targetRow, 0).top() + (targetRow > mPressRow ? DefaultRowHeight : 0);
        KitPaint::line(p, QPointF(0, lineY), QPointF(viewport()->width(), lineY),
                       kitColor(ModuleGlobal::cTextColor), 2.0);
        p.drawPixmap(QPoint(0, mDragPos.y() - DefaultRowHeight / 2), mDragPicture);
    }
}

void lbMarkerSettingsList::paintCellBackground(QPainter& p, int row, int column, const QRect& cell) {
    const QString tag = CellTag(row, column).toString();
    // A faint separator along the top of every row.
    KitPaint::line(p, QPointF(0, 0.5), QPointF(cell.width(), 0.5), kitColor(ModuleGlobal::cTextColor, 80),
                   1.0);
    const ModuleGlobal::Color typeColor = MarkerLookup::markerType(RowTag(row).toLongLong()).color;
    switch (column) {
    case 1: {
        const QPixmap& eye = MarkerSettingsPictures::picture(QStringLiteral("TransparentEye_25x25"));
        const ModuleGlobal::Color state =
            tag == QLatin1String("1") ? typeColor : ModuleGlobal::uiColour5_ButtonCancel;
        // Cut to a whole pixel so that the coloured fill and the picture cover the same area: a
        // picture 25 wide in a cell of 60 gives 17.5, hence 17. The fill shows through where the
        // picture is transparent.
        const int left = static_cast<int>(std::trunc(cell.width() / 2.0 - eye.width() / 2.0));
        p.fillRect(QRect(left, 4, eye.width(), eye.height()), kitColor(state));
        p.drawPixmap(left, 4, eye);
        break;
    }
    case 2:
    case 3: {
        QString name;
        double transparency = 0.0;
        if (column == 2) {
            const bool unlocked = CellTag(row, column).isValid() && tag == QLatin1String("1");
            name = unlocked ? QStringLiteral("iconsUnlockTIFF") : QStringLiteral("iconsLockTIFF");
            transparency = unlocked ? 65.0 : 0.0;
        } else if (tag == kBroadcastMark) {
            name = QStringLiteral("iconsSyncBroadcastTIFF");
        } else if (tag == kListenMark) {
            name = QStringLiteral("iconsSyncListenTIFF");
        } else {
            // "-" and unknown sync values share this picture, dimmed to an opacity of 0.35 like
            // the unlocked icon.
            name = QStringLiteral("iconsSyncTIFF");
            transparency = 65.0;
        }
        const QPixmap& picture = MarkerSettingsPictures::picture(name);
        p.setOpacity((100.0 - transparency) / 100.0);
        p.drawPixmap(QPointF(cell.width() / 2.0 - picture.width() / 2.0, 4), picture);
        p.setOpacity(1.0);
        break;
    }
    case 4:
        for (int x : {24, 29, 34})
            KitPaint::fillOval(p, QRectF(x, 19, 3, 3), kitColor(ModuleGlobal::cTextColor));
        break;
    default:
        break;
    }
}

void lbMarkerSettingsList::paintCellText(QPainter& p, int row, int column, const QRect& cell) {
    if (column != 0)
        return;
    const qint64 id = RowTag(row).toLongLong();
    const MarkerLookup::TypeValues& type = MarkerLookup::markerType(id);
    const QColor color = kitColor(type.color);
    const QString shape = type.shape;
    ModuleGlobal::log(QStringLiteral("Shape to draw = ") + shape);
    // With the default sizes the shape fills x 6 to 16 and y 10 to 20, clear of the name, which
    // starts at 25. An unknown or empty shape name ends in the last branch, a five-cornered
    // polygon pointing down.
    const double X = paddingX + buttonGap;
    const double T = topY();
    const double S = sizeOfGraphic();
    const double H = sizeHalfOfGraphic();
    if (shape == QLatin1String("Triangle"))
        KitPaint::fillPolygon(p, {{X, T}, {X + S, T}, {X + H, T + S}}, color);
    else if (shape == QLatin1String("Circle"))
        KitPaint::fillOval(p, QRectF(X, T, S, S), color);
    else if (shape == QLatin1String("Square"))
        KitPaint::fillRect(p, QRectF(X, T, S, S), color);
    else
        KitPaint::fillPolygon(p, {{X, T}, {X + S, T}, {X + S, T + H}, {X + H, T + S}, {X, T + H}}, color);
    const QFont font = KitFont::named(14);
    // simplified() turns line breaks into spaces so the name stays on one line. In a cell of 130
    // it gets 103 pixels, which leaves 2 free at the right edge.
    KitPaint::text(
        p, font, 25, KitPaint::baselineCentred(font, cell.height()),
        QFontMetrics(font).elidedText(mRows[row].name.simplified(), Qt::ElideRight, cell.width() - 27),
        color);
}

// ---- mouse ----

void lbMarkerSettingsList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    ModuleGlobal::log(QStringLiteral("MouseDown x=") + QString::number(pos.x()) + QStringLiteral(" y=") +
                      QString::number(pos.y()));
    const int clickedColumn = whatColumnWasClicked(pos.x());
    ModuleGlobal::log(QStringLiteral("mousedown in column ") + QString::number(clickedColumn));
    // Decided afresh at each left press; when off, mPressRow becomes -1 and mouseMoveEvent cannot
    // start a drag.
    AllowRowReordering = clickedColumn == 0;
    const int row = rowAt(pos.y());
    const int column = columnAt(pos.x());
    mPressRow = AllowRowReordering ? row : -1;
    mPressPos = pos;
    mDragging = false;
    if (row >= 0 && column >= 0) {
        const QRect cell = cellRect(row, column);
        // Sent after the press state is set, so a slot that calls DrawRows can still clear it. The
        // position is relative to the cell: a press at 150, 40 in an unscrolled list reports row
        // 1, column 1, x 20, y 10.
        emit CellClick(row, column, pos.x() - cell.left(), pos.y() - cell.top());
    }
}

void lbMarkerSettingsList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseMove(pos.x(), pos.y());
    if (!(event->buttons() & Qt::LeftButton) || mPressRow < 0 || mPressRow >= mRows.size())
        return;
    if (!mDragging) {
        // Until the pointer has travelled the platform's drag distance the press remains a click,
        // so a slightly unsteady hand moves no row.
        if ((pos - mPressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        std::optional<QPixmap> picture;
        if (onDragRow)
            picture = onDragRow(mPressRow);
        // A missing callback or an empty answer refuses the drag. Clearing mPressRow keeps the
        // owner from being asked again at every further move of the same press.
        if (!picture) {
            mPressRow = -1;
            return;
        }
        // A null pixmap still starts the drag, but paintEvent then draws neither the picture nor
        // the target line.
        mDragPicture = *picture;
        mDragging = true;
    }
    mDragPos = pos;
    viewport()->update();
}

void lbMarkerSettingsList::mouseReleaseEvent(QMouseEvent* event) {
    const bool dropped = mDragging && event->button() == Qt::LeftButton;
    // Kept before the reset below, since moveRow still needs the source row after the drag state
    // is cleared.
    const int from = mPressRow;
    mDragging = false;
    mPressRow = -1;
    if (!dropped)
        return;
    const int under = rowAt(event->position().toPoint().y());
    // A drop above the first row goes to the top, one below the last row to the end.
    const int to = under < 0 ? (event->position().y() < 0 ? 0 : RowCount() - 1) : under;
    moveRow(from, to);
    viewport()->update();
    // Also sent when the row was dropped on its own place and moveRow changed nothing.
    emit DropObject();
}

void lbMarkerSettingsList::moveRow(int from, int to) {
    if (from < 0 || from >= mRows.size() || to < 0 || to >= mRows.size() || from == to)
        return;
    // The target is the index after the move: moving 0 to 2 turns A B C D into B C A D.
    // QList::move requires both indexes to be valid, hence the check above.
    mRows.move(from, to);
}
