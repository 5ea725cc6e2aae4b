#pragma once

#include <QString>
#include <QWidget>

class IconSimpleBackgroundButton;
class QLabel;
class QPainter;

// One row of the start window's recent projects: the project's name without
// ".vdlop", its modification date and time, and its full path. The whole
// row is one button: while it is pressed with the pointer over it the texts
// take the accent colour; released over it, it opens the project.
class ContainerRecentFiles : public QWidget {
    Q_OBJECT
public:
    // file: set before the row is shown; the labels take their texts from it
    // once. Empty keeps the layout texts.
    explicit ContainerRecentFiles(const QString& file, QWidget* parent = nullptr);

    const QString& f() const { return mFile; }
    bool mHighlight = false;

    IconSimpleBackgroundButton* grpCanvasBackgRecent = nullptr;
    QLabel* LabelName = nullptr;
    QLabel* LabelDate = nullptr;
    QLabel* LabelPath = nullptr;

    // The name a file is listed under: the first ".vdlop" removed.
    static QString listedName(const QString& file);
    // Sets the three labels' colours from mHighlight.
    void ColorLabels();

private:
    void grpCanvasBackgRecent_Paint(QPainter& g);
    void grpCanvasBackgRecent_PressedDown();
    void grpCanvasBackgRecent_MouseDrag(int x, int y);
    void grpCanvasBackgRecent_PressedUp(bool inside);

    QString mFile;
};
