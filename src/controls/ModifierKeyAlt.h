#pragma once

#include "controls/ModifierKeyPoller.h"

// Polls the Alt (Option) key.
class ModifierKeyAlt : public ModifierKeyPoller {
    Q_OBJECT
public:
    explicit ModifierKeyAlt(QObject* parent = nullptr);
};
