#pragma once

#include "controls/IDialogs.h"

// The real windows: the message dialog and the entry popup shown modally,
// and QMessageBox for the standard message box.
class WidgetDialogs : public IDialogs {
public:
    QString messageDialog(const MessageDialogRequest& request) override;
    PopupEntryResult popupEntry(const PopupEntryRequest& request) override;
    void standardMessage(const QString& text) override;
};
