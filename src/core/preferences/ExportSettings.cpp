#include "core/preferences/ExportSettings.h"

// ExportSettings is plain data; its defaults live in the header. This file
// keeps the class's place in the library's sources.
