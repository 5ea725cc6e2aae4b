#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// The colour and shape picker of the marker-type editor: a grid of two rows
// of 40 and eight columns of 40. Row 0 shows the eight palette colours as
// rounded swatches, row 1 the four shapes in columns 2 to 5. Every cell has a
// tag; a cell is chosen exactly when its tag is "chosen", and the picker
// outlines every chosen cell. The owner sets and reads the tags; the picker
// only draws them and reports each press as CellClick.
class lbMarkerSettingsDetails : public QWidget {
    Q_OBJECT
public:
    explicit lbMarkerSettingsDetails(QWidget* parent = nullptr);

    static constexpr int kColumns = 8;
    static constexpr int kRows = 2;

    QList<int> columnWidthArray;
    int paddingX = 10;
    int DefaultRowHeight = 40;
    int sizeOfGraphic() const { return 20; }
    int sizeHalfOfGraphic() const { return sizeOfGraphic() / 2; }
    int topY() const { return DefaultRowHeight / 3 + 2; }

    // Builds the two rows: row 0 tagged with the colour names, row 1's
    // columns 2 to 5 with the shape names; no cell is chosen afterwards.
    void DrawRows();
    // One column of a MARKER_TYPES row (MarkerTypeRecord::updateColumn).
    bool UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                        const QString& newStringValue, qint64 newIntegerValue);
    // The column under x: 0 to 7 for 0 to 319; 0 for a negative x, for 320
    // or more, and while there are no widths.
    int whatColumnWasClicked(int x) const;

    int RowCount() const { return mRowCount; }
    QString CellTag(int row, int column) const;
    void setCellTag(int row, int column, const QString& tag);
    QRect cellRect(int row, int column) const;

    // The colour name of column c of row 0, and the shape name of column c
    // of row 1 (empty for the columns without a shape).
    static QString colorNameOfColumn(int column);
    static QString shapeNameOfColumn(int column);

signals:
    // A press on a cell, with the press position within the picker.
    void CellClick(int row, int column, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int mRowCount = 0;
    QString mTags[kRows][kColumns];
};
