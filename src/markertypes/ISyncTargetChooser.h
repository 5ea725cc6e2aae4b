#pragma once

#include <QString>
#include <optional>

class QWidget;

// The folder and file dialogs of the sync target button. The real one shows
// the desktop's dialogs; tests answer without a window.
class ISyncTargetChooser {
public:
    virtual ~ISyncTargetChooser() = default;
    // The folder a broadcast file goes into; nothing when cancelled.
    virtual std::optional<QString> chooseBroadcastFolder(QWidget* parent, const QString& title,
                                                         const QString& startFolder) = 0;
    // The sync file to listen to; nothing when cancelled.
    virtual std::optional<QString> chooseListenFile(QWidget* parent, const QString& startFolder) = 0;
};

namespace SyncTargetChooser {
// nullptr puts the real dialogs back.
void set(ISyncTargetChooser* chooser);
ISyncTargetChooser& get();
} // namespace SyncTargetChooser
