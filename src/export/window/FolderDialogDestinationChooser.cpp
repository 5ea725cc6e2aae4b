#include "export/window/FolderDialogDestinationChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString FolderDialogDestinationChooser::chooseExportFolder(const QString& title,
                                                           const QString& acceptCaption) {
    // Qt's own dialog: only it lets the accept button carry our caption.
    QFileDialog dialog(mParent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, acceptCaption);
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return QString();
    // Always an absolute path; the writer checks the folder itself.
    return QFileInfo(chosen.first()).absoluteFilePath();
}
