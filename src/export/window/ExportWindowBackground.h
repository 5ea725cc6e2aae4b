#pragma once

#include <QWidget>

// The export window's background: the dark window colour, or the light one
// when the dark look is not forced and the desktop is light. It is the parent
// of every control of the window.
class ExportWindowBackground : public QWidget {
    Q_OBJECT
public:
    explicit ExportWindowBackground(QWidget* parent = nullptr);
    // Whether the background is drawn dark now.
    static bool drawsDark();

protected:
    void paintEvent(QPaintEvent* event) override;
};
