/*
 * Records a request first, then takes the answer from the front of its list, so requests and
 * answers pair up in order until answers run out.
 */
#include "controls/ScriptedDialogs.h"

QString ScriptedDialogs::messageDialog(const MessageDialogRequest& request) {
    messageRequests.append(request);
    return messageAnswers.isEmpty() ? QString() : messageAnswers.takeFirst();
}

PopupEntryResult ScriptedDialogs::popupEntry(const PopupEntryRequest& request) {
    popupRequests.append(request);
    return popupAnswers.isEmpty() ? PopupEntryResult{} : popupAnswers.takeFirst();
}

void ScriptedDialogs::standardMessage(const QString& text) {
    standardMessages.append(text);
}
