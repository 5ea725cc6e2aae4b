/*
 * Declares the Qt implementation of the project dialogs interface; it holds no state, and an empty
 * returned path means the user cancelled.
 */
#pragma once

#include "app/IProjectDialogs.h"

// The real file and folder dialogs.
class ProjectDialogs : public IProjectDialogs {
public:
    QString chooseProjectToOpen(QWidget* parent) override;
    QString chooseProjectSaveTarget(QWidget* parent) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& actionCaption,
                         const QString& startFolder) override;
    QString chooseAnyFile(QWidget* parent) override;
};
