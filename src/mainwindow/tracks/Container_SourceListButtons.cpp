#include "mainwindow/tracks/Container_SourceListButtons.h"

#include "controls/IconAddTrack.h"
#include "controls/IconEdit.h"
#include "core/global/ModuleGlobal.h"
#include "model/Track.h"

Container_SourceListButtons::Container_SourceListButtons(QWidget* parent)
    : QWidget(parent), IconAddTrack1(new IconAddTrack(this)), IconEdit1(new IconEdit(this)) {
    setFocusPolicy(Qt::NoFocus);
    IconAddTrack1->setGeometry(10, 6, 124, 18);
    IconEdit1->setGeometry(162, 6, 58, 18);
    connect(IconAddTrack1, &IconAddTrack::Pressed, this, &Container_SourceListButtons::IconAddTrack1_Pressed);
    connect(IconEdit1, &IconEdit::Pressed, this, &Container_SourceListButtons::IconEdit1_Pressed);
}

void Container_SourceListButtons::IconAddTrack1_Pressed() {
    ModuleGlobal::NewTrack();
}

void Container_SourceListButtons::IconEdit1_Pressed() {
    Track::EditTrack();
}
