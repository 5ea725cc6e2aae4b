#pragma once

#include "controls/IconPressButton.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QList>

// The large timecode display: Timecode drawn in a row of fixed-width cells
// centred in the control, so the digits do not move as the time changes.
// "hh:mm:ss:ff" gives eleven cells, "hh:mm:ss.mmm" twelve. The separators come
// from the clock, not from the text.
class IconTCClock : public IconPressButton {
    Q_OBJECT
public:
    explicit IconTCClock(QWidget* parent = nullptr);

    ModuleGlobal::Color ClockColor = 0x000000;
    // 0 opaque to 100 invisible.
    double ClockTransparancy = 0.0;
    bool statusIsHidden = false;
    QString Timecode = QStringLiteral("00:00:00:00");

    struct Cell {
        double x;
        double width;
        QString text;
    };
    // The frame layout is used when the text holds a ":" at index 8 or later.
    static bool usesFrameLayout(const QString& timecode);
    // The cells of a text in a drawing area of the given width.
    static QList<Cell> cells(const QFontMetricsF& metrics, const QString& timecode, int areaWidth);
    // The clock's font: ModuleGlobal::cFontName at 55.
    static QFont clockFont();

    // Shows a new Timecode, painting again only the cells whose text
    // changed (a running clock changes one or two digits a frame), and
    // nothing when the text is the same.
    void showTimecode(const QString& timecode);

protected:
    void paint(QPainter& p) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The cells' places and the ink of the texts met, for one font, width
    // and layout: measuring text costs its shaping, and a running clock
    // asks for the same measures every frame.
    struct Measures {
        QFont font;
        int width = -1;
        bool frames = false;
        QList<Cell> places;
        double ascent = 0.0;
        double descent = 0.0;
        QHash<QString, QRectF> ink;
    };
    const Measures& measures(const QFont& font, bool frames) const;
    // cells() for the clock's own font and width.
    QList<Cell> shownCells(const QString& timecode, const QFont& font) const;
    // All a cell may paint, drawn at the baseline; of the last measures.
    QRect reach(const Cell& cell, double baseline) const;

    mutable Measures mMeasures;
    // The part of the clock the paint event in progress paints; empty
    // outside paint events.
    QRegion mPainting;
};
