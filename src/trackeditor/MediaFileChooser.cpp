#include "trackeditor/MediaFileChooser.h"

#include "core/filetypes/FileTypes1.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

QString MediaFileChooser::mediaFilter() {
    return FileTypes1::DroppedMedia().nameFilter();
}

QString MediaFileChooser::chooseMediaFile(QWidget* parent) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString chosen =
        QFileDialog::getOpenFileName(parent, QStringLiteral("Select a Text file"), documents, mediaFilter());
    return chosen.isEmpty() ? QString() : QFileInfo(chosen).absoluteFilePath();
}
