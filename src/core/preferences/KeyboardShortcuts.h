#pragma once

#include "core/global/Enumerations.h"

#include <QString>

// One application keyboard shortcut. It matches on kbKey alone; the
// modifier flags are stored but not consulted.
class KeyboardShortcuts {
public:
    qint64 kbKey = 0; // character code; 0 means no key
    bool kbModAltOption = false;
    bool kbModCommand = false;
    bool kbModControl = false;
    bool kbModShift = false;
    QString kbName;
    ModuleGlobal::KBShortcuts kbShortcut = ModuleGlobal::KBShortcutNone;
};
