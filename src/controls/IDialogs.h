#pragma once

#include "core/global/ModuleGlobal.h"

#include <QPoint>
#include <QString>
#include <optional>

class Marker;
class QWidget;

// One button of the message dialog as the caller sets it up.
struct MessageDialogButton {
    QString caption = QStringLiteral("Button");
    bool visible = true;
    // A colour other than the dialog's own (a destructive choice gets
    // ModuleGlobal::uiColour6_ButtonDelete).
    std::optional<ModuleGlobal::Color> color;
};

// What the caller of the message dialog sets before showing it.
struct MessageDialogRequest {
    // The window the dialog places itself over (the frontmost window).
    QWidget* activeWindow = nullptr;
    QString message = QStringLiteral("DefaultMessage");
    QString explanation;
    MessageDialogButton actionButton;
    MessageDialogButton alternateActionButton;
    MessageDialogButton cancelButton = {QStringLiteral("Cancel"), true, std::nullopt};
};

// What the caller of the entry popup sets before showing it.
struct PopupEntryRequest {
    // Shown modally within this window when set, else over the whole application.
    QWidget* within = nullptr;
    // Screen position of the popup's top-left corner.
    QPoint position;
    // Holds the popup at position when something moves it.
    bool holdPosition = false;
    bool DrawUnder = true;
    bool useUIColor = false;
    ModuleGlobal::Color uiColor = 0x000000;
    // The marker whose label is being entered, if any.
    const Marker* markerRef = nullptr;
    // The caption in the balloon's top edge ("label", " Page").
    QString caption;
    // The starting text.
    QString text;
    // "999" or "99.9": digits where a 9 stands; empty for free text.
    QString validationMask;
    // 0 for no limit.
    int maximumCharacters = 0;
};

// How an entry ended.
struct PopupEntryResult {
    // The field's text when the entry ended with Return, Enter or Tab.
    QString dataEntered;
    bool EnterPressed = false;
    bool TabPressed = false;
    // Ended with Escape, Ctrl+W or the close mark. A typed text never sets it.
    bool Cancelled = false;
    // Ended because another window took the focus, as a click outside the
    // popup does. Stores nothing either.
    bool FocusLost = false;
};

// The modal windows the rest of the program asks questions with. The
// application's implementation shows the real windows; tests answer from a
// script without an event loop.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    // The application's own message dialog. Returns the name of the button
    // that ended it: "ActionButton", "AlternateActionButton", "CancelButton",
    // or an empty text when it ended another way.
    virtual QString messageDialog(const MessageDialogRequest& request) = 0;
    // The one-line entry popup.
    virtual PopupEntryResult popupEntry(const PopupEntryRequest& request) = 0;
    // The desktop's standard message box with one OK button.
    virtual void standardMessage(const QString& text) = 0;
};

namespace Dialogs {
// Installs the implementation (nullptr restores the real windows).
void set(IDialogs* dialogs);
// The installed implementation; the real windows when none is.
IDialogs& get();

// A plain notice in the message dialog: one "Ok" button, the text under an
// empty message line, over the active window.
MessageDialogRequest notice(const QString& text);
} // namespace Dialogs
