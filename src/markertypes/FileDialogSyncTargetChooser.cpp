/*
 * Asks the user for a broadcast folder or a sync file to listen to, and decides which chooser does
 * the asking. get() returns the chooser installed through set(), or else the dialogs defined here.
 * Both dialogs block until they are closed and give an empty optional on cancel, so callers must
 * test the result before using it.
 */
#include "markertypes/FileDialogSyncTargetChooser.h"

#include "core/filetypes/FileTypes1.h"

#include <QFileDialog>

namespace {
ISyncTargetChooser* gInstalled = nullptr;
} // namespace

namespace SyncTargetChooser {

void set(ISyncTargetChooser* chooser) {
    // Only the pointer is kept, so the chooser must outlive its use. Passing null brings the
    // dialogs back.
    gInstalled = chooser;
}

ISyncTargetChooser& get() {
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static FileDialogSyncTargetChooser real;
    return gInstalled ? *gInstalled : real;
}

} // namespace SyncTargetChooser

std::optional<QString> FileDialogSyncTargetChooser::chooseBroadcastFolder(QWidget* parent,
                                                                          const QString& title,
                                                                          const QString& startFolder) {
    QFileDialog dialog(parent, title, startFolder);
    // Qt's own dialog, so that the title and the action caption show.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Broadcast To Folder"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> FileDialogSyncTargetChooser::chooseListenFile(QWidget* parent,
                                                                     const QString& startFolder) {
    QFileDialog dialog(parent, QStringLiteral("Choose Sync Source"), startFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(FileTypes1::XMLFileType().nameFilter());
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
