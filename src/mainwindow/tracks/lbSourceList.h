#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>
#include <functional>

class QMenu;
class QPainter;

// The track list of the main window (lbSources): one row per TRACK_LIST row
// in SORTING_NUMBER order, column 0 the numbering prefix (right-aligned),
// column 1 the track's name; a row's tag (the Qt::UserRole data of its first
// cell) is the track's ID as text. Several rows can be selected. Rows can be
// dragged to a new place and media files dropped on the list.
//
// The list raises its events through the handler functions below, which the
// main window installs; a handler with a Boolean result answers whether it
// took the event (true) or the list goes on with its own handling (false).
class lbSourceList : public QTableWidget {
    Q_OBJECT
public:
    explicit lbSourceList(QWidget* parent = nullptr);

    // The window system's times (in ms) of the presses and double-clicks,
    // for the double-click test.
    QList<qint64> mouseDownTime;
    // The window system's time (in ms) of the press or double-click being
    // handled. The handlers record it rather than the clock's time, so that
    // the user's pace counts and not how long the handlers of the clicks took.
    qint64 mouseEventTime = 0;
    // The row of the last plain press on a row.
    qint64 mRow = 0;
    // Rows were dragged into an order not yet written to the database.
    bool mWasReOrdered = false;
    // Shown only while the list has no rows.
    QPointer<QWidget> emptyListHint;
    // Rows may be dragged to a new place (switched on when the list opens).
    bool dragReorderEnabled = false;

    // Empties the list and adds one row per TRACK_LIST row ordered by
    // SORTING_NUMBER; shows the hint only while the list is empty.
    void LoadListboxFromDB();
    // Deletes the selected tracks after the user confirmed it (the main
    // window's track panel does the work).
    void Process_DeleteTrackSelectedRow();
    // SORTING_NUMBER = row index + 1 for every row, in list order.
    void SaveRowOrderToDB();
    // Writes one column of the track with that ID from a text, an integer or
    // a double (any other value leaves the column as it is); nothing for an
    // ID without a row. Marks the project changed after a write attempt.
    void UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate, const QVariant& value);
    // Rewrites column 0 from the track numbering preference.
    void UpdatePrefixPreference();
    // The row under a position of the list's viewport, counting the scroll
    // position; -1 below the last row, 0 above the first.
    int whatRowWasClicked(int y) const;

    // The tag of a row: its track's ID (0 for no such row).
    qint64 rowTag(int row) const;
    QString rowTagText(int row) const;
    QString cellText(int row, int column) const;
    bool rowIsSelected(int row) const;
    // The selected rows, top to bottom.
    QList<int> selectedRowIndexes() const;
    // Moves one row, with its cells and tag, so that it ends at index `to`.
    void moveRow(int from, int to);
    // Selects that row and no other, whatever keys are held; -1 selects none.
    void selectOnlyRow(int row);
    // Media files and folders may be dropped on the list.
    void setAcceptsFileDrops(bool on);

    // ---- events, handled by the owner ----
    // A press (also the second press of a double-click): x, y in the
    // viewport, the event's modifiers, and whether it asks for the context menu.
    std::function<bool(int x, int y, Qt::KeyboardModifiers modifiers, bool contextual)> MouseDown;
    std::function<void(int x, int y)> MouseUp;
    std::function<void()> DoubleClick;
    std::function<void()> MouseExit;
    std::function<bool(QMenu& menu, int x, int y)> ConstructContextualMenu;
    std::function<bool(const QString& itemText)> ContextualMenuAction;
    // The stored key code (30 up, 31 down, ...).
    std::function<bool(int keyCode)> KeyDown;
    // Rows are about to be moved by a drag; false lets the list move them.
    std::function<bool(int from, int to)> DragReorderRows;
    // false accepts the drag.
    std::function<bool(bool hasFiles)> DragEnter;
    std::function<void()> DragExit;
    // Local files and folders dropped on the list, in the drop's order.
    std::function<void(const QStringList& paths)> DropObject;
    // Cell painting: the background (true when painted) and the text's
    // drawing state (false lets the list draw the text with that state).
    std::function<bool(QPainter& g, const QRect& cell, int row, int column)> CellBackgroundPaint;
    std::function<bool(QPainter& g, int row, int column)> CellTextPaint;

    // Where a row drag would put the row now (-1 while no drag runs).
    int dragTargetRow() const { return mDragging ? mDropRow : -1; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyColumnWidths();
    int dropRowAt(int y) const;

    int mPressRow = -1;
    QPoint mPressPos;
    bool mDragging = false;
    int mDropRow = -1;
};
