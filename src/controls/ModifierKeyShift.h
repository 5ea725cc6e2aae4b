#pragma once

#include "controls/ModifierKeyPoller.h"

// Polls the Shift key.
class ModifierKeyShift : public ModifierKeyPoller {
    Q_OBJECT
public:
    explicit ModifierKeyShift(QObject* parent = nullptr);
};
