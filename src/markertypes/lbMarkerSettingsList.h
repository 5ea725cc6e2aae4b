#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPixmap>
#include <QVariant>
#include <functional>
#include <optional>

// The list of every marker type in the settings window: one row per
// MARKER_TYPES row in SORTING_NUMBER order, five columns (0 the name with the
// type's shape, 1 visibility, 2 lock, 3 sync, 4 edit), no header. The list
// paints every cell itself; the state of a row lives in its tags:
//   row tag         the type's ID as text
//   cell 0 text     MARKER_TYPE_NAME
//   cell 1 tag      MARKER_TYPE_VISABILITY ("1" shown)
//   cell 2 tag      MARKER_TYPE_EDITABLE ("1" unlocked); no tag at all for a
//                   listening type, which is always drawn locked
//   cell 3 tag      "⇶" broadcast, "⇤" listen, "-" off, else the value
// A press decides whether a drag may reorder the rows (only from the name
// column); the owner hears of clicks (CellClick), moves (MouseMove), the
// start of a drag (onDragRow) and the drop (DropObject).
class lbMarkerSettingsList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit lbMarkerSettingsList(QWidget* parent = nullptr);

    QList<int> columnWidthArray;
    int paddingX = 5;
    int buttonGap = 1;
    int lozengeFontSize = 12;
    int DefaultRowHeight = 30;
    // Switched at every press: on only for a press in the name column.
    bool AllowRowReordering = false;

    int sizeOfGraphic() const { return 10; }
    int sizeHalfOfGraphic() const { return sizeOfGraphic() / 2; }
    int topY() const { return DefaultRowHeight / 3; }

    // Empties the list and adds one row per marker type.
    void DrawRows();
    // One column of a MARKER_TYPES row (MarkerTypeRecord::updateColumn).
    bool UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                        const QString& newStringValue, qint64 newIntegerValue);
    // The column under x: the first whose right edge lies beyond x; 0 at or
    // beyond the last column's right edge, and while there are no widths.
    int whatColumnWasClicked(int x) const;
    int StringLengthInPixels(const QString& text) const;
    // The widths as DrawRows sets them: "130, 60, 60, 60, 60".
    QString ColumnWidths() const;

    int RowCount() const { return static_cast<int>(mRows.size()); }
    QString RowTag(int row) const;
    QString CellText(int row, int column) const;
    // An invalid QVariant when the cell has no tag.
    QVariant CellTag(int row, int column) const;
    void setCellTag(int row, int column, const QVariant& tag);
    // The row under y (viewport coordinates), -1 below the last row.
    int rowAt(int y) const;
    // The column under x (viewport coordinates), -1 beyond the last column.
    int columnAt(int x) const;
    QRect cellRect(int row, int column) const;

    // Asked when a drag of a row starts: the drag picture, or nothing to
    // refuse the drag.
    std::function<std::optional<QPixmap>(int row)> onDragRow;
    // The row being dragged, -1 when none.
    int draggedRow() const { return mDragging ? mPressRow : -1; }

signals:
    // A press on a cell; x and y within the list's visible area.
    void CellClick(int row, int column, int x, int y);
    void MouseMove(int x, int y);
    // A dragged row has been dropped and now stands in its new place.
    void DropObject();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Row {
        QString tag;
        QString name;
        QVariant cellTags[5];
    };
    void updateScrollRange();
    void paintCellBackground(QPainter& p, int row, int column, const QRect& cell);
    void paintCellText(QPainter& p, int row, int column, const QRect& cell);
    void moveRow(int from, int to);

    QList<Row> mRows;
    int mPressRow = -1;
    QPoint mPressPos;
    bool mDragging = false;
    QPoint mDragPos;
    QPixmap mDragPicture;
};
