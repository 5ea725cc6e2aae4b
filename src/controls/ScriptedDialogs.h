#pragma once

#include "controls/IDialogs.h"

#include <QList>
#include <QStringList>

// Answers the modal windows from a script and records what was asked, so
// that code which asks questions runs without a window or an event loop.
// Install it with Dialogs::set() (and remove it with Dialogs::set(nullptr)).
class ScriptedDialogs : public IDialogs {
public:
    QString messageDialog(const MessageDialogRequest& request) override;
    PopupEntryResult popupEntry(const PopupEntryRequest& request) override;
    void standardMessage(const QString& text) override;

    // Answers in order; an empty script answers "" (the dialog ended otherwise)
    // and an entry that stored nothing.
    QStringList messageAnswers;
    QList<PopupEntryResult> popupAnswers;

    QList<MessageDialogRequest> messageRequests;
    QList<PopupEntryRequest> popupRequests;
    QStringList standardMessages;
};
