#pragma once
#include "player/MoviePlayer.h"
