#pragma once

#include "core/global/ModuleGlobal.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QPainter;
class Window1;

// The marker-type button bar along the top of the main window
// (lbMarkerTypes1): one row of columns, one coloured pill ("lozenge") per
// visible marker type in SORTING_NUMBER order, then the settings button
// drawn as three dots. A press on a button raises ButtonWasPressed with the
// type's ID (-1 for the settings button).
//
// Its rebuild, DrawLozenges, is the one place that rebuilds the main
// window's picture of the visible marker types (lanes, lane dictionary,
// count, the global colour and shape dictionaries) and, last, the Touch Bar.
class lbMarkerTypes : public QWidget {
    Q_OBJECT
public:
    explicit lbMarkerTypes(QWidget* parent = nullptr);

    // The window whose marker-type state the bar rebuilds.
    QPointer<Window1> mWindow;

    // Free space at the left end of every column, before its pill.
    qint64 buttonGap = 10;
    // Each column's width, computed by the rebuild.
    QList<qint64> columnWidthArray;
    // The text each column's width is measured from: the type names, then
    // "---" for the settings button.
    QStringList ContentForSizing;
    qint64 lozengeFontSize = 15;
    // The column drawn pressed; -1 for none.
    qint64 mHighlightColumn = -1;
    // The full width of all buttons.
    qint64 mSumOfColumnWidths = 0;
    // Inner margin of a pill.
    qint64 paddingX = 5;
    // The settings button's centre from the left edge of the first column.
    qint64 XPosOfCentreOfSettingsButton = 0;

    // Derived from the bar's height H: the glyph's edge (H / 3 rounded), its
    // half, and its top.
    int sizeOfGraphic() const;
    int sizeHalfOfGraphic() const;
    int topY() const;

    // One column as the rebuild made it: the cell text, the tag (the type's
    // ID; -1 for the settings button), and the colour and shape it is drawn
    // with (an unknown colour name draws black).
    struct Column {
        QString text;
        qint64 tag = -1;
        ModuleGlobal::Color color = 0x000000;
        QString shape;
    };
    const QList<Column>& columns() const { return m_columns; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }

    // The type buttons alone (the settings button left out), in bar order.
    struct Lozenge {
        qint64 id;
        QString name;
        ModuleGlobal::Color color;
        int width;
    };
    QList<Lozenge> lozenges() const;

    // Rebuilds the buttons and the window's marker-type state from the
    // visible marker types, starts the highlight-clearing timer once,
    // updates the scroll buttons and rebuilds the Touch Bar.
    void DrawLozenges();
    // Shows the window's scroll buttons that the bar needs: none while the
    // buttons fit; otherwise the left one while scrolled, the right one at
    // the start.
    void LozengeNavigation();
    // The width of a text in the bar's font.
    int StringLengthInPixels(const QString& text) const;
    // The column under x (from the left edge of the first column), or -2
    // to the right of the last. A boundary belongs to the right-hand column.
    int whatColumnWasClicked(qint64 x) const;
    // Writes one column of a MARKER_TYPES row (lock and visibility only): a
    // non-empty text is written as text, else the integer. Marks the
    // project changed. False when refused or the write failed (reported).
    bool UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                        const QString& newStringValue, qint64 newIntegerValue);

    // Horizontal scroll of the buttons, in pixels.
    qint64 scrollPosition() const { return m_scroll; }
    void setScrollPosition(qint64 x);

    // The pill, glyph and text of one column at its place (for painting and
    // the Touch Bar's strip).
    void paintColumn(QPainter& p, int column, int left) const;

signals:
    void ButtonWasPressed(qint64 markerTypeId);
    void KeyDown(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont barFont() const;
    QList<Column> m_columns;
    qint64 m_scroll = 0;
};
