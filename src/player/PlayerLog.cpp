/*
 * Defines the player's log category once, for all its users.
 */
#include "player/PlayerLog.h"

// QtInfoMsg as threshold silences only debug lines by default.
Q_LOGGING_CATEGORY(lcPlayer, "vardelos.player", QtInfoMsg)
