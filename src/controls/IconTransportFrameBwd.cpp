/*
 * Passes false for forward, which selects the backward values and arrows.
 */
#include "controls/IconTransportFrameBwd.h"

IconTransportFrameBwd::IconTransportFrameBwd(QWidget* parent) : IconTransportFrameStep(false, parent) {}
