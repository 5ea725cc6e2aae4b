#pragma once

#include "markertypes/ISyncTargetChooser.h"

// The sync target dialogs: a folder chooser "Choose Folder To Broadcast
// <name>.xml" with the action "Broadcast To Folder", and a file chooser
// "Choose Sync Source" for XML files with the action "Select".
class FileDialogSyncTargetChooser : public ISyncTargetChooser {
public:
    std::optional<QString> chooseBroadcastFolder(QWidget* parent, const QString& title,
                                                 const QString& startFolder) override;
    std::optional<QString> chooseListenFile(QWidget* parent, const QString& startFolder) override;
};
