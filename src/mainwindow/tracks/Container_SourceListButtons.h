#pragma once

#include <QWidget>

class IconAddTrack;
class IconEdit;

// The strip under the track list with the New Track and Edit buttons; it
// handles its two buttons itself. New Track keeps its place at the left;
// Edit keeps its distance to the right edge when the strip widens.
class Container_SourceListButtons : public QWidget {
    Q_OBJECT
public:
    explicit Container_SourceListButtons(QWidget* parent = nullptr);

    IconAddTrack* IconAdd1;
    IconEdit* IconEdit1;

    // Pause, then the track editor in add mode (also with no tracks).
    void IconAdd1_Pressed();
    // The track list's edit steps: pause, then the editor for the current
    // track when the list has rows.
    void IconEdit1_Pressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The Edit button's distance to the right edge.
    int mEditRightMargin = 9;
};
