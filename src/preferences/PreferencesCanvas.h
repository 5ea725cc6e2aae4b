#pragma once

#include <QWidget>
#include <functional>

// A plain canvas of the preferences window: it paints what its owner's
// paint routine draws and is transparent everywhere else.
class PreferencesCanvas : public QWidget {
    Q_OBJECT
public:
    using PaintRoutine = std::function<void(QPainter& painter, const QSize& size)>;
    explicit PreferencesCanvas(QWidget* parent = nullptr, PaintRoutine paint = {});

    PaintRoutine Paint;

protected:
    void paintEvent(QPaintEvent* event) override;
};
