/*
 * Draws the shapes and texts of the controls and measures text for them. Helpers that change the
 * painter's pen, brush or font save and restore its state, so nothing carries over into the
 * caller's next drawing. Single-line text goes straight to drawText(); text with breaks or a wrap
 * width goes through layOut(), which wrappedLines() also uses, so its measured lines match the
 * drawn ones for the same font, width and device.
 */
#include "controls/KitPaint.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace KitPaint {

void fillRect(QPainter& p, const QRectF& r, const QColor& color) {
    p.fillRect(r, color);
}

void fillRoundRect(QPainter& p, const QRectF& r, double arcW, double arcH, const QColor& color) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The arcs are full corner widths and heights while Qt takes radii, so an arc of 10 becomes a
    // radius of 5.
    p.drawRoundedRect(r, arcW / 2.0, arcH / 2.0);
    p.restore();
}

void strokeRoundRect(QPainter& p, const QRectF& r, double arcW, double arcH, const QColor& color,
                     double penWidth) {
    p.save();
    QPen pen(color, penWidth);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen straddles the path, so the path moves in by half its width to keep the stroke inside
    // r.
    const double h = penWidth / 2.0;
    p.drawRoundedRect(r.adjusted(h, h, -h, -h), arcW / 2.0, arcH / 2.0);
    p.restore();
}

void fillOval(QPainter& p, const QRectF& r, const QColor& color) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(r);
    p.restore();
}

void strokeOval(QPainter& p, const QRectF& r, const QColor& color, double penWidth) {
    p.save();
    p.setPen(QPen(color, penWidth));
    p.setBrush(Qt::NoBrush);
    // A pen of 2 on a 26 x 26 box at (2, 3) draws a 24 x 24 ellipse at (3, 4), whose outer edge
    // touches the box.
    const double h = penWidth / 2.0;
    p.drawEllipse(r.adjusted(h, h, -h, -h));
    p.restore();
}

void fillPolygon(QPainter& p, std::initializer_list<QPointF> corners, const QColor& color) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF(QList<QPointF>(corners)));
    p.restore();
}

void line(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color, double penWidth) {
    p.save();
    // With flat caps the line ends at its end points; Qt's default square cap would add half the
    // pen width at both ends.
    p.setPen(QPen(color, penWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
    p.restore();
}

namespace {

// QTextLayout breaks a line only at the Unicode line separator; the texts the
// program shows (messages, tool output, notes) break with "\n".
QString withLineSeparators(const QString& s) {
    QString out = s;
    // The pair is replaced first; otherwise "\r\n" would turn into two separators and show an
    // empty line.
    out.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    out.replace(QLatin1Char('\r'), QChar::LineSeparator);
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return out;
}

// Lays the text out from its first baseline; a wrap width of 0 or less keeps
// each line whole.
void layOut(QTextLayout& layout, double baselineY, double wrapWidth) {
    QTextOption option;
    option.setWrapMode(wrapWidth > 0.0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double top = 0.0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Unwrapped lines still need a width; one far wider than any screen.
        line.setLineWidth(wrapWidth > 0.0 ? wrapWidth : 1.0e6);
        if (first) {
            // The ascent is known once the line has been filled, which setLineWidth() does. With a
            // baseline of 20 and an ascent of 12 the first line starts at 8; if it is 15 high, the
            // next starts at 23.
            top = baselineY - line.ascent();
            first = false;
        }
        line.setPosition(QPointF(0.0, top));
        top += line.height();
    }
    layout.endLayout();
}

void drawLaidOut(QPainter& p, const QFont& font, double x, double baselineY, double wrapWidth,
                 const QString& s, const QColor& color) {
    // Passing the painter's device makes the layout measure at the resolution it is drawn at.
    QTextLayout layout(withLineSeparators(s), font, p.device());
    layOut(layout, baselineY, wrapWidth);
    p.save();
    p.setPen(color);
    // The line positions already contain the baseline, so only x is added here.
    layout.draw(&p, QPointF(x, 0.0));
    p.restore();
}

} // namespace

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

void text(QPainter& p, const QFont& font, double x, double baselineY, const QString& s, const QColor& color) {
    if (s.isEmpty())
        return;
    // drawText() at a point does not start new lines, so text with breaks needs the layout.
    if (hasLineBreak(s)) {
        drawLaidOut(p, font, x, baselineY, 0.0, s, color);
        return;
    }
    p.save();
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(x, baselineY), s);
    p.restore();
}

void wrappedText(QPainter& p, const QFont& font, double x, double baselineY, double wrapWidth,
                 const QString& s, const QColor& color) {
    if (s.isEmpty())
        return;
    drawLaidOut(p, font, x, baselineY, wrapWidth, s, color);
}

QList<TextLine> wrappedLines(const QFont& font, double baselineY, double wrapWidth, const QString& s,
                             QPaintDevice* device) {
    QList<TextLine> lines;
    if (s.isEmpty())
        return lines;
    const QString laidOut = withLineSeparators(s);
    QTextLayout layout(laidOut, font, device);
    layOut(layout, baselineY, wrapWidth);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        TextLine out;
        // The layout's positions count in the converted text, which is shorter than s wherever
        // "\r\n" became one character.
        out.text = laidOut.mid(line.textStart(), line.textLength());
        // A line's length includes the separator that ended it, which is not part of the visible
        // text.
        if (out.text.endsWith(QChar::LineSeparator))
            out.text.chop(1);
        out.top = line.y();
        out.baseline = line.y() + line.ascent();
        out.height = line.height();
        // The width the text itself takes up, not the wrap width the line was given.
        out.width = line.naturalTextWidth();
        lines << out;
    }
    return lines;
}

// Cuts a long text to a generous estimate of what fits, without laying it out. It allows one
// character per pixel of width and two lines more than the height holds: 100 x 30 with a line
// spacing of 15 gives 101 * 4 = 404 characters.
QString shownPart(const QFont& font, const QString& s, double width, double height) {
    // The lower bound of 1 keeps the division below from dividing by zero.
    const double lineSpacing = std::max(1.0, QFontMetricsF(font).lineSpacing());
    const double lines = std::floor(std::max(0.0, height) / lineSpacing) + 2.0;
    const double perLine = std::floor(std::max(0.0, width)) + 1.0;
    // The product stays in floating point until it is capped by the text's length, so a huge area
    // cannot overflow the integer.
    const double limit = std::min(perLine * lines, static_cast<double>(s.size()));
    qsizetype keep = static_cast<qsizetype>(limit);
    if (keep >= s.size())
        return s;
    // A cut between the two halves of a surrogate pair would leave a broken character, so the
    // first half goes as well.
    if (keep > 0 && s.at(keep - 1).isHighSurrogate())
        --keep;
    return s.left(keep);
}

double textWidth(const QFont& font, const QString& s) {
    return QFontMetricsF(font).horizontalAdvance(s);
}

double ascent(const QFont& font) {
    return QFontMetricsF(font).ascent();
}

int baselineCentred(const QFont& font, int height) {
    // Takes 0.8 of the ascent as the height of the letters and centres that: an ascent of 50 in a
    // height of 60 gives (40 + 60) / 2 = 50, with 10 pixels free above and below.
    return static_cast<int>(std::trunc((ascent(font) * 0.8 + height) / 2.0));
}

} // namespace KitPaint
