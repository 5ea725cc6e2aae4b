#pragma once

#include <QColor>
#include <QList>
#include <QTableWidget>

class ExportSettings;
class QPainter;

// What the export window's two lists share: five drawn columns of 40-pixel
// rows without a header, a row tag holding the ID of the database row behind
// a list row, a text and a tag per cell, an export tick in one column, the
// column hit test and the centres of columns and rows.
//
// The tick is drawn by the list and never flipped by the view itself: the
// list's click code flips it and writes it, so a click changes it exactly once.
//
// A click on a list takes the keyboard to it, and the list uses no key: digits
// typed while the user works in a list never reach a number field of the
// window that the user did not click.
class ExportListBox : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    static constexpr int kRowHeight = 40;

    ExportListBox(int tickColumn, QWidget* parent = nullptr);

    // The widths of the five columns, set by the list's DrawRows.
    QList<int> columnWidthArray;
    // The executor-number column applies in the chosen grouping (set by the
    // window's refresh only).
    bool DisplayExecIDColumn = false;

    // The column under x (from the list's left edge); 0 left of the first
    // column and right of the last one. A boundary belongs to the right column.
    int whatColumnWasClicked(int x) const;
    // x of a column's centre from the list's left edge.
    int centreXPosOfColumn(int column) const;
    // y of a row's centre from the top of the first row, whatever the scroll.
    int centreYPosOfRow(int row) const;

    int tickColumn() const { return mTickColumn; }
    int lastRowIndex() const { return rowCount() - 1; }

    // Appends an empty row of five cells; returns its index.
    int addRow();
    QString rowTag(int row) const;
    void setRowTag(int row, const QString& tag);
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    QString cellTag(int row, int column) const;
    void setCellTag(int row, int column, const QString& tag);
    void setCellToolTip(int row, int column, const QString& tip);
    // Left offset of a cell's text (the marker types' names leave room for a shape).
    void setCellAlignmentOffset(int row, int column, int offset);
    // Column alignment: centred or left, and the text moved right by offset.
    void setColumnAlignment(int column, Qt::Alignment alignment, int offset);

    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    int tickedCount() const;

    // Applies the widths to the columns and keeps them in columnWidthArray;
    // returns the width text ("170, 45, 45, 45, 45").
    QString applyColumnWidths(const QList<int>& widths);

    // The number a text starts with, truncated toward zero; 0 for no number.
    static qint64 numberOf(const QString& text);
    // The shared export settings (a default object when none is set).
    static ExportSettings& settings();

    // Repaints the visible rows now rather than later.
    void repaintNow();

    // Whether a click on a cell of the column opens a number entry.
    virtual bool opensEntry(int column) const = 0;
    // After an entry of a list of `window` has closed because the user
    // clicked elsewhere in that window: the window keeps that click from
    // every control while the entry is open, so a click on a number cell of
    // either list is handed to that list as the click it was, once the entry
    // has gone. Clicks anywhere else, and closings for other reasons (the
    // user went to another program), do nothing.
    static void passOnClickThatClosedEntry(QWidget* window);

    // How the list draws one cell's text after its own text paint.
    struct TextStyle {
        QColor color;
        bool bold = false;
        int pixelSize = 14;
    };
    // Draws one cell, in cell coordinates (used by the list's delegate).
    void paintCell(QPainter& p, const QRect& cellRect, int row, int column);

protected:
    virtual void paintCellBackground(QPainter& p, int w, int h, int row, int column) = 0;
    // May draw (a shape) and gives the text's colour, weight and size.
    virtual TextStyle paintCellText(QPainter& p, int w, int h, int row, int column) = 0;
    // Starts a rebuild: rows removed, the list's font set.
    void clearRows();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTableWidgetItem* cell(int row, int column) const;
    void drawTick(QPainter& p, int w, int h, bool ticked) const;

    int mTickColumn;
    // A press reached the list and its release has not yet: a release alone
    // (its press went to an entry that has closed since) is no click.
    bool mPressed = false;
    Qt::Alignment mAlignment[kColumns];
    int mOffset[kColumns];
};
