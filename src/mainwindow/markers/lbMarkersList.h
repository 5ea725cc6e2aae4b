#pragma once

#include <QTableWidget>

// The marker list of the main window (ListboxMarkers): TIME, CUE TYPE,
// NOTE and FADE; row i shows element i of the window's mMarkersToDraw.
class lbMarkersList : public QTableWidget {
    Q_OBJECT
public:
    explicit lbMarkersList(QWidget* parent = nullptr);

    qint64 mColumn = 0;
    qint64 mRow = 0;
    qint64 mScrollPosition = 0;
    bool mWasClicked = false;
    qint64 popupLeftX = 0;
    qint64 popupTopY = 0;

signals:
    void MouseDown(int x, int y);
    void MouseExit();
    void ConstructContextualMenu(int x, int y);
    void Change();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColumnWidths();
};
