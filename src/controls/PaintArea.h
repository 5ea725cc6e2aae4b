#pragma once

#include <QPainter>
#include <QWidget>
#include <functional>

// A child area that only paints, with a function its owner gives.
class PaintArea : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QSize&)>;
    PaintArea(QWidget* parent, Painter painter) : QWidget(parent), m_painter(std::move(painter)) {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        m_painter(p, size());
    }

private:
    Painter m_painter;
};
