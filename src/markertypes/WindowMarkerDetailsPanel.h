#pragma once

#include <QDialog>

class ContainerMarkerSettings;

// The modal panel "Marker Settings Details" (420 x 300) that holds the
// editor of one marker type. It exists at most once: instance() creates it,
// and the editor loads its type right then, so the settings window sets
// WindowSettings01MarkerTypes::mDBindexID first. Closing destroys it.
// Only Cancel, Save (Add) and Delete close it; no key does.
class WindowMarkerDetailsPanel : public QDialog {
    Q_OBJECT
public:
    static WindowMarkerDetailsPanel* instance(QWidget* parent = nullptr);
    static WindowMarkerDetailsPanel* existing();
    ~WindowMarkerDetailsPanel() override;

    ContainerMarkerSettings* C = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit WindowMarkerDetailsPanel(QWidget* parent);
};
