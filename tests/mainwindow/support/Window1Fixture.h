#pragma once

#include "controls/IDialogs.h"
#include "mainwindow/frame/IWindow1Application.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/support/FakeMoviePlayer.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

#include <QPointer>
#include <QQueue>
#include <QStringList>

class QSlider;

// A point on a slider's groove between its thumb and its upper end: a click
// there moves the slider a page up, as a hand's click beside the thumb does.
QPoint pageUpPoint(const QSlider* slider);

// The application object as the main window sees it, recording each call.
// A save succeeds when saveSucceeds is set, and then clears the unsaved
// changes and gives the project a file, as the real save does.
class RecordingApplication : public IWindow1Application {
public:
    bool fileSaveAs(bool quick) override;
    bool fileOpenMenu(const QString&) override {
        calls << QStringLiteral("fileOpenMenu");
        return false;
    }
    bool fileNewMenu() override {
        calls << QStringLiteral("fileNewMenu");
        return false;
    }
    void showStartWindow() override { calls << QStringLiteral("showStartWindow"); }
    void closeStartWindow() override { calls << QStringLiteral("closeStartWindow"); }
    QRect RecallWindow1Dimentions() const override { return frame; }
    void StoreWindow1Dimentions(const QRect& f) override {
        calls << QStringLiteral("StoreWindow1Dimentions");
        frame = f;
    }
    bool SaveProtectionHandledByFileOpen() const override { return saveProtection; }
    void setSaveProtectionHandledByFileOpen(bool handled) override { saveProtection = handled; }
    void installMainMenuBar(QMainWindow*) override { calls << QStringLiteral("installMainMenuBar"); }

    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }

    QStringList calls;
    bool saveSucceeds = true;
    QRect frame;
    bool saveProtection = false;
};

// Answers the message dialog from a queue of button names; an empty queue
// answers "" (the dialog ended without a button).
class Window1ScriptedDialogs : public IDialogs {
public:
    QString messageDialog(const MessageDialogRequest& request) override;
    PopupEntryResult popupEntry(const PopupEntryRequest& request) override;
    void standardMessage(const QString& text) override { standard << text; }

    QQueue<QString> answers;
    QList<MessageDialogRequest> questions;
    QStringList standard;
};

// A fresh working database with the default marker types, fake players,
// the recording application and scripted dialogs; the main window is opened
// (shown offscreen) by openWindow().
class Window1Fixture : public CoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and shows the main window.
    Window1* openWindow();
    // Closes and deletes the window if it is still there.
    void destroyWindow();

    // Adds a track row and returns its ID.
    qint64 addTrack(const QString& name, qint64 sortingNumber, const QString& primaryFile = {},
                    double duration = 0.0, qint64 frameRate = 30);
    // Gives a track its secondary and tertiary files at their offsets.
    bool giveOffsetFilms(qint64 track, const QString& secondary, double secondaryOffset, const QString& tertiary,
                         double tertiaryOffset);

    FakeMoviePlayer* player(MoviePlayerRole role) const;

    RecordingApplication app;
    Window1ScriptedDialogs dialogs;
    QPointer<Window1> window;
    QList<QPointer<FakeMoviePlayer>> players;
};
