#pragma once

#include <QPointer>
#include <QTableWidget>

// The track list of the main window (lbSources): two columns, the track's
// number and its name, one row per TRACK_LIST row; a row's tag (the
// Qt::UserRole data of its first cell) is the track's ID.
class lbSourceList : public QTableWidget {
    Q_OBJECT
public:
    explicit lbSourceList(QWidget* parent = nullptr);

    qint64 mRow = 0;
    // A drag has re-ordered the rows and the order is not yet stored.
    bool mWasReOrdered = false;
    // Shown only while the list has no rows.
    QPointer<QWidget> emptyListHint;

    // Empties the list and adds one row per TRACK_LIST row ordered by
    // SORTING_NUMBER; shows the hint only while the list is empty.
    void LoadListboxFromDB();
    // The tag of a row: its track's ID (0 for no such row).
    qint64 rowTag(int row) const;

signals:
    void MouseDown(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColumnWidths();
};
