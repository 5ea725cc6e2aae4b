/*
 * Shows the real windows and blocks until they close, then hands back what the user chose.
 * Dialogs::get() is the way in: it returns the installed IDialogs if there is one, else a shared
 * WidgetDialogs. Each dialog lives on the stack, so its result is read before it goes out of
 * scope.
 */
#include "controls/WidgetDialogs.h"

#include "controls/MessageDialogPro.h"
#include "controls/PopupEntryWindow.h"

#include <QApplication>
#include <QMessageBox>

QString WidgetDialogs::messageDialog(const MessageDialogRequest& request) {
    MessageDialogPro dialog;
    dialog.configure(request);
    dialog.ShowModal();
    return dialog.Button;
}

PopupEntryResult WidgetDialogs::popupEntry(const PopupEntryRequest& request) {
    PopupEntryWindow popup(request.within);
    if (request.within != nullptr) {
        // Keep it a separate frameless window, modal to its window only.
        popup.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        // Set before ShowModal, since modality takes effect when a window is shown.
        popup.setWindowModality(Qt::WindowModal);
    }
    popup.configure(request);
    popup.ShowModal();
    return popup.result();
}

void WidgetDialogs::standardMessage(const QString& text) {
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::NoIcon);
    // Messages carry database and file texts: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

namespace Dialogs {

namespace {
IDialogs* gInstalled = nullptr;
} // namespace

void set(IDialogs* dialogs) {
    // The pointer is not owned: the installed object must outlive its use, or be removed with
    // nullptr first.
    gInstalled = dialogs;
}

IDialogs& get() {
    static WidgetDialogs real;
    return gInstalled != nullptr ? *gInstalled : real;
}

MessageDialogRequest notice(const QString& text) {
    MessageDialogRequest request;
    request.activeWindow = QApplication::activeWindow();
    // The text goes in the explanation, and just the action button stays visible.
    request.message.clear();
    request.explanation = text;
    request.actionButton.caption = QStringLiteral("Ok");
    request.alternateActionButton.visible = false;
    request.cancelButton.visible = false;
    return request;
}

} // namespace Dialogs
