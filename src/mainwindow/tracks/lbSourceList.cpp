/*
 * Shows the stored tracks as table rows and turns mouse, key and file-drop input into calls of the
 * owner's handler functions, each tested for being set before it is called. Loading fills the rows
 * from the database and tags each with its track ID; later writes find their record through that
 * tag, not through the row's position. A row drag runs through press, move and release, which
 * share the pressed row, the target row and a dragging flag that the paint event also reads.
 * Moving a row changes only the table, and the new order reaches the database when
 * SaveRowOrderToDB runs.
 */
#include "mainwindow/tracks/lbSourceList.h"

#include "controls/KitPaint.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/tracks/Window1Tracks.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>

namespace {

const int kRowHeight = 25;
const int kPrefixColumnWidth = 42;

// Draws every cell through the list's paint handlers: the background the
// handler paints (nothing else: no selection highlight, no focus frame),
// then the cell's text in the drawing state the text handler sets.
class SourceListDelegate : public QStyledItemDelegate {
public:
    // The list is the delegate's parent as well as its source of handlers, so the pointer kept
    // here stays valid for the delegate's whole life.
    explicit SourceListDelegate(lbSourceList* list) : QStyledItemDelegate(list), mList(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row();
        const int column = index.column();
        // Each handler runs inside its own save and restore, so a pen, brush or clip set for the
        // background does not carry over into the text, nor from one cell to the next.
        painter->save();
        if (mList->CellBackgroundPaint)
            mList->CellBackgroundPaint(*painter, option.rect, row, column);
        painter->restore();

        painter->save();
        painter->setClipRect(option.rect);
        // These defaults come before the handler call so that a font or colour the handler sets
        // wins. A handler that returns true has drawn the text itself, and the drawing below is
        // skipped.
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        const bool textTaken = mList->CellTextPaint && mList->CellTextPaint(*painter, row, column);
        if (!textTaken) {
            // Prefix cells carry a right alignment from the load. Name cells carry none, so they
            // fall back to left and vertically centred.
            const QVariant align = index.data(Qt::TextAlignmentRole);
            const Qt::Alignment alignment = align.isValid() ? Qt::Alignment(align.toInt())
                                                            : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Four pixels stay free on each side, which leaves 34 of the prefix column's 42 pixels
            // for its text.
            const QRect textRect = option.rect.adjusted(4, 0, -4, 0);
            // A long name is cut before the eliding measures it.
            const QString whole = KitPaint::shownPart(painter->font(), index.data(Qt::DisplayRole).toString(),
                                                      textRect.width(), textRect.height());
            // Measured with the painter's font and not the option's, since the text handler may
            // have changed it and the cut has to match what is drawn.
            const QString text = painter->fontMetrics().elidedText(whole, Qt::ElideRight, textRect.width());
            painter->drawText(textRect, static_cast<int>(alignment | Qt::AlignVCenter), text);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base class still decides the width; only the height is forced to that of the fixed
        // rows.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(kRowHeight);
        return s;
    }

private:
    lbSourceList* mList;
};

// Builds the numbering text for the 1-based position n: for n = 3 the styles give "3.", "[3]" or
// "3 -". The flag is needed because an empty result has two meanings: "No Prefix" is a known style
// whose cells must be emptied, while an unrecognised style is not known and must leave the cells
// alone.
QString prefixFor(const QString& style, int n, bool* known) {
    const QString number = QString::number(n);
    *known = true;
    if (style == QLatin1String("No Prefix"))
        return QString();
    if (style == QLatin1String("'1.' Track Name"))
        return number + QLatin1Char('.');
    if (style == QLatin1String("'[1]' Track Name"))
        return QLatin1Char('[') + number + QLatin1Char(']');
    if (style == QLatin1String("'1-' Track Name"))
        return number + QStringLiteral(" -");
    *known = false;
    return QString();
}

} // namespace

lbSourceList::lbSourceList(QWidget* parent) : QTableWidget(parent) {
    setColumnCount(2);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    // A style's default minimum can be larger than the sizes wanted here. A minimum of 1 lets the
    // 25-pixel rows, and below the column widths, stand as set.
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own item dragging stays off because the mouse events below move the rows themselves.
    // This mode also switches off accepting drops, so setAcceptsFileDrops has to be called after
    // it to allow files.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setItemDelegate(new SourceListDelegate(this));
    viewport()->setAutoFillBackground(false);
    // The panel shows through; the selection look is the cell paint's alone.
    setStyleSheet(
        QStringLiteral("QTableWidget { background: transparent; selection-background-color: transparent; }"));
    applyColumnWidths();
}

// ---- rows ----

void lbSourceList::LoadListboxFromDB() {
    ModuleGlobal::log(QStringLiteral("Loading Sources Tracks From DB"));
    // Dropping the rows deletes their items and with them the selection, so a caller that needs a
    // selected row must select it again after the load.
    setRowCount(0);
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSet(QStringLiteral("TRACK_LIST"),
                                                           QStringLiteral("SORTING_NUMBER"), {}, {});
    int added = 0;
    if (rows) {
        for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
            const int r = rowCount();
            insertRow(r);
            auto* prefix = new QTableWidgetItem(QString());
            // The ID is kept beside the visible text, so rewriting the prefix never disturbs it.
            prefix->setData(Qt::UserRole, rows->stringColumn(QStringLiteral("ID")));
            prefix->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            prefix->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(r, 0, prefix);
            auto* name = new QTableWidgetItem(rows->stringColumn(QStringLiteral("TRACK_NAME")));
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(r, 1, name);
            ++added;
        }
    }
    // The prefix cells were created empty; their numbers are filled in only now that every row has
    // its final position.
    UpdatePrefixPreference();
    if (emptyListHint)
        emptyListHint->setVisible(added == 0);
}

void lbSourceList::UpdatePrefixPreference() {
    const QString style =
        ModuleGlobal::mPreferences ? ModuleGlobal::mPreferences->pTrackNumbering : QString();
    for (int i = 0; i < rowCount(); ++i) {
        bool known = false;
        const QString prefix = prefixFor(style, i + 1, &known);
        // The style is the same for every row, so an unknown one already ends the loop at the
        // first row and no cell is changed.
        if (!known)
            return;
        if (QTableWidgetItem* cell = item(i, 0))
            cell->setText(prefix);
    }
}

// A missing row gives an empty text, which converts to 0.
qint64 lbSourceList::rowTag(int row) const {
    return rowTagText(row).toLongLong();
}

QString lbSourceList::rowTagText(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->data(Qt::UserRole).toString() : QString();
}

QString lbSourceList::cellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

bool lbSourceList::rowIsSelected(int row) const {
    return row >= 0 && row < rowCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

QList<int> lbSourceList::selectedRowIndexes() const {
    QList<int> out;
    for (int row = 0; row < rowCount(); ++row)
        if (rowIsSelected(row))
            out << row;
    return out;
}

void lbSourceList::moveRow(int from, int to) {
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to)
        return;
    // takeItem hands the cells over to this method, so removeRow cannot delete them; setItem then
    // gives them back to the table.
    QList<QTableWidgetItem*> cells;
    for (int column = 0; column < columnCount(); ++column)
        cells << takeItem(from, column);
    removeRow(from);
    // The index counts after the removal, so no correction is needed when moving down: with rows A
    // B C D E, moving 1 to 3 first leaves A C D E, and inserting at 3 gives A C D B E.
    insertRow(to);
    for (int column = 0; column < columnCount(); ++column)
        setItem(to, column, cells[column]);
    selectOnlyRow(to);
}

void lbSourceList::selectOnlyRow(int row) {
    if (row < 0 || row >= rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex first = model()->index(row, 0);
    const QModelIndex last = model()->index(row, columnCount() - 1);
    // Going through the selection model with an explicit command keeps held Shift or Ctrl keys
    // from extending the selection.
    selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
    // The current index moves along so that later keyboard or Shift selection starts from this
    // row; NoUpdate leaves the selection just made untouched.
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

void lbSourceList::setAcceptsFileDrops(bool on) {
    // The viewport covers the rows and is what the pointer is over during a drag, so it must
    // accept drops too; Qt passes its drag events on to the list's handlers.
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
}

int lbSourceList::whatRowWasClicked(int y) const {
    if (rowCount() == 0)
        return -1;
    // A position above the list belongs to its first row.
    if (y < 0)
        return 0;
    return rowAt(y);
}

// ---- database writes ----

void lbSourceList::SaveRowOrderToDB() {
    for (int i = 0; i < rowCount(); ++i) {
        const QString tag = rowTagText(i);
        ModuleGlobal::log(QString::number(i));
        ModuleGlobal::log(QStringLiteral("Track DB IndexID = ") + tag);
        ModuleGlobal::log(QStringLiteral("Track Name = ") + cellText(i, 1));
        const RowSetPtr rows =
            ModuleDatabase::dbaReturnRowSet(QStringLiteral("TRACK_LIST"), {}, QStringLiteral("ID"), tag);
        // A row whose track is gone is skipped, but its number is still used up. With the second
        // of three missing, the others get 1 and 3, which still sort correctly.
        if (!rows || rows->isEmpty())
            continue;
        try {
            rows->editRow();
            rows->setColumn(QStringLiteral("SORTING_NUMBER"), static_cast<qint64>(i + 1));
            rows->saveRow();
            ModuleGlobal::log(QStringLiteral("Row Was Saved"));
        } catch (const DbError& e) {
            // The error is reported for this row only, and the loop goes on, so the rows after it
            // still get their numbers.
            Services::messages().standardMessageBox(QStringLiteral("DB Error: ") + e.message());
        }
    }
    ModuleDatabase::dbaReportContents(QStringLiteral("TRACK_LIST"), QStringLiteral("SORTING_NUMBER"));
    App().SaveNeeded = true;
    ModuleGlobal::AutoBackupChangesToSave = true;
    ModuleGlobal::log(QStringLiteral("------------Drag re-order done-----------------"));
}

void lbSourceList::UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                                  const QVariant& value) {
    const RowSetPtr rows =
        ModuleDatabase::dbaReturnRowSet(QStringLiteral("TRACK_LIST"), {}, QStringLiteral("ID"), dbIndexID);
    // An unknown ID returns before the end of the method, so the project is not marked as changed.
    if (!rows || rows->isEmpty()) {
        ModuleGlobal::log(QStringLiteral("**********************NOT POSSIBLE TO UPDATE"));
        ModuleGlobal::log(QStringLiteral("dbIndexID: ") + dbIndexID + QStringLiteral(", columnToUpdate ") +
                          columnToUpdate + QStringLiteral(", value ") + value.toString());
        return;
    }
    try {
        rows->editRow();
        QString written;
        // The variant's stored type picks the branch, not what it could be converted to: a bool,
        // for instance, matches none and reaches the default, where the column is not set.
        switch (value.typeId()) {
        case QMetaType::QString:
            rows->setColumn(columnToUpdate, value.toString());
            written = QStringLiteral(", Optional newStringValue ") + value.toString();
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            rows->setColumn(columnToUpdate, value.toLongLong());
            written = QStringLiteral(", Optional newIntegerValue ") + value.toString();
            break;
        case QMetaType::Double:
            rows->setColumn(columnToUpdate, value.toDouble());
            written = QStringLiteral(", Optional newDoubleValue ") +
                      QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
            break;
        default:
            break;
        }
        rows->saveRow();
        ModuleGlobal::log(QStringLiteral("UPDATE DB RECORD VARIANT: dbIndexID: ") + dbIndexID +
                          QStringLiteral(", columnToUpdate ") + columnToUpdate + written);
    } catch (const DbError& e) {
        Services::messages().standardMessageBox(QStringLiteral("DB Error: ") + e.message());
    }
    App().SaveNeeded = true;
    ModuleGlobal::AutoBackupChangesToSave = true;
}

void lbSourceList::Process_DeleteTrackSelectedRow() {
    // Does nothing while the list sits in a top-level window that is not a Window1.
    if (auto* w = qobject_cast<Window1*>(window()))
        w->tracks().Process_DeleteTrackSelectedRow();
}

// ---- geometry and painting ----

void lbSourceList::applyColumnWidths() {
    // The prefix column is 42 pixels wide and the name takes the rest.
    setColumnWidth(0, kPrefixColumnWidth);
    // The name column never drops below 1 pixel, even when the list is narrower than the prefix
    // column. A list 200 pixels wide gives it 158.
    setColumnWidth(1, std::max(1, width() - kPrefixColumnWidth));
}

void lbSourceList::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    applyColumnWidths();
}

void lbSourceList::paintEvent(QPaintEvent* event) {
    QTableWidget::paintEvent(event);
    if (!mDragging || mDropRow < 0)
        return;
    // Where the dragged row would land.
    QPainter p(viewport());
    // A row moved down ends up below the target row, so the line goes to that row's bottom edge; a
    // row moved up gets the top edge. Unscrolled, dragging row 1 to row 3 gives y = 75 + 24 = 99,
    // and row 3 to row 1 gives y = 25.
    const int y = rowViewportPosition(mDropRow) + (mDropRow > mPressRow ? rowHeight(mDropRow) - 1 : 0);
    p.fillRect(QRect(0, y - 1, viewport()->width(), 2), palette().color(QPalette::Text));
}

// ---- mouse and keys ----

int lbSourceList::dropRowAt(int y) const {
    // Positions past either end are clamped, so a drag that leaves the rows still has a target:
    // the first row above, the last below. An empty list gives -1.
    const int row = rowAt(y);
    if (row >= 0)
        return row;
    return y < 0 ? 0 : rowCount() - 1;
}

void lbSourceList::mousePressEvent(QMouseEvent* event) {
    // Set before the MouseDown handler is called, because the handler reads it.
    mouseEventTime = static_cast<qint64>(event->timestamp());
    const QPoint pos = event->position().toPoint();
    const bool contextual = event->button() == Qt::RightButton;
    // Cleared before the handler is asked, so a press that the handler takes leaves no row from
    // which a drag could start.
    mPressRow = -1;
    mDragging = false;
    if (MouseDown && MouseDown(pos.x(), pos.y(), event->modifiers(), contextual)) {
        event->accept();
        return;
    }
    // Presses with Shift or Ctrl belong to multiple selection and do not arm a drag. A press below
    // the last row stores -1, which has the same effect.
    if (event->button() == Qt::LeftButton &&
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        mPressRow = rowAt(pos.y());
    mPressPos = pos;
    QTableWidget::mousePressEvent(event);
}

void lbSourceList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (dragReorderEnabled && mPressRow >= 0 && (event->buttons() & Qt::LeftButton)) {
        // Small movements during a click stay below the desktop's drag distance and do not move a
        // row. Once the drag has begun it stays on, even if the pointer returns to where it
        // started.
        if (!mDragging && (pos - mPressPos).manhattanLength() >= QApplication::startDragDistance())
            mDragging = true;
        if (mDragging) {
            mDropRow = dropRowAt(pos.y());
            viewport()->update();
            event->accept();
            // The base class is left out during a drag, as it would otherwise change the selection
            // as the pointer passes over rows.
            return;
        }
    }
    QTableWidget::mouseMoveEvent(event);
}

void lbSourceList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (mDragging) {
        // The drag ends before any handler runs, so dragTargetRow already answers -1 inside
        // DragReorderRows and MouseUp.
        mDragging = false;
        const int from = mPressRow;
        const int to = dropRowAt(pos.y());
        mPressRow = -1;
        // A drop on the row's own place asks nobody and moves nothing. Otherwise the handler is
        // asked first, and the list moves the row only if there is no handler or it returns false.
        if (from != to && !(DragReorderRows && DragReorderRows(from, to)))
            moveRow(from, to);
        viewport()->update();
        event->accept();
    } else {
        mPressRow = -1;
        QTableWidget::mouseReleaseEvent(event);
    }
    // Runs last, after a drag as well as after a click, so the handler sees the rows in their new
    // order.
    if (MouseUp)
        MouseUp(pos.x(), pos.y());
}

void lbSourceList::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the second press of a double-click as the double-click
    // itself (press, release, double-click, release), and only when it came
    // within the desktop's double-click interval by the events' own times.
    // It is taken as a press of its own first, so the double-click test
    // measures from it rather than from the first press: both carry the
    // event's time, so the track load that press starts does not count.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton && DoubleClick)
        DoubleClick();
    event->accept();
}

void lbSourceList::leaveEvent(QEvent* event) {
    QTableWidget::leaveEvent(event);
    if (MouseExit)
        MouseExit();
}

void lbSourceList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const QPoint pos = viewport()->mapFrom(this, event->pos());
    if (!ConstructContextualMenu || !ConstructContextualMenu(menu, pos.x(), pos.y()))
        return;
    // exec waits until the menu closes and returns null when it is dismissed. The chosen item is
    // passed on by its text alone, so the two menu handlers must agree on the wording.
    if (QAction* chosen = menu.exec(event->globalPos()); chosen && ContextualMenuAction)
        ContextualMenuAction(chosen->text());
    event->accept();
}

void lbSourceList::keyPressEvent(QKeyEvent* event) {
    const int code = static_cast<int>(ModuleGlobal::KeyCodeFromQtKey(event->key(), event->text()));
    if (KeyDown && KeyDown(code)) {
        event->accept();
        return;
    }
    // The list neither types ahead nor takes Space: every other key goes on
    // to the window (marker-type keys, play and pause, the shortcuts).
    event->ignore();
}

// ---- drops of media files ----

namespace {
// One local file among the URLs is enough; dropEvent sorts out the others.
bool carriesFiles(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}
} // namespace

void lbSourceList::dragEnterEvent(QDragEnterEvent* event) {
    const bool files = carriesFiles(event->mimeData());
    // The handler is told about drags without files too, but its answer counts only when there are
    // some. With no handler set, files are accepted.
    const bool refused = DragEnter ? DragEnter(files) : false;
    if (files && !refused) {
        // Forcing a copy tells the source that its files stay where they are; after a move it
        // might delete them.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void lbSourceList::dragMoveEvent(QDragMoveEvent* event) {
    // The DragEnter handler is not asked again here; its refusal was already given when the drag
    // entered.
    if (carriesFiles(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void lbSourceList::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    if (DragExit)
        DragExit();
}

void lbSourceList::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!carriesFiles(data)) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : data->urls())
        // A dragged item that is not a local file or folder is passed over.
        if (url.isLocalFile())
            paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // A drop is not followed by a leave event, so DragExit does not run for it, and whatever
    // DragEnter began has to be ended from this handler.
    if (DropObject)
        DropObject(paths);
}
