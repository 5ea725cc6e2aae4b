#pragma once

#include "controls/ModifierKeyPoller.h"

// Polls the Ctrl (Command) key.
class ModifierKeyCommand : public ModifierKeyPoller {
    Q_OBJECT
public:
    explicit ModifierKeyCommand(QObject* parent = nullptr);
};
