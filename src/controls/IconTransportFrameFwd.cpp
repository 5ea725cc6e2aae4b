/*
 * Passes true for forward, which selects the forward values and arrows.
 */
#include "controls/IconTransportFrameFwd.h"

IconTransportFrameFwd::IconTransportFrameFwd(QWidget* parent) : IconTransportFrameStep(true, parent) {}
