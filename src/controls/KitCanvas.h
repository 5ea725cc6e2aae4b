#pragma once

#include <QWidget>

class QPainter;

// Base of the drawn controls. A control draws itself whole in paint() from
// its properties and never takes the keyboard focus. Its mouse handling
// follows one press protocol:
//  - mouseDown() answers whether the control claims the press; only a claimed
//    press brings its mouseDrag() and mouseUp() calls (an unclaimed one keeps
//    the pressed look until the owner clears it);
//  - mouseDrag() and mouseUp() get positions in the control's coordinates,
//    also outside it, so a control can tell a release inside from one outside.
// Setting a property from outside repaints nothing; owners call update().
class KitCanvas : public QWidget {
    Q_OBJECT
public:
    explicit KitCanvas(QWidget* parent = nullptr);

    // 0 < x < width and 0 < y < height: the edges count as outside.
    bool isStrictlyInside(int x, int y) const;

protected:
    virtual bool mouseDown(int x, int y);
    virtual void mouseDrag(int x, int y);
    virtual void mouseUp(int x, int y);
    virtual void mouseEnter();
    virtual void mouseExit();
    virtual void paint(QPainter& p);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_pressClaimed = false;
};
