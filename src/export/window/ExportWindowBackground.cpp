/*
 * Fills the whole widget with one colour, choosing dark or light anew at each paint; because the
 * fill covers every pixel, Qt is told that it need not clear the area first.
 */
#include "export/window/ExportWindowBackground.h"

#include "controls/Appearance.h"
#include "controls/KitColor.h"
#include "core/global/ModuleGlobal.h"

#include <QPainter>

ExportWindowBackground::ExportWindowBackground(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

bool ExportWindowBackground::drawsDark() {
    return ModuleGlobal::ForceDarkModeAlways || systemIsInDarkMode();
}

void ExportWindowBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kitColor(drawsDark() ? ModuleGlobal::uiColour2_DarkWindowBackground
                                            : ModuleGlobal::uiColour3_LightWindowBackground1));
}
