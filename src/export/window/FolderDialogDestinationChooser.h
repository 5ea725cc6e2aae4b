#pragma once

#include "export/writer/IExportDestinationChooser.h"

class QWidget;

// Asks for the export's folder in a folder dialog over the export window.
class FolderDialogDestinationChooser : public IExportDestinationChooser {
public:
    explicit FolderDialogDestinationChooser(QWidget* parent) : mParent(parent) {}
    QString chooseExportFolder(const QString& title, const QString& acceptCaption) override;

private:
    QWidget* mParent;
};
