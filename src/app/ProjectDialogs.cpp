/*
 * Asks the user for project files, folders and other files through Qt's file dialogs. Each call
 * blocks in the dialog's own event loop until it is answered, then returns one path, or an empty
 * string after a cancel.
 */
#include "app/ProjectDialogs.h"

#include "core/filetypes/FileTypes1.h"

#include <QFileDialog>

QString ProjectDialogs::chooseProjectToOpen(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Open..."));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(FileTypes1::VardelosFileType().nameFilter());
    // Both tests are needed before constFirst(), which requires a list that is not empty.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// AnyFile lets the user name a file that does not exist yet. A name typed as "Song" comes back as
// "Song.vdlop", while one with an extension keeps it.
QString ProjectDialogs::chooseProjectSaveTarget(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Save As..."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(FileTypes1::VardelosFileType().nameFilter());
    // Linux dialogs add no extension of their own.
    dialog.setDefaultSuffix(QStringLiteral("vdlop"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString ProjectDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& actionCaption,
                                     const QString& startFolder) {
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Only Qt's own dialog takes a caption for its action button.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLabelText(QFileDialog::Accept, actionCaption);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString ProjectDialogs::chooseAnyFile(QWidget* parent) {
    // A cancel gives a null string, which passes the same isEmpty() test as the other methods'
    // results.
    return QFileDialog::getOpenFileName(parent);
}
