#include "mainwindow/markers/MarkerListDelegate.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/global/ModuleGlobal.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The width of the widest line.
int truncatedWidth(const QString& text, int pixelSize) {
    if (!KitPaint::hasLineBreak(text))
        return static_cast<int>(std::trunc(KitPaint::textWidth(KitFont::named(pixelSize), text)));
    double widest = 0.0;
    for (const KitPaint::TextLine& line : KitPaint::wrappedLines(KitFont::named(pixelSize), 0.0, 0.0, text))
        widest = std::max(widest, line.width);
    return static_cast<int>(std::trunc(widest));
}

QString textAt(const QModelIndex& index, int row, int column) {
    return index.model()->index(row, column).data(Qt::DisplayRole).toString();
}

} // namespace

MarkerListDelegate::NoteFit MarkerListDelegate::fitNote(const QString& text, int columnWidth) {
    NoteFit fit;
    int size = 15;
    int measured = truncatedWidth(text, size);
    // The width is measured before each step down, so the loop ends one size
    // below the first that fits.
    while (columnWidth < measured) {
        measured = truncatedWidth(text, size);
        --size;
        if (size < 12)
            break;
    }
    fit.pixelSize = size;
    // A note with a line break takes two lines, as one too wide does.
    fit.fits = columnWidth >= measured && !KitPaint::hasLineBreak(text);
    return fit;
}

int MarkerListDelegate::noteBaseline(const NoteFit& fit, int rowHeight) {
    const double ascent = KitPaint::ascent(KitFont::named(fit.pixelSize));
    if (fit.fits)
        return static_cast<int>(std::trunc((rowHeight + 0.8 * ascent) / 2.0));
    return static_cast<int>(std::trunc((rowHeight + 2.0 * 0.8 * ascent) / 4.0));
}

void MarkerListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QPainter& p = *painter;
    const QRect cell = option.rect;
    const int row = index.row();
    const int column = index.column();
    const int rows = index.model()->rowCount();
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool selected =
        view && view->selectionModel() && view->selectionModel()->isRowSelected(row, QModelIndex());

    p.save();
    p.setClipRect(cell);
    // Background: the selected row filled, otherwise a line above each new
    // time (markers in the same frame form one group).
    if (selected) {
        KitPaint::fillRect(p, cell, kitColor(ModuleGlobal::cTextColor, 85));
    } else if (row > 0 && row < rows && textAt(index, row, 0) != textAt(index, row - 1, 0)) {
        KitPaint::line(p, QPointF(cell.left(), cell.top() + 0.5), QPointF(cell.right() + 1, cell.top() + 0.5),
                       kitColor(ModuleGlobal::cTextColor, 90), 1.0);
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    ModuleGlobal::Color color = ModuleGlobal::cTextColor;
    if (column == 1) {
        const qint64 type = index.model()->index(row, 1).data(kMarkerTypeRole).toLongLong();
        color = ModuleGlobal::dMarkerTypeColor.value(type, ModuleGlobal::cTextColor);
    }

    if (column == 2) {
        // A long note is cut first: the fitting measures it and the drawing lays it out, each in
        // its whole length. The smallest size shows the most of it.
        const QString note = KitPaint::shownPart(KitFont::named(11), text, cell.width(), cell.height());
        const NoteFit fit = fitNote(note, cell.width());
        KitPaint::wrappedText(p, KitFont::named(fit.pixelSize), cell.left(),
                              cell.top() + noteBaseline(fit, cell.height()), cell.width(), note,
                              kitColor(color));
    } else {
        // A time repeated from the row above is left out.
        const bool repeatedTime = column == 0 && row > 0 && text == textAt(index, row - 1, 0);
        if (!repeatedTime && !text.isEmpty()) {
            const QFont font = KitFont::named(15);
            const double width = KitPaint::textWidth(font, text);
            const double x = cell.left() + (cell.width() - width) / 2.0;
            KitPaint::text(p, font, x, cell.top() + KitPaint::baselineCentred(font, cell.height()), text,
                           kitColor(color));
        }
    }
    p.restore();
}
