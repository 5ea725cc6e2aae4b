#pragma once

#include <QString>

// What a folder chooser shows.
struct FolderChooserRequest {
    QString title;
    QString prompt;
    // The caption of the button that accepts the folder.
    QString acceptLabel;
    QString startFolder;
};

// The folder selection dialog. The application's implementation shows the
// real dialog; tests answer from a script.
class IFolderChooser {
public:
    virtual ~IFolderChooser() = default;
    // The chosen folder's absolute path; empty when the dialog was cancelled.
    virtual QString chooseFolder(const FolderChooserRequest& request) = 0;
};

namespace FolderChooser {
// Installs the implementation (nullptr restores the real dialog).
void set(IFolderChooser* chooser);
IFolderChooser& get();
} // namespace FolderChooser
