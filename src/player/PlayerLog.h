#pragma once

#include <QLoggingCategory>

// What a player is asked, the states it goes through and what its pipeline
// tells on its bus, one line each, at debug level (off unless asked for with
// QT_LOGGING_RULES="vardelos.player.debug=true"): the trail to read when a
// player stands where it should not.
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
