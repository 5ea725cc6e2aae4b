#pragma once

// The menu handler interface lives below the application shell, so that the
// main window, which the shell links, can implement it too.
#include "controls/IMenuHandler.h"
