#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <initializer_list>

// The drawing operations the controls are laid out in: rounded rectangles
// given by the width and height of their corner arcs, text placed at a
// baseline, shapes in one colour with the transparency folded into it.
namespace KitPaint {

void fillRect(QPainter& p, const QRectF& r, const QColor& color);
// Corner arcs of arcW by arcH pixels (twice the radius).
void fillRoundRect(QPainter& p, const QRectF& r, double arcW, double arcH, const QColor& color);
// The outline lies inside the rectangle, as the fill does.
void strokeRoundRect(QPainter& p, const QRectF& r, double arcW, double arcH, const QColor& color,
                     double penWidth = 1.0);
void fillOval(QPainter& p, const QRectF& r, const QColor& color);
void strokeOval(QPainter& p, const QRectF& r, const QColor& color, double penWidth = 1.0);
void fillPolygon(QPainter& p, std::initializer_list<QPointF> corners, const QColor& color);
void line(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color, double penWidth = 1.0);

// Text with its baseline at y; a line break ("\n", "\r\n" or "\r") starts
// the next line one line spacing lower.
void text(QPainter& p, const QFont& font, double x, double baselineY, const QString& s, const QColor& color);
// Text wrapped at wrapWidth, its first baseline at y; a line break starts a new line.
void wrappedText(QPainter& p, const QFont& font, double x, double baselineY, double wrapWidth,
                 const QString& s, const QColor& color);

// One line of a text laid out as wrappedText draws it (x from 0).
struct TextLine {
    QString text; // without the line break that ends it
    double baseline = 0.0;
    double top = 0.0;
    double height = 0.0;
    double width = 0.0; // of its ink, trailing blanks left out
};
// The lines wrappedText draws; device gives the resolution (nullptr: the screen's).
QList<TextLine> wrappedLines(const QFont& font, double baselineY, double wrapWidth, const QString& s,
                             QPaintDevice* device = nullptr);
bool hasLineBreak(const QString& s);

// The start of s that a box of width by height pixels can show in font, to be drawn or measured
// in place of s: measuring and laying out text costs time in its whole length, however little of
// it is seen. It keeps as many characters as fit when each is a pixel wide, on every line the box
// holds plus one, so nothing that would be seen is cut; a surrogate pair is never split.
QString shownPart(const QFont& font, const QString& s, double width, double height);

double textWidth(const QFont& font, const QString& s);
double ascent(const QFont& font);

// The baseline of a text centred by height: the whole part of
// (ascent x 0.8 + height) / 2.
int baselineCentred(const QFont& font, int height);

} // namespace KitPaint
