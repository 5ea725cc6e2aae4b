/*
 * Hands the base Qt::ControlModifier, which is Command on macOS.
 */
#include "controls/ModifierKeyCommand.h"

ModifierKeyCommand::ModifierKeyCommand(QObject* parent) : ModifierKeyPoller(Qt::ControlModifier, parent) {}
