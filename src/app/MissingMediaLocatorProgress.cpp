#include "app/MissingMediaLocatorProgress.h"

#include "app/MainMenuBar.h"
#include "model/missingmedia/MissingMedia.h"
#include "model/missingmedia/MissingMediaSearchWorker.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <memory>

namespace MissingMediaLocatorProgress {

namespace {

int gShowAfterMs = kShowAfterMs;

// What a hand does: the mouse, the keyboard, a pen, a touch screen, a drop.
bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The program's Quit key (the platform's own Quit key is not the same on
// every platform).
bool isQuitKey(const QKeyEvent* key) {
    const QAction* quit = MainMenuBar::instance().item(QStringLiteral("FileQuit"));
    return quit && !quit->shortcut().isEmpty() && QKeySequence(key->keyCombination()) == quit->shortcut();
}

// The top-level widget an event goes to, whether it is sent to a widget or
// first to the widget's native window.
QWidget* topLevelOf(QObject* receiver) {
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window();
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        for (QWidget* top : tops)
            if (top->windowHandle() == window)
                return top;
    }
    return nullptr;
}

// One wait of a track load for its search. An event filter on the whole
// application, installed before the search starts, holds back every input
// event meant for a window other than the search's own, from the first
// moment to the last. The search's window is not modal: Qt's modality would
// also hold back what must end the search at once (the main window's close
// box, its Quit item, a project handed over by a later start waits for no
// modal window to go), and the filter already keeps every hand away.
class LocateWait : public QObject {
public:
    LocateWait(QWidget* within, const QString& name)
        : mWithin(within), mStop(std::make_shared<std::atomic<bool>>(false)),
          // Deleted here, or with the window it stands within should that go first.
          mWindow(new QProgressDialog(QStringLiteral("Searching for \"%1\"...").arg(name),
                                      QStringLiteral("Cancel"), 0, 0, within)) {
        mWindow->setWindowTitle(QStringLiteral("Missing Media"));
        mWindow->setWindowModality(Qt::NonModal);
        mWindow->setAutoClose(false);
        mWindow->setAutoReset(false);
        mWindow->setMinimumDuration(gShowAfterMs);
        mWindow->setMinimumWidth(480);
        // Cancel, the close box and Escape all end the search.
        connect(mWindow, &QProgressDialog::canceled, this, &LocateWait::end);
        connect(mWindow, &QDialog::rejected, this, &LocateWait::end);
    }

    ~LocateWait() override {
        qApp->removeEventFilter(this);
        delete mWindow;
    }

    QString run(const QString& missingFile, const QString& name, double storedDuration) {
        MissingMediaScan::Request request = MissingMediaScan::requestFor({}, QString());
        request.wanted.append({0, MissingMedia::Primary, name, storedDuration, missingFile});
        // A search that was ended goes on for a moment by itself (its next
        // entry, or the stop of a running helper) and cleans up after itself.
        auto* worker =
            MissingMediaSearchWorker::onOwnThread(std::move(request), mStop, QStringLiteral("MissingMediaLocator"));
        // Queued to this wait: whatever comes after it has gone reaches no one.
        connect(worker, &MissingMediaSearchWorker::progress, mWindow, &QProgressDialog::setLabelText);
        connect(worker, &MissingMediaSearchWorker::logLine, this, &MissingMediaSearchWorker::writeLogLine);
        connect(worker, &MissingMediaSearchWorker::found, this,
                [this](qint64, int, const QString& path) { mFound = path; });
        connect(worker, &MissingMediaSearchWorker::done, this, [this] {
            mFinished = true;
            mLoop.quit();
        });

        // The windows already open stay closed to input until the wait is
        // over, also after the search has ended (a window that came up to
        // be answered keeps the wait from returning).
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        for (QWidget* top : tops)
            if (top->isVisible() && top != mWindow)
                mHeld << top;
        mHeld << mWithin;
        qApp->installEventFilter(this);
        worker->thread()->start();
        // The window's own timer shows it once the search has run a moment.
        mWindow->setValue(0);
        mLoop.exec();
        qApp->removeEventFilter(this);
        // A loop left from outside (the program quits) ends the search too.
        if (!mFinished)
            mStop->store(true);
        if (mWindow)
            mWindow->hide();
        return mStop->load() ? QString() : mFound;
    }

    // Ends the search with nothing found, at once: its window goes and the
    // load goes on without waiting for the worker.
    void end() {
        mEnded = true;
        mStop->store(true);
        // Hides the window for good: its timer does not show it later.
        if (mWindow)
            mWindow->cancel();
        mLoop.quit();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show) {
            noteShownWindow(receiver);
            return false;
        }
        if (type == QEvent::Close)
            return holdBackClose(receiver, event);
        if (!isUserInput(type))
            return false;
        if (!mEnded && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
            isQuitKey(static_cast<QKeyEvent*>(event))) {
            // The Quit key quits from any window, the search's own included
            // (the main window's shortcut does not reach past its window):
            // the quit closes the window the search runs within, which ends
            // the search, and the wait.
            if (!mQuitAsked) {
                mQuitAsked = true;
                quitSoon();
            }
            event->accept();
            return true;
        }
        if (mayTakeInput(topLevelOf(receiver)))
            return false;
        if (type == QEvent::ShortcutOverride) {
            // The Quit key keeps its shortcut: the quit closes the window the
            // search runs within, which ends the search.
            if (isQuitKey(static_cast<QKeyEvent*>(event)))
                return false;
            // Taken here, so that no shortcut of the window fires; the key
            // press that follows is held back as well.
            event->accept();
        }
        return true;
    }

private:
    // While the search runs, its window and what it opens. Once the search
    // has ended, every window but those that were open when the wait began:
    // a window that came up to be answered and whatever that opens (a file
    // dialog's list of completions, which has no parent window).
    bool mayTakeInput(QWidget* top) const {
        while (top && (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) &&
               top->parentWidget())
            top = top->parentWidget()->window();
        if (!top)
            return false;
        if (mWindow && top == mWindow)
            return true;
        return mEnded && !mHeld.contains(top);
    }

    void noteShownWindow(QObject* receiver) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || !widget->isWindow() || widget == mWindow || !widget->isModal())
            return;
        // A question or message that came up meanwhile must be answered: it
        // takes input, and the search ends so that its window cannot stand
        // over it.
        end();
    }

    // The program's Quit, once this event has been handled: as the key
    // would have it from the main window.
    static void quitSoon() {
        QPointer<QAction> quit = MainMenuBar::instance().item(QStringLiteral("FileQuit"));
        QTimer::singleShot(0, qApp, [quit] {
            if (quit)
                quit->trigger();
        });
    }

    bool holdBackClose(QObject* receiver, QEvent* event) {
        QWidget* top = topLevelOf(receiver);
        if (!top || mayTakeInput(top))
            return false;
        if (top == mWithin) {
            // A quit, or a project closed or opened: the window's own close
            // handling goes on (its save question), the search ends first.
            end();
            return false;
        }
        if (!event->spontaneous())
            return false;
        // The close box of another window ends the search; the window stays,
        // as the load may have been started from it.
        end();
        event->ignore();
        return true;
    }

    QPointer<QWidget> mWithin;
    std::shared_ptr<std::atomic<bool>> mStop;
    QPointer<QProgressDialog> mWindow;
    QEventLoop mLoop;
    // The windows open when the wait began.
    QList<QPointer<QWidget>> mHeld;
    QString mFound;
    bool mFinished = false;
    bool mEnded = false;
    // The Quit key was pressed: its press and override come as two events.
    bool mQuitAsked = false;
};

} // namespace

QString locate(QWidget* within, const QString& missingFile, double storedDuration) {
    const QString name = QFileInfo(missingFile).fileName();
    if (name.isEmpty())
        return {};
    LocateWait wait(within, name);
    return wait.run(missingFile, name, storedDuration);
}

void setShowAfterMs(int ms) {
    gShowAfterMs = ms > 0 ? ms : kShowAfterMs;
}

} // namespace MissingMediaLocatorProgress
