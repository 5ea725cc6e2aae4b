/*
 * Paints a two-row picker, colours in row 0 and shapes in row 1, and reports left clicks by cell.
 * Each cell has a text tag: DrawRows fills in the colour and shape names, and a cell whose tag is
 * replaced by the chosen mark is painted with an outline. A click only emits CellClick; marking
 * the cell and writing the record are left to the callers of setCellTag and UpdateDBRecord.
 * DrawRows also sets the row count that the tag methods, painting and clicks check against.
 */
#include "markertypes/lbMarkerSettingsDetails.h"

#include "controls/Appearance.h"
#include "controls/KitColor.h"
#include "controls/KitPaint.h"
#include "core/global/ModuleGlobal.h"
#include "markertypes/MarkerTypeRecord.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Indexed by column. The names must stay in step with cases 2 to 5 in paintEvent; an empty name is
// a column without a shape.
const char* const kShapes[lbMarkerSettingsDetails::kColumns] = {
    "", "", "Triangle", "Circle", "Square", "SquarePoint", "", ""};
// This mark overwrites the name in the tag, so the name of a chosen cell has to come from
// colorNameOfColumn or shapeNameOfColumn.
const QString kChosen = QStringLiteral("chosen");
} // namespace

lbMarkerSettingsDetails::lbMarkerSettingsDetails(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString lbMarkerSettingsDetails::colorNameOfColumn(int column) {
    // This check also guards the palette, which needs at least kColumns entries.
    if (column < 0 || column >= kColumns)
        return {};
    return QLatin1String(ModuleGlobal::kMarkerPalette[column].name);
}

QString lbMarkerSettingsDetails::shapeNameOfColumn(int column) {
    if (column < 0 || column >= kColumns)
        return {};
    return QLatin1String(kShapes[column]);
}

void lbMarkerSettingsDetails::DrawRows() {
    // Wipes the chosen marks too, so a selection has to be set again after each DrawRows.
    for (auto& row : mTags)
        for (QString& tag : row)
            tag.clear();
    mRowCount = 2;
    for (int c = 0; c < kColumns; ++c) {
        mTags[0][c] = colorNameOfColumn(c);
        mTags[1][c] = shapeNameOfColumn(c);
    }
    // Emptied first, or a second call would append another set of widths.
    columnWidthArray.clear();
    for (int c = 0; c < kColumns; ++c)
        columnWidthArray << 40;
    update();
}

bool lbMarkerSettingsDetails::UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                                             const QString& newStringValue, qint64 newIntegerValue) {
    return MarkerTypeRecord::updateColumn(dbIndexID, columnToUpdate, newStringValue, newIntegerValue);
}

// Adds up widths until x lies left of an edge: for x 95 the edges 40, 80 and 120 give column 2.
// Beyond the last edge, or with no widths, the answer is 0, so it cannot tell a miss from the
// first column.
int lbMarkerSettingsDetails::whatColumnWasClicked(int x) const {
    int edge = 0;
    for (int i = 0; i < columnWidthArray.size(); ++i) {
        edge += columnWidthArray[i];
        if (x < edge)
            return x < 0 ? 0 : i;
    }
    return 0;
}

QString lbMarkerSettingsDetails::CellTag(int row, int column) const {
    if (row < 0 || row >= mRowCount || column < 0 || column >= kColumns)
        return {};
    return mTags[row][column];
}

// Ignores a cell outside the grid and does not repaint; the caller has to call update() for a new
// mark to show.
void lbMarkerSettingsDetails::setCellTag(int row, int column, const QString& tag) {
    if (row < 0 || row >= mRowCount || column < 0 || column >= kColumns)
        return;
    mTags[row][column] = tag;
}

QRect lbMarkerSettingsDetails::cellRect(int row, int column) const {
    // Before DrawRows has set the widths, the columns share the widget's width evenly; afterwards
    // each is 40, so column 2 starts at x 80.
    const int w = columnWidthArray.isEmpty() ? width() / kColumns : 40;
    return QRect(column * w, row * DefaultRowHeight, w, DefaultRowHeight);
}

void lbMarkerSettingsDetails::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ModuleGlobal::ForceDarkModeAlways || systemIsInDarkMode();
    const QColor background = kitColor(dark ? ModuleGlobal::uiColour2_DarkWindowBackground
                                            : ModuleGlobal::uiColour3_LightWindowBackground1);
    p.fillRect(rect(), background);
    const QColor outline = kitColor(ModuleGlobal::cTextColor);
    const QColor shapeFill = kitColor(ModuleGlobal::cTextColor, 50);
    // Shapes are laid out in cell coordinates inside a square of side S whose top left corner is
    // (P, T); H places the middle points.
    const double P = paddingX;
    const double S = sizeOfGraphic();
    const double H = sizeHalfOfGraphic();
    const double T = topY();
    for (int row = 0; row < mRowCount; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Saved for each cell, so that neither the shift to its corner nor a pen or brush set
            // by a shape carries over to the next one.
            p.save();
            p.translate(cellRect(row, column).topLeft());
            const bool chosen = mTags[row][column] == kChosen;
            if (row == 0) {
                // 20 wide in a column of 40, which leaves 10 on either side.
                const QRectF swatch(10, 10, 20, 20);
                KitPaint::fillRoundRect(p, swatch, 5, 5,
                                        kitColor(ModuleGlobal::kMarkerPalette[column].color));
                if (chosen)
                    KitPaint::strokeRoundRect(p, swatch, 5, 5, outline, 2.0);
            } else {
                // One routine for both passes keeps fill and outline on the same geometry. The
                // outline must come second: it is 2 wide and centred on the edge, so a later fill
                // would tint its inner half.
                const auto draw = [&](const QColor& color, bool stroke) {
                    switch (column) {
                    case 2:
                        if (stroke) {
                            QPainterPath path;
                            path.moveTo(P, T);
                            path.lineTo(P + S, T);
                            // Y grows downwards, so the triangle stands on its tip.
                            path.lineTo(P + H, T + S);
                            path.closeSubpath();
                            p.strokePath(path, QPen(color, 2.0));
                        } else {
                            KitPaint::fillPolygon(p, {{P, T}, {P + S, T}, {P + H, T + S}}, color);
                        }
                        break;
                    case 3:
                        if (stroke)
                            KitPaint::strokeOval(p, QRectF(P, T, S, S), color, 2.0);
                        else
                            KitPaint::fillOval(p, QRectF(P, T, S, S), color);
                        break;
                    case 4:
                        if (stroke) {
                            p.setPen(QPen(color, 2.0));
                            p.setBrush(Qt::NoBrush);
                            p.drawRect(QRectF(P, T, S, S));
                        } else {
                            KitPaint::fillRect(p, QRectF(P, T, S, S), color);
                        }
                        break;
                    // Straight sides down to half height, then two slopes that meet in a point at
                    // the bottom centre.
                    case 5:
                        if (stroke) {
                            QPainterPath path;
                            path.moveTo(P, T);
                            path.lineTo(P + S, T);
                            path.lineTo(P + S, T + H);
                            path.lineTo(P + H, T + S);
                            path.lineTo(P, T + H);
                            path.closeSubpath();
                            p.strokePath(path, QPen(color, 2.0));
                        } else {
                            KitPaint::fillPolygon(
                                p, {{P, T}, {P + S, T}, {P + S, T + H}, {P + H, T + S}, {P, T + H}}, color);
                        }
                        break;
                    // Columns without a shape stay empty, even when their tag is the chosen mark.
                    default:
                        break;
                    }
                };
                draw(shapeFill, false);
                if (chosen)
                    draw(outline, true);
            }
            p.restore();
        }
    }
}

void lbMarkerSettingsDetails::mousePressEvent(QMouseEvent* event) {
    // Every press is logged, including those of other buttons that are dropped below.
    const QPoint pos = event->position().toPoint();
    ModuleGlobal::log(QStringLiteral("MouseDown x=") + QString::number(pos.x()) + QStringLiteral(" y=") +
                      QString::number(pos.y()));
    ModuleGlobal::log(QStringLiteral("mousedown in column ") +
                      QString::number(whatColumnWasClicked(pos.x())));
    // Negative positions must go before the division, which rounds towards zero: -5 / 40 is 0 and
    // would count as the first column.
    if (event->button() != Qt::LeftButton || mRowCount == 0 || pos.x() < 0 || pos.y() < 0)
        return;
    // The 40 has to match the width in DrawRows and cellRect: x 95 gives column 2. A click right
    // of the last column is dropped here, whereas whatColumnWasClicked answers 0 for it.
    const int column = pos.x() / 40;
    const int row = pos.y() / DefaultRowHeight;
    if (column >= kColumns || row >= mRowCount)
        return;
    emit CellClick(row, column, pos.x(), pos.y());
}
