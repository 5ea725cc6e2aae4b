/*
 * Asks for a folder through a modal Qt dialog, unless another chooser was installed with set.
 * Callers go through get, which picks the chooser on each call.
 */
#include "preferences/IFolderChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace {

// Qt's own dialog, so that the title, prompt and button caption apply.
class QtFolderChooser : public IFolderChooser {
public:
    QString chooseFolder(const FolderChooserRequest& request) override {
        QFileDialog dialog(QApplication::activeWindow(), request.title, request.startFolder);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
        dialog.setLabelText(QFileDialog::LookIn, request.prompt);
        // The empty check also guards constFirst below, which needs at least one entry.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    }
};

IFolderChooser* gInstalled = nullptr;

} // namespace

namespace FolderChooser {

// Only the pointer is kept and nothing here deletes it, so the chooser must outlive its use.
void set(IFolderChooser* chooser) {
    gInstalled = chooser;
}

IFolderChooser& get() {
    static QtFolderChooser real;
    return gInstalled ? *gInstalled : real;
}

} // namespace FolderChooser
