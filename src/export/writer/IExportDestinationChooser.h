#pragma once

#include <QString>

// Asks the user for the folder an export goes to. The export window
// implements it with a folder dialog; tests answer with a folder of their own.
class IExportDestinationChooser {
public:
    virtual ~IExportDestinationChooser() = default;
    // The chosen folder, or an empty text when the user cancelled.
    virtual QString chooseExportFolder(const QString& title, const QString& acceptCaption) = 0;
};
