#include "mainwindow/tracks/lbSourceList.h"

#include "core/database/ModuleDatabase.h"

#include <QHeaderView>
#include <QMouseEvent>

lbSourceList::lbSourceList(QWidget* parent) : QTableWidget(parent) {
    setColumnCount(2);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(25);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTableWidget { background: transparent; }"));
}

void lbSourceList::LoadListboxFromDB() {
    setRowCount(0);
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSet(QStringLiteral("TRACK_LIST"),
                                                           QStringLiteral("SORTING_NUMBER"), {}, {});
    if (rows) {
        for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
            const int r = rowCount();
            insertRow(r);
            auto* number = new QTableWidgetItem(QString::number(r + 1) + QLatin1Char('.'));
            number->setData(Qt::UserRole, rows->intColumn(QStringLiteral("ID")));
            number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(r, 0, number);
            setItem(r, 1, new QTableWidgetItem(rows->stringColumn(QStringLiteral("TRACK_NAME"))));
        }
    }
    if (emptyListHint)
        emptyListHint->setVisible(rowCount() == 0);
}

qint64 lbSourceList::rowTag(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->data(Qt::UserRole).toLongLong() : 0;
}

void lbSourceList::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseDown(pos.x(), pos.y());
    QTableWidget::mousePressEvent(event);
}

void lbSourceList::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    applyColumnWidths();
}

void lbSourceList::applyColumnWidths() {
    // "18%, 82%" of the list's width.
    const int w = viewport()->width();
    const int first = static_cast<int>(w * 0.18);
    setColumnWidth(0, first);
    setColumnWidth(1, w - first);
}
