/*
 * Builds the strip's two buttons at fixed places and answers their presses through the main
 * window. resizeEvent keeps Edit at the right margin that the constructor measured. Each press
 * handler looks up the top-level window when it runs.
 */
#include "mainwindow/tracks/Container_SourceListButtons.h"

#include "controls/IconAddTrack.h"
#include "controls/IconEdit.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QResizeEvent>

Container_SourceListButtons::Container_SourceListButtons(QWidget* parent)
    : QWidget(parent), IconAdd1(new IconAddTrack(this)), IconEdit1(new IconEdit(this)) {
    setObjectName(QStringLiteral("Container_SourceListButtons"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    resize(230, 30);
    IconAdd1->setObjectName(QStringLiteral("IconAdd1"));
    IconAdd1->setGeometry(20, 6, 124, 18);
    IconAdd1->setFocusPolicy(Qt::NoFocus);
    IconEdit1->setObjectName(QStringLiteral("IconEdit1"));
    IconEdit1->setGeometry(163, 6, 58, 18);
    IconEdit1->setFocusPolicy(Qt::NoFocus);
    // With the sizes above this is 230 - (163 + 58) = 9. It must be measured after both resize and
    // setGeometry.
    mEditRightMargin = width() - (IconEdit1->x() + IconEdit1->width());
    connect(IconAdd1, &IconAddTrack::Pressed, this, &Container_SourceListButtons::IconAdd1_Pressed);
    connect(IconEdit1, &IconEdit::Pressed, this, &Container_SourceListButtons::IconEdit1_Pressed);
}

void Container_SourceListButtons::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At a width of 300 the button goes to x 300 - 9 - 58 = 233.
    IconEdit1->move(width() - mEditRightMargin - IconEdit1->width(), IconEdit1->y());
}

void Container_SourceListButtons::IconAdd1_Pressed() {
    // The cast gives null when the strip sits in another kind of window; the pause is then
    // skipped, but NewTrack still runs.
    if (auto* w = qobject_cast<Window1*>(window()))
        w->transport().TransportController(ModuleGlobal::TransportControlPause);
    ModuleGlobal::NewTrack();
}

void Container_SourceListButtons::IconEdit1_Pressed() {
    if (auto* w = qobject_cast<Window1*>(window()))
        w->tracks().EditTrackSteps();
}
