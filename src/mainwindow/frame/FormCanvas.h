#pragma once

#include <QWidget>

class QPainter;

// A plain canvas of the main window's form (the panels and bars, the
// handle graphics): transparent, never takes the focus, and leaves its
// drawing to the handler of its Paint event.
class FormCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FormCanvas(QWidget* parent = nullptr);

    // Mouse presses pass through to what lies below (the handle graphics).
    void setTransparentForMouse(bool on);

signals:
    void Paint(QPainter& p);

protected:
    void paintEvent(QPaintEvent* event) override;
};
