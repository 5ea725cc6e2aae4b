#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>

class Window1;

// The marker list of the main window (ListboxMarkers): TIME, CUE TYPE,
// NOTE and FADE; row i shows element i of the window's mMarkersToDraw and
// carries that marker's MARKERS ID as its tag.
//
// The list keeps the state its handlers share (the last clicked cell, a
// pending click, the press times, the row to bring into view, the place of
// the next entry popup) and carries the list's heavier operations: arrow
// navigation, popup placement, batch rename, deletion and Select All.
//
// A press on a cell raises MouseDown, then CellClick, and then Change when
// the selection changed; the window's handlers answer them (see
// Window1Markers). The rows are filled only by the window's rebuild.
class lbMarkersList : public QTableWidget {
    Q_OBJECT
public:
    explicit lbMarkersList(QWidget* parent = nullptr);

    // The window whose markers the list shows.
    QPointer<Window1> mWindow;

    // The last cell click: 0 TIME, 1 CUE TYPE, 2 NOTE, 3 FADE.
    qint64 mColumn = 0;
    qint64 mRow = 0;
    // The row cMidScrollToPosition brings into view.
    qint64 mScrollPosition = 0;
    // A click outside NOTE is pending for the next selection change.
    bool mWasClicked = false;
    // Screen position of the next entry popup.
    qint64 popupLeftX = 0;
    qint64 popupTopY = 0;
    // The times of the latest presses (and double-clicks), in nanoseconds
    // since the epoch; only the last two are ever compared, so the list
    // keeps a few.
    QList<qint64> mouseDownTime;
    void appendMouseDownTime(qint64 nanoseconds);
    static qint64 nowNanoseconds();

    // ---- geometry ----
    // The horizontal centre of the list (whatever column).
    int centreXPosOfColumn() const;
    // The vertical centre of a row from the top of the first row,
    // scrolling not counted.
    int centreYPosOfRow(qint64 row) const;
    // The first visible row that shows mScrollPosition about a quarter of
    // a page below the top; may be negative.
    int cMidScrollToPosition() const;
    // The index of the first visible row; setting clamps to the list.
    int scrollPosition() const;
    void setScrollPosition(int firstVisibleRow);
    int rowHeight() const;

    // ---- selection by row ----
    bool isRowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    // The first selected row, -1 when none is.
    int selectedRowIndex() const;
    // Makes the row the only selected one; a row outside the list leaves
    // none selected.
    void setSelectedRowIndex(int row);
    QList<int> selectedRows() const;
    // A cell's text; empty outside the list.
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    qint64 rowTag(int row) const;

    // ---- operations ----
    // Select All while the list has the focus: every row, stored.
    bool _EditSelectAll_Action();
    // Steps the selection one marker "Up" or "Down" and puts the playhead
    // on it.
    void ArrowKeyUpAction(const QString& direction);
    // Where the entry popup for row mRow opens (popupLeftX, popupTopY).
    void popupLocationSetter();
    // Gives the selected markers of editable types one label, or a
    // numbered series of it when the text ends in " 1".
    void Process_BatchRename();
    // Deletes the markers of the rows (of editable types), rebuilds, and
    // with reselect makes row mRow the only selected one.
    void Process_DeleteMarker(const QList<int>& rows, bool reselect);
    // Writes one text column (NOTE or FADE) of a MARKERS row and marks the
    // project changed. False when the column is not one of those or the
    // write failed (reported).
    bool UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                        const QString& newStringValue);

    // The columns' widths for a list width: 90, 105, width - 242, 27.
    static QList<int> columnWidthsFor(int listWidth);

signals:
    void MouseDown(int x, int y);
    void CellClick(int row, int column, int x, int y);
    void Change();
    void DoubleClick();
    void MouseExit();
    void MouseMove(int x, int y);
    // The window builds and runs the menu.
    void ConstructContextualMenu(int x, int y, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColumnWidths();
};
