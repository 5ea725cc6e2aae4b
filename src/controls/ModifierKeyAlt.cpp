/*
 * Hands Qt::AltModifier to the base poller, which does the work.
 */
#include "controls/ModifierKeyAlt.h"

ModifierKeyAlt::ModifierKeyAlt(QObject* parent) : ModifierKeyPoller(Qt::AltModifier, parent) {}
