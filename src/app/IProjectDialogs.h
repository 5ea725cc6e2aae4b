#pragma once

#include <QString>

class QWidget;

// The file and folder dialogs of the application shell. The real dialogs are
// modal; tests answer them from a script without an event loop. (Questions go
// through the message dialog of Dialogs::get().)
class IProjectDialogs {
public:
    virtual ~IProjectDialogs() = default;
    // The chosen project file, or empty when cancelled.
    virtual QString chooseProjectToOpen(QWidget* parent) = 0;
    // The chosen target of a Save As, or empty when cancelled.
    virtual QString chooseProjectSaveTarget(QWidget* parent) = 0;
    // A folder chosen in a folder dialog, or empty when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& actionCaption,
                                 const QString& startFolder) = 0;
    // Any file chosen in an open dialog without a filter, or empty.
    virtual QString chooseAnyFile(QWidget* parent) = 0;
};
