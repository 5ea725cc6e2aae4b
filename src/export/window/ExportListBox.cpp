/*
 * A table list that stores what it knows about a row in its items and paints the cells itself.
 * Text, tags, tick state and text offsets live in item data, and the accessors quietly do nothing,
 * or return an empty value, for a cell that does not exist. The delegate hands each cell to
 * paintCell, which reads that data back. applyColumnWidths sets the header sections and also fills
 * columnWidthArray, on which the column lookups depend, so it must run before them. Mouse handling
 * pairs each release with a press and can turn a click that closed an entry into a normal cell
 * click.
 */
#include "export/window/ExportListBox.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/ExportSettings.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

// The roles are distinct because the item in column 0 can carry a row tag, a cell tag and an
// offset at the same time.
constexpr int kRowTagRole = Qt::UserRole + 1;
constexpr int kCellTagRole = Qt::UserRole + 2;
constexpr int kOffsetRole = Qt::UserRole + 3;

// Draws every cell through the list, which paints background, shape, text
// and tick itself: no selection highlight, no focus frame.
class ExportListDelegate : public QStyledItemDelegate {
public:
    // The list is the parent and so deletes the delegate; setItemDelegate does not take ownership.
    explicit ExportListDelegate(ExportListBox* list) : QStyledItemDelegate(list), mList(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        mList->paintCell(*painter, option.rect, index.row(), index.column());
    }

private:
    ExportListBox* mList;
};

} // namespace

ExportListBox::ExportListBox(int tickColumn, QWidget* parent)
    : QTableWidget(0, kColumns, parent), mTickColumn(tickColumn) {
    for (int c = 0; c < kColumns; ++c) {
        mAlignment[c] = Qt::AlignLeft;
        mOffset[c] = 0;
    }
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // With the style's own minimum the header would widen narrow columns, and they would no longer
    // match columnWidthArray.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(false);
    setFocusPolicy(Qt::ClickFocus);
    setWordWrap(false);
    setItemDelegate(new ExportListDelegate(this));
    setFont(KitFont::named(14));
}

// Adds up widths until x lies left of a right edge. With widths 30 and 100, x = 29 gives 0 and x =
// 30 gives 1. A position past the last column also gives 0, so the result alone does not tell it
// from the first column.
int ExportListBox::whatColumnWasClicked(int x) const {
    int edge = 0;
    for (int c = 0; c < columnWidthArray.size(); ++c) {
        edge += columnWidthArray.at(c);
        if (x < edge)
            return c;
    }
    return 0;
}

// Takes the column's right edge and goes back half its width: with widths 30 and 101, column 1
// gives 131 - 50.5 = 80.5, cut to 80. A negative column gives 0, one past the end the sum of all
// widths.
int ExportListBox::centreXPosOfColumn(int column) const {
    int sum = 0;
    for (int c = 0; c <= column && c < columnWidthArray.size(); ++c)
        sum += columnWidthArray.at(c);
    const int width = column >= 0 && column < columnWidthArray.size() ? columnWidthArray.at(column) : 0;
    return static_cast<int>(std::trunc(sum - width / 2.0));
}

// Counted from the top of row 0; the scroll position is not taken into account.
int ExportListBox::centreYPosOfRow(int row) const {
    return static_cast<int>(std::trunc((row + 1) * kRowHeight - kRowHeight / 2.0));
}

int ExportListBox::addRow() {
    const int row = rowCount();
    insertRow(row);
    // Every cell gets its item at once, because the setters below skip a cell without one. The
    // table owns the items.
    for (int c = 0; c < kColumns; ++c) {
        auto* item = new QTableWidgetItem();
        // Without the user-checkable flag Qt does not toggle the check state on a click, so ticks
        // change only through setTicked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, c, item);
    }
    return row;
}

QTableWidgetItem* ExportListBox::cell(int row, int column) const {
    return item(row, column);
}

// The tag sits on the item in column 0 and so goes away with its row.
QString ExportListBox::rowTag(int row) const {
    const QTableWidgetItem* it = cell(row, 0);
    return it ? it->data(kRowTagRole).toString() : QString();
}

void ExportListBox::setRowTag(int row, const QString& tag) {
    if (QTableWidgetItem* it = cell(row, 0))
        it->setData(kRowTagRole, tag);
}

QString ExportListBox::cellText(int row, int column) const {
    const QTableWidgetItem* it = cell(row, column);
    return it ? it->text() : QString();
}

void ExportListBox::setCellText(int row, int column, const QString& text) {
    if (QTableWidgetItem* it = cell(row, column))
        it->setText(text);
}

QString ExportListBox::cellTag(int row, int column) const {
    const QTableWidgetItem* it = cell(row, column);
    return it ? it->data(kCellTagRole).toString() : QString();
}

void ExportListBox::setCellTag(int row, int column, const QString& tag) {
    if (QTableWidgetItem* it = cell(row, column))
        it->setData(kCellTagRole, tag);
}

void ExportListBox::setCellToolTip(int row, int column, const QString& tip) {
    if (QTableWidgetItem* it = cell(row, column))
        it->setToolTip(tip);
}

// Takes the place of the column's offset for this cell. An offset of 0 counts too, since paintCell
// asks only whether a value was set.
void ExportListBox::setCellAlignmentOffset(int row, int column, int offset) {
    if (QTableWidgetItem* it = cell(row, column))
        it->setData(kOffsetRole, offset);
}

void ExportListBox::setColumnAlignment(int column, Qt::Alignment alignment, int offset) {
    // Guards the fixed arrays, which have kColumns elements.
    if (column < 0 || column >= kColumns)
        return;
    mAlignment[column] = alignment;
    mOffset[column] = offset;
}

bool ExportListBox::isTicked(int row) const {
    const QTableWidgetItem* it = cell(row, mTickColumn);
    // A cell whose state was never set has no value here, reads as 0 and counts as not ticked.
    return it && it->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void ExportListBox::setTicked(int row, bool ticked) {
    if (QTableWidgetItem* it = cell(row, mTickColumn))
        it->setData(Qt::CheckStateRole, ticked ? Qt::Checked : Qt::Unchecked);
}

int ExportListBox::tickedCount() const {
    int n = 0;
    for (int r = 0; r < rowCount(); ++r)
        if (isTicked(r))
            ++n;
    return n;
}

QString ExportListBox::applyColumnWidths(const QList<int>& widths) {
    columnWidthArray = widths;
    QStringList parts;
    int sum = 0;
    for (int w : widths) {
        parts << QString::number(w);
        sum += w;
    }
    const QString text = parts.join(QStringLiteral(", "));
    ModuleGlobal::log(text);
    ModuleGlobal::log(QString::number(sum));
    // Columns without a width in the list shrink to 0 and so disappear.
    for (int c = 0; c < kColumns; ++c)
        horizontalHeader()->resizeSection(c, c < widths.size() ? widths.at(c) : 0);
    return text;
}

// Reads the number at the start of the text and cuts its fraction: "12.7 s" gives 12, "-3.9" gives
// -3, "abc" gives 0. Exponents are not read, so "2e3" gives 2.
qint64 ExportListBox::numberOf(const QString& text) {
    static const QRegularExpression leading(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch())
        return 0;
    const double value = m.captured(0).trimmed().toDouble();
    // Within this limit a double holds whole numbers exactly and the cast cannot overflow; larger
    // values give 0.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15)
        return 0;
    return static_cast<qint64>(std::trunc(value));
}

// The fallback is one object for the whole process, used while no global settings exist. Ask again
// instead of keeping the reference, since a later call can return the other object.
ExportSettings& ExportListBox::settings() {
    static ExportSettings fallback;
    return ModuleGlobal::currentExportSettings ? *ModuleGlobal::currentExportSettings : fallback;
}

void ExportListBox::repaintNow() {
    // repaint draws before it returns, where update would wait for the event loop, so the change
    // shows even while the caller goes on working.
    viewport()->repaint();
}

void ExportListBox::clearRows() {
    // Deletes the items with their tags and ticks; column widths, alignments and offsets stay.
    setRowCount(0);
    setFont(KitFont::named(14));
}

void ExportListBox::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    ModuleGlobal::log(QStringLiteral("MouseDown x=") + QString::number(at.x()) + QStringLiteral(" y=") +
                      QString::number(at.y()));
    ModuleGlobal::log(QStringLiteral("mousedown in column ") + QString::number(whatColumnWasClicked(at.x())));
    mPressed = true;
    QTableWidget::mousePressEvent(event);
}

void ExportListBox::mouseReleaseEvent(QMouseEvent* event) {
    // The view would take a lone release over the cell of its last press for
    // a click on it, and open that cell's entry a second time.
    if (!std::exchange(mPressed, false)) {
        event->accept();
        return;
    }
    QTableWidget::mouseReleaseEvent(event);
}

void ExportListBox::keyPressEvent(QKeyEvent* event) {
    // Typed text stops here; other keys (Escape, shortcuts) go on to the window.
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        event->accept();
        return;
    }
    // The table's own key handling is not called, so arrow keys do not move the current row here;
    // an ignored event goes on to the parent widget.
    event->ignore();
}

void ExportListBox::passOnClickThatClosedEntry(QWidget* window) {
    // The click that took the focus from the entry made this window the
    // active one; a move to another program leaves it inactive.
    if (!window || !window->isActiveWindow())
        return;
    // The pointer is still where the user clicked.
    const QPoint at = QCursor::pos();
    ExportListBox* list = nullptr;
    // Climbs from the innermost widget under the pointer, such as a viewport, to the list that
    // holds it, and stops at the window's edge.
    for (QWidget* w = QApplication::widgetAt(at); w && !list; w = w->isWindow() ? nullptr : w->parentWidget())
        list = qobject_cast<ExportListBox*>(w);
    if (!list || list->window() != window)
        return;
    const QPoint local = list->viewport()->mapFromGlobal(at);
    // A point inside the list can still lie outside its viewport, for instance on the scroll bar,
    // and is then not a cell click.
    if (!list->viewport()->rect().contains(local))
        return;
    const QModelIndex index = list->indexAt(local);
    if (!index.isValid() || !list->opensEntry(index.column()))
        return;
    // Handled as a click of its own once the closed entry's call has
    // returned: from the window's click handler, like any other click.
    QTimer::singleShot(0, list, [list, row = index.row(), column = index.column()] {
        // Rows may have gone before the timer fires. The list is the timer's context object, so
        // the call is dropped if the list itself is destroyed first.
        if (row < list->rowCount())
            emit list->cellClicked(row, column);
    });
}

void ExportListBox::drawTick(QPainter& p, int w, int h, bool ticked) const {
    const double size = 16;
    // Centred in the cell: at 30 by 24 the box starts at (7, 4), and the tick runs from (11, 12)
    // through (14, 16) to (19.5, 8).
    const QRectF box((w - size) / 2.0, (h - size) / 2.0, size, size);
    if (ticked) {
        KitPaint::fillRoundRect(p, box, 6, 6, kitColor(ModuleGlobal::uiColour4_ButtonSave));
        QPainterPath mark;
        mark.moveTo(box.left() + 4, box.center().y());
        mark.lineTo(box.left() + 7, box.bottom() - 4);
        mark.lineTo(box.right() - 3.5, box.top() + 4);
        QPen pen(kitColor(ModuleGlobal::cTextColor), 2.0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(mark);
    } else {
        KitPaint::fillRoundRect(p, box, 6, 6, kitColor(ModuleGlobal::uiColour1_BlackWindowBackground, 50));
        KitPaint::strokeRoundRect(p, box, 6, 6, kitColor(ModuleGlobal::cTextColor, 40), 1.0);
    }
}

void ExportListBox::paintCell(QPainter& p, const QRect& cellRect, int row, int column) {
    p.save();
    // From here on coordinates start at the cell's own corner, and the clip keeps drawing out of
    // the neighbouring cells. The restore at the end matters because the view uses the same
    // painter for the next cell.
    p.translate(cellRect.topLeft());
    p.setClipRect(QRect(0, 0, cellRect.width(), cellRect.height()));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const int w = cellRect.width();
    const int h = cellRect.height();
    paintCellBackground(p, w, h, row, column);
    // A row number past the last row gets its background only.
    if (row < rowCount()) {
        // Called for the tick column as well; the box is then drawn over whatever it painted.
        const TextStyle style = paintCellText(p, w, h, row, column);
        if (column == mTickColumn) {
            drawTick(p, w, h, isTicked(row));
        } else {
            const QString text = cellText(row, column);
            if (!text.isEmpty()) {
                QFont font = KitFont::named(style.pixelSize, style.bold);
                const QVariant cellOffset =
                    cell(row, column) ? cell(row, column)->data(kOffsetRole) : QVariant();
                const int offset = cellOffset.isValid() ? cellOffset.toInt() : mOffset[column];
                QRect area(offset, 0, w - offset, h);
                // Centred text keeps the full width, so its centre moves by the whole offset: with
                // width 100 and offset 10 it lies at 60, where the narrower area would give 55.
                // The clip cuts what passes the cell's right edge.
                if (mAlignment[column] & Qt::AlignHCenter)
                    area = QRect(offset, 0, w, h);
                p.setFont(font);
                p.setPen(style.color);
                // Shortened to the area's width with the same font that draws it, so text that is
                // too long ends in an ellipsis.
                const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width());
                p.drawText(area, static_cast<int>(mAlignment[column] | Qt::AlignVCenter), shown);
            }
        }
    }
    p.restore();
}
