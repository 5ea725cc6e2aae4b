#pragma once

#include "core/global/Services.h"

// The messages of the data layer shown in windows: the application's own
// message dialog for MessageBoxPro, the standard message box for the other
// two kinds. Messages sent from a worker thread are shown later on the GUI
// thread.
class WidgetUserMessages : public IUserMessages {
public:
    void messageDialog(const QString& text) override;
    void standardMessageBox(const QString& text) override;
    void messageBoxPro(const QString& text) override;
};

// Installs the application's WidgetUserMessages as Services::messages().
void installWidgetUserMessages();
