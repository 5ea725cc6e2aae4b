#pragma once

#include <QWidget>

class IconAddTrack;
class IconEdit;

// The strip under the track list with the New Track and Edit buttons; it
// handles its two buttons itself.
class Container_SourceListButtons : public QWidget {
    Q_OBJECT
public:
    explicit Container_SourceListButtons(QWidget* parent = nullptr);

    IconAddTrack* IconAddTrack1;
    IconEdit* IconEdit1;

private:
    void IconAddTrack1_Pressed();
    void IconEdit1_Pressed();
};
