/*
 * Shows markers as a four-column table and turns mouse and key input into signals or calls on the
 * window's marker code. Rows are expected to stand in the same order as the window's
 * mMarkersToDraw, since a row number is used directly as an index into it. Selection is kept in
 * Qt's selection model and read and written here by whole rows. mScrollPosition is the row to
 * bring into view, while scrollPosition() is the first row actually visible; cMidScrollToPosition
 * leads from one to the other. Operations that need the window check mWindow first and do nothing
 * without it.
 */
#include "mainwindow/markers/lbMarkersList.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/preferences/KeyDictionaries.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/MarkerListDelegate.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <chrono>
#include <cmath>

namespace {
// Only the last two press times are ever compared.
constexpr int kKeptPressTimes = 8;
} // namespace

lbMarkersList::lbMarkersList(QWidget* parent) : QTableWidget(parent) {
    setColumnCount(4);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(30);
    // The floor for the row height: the default section size, which rowHeight reads back, can be
    // set down to 10.
    verticalHeader()->setMinimumSectionSize(10);
    // Fixed sections keep the user from dragging columns, so the widths set by applyColumnWidths
    // hold.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setFrameShape(QFrame::NoFrame);
    // The row separators are drawn by the list's own painting.
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table opens no cell editor of its own on a click or key.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setSortingEnabled(false);
    setWordWrap(true);
    // The scroll position is the index of the first visible row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // With tracking on, moves arrive with no button held, which MouseMove needs. The events reach
    // the list through its viewport, so that has to track as well.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The painting fills selected rows itself: no highlight of the style's.
    setStyleSheet(
        QStringLiteral("QTableWidget { background: transparent; selection-background-color: transparent; "
                       "selection-color: #E3E3E3; }"));
    setItemDelegate(new MarkerListDelegate(this));
    // Qt raises this signal for selections made by code as well as by the user.
    connect(this, &QTableWidget::itemSelectionChanged, this, &lbMarkersList::Change);
    applyColumnWidths();
}

// ---- press times ----

qint64 lbMarkersList::nowNanoseconds() {
    using namespace std::chrono;
    // Wall-clock time since the epoch; two values 250,000,000 apart are a quarter of a second
    // apart.
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// New times go to the end and the oldest leave from the front: the ninth press drops the first, so
// the latest two are always the last two entries.
void lbMarkersList::appendMouseDownTime(qint64 nanoseconds) {
    mouseDownTime.append(nanoseconds);
    while (mouseDownTime.size() > kKeptPressTimes)
        mouseDownTime.removeFirst();
}

// ---- geometry ----

int lbMarkersList::rowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

int lbMarkersList::centreXPosOfColumn() const {
    return width() / 2;
}

// Rows count from 0, so row 2 at a height of 30 gives 3 * 30 - 15 = 75. The scroll position is not
// subtracted: the result is the place the row has when row 0 stands at the top.
int lbMarkersList::centreYPosOfRow(qint64 row) const {
    const double h = rowHeight();
    return static_cast<int>(std::trunc(static_cast<double>(row + 1) * h - h / 2.0));
}

// Picks a first visible row that puts the wanted row about a quarter of the way down. A list 600
// high with rows of 30 shows 20 rows, a quarter is 5, and row 12 gives 7. Row 3 gives -2, which
// setScrollPosition raises to the top.
int lbMarkersList::cMidScrollToPosition() const {
    const int h = rowHeight();
    // Guards the division below against a row height of 0.
    if (h <= 0)
        return static_cast<int>(mScrollPosition);
    const int rowsPerPage = static_cast<int>(std::trunc(static_cast<double>(height()) / h));
    const double quarter = rowsPerPage / 4.0;
    return static_cast<int>(std::trunc(static_cast<double>(mScrollPosition) - quarter));
}

int lbMarkersList::scrollPosition() const {
    return verticalScrollBar()->value();
}

void lbMarkersList::setScrollPosition(int firstVisibleRow) {
    // Rows added since the last layout count at once.
    updateGeometries();
    // Below 0 shows the top; beyond the end shows the end.
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(firstVisibleRow, bar->minimum(), std::max(bar->minimum(), bar->maximum())));
}

// The third column takes what is left: a list 600 wide gives 90, 105, 358 and 27, which is 580 in
// all and leaves 20 free. At 242 or less it shrinks to 0 and never goes negative.
QList<int> lbMarkersList::columnWidthsFor(int listWidth) {
    return {90, 105, std::max(0, listWidth - 242), 27};
}

void lbMarkersList::applyColumnWidths() {
    const QList<int> widths = columnWidthsFor(width());
    for (int c = 0; c < widths.size(); ++c)
        setColumnWidth(c, widths[c]);
}

// ---- selection by row ----

bool lbMarkersList::isRowSelected(int row) const {
    if (row < 0 || row >= rowCount())
        return false;
    return selectionModel()->isRowSelected(row, QModelIndex());
}

// Adds or removes one row and leaves the rest of the selection as it is. The Rows flag widens the
// single cell index to the whole row. A row out of range is ignored, unlike in
// setSelectedRowIndex, where it clears the selection.
void lbMarkersList::setRowSelected(int row, bool selected) {
    if (row < 0 || row >= rowCount())
        return;
    selectionModel()->select(model()->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
}

// Gives the topmost selected row: with 3 and 5 selected the answer is 3, so an arrow step starts
// from there.
int lbMarkersList::selectedRowIndex() const {
    for (int row = 0; row < rowCount(); ++row)
        if (isRowSelected(row))
            return row;
    return -1;
}

void lbMarkersList::setSelectedRowIndex(int row) {
    if (row < 0 || row >= rowCount()) {
        clearSelection();
        return;
    }
    // Changes the selection only; the selection model's current index stays where it was.
    selectionModel()->select(model()->index(row, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<int> lbMarkersList::selectedRows() const {
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        if (isRowSelected(row))
            rows << row;
    return rows;
}

QString lbMarkersList::cellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

// Creates the cell's item when there is none; the table then owns it. An item made here carries no
// tag, so rowTag gives 0 for a new column 0 cell until one is set.
void lbMarkersList::setCellText(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    if (QTableWidgetItem* cell = item(row, column))
        cell->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

// The tag is kept as user data on the item in column 0; 0 also stands for a missing row or item.
qint64 lbMarkersList::rowTag(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->data(Qt::UserRole).toLongLong() : 0;
}

// ---- operations ----

bool lbMarkersList::_EditSelectAll_Action() {
    if (!mWindow)
        return true;
    mWindow->markers().selectAllMarkers();
    return true;
}

// Handles both directions: "Down" in any letter case steps down, any other text steps up. The new
// row is selected, scrolled into view and stored, then the movie and the timeline move to its
// marker.
void lbMarkersList::ArrowKeyUpAction(const QString& direction) {
    if (!mWindow)
        return;
    Window1& w = *mWindow;
    const auto& markers = w.state().mMarkersToDraw;
    // The shorter of the markers and the rows sets the limit, so n is valid for both. If either is
    // empty, last is -1 and nothing is selected.
    const int last = std::min(static_cast<int>(markers.size()), rowCount()) - 1;
    const bool down = direction.compare(QLatin1String("Down"), Qt::CaseInsensitive) == 0;
    const int s = selectedRowIndex();
    int n = -1;
    // With no selection the playhead decides. For markers at 2, 5 and 9 seconds and the playhead
    // at 6, Down takes 9 and Up takes 5. This relies on the markers being in order of time.
    if (s < 0) {
        const double playhead = w.state().mPlayheadPositionInSeconds;
        if (down) {
            for (int i = 0; i <= last; ++i)
                if (markers[i]->markerPositionSeconds >= playhead) {
                    n = i;
                    break;
                }
        } else {
            for (int i = last; i >= 0; --i)
                if (markers[i]->markerPositionSeconds <= playhead) {
                    n = i;
                    break;
                }
        }
        // No marker lies in that direction, so selection and playhead stay put.
        if (n < 0)
            return;
    } else if (down) {
        // At either end the step stays on the same row, and the playhead still goes to its marker.
        n = s < last ? s + 1 : last;
    } else {
        n = s > 0 ? s - 1 : 0;
    }
    // Catches a selected row beyond the markers: with row 5 selected and last = 3, Up gives 4 and
    // stops here, while Down was already held to 3.
    if (n < 0 || n > last)
        return;
    // A selection made by code: stored below, not by the change handling.
    setSelectedRowIndex(n);
    // Set first, because cMidScrollToPosition works from it.
    mScrollPosition = n;
    setScrollPosition(cMidScrollToPosition());
    w.markers().SaveSelectedMarkersToClass();
    const double position = markers[n]->markerPositionSeconds;
    w.transport().UpdateMoviePosition(position);
    w.form().canvasTimelineScrollbar->ScrollToPosition(position, w.transport().lengthOfClip());
    w.form().canvasTimeline1->update();
}

// Works in global screen coordinates and leaves the result in popupLeftX and popupTopY. Without a
// window or central widget both keep their old values.
void lbMarkersList::popupLocationSetter() {
    if (!mWindow)
        return;
    QWidget* content = mWindow->centralWidget();
    if (!content)
        return;
    const QPoint windowTopLeft = content->mapToGlobal(QPoint(0, 0));
    // Qt's mapTo requires content to be an ancestor of this list.
    const QPoint listTopLeft = mapTo(content, QPoint(0, 0));
    const int windowWidth = content->width();
    const int windowHeight = content->height();

    // With the window at 100, the list 50 below it and row 2 centred at 75, this gives 100 + 50 +
    // 75 + 10 = 235. In a window 700 high the limit is 100 + 700 - 60 = 740.
    qint64 top = windowTopLeft.y() + listTopLeft.y() + centreYPosOfRow(mRow) + 10;
    if (top > windowTopLeft.y() + windowHeight - 60)
        top = windowTopLeft.y() + windowHeight - 60;
    // 145 is half of the 290 used in the limit below, so a span of 290 starting here is centred on
    // the list, and at the limit it ends at the window's right edge.
    qint64 left = static_cast<qint64>(
        std::trunc(static_cast<double>(windowTopLeft.x() + listTopLeft.x() + centreXPosOfColumn()) - 145.0));
    if (left > windowTopLeft.x() + windowWidth - 290)
        left = windowTopLeft.x() + windowWidth - 290;
    popupLeftX = left;
    popupTopY = top;
}

void lbMarkersList::Process_BatchRename() {
    if (mWindow)
        mWindow->markers().Process_BatchRename();
}

void lbMarkersList::Process_DeleteMarker(const QList<int>& rows, bool reselect) {
    if (mWindow)
        mWindow->markers().Process_DeleteMarker(rows, reselect);
}

// Takes NOTE and FADE in any letter case. Unlike the marker-type bar's method of the same name, it
// has no integer to fall back on, so an empty value is passed on as text.
bool lbMarkersList::UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                                   const QString& newStringValue) {
    ModuleGlobal::log(QStringLiteral("UPDATE DB RECORD: dbIndexID: ") + dbIndexID +
                      QStringLiteral(", columnToUpdate ") + columnToUpdate +
                      QStringLiteral(", Optional newStringValue ") + newStringValue);
    // The column name goes into the statement, so only the text columns
    // the list edits are taken; the value and the ID are bound.
    QString statement;
    if (columnToUpdate.compare(QLatin1String("NOTE"), Qt::CaseInsensitive) == 0)
        statement = QStringLiteral("UPDATE MARKERS SET NOTE = ? WHERE ID = ?");
    else if (columnToUpdate.compare(QLatin1String("FADE"), Qt::CaseInsensitive) == 0)
        statement = QStringLiteral("UPDATE MARKERS SET FADE = ? WHERE ID = ?");
    else {
        ModuleGlobal::log(QStringLiteral("UPDATE DB RECORD: refused column ") + columnToUpdate);
        return false;
    }
    bool ok = false;
    const qint64 id = dbIndexID.toLongLong(&ok);
    // An ID that is not a whole number stops here, before the write and the change flags.
    if (!ok)
        return false;
    const bool written = ModuleDatabase::dbaUpdateSQL(statement, {QVariant(newStringValue), QVariant(id)});
    App().SaveNeeded = true;
    ModuleGlobal::AutoBackupChangesToSave = true;
    return written;
}

// ---- events ----

void lbMarkersList::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseDown(pos.x(), pos.y());
    // Below the last row the index is invalid, so such a press raises MouseDown without CellClick.
    // Both signals go out before the base class changes the selection, so listeners still see the
    // old one.
    const QModelIndex index = indexAt(pos);
    if (index.isValid())
        emit CellClick(index.row(), index.column(), pos.x(), pos.y());
    // Not handled: the list selects the row (and raises Change).
    QTableWidget::mousePressEvent(event);
}

void lbMarkersList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click counts as a press of its own.
    const QPoint pos = event->position().toPoint();
    emit MouseDown(pos.x(), pos.y());
    emit DoubleClick();
    // The base class is not called, so the table's own double-click handling does not run, and no
    // CellClick is raised for this second press.
    event->accept();
}

void lbMarkersList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseMove(pos.x(), pos.y());
    // The base class still gets the move, as it extends the selection while a button is held.
    QTableWidget::mouseMoveEvent(event);
}

void lbMarkersList::leaveEvent(QEvent* event) {
    emit MouseExit();
    QTableWidget::leaveEvent(event);
}

void lbMarkersList::contextMenuEvent(QContextMenuEvent* event) {
    // Passes the position twice: within the list for finding the row, and on the screen for
    // placing a menu. Accepting the event keeps it from going on to the parent.
    emit ConstructContextualMenu(event->pos().x(), event->pos().y(), event->globalPos());
    event->accept();
}

void lbMarkersList::keyPressEvent(QKeyEvent* event) {
    // 0 stands for no usable code; such a key skips the marker code and goes straight on to the
    // window.
    qint64 code = 0;
    switch (event->key()) {
    case Qt::Key_Backspace:
        // Backspace and Delete get their ASCII codes, 8 and 127, here and do not go through
        // KeyCodeFromQtKey.
        code = 8;
        break;
    case Qt::Key_Delete:
        code = 127;
        break;
    default:
        code = ModuleGlobal::KeyCodeFromQtKey(event->key(), event->text());
        break;
    }
    // The list never types ahead or moves its own cursor: a key it does not
    // answer goes on to the window (digits are marker-type shortcuts).
    if (mWindow && code != 0 && mWindow->markers().ListboxMarkers_KeyDown(code)) {
        event->accept();
        return;
    }
    // An ignored key event is offered by Qt to the parent widget. The base class is left out on
    // purpose of this routing, as it would act on arrows and letters itself.
    event->ignore();
}

void lbMarkersList::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    // Only the third column changes: growing from 600 to 700 takes it from 358 to 458.
    applyColumnWidths();
}
