#pragma once

#include <QStyledItemDelegate>

// Paints the marker list's cells: the selection fill and the separator
// line between rows of different times, the time shown once per group of
// markers in the same frame, the type name in its type's colour, and the
// note shrunk (15 down to 11 pixels) and wrapped to fit its column.
class MarkerListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell data roles the rebuild fills besides the text.
    static constexpr int kMarkerIdRole = Qt::UserRole;
    static constexpr int kMarkerTypeRole = Qt::UserRole + 1;

    struct NoteFit {
        int pixelSize = 15;
        bool fits = true;
    };
    // The size a note is drawn at in a column of that width: one below the
    // first size from 15 down at which it fits, never below 11; fits false
    // when it is still too wide (it then wraps onto two lines).
    static NoteFit fitNote(const QString& text, int columnWidth);
    // The note's first baseline in a row of that height.
    static int noteBaseline(const NoteFit& fit, int rowHeight);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
