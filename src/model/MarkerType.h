#pragma once

#include "core/global/ModuleGlobal.h"

#include <QString>
#include <QtGlobal>

// The small in-memory form of a marker type that the main window keeps for
// drawing its button bar and lanes: ID, palette colour and name.
class MarkerType {
public:
    qint64 dbIndexID = 0;
    ModuleGlobal::Color lozengeColor = 0x000000;
    QString name;

    // Gives the first nine marker types in the order of SORTING_NUMBER the
    // keys "1" to "9" (codes 49 to 57) and takes the key of every other
    // type, hidden and locked ones included. When the types cannot be read,
    // nothing is written. False when a read or a write failed.
    bool DefaultKBShortcuts();
};
