#include "mainwindow/markers/lbMarkersList.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>

lbMarkersList::lbMarkersList(QWidget* parent) : QTableWidget(parent) {
    setColumnCount(4);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(30);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTableWidget { background: transparent; }"));
    connect(this, &QTableWidget::itemSelectionChanged, this, &lbMarkersList::Change);
}

void lbMarkersList::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseDown(pos.x(), pos.y());
    QTableWidget::mousePressEvent(event);
}

void lbMarkersList::leaveEvent(QEvent* event) {
    emit MouseExit();
    QTableWidget::leaveEvent(event);
}

void lbMarkersList::contextMenuEvent(QContextMenuEvent* event) {
    emit ConstructContextualMenu(event->pos().x(), event->pos().y());
}

void lbMarkersList::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    applyColumnWidths();
}

void lbMarkersList::applyColumnWidths() {
    // "90, 105, 52.7%, 27": the percentage is of the list's width; the last
    // column takes what remains.
    const int w = viewport()->width();
    const int note = static_cast<int>(w * 0.527);
    setColumnWidth(0, 90);
    setColumnWidth(1, 105);
    setColumnWidth(2, note);
    setColumnWidth(3, std::max(27, w - 90 - 105 - note));
}
