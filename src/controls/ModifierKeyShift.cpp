/*
 * Hands Qt::ShiftModifier to the base poller, which does the work.
 */
#include "controls/ModifierKeyShift.h"

ModifierKeyShift::ModifierKeyShift(QObject* parent) : ModifierKeyPoller(Qt::ShiftModifier, parent) {}
