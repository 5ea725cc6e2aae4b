// A track load that waits for the search of its moved primary file, in the
// whole program (the application object, the real main window and the
// program's own search and its window): nothing a user does reaches the
// program's other windows during the wait, and a quit, a close of the main
// window or another project opened over it ends the search at once and the
// load without touching the closed project. The search is a locate helper
// on PATH that answers (with nothing) only when the test lets it.
#include "AppFixture.h"

#include "XWindows.h"
#include "app/AppObject.h"
#include "app/ApplicationStartup.h"
#include "app/DocumentHandOver.h"
#include "app/MissingMediaLocatorProgress.h"
#include "app/ProjectDialogs.h"
#include "app/WindowMissingMedia.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "model/Track.h"
#include "model/missingmedia/MediaIndexSearch.h"
#include "model/missingmedia/MissingMediaSearchWorker.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <signal.h>

#ifdef VARDELOS_TEST_XCB
#include <xcb/xcb.h>
#endif

namespace {

class TrackLoadWaitTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each load asks for the scan first; the locator window it may show is
        // not what these tests look at.
        Window1::hooks().MissingMediaSearch01 = [this](QWidget*) {
            ++loads;
            return true;
        };
        const QDir dir(home->path());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(dir.mkpath(QStringLiteral("media")));
        releaseFile = dir.filePath(QStringLiteral("release"));
        // The machine's index, as a locate that answers once let go (and by
        // itself after a minute).
        QFile helper(dir.filePath(QStringLiteral("bin/plocate")));
        ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
        startedFile = dir.filePath(QStringLiteral("started"));
        // The pid is written whole before the file appears: a helper stopped
        // at once must not leave an empty file that names no process.
        helper.write("#!/bin/sh\necho $$ > '" + QFile::encodeName(startedFile) + ".new' && mv '" +
                     QFile::encodeName(startedFile) + ".new' '" + QFile::encodeName(startedFile) +
                     "'\nn=0\nwhile [ ! -e '" +
                     QFile::encodeName(releaseFile) +
                     "' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\nexit 0\n");
        helper.close();
        ASSERT_TRUE(helper.setPermissions(helper.permissions() | QFileDevice::ExeOwner));
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))) + ':' + savedPath);
        MediaIndexSearch::setHelpersDisabled(false);
        SystemLog::setSink([this](const QString& line) { log << line; });
    }

    void TearDown() override {
        letSearchGo();
        EXPECT_TRUE(QTest::qWaitFor([] { return MissingMediaSearchWorker::running() == 0; }, 60000));
        SystemLog::setSink(nullptr);
        MissingMediaLocatorProgress::setShowAfterMs(0);
        if (!savedPath.isEmpty())
            qputenv("PATH", savedPath);
        AppFixture::TearDown();
    }

    qint64 addTrack(const QString& name, qint64 sortingNumber, const QString& primary) {
        DatabaseRow row;
        row.setTextColumn(QStringLiteral("TRACK_NAME"), name);
        row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sortingNumber);
        row.setTextColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY"), primary);
        row.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), 60.0);
        EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), row));
        return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));
    }
    QString presentFile(const QString& name) const {
        const QString path = QDir(home->path()).filePath(QStringLiteral("media/") + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("media");
        return path;
    }
    QString movedFile(const QString& name) const {
        return QDir(home->path()).filePath(QStringLiteral("moved-away/") + name);
    }

    // B first with its file in place, A with its file moved away, C in place:
    // the window opens on B.
    void openProjectOfThree() {
        b = addTrack(QStringLiteral("Track B"), 1, presentFile(QStringLiteral("b.wav")));
        a = addTrack(QStringLiteral("Track A"), 2, movedFile(QStringLiteral("a.wav")));
        c = addTrack(QStringLiteral("Track C"), 3, presentFile(QStringLiteral("c.wav")));
        ModuleGlobal::globalDbFile = QDir(home->path()).filePath(QStringLiteral("Show.vdlop"));
        App().AllowSave = true;
        mainWindow.showMainWindow();
        window = Window1::existing();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(loadedTrack(), b);
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
        // An unsaved change: a close asks its question.
        App().SaveNeeded = true;
        loads = 0;
        log.clear();
    }

    qint64 loadedTrack() const {
        return window && window->state().LoadedTrack ? window->state().LoadedTrack->dbIndexID : 0;
    }

    // The helper has been stopped (or has ended).
    bool helperGone() const {
        QFile file(startedFile);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const pid_t pid = static_cast<pid_t>(file.readAll().trimmed().toLongLong());
        return pid > 0 && ::kill(pid, 0) != 0;
    }

    void letSearchGo() {
        if (releaseFile.isEmpty() || QFile::exists(releaseFile))
            return;
        QFile file(releaseFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Loads A. `duringWait` runs once the load waits for its search; the
    // search is let go only after that and a further 20 s, so that a wait
    // that something should have ended still ends. True when the load came
    // back before the search was let go.
    bool loadMovedTrack(const std::function<void()>& duringWait) {
        QFile::remove(startedFile);
        bool ran = false;
        bool letGo = false;
        QDeadlineTimer patience;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!ran && QFile::exists(startedFile)) {
                ran = true;
                duringWait();
                patience = QDeadlineTimer(20000);
            } else if (ran && !letGo && patience.hasExpired()) {
                letGo = true;
                letSearchGo();
            }
        });
        poll.start();
        window->tracks().LoadTrackIntoWindow1(a, 0.0);
        poll.stop();
        EXPECT_TRUE(ran) << "the load did not wait for a search";
        return !letGo;
    }

    // File > Open... chosen in the Missing Media Locator at the start of a
    // load of A runs once the locator has closed, while the load waits for
    // the search of its moved file: the file dialog it opens ends the search
    // and takes every key, also those that go to its list of completions (a
    // window without a parent). `type` and `escape` are the hand, given the
    // dialog's window.
    void openFromTheLocatorDuringALoad(const std::function<void(QWindow*, const QString&)>& type,
                                       const std::function<void(QWindow*)>& escape) {
        Window1::hooks().MissingMediaSearch01 = [](QWidget* within) {
            return WindowMissingMedia::MissingMediaSearch01(within);
        };
        ProjectDialogs realDialogs;
        AppObject::instance().setDialogs(&realDialogs);
        bool chosen = false;
        bool typed = false;
        bool closed = false;
        QString text;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!chosen && modal && modal->inherits("WindowMissingMedia")) {
                // Chosen as a hand chooses it: in the locator's own bar, with
                // the locator the active window.
                if (QApplication::activeWindow() != modal) {
                    modal->activateWindow();
                    return;
                }
                chosen = true;
                QAction* open = nullptr;
                for (QAction* title : modal->findChild<QMenuBar*>()->actions())
                    for (QAction* item : title->menu() ? title->menu()->actions() : QList<QAction*>())
                        if (item->objectName() == QLatin1String("FileOpenProject"))
                            open = item;
                EXPECT_NE(open, nullptr) << "the locator has no File > Open...";
                // Once this poll has returned: the item may open its dialog
                // at once.
                if (open)
                    QTimer::singleShot(0, open, &QAction::trigger);
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (typed || !dialog || !dialog->isVisible())
                return;
            typed = true;
            poll.stop();
            EXPECT_NE(window->findChild<QProgressDialog*>(), nullptr)
                << "the load was not waiting for its search";
            QWindow* handle = dialog->windowHandle();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return dialog->reject();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            // The root's folders are offered as completions once "/" is typed.
            type(handle, QStringLiteral("/"));
            EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 20000))
                << "no completions came up";
            type(handle, QStringLiteral("tm"));
            (void)QTest::qWaitFor([&] { return name->text() == QLatin1String("/tm"); }, 20000);
            text = name->text();
            // The first Escape closes the completions, the next the dialog.
            for (int i = 0; i < 3 && dialog->isVisible(); ++i) {
                escape(handle);
                (void)QTest::qWaitFor(
                    [&] { return !dialog->isVisible() || !QApplication::activePopupWidget(); }, 10000);
            }
            closed = QTest::qWaitFor([&] { return !dialog->isVisible(); }, 10000);
            if (!closed)
                dialog->reject();
        });
        poll.start();
        window->tracks().LoadTrackIntoWindow1(a, 0.0);
        poll.stop();
        AppObject::instance().setDialogs(&files);
        EXPECT_TRUE(chosen) << "the locator never showed";
        EXPECT_TRUE(typed) << "the file dialog never showed";
        EXPECT_EQ(text, QStringLiteral("/tm")) << "the file dialog did not take the keys";
        EXPECT_TRUE(closed) << "Escape did not close the file dialog";
        // Nothing was opened: the load went on with the file not found.
        EXPECT_EQ(loadedTrack(), a);
        EXPECT_TRUE(log.contains(QStringLiteral("PRIMARY TRACK NOT FOUND")));
    }

    // The search's window, once it shows.
    static QProgressDialog* searchWindow() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(top); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // One way of leaving the wait for the search of A's moved file, in a
    // project of three just opened with an unsaved change ("Don't Save" is
    // the answer to its question): `leave` runs once the load waits, or once
    // the search's window has shown. The load must come back at once,
    // having touched nothing of the project it leaves.
    void leaveTheWait(bool onceShown, const std::function<void(Window1*, QProgressDialog*)>& leave,
                      int expectedQuits, const QString& handedOver) {
        openProjectOfThree();
        if (HasFatalFailure())
            return;
        quits = 0;
        App().Quitting = false;
        questions.messageAnswers = {QStringLiteral("AlternateActionButton")};
        log.clear();
        Window1* closing = window;
        bool shown = !onceShown;
        EXPECT_TRUE(loadMovedTrack([&] {
            if (onceShown)
                shown = QTest::qWaitFor(
                    [] { return searchWindow() && searchWindow()->windowHandle()->isExposed(); }, 20000);
            if (shown)
                leave(closing, searchWindow());
        })) << "the load waited for the search after the window had closed";
        EXPECT_TRUE(shown) << "the search's window never showed";
        expectLeftUntouched(expectedQuits, handedOver);
        startOver();
    }

    // Ways of leaving the wait once the search's window has shown, each in a
    // project of its own; `handedOver` is the project a later start hands
    // over in the cases that do.
    struct WayOut {
        const char* what;
        std::function<void(Window1*, QProgressDialog*)> leave;
        int quits;
        bool handsOver;
    };
    void leaveOnceShown(const std::vector<WayOut>& ways, const QString& handedOver) {
        for (const WayOut& way : ways) {
            SCOPED_TRACE(way.what);
            leaveTheWait(true, way.leave, way.quits, way.handsOver ? handedOver : QString());
            if (HasFatalFailure())
                return;
        }
        expectAllEnded(laterStarts);
    }
    static void expectAllEnded(const std::vector<std::unique_ptr<QProcess>>& processes) {
        for (const auto& process : processes) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, 60000));
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().constData();
        }
    }

    // After the load came back from a search that a quit, a close or another
    // project ended: the search was stopped, the load touched nothing of the
    // closed project and its window went; a project handed over is whole.
    void expectLeftUntouched(int expectedQuits, const QString& handedOver) {
        EXPECT_EQ(quits, expectedQuits);
        EXPECT_EQ(questions.messageRequests.size(), 1);
        // The helper was stopped, not waited for.
        EXPECT_TRUE(QTest::qWaitFor([] { return MissingMediaSearchWorker::running() == 0; }, 10000));
        EXPECT_TRUE(log.filter(QStringLiteral("to update")).isEmpty()) << log.join('\n').toStdString();
        EXPECT_TRUE(log.filter(QStringLiteral("PRIMARY TRACK")).isEmpty()) << "the load went on";
        // The closed window goes once the load is over.
        flushDeletes();
        EXPECT_TRUE(window.isNull());
        if (!handedOver.isEmpty()) {
            // The project opened over the search is whole and shown.
            EXPECT_TRUE(QTest::qWaitFor([&] { return ModuleGlobal::globalDbFile == handedOver; }, 30000));
            EXPECT_EQ(rows(QStringLiteral("TRACK_LIST")), 1);
            EXPECT_EQ(rows(QStringLiteral("MARKERS")), 3);
            ASSERT_NE(Window1::existing(), nullptr);
            EXPECT_TRUE(Window1::existing()->windowTitle().contains(QFileInfo(handedOver).fileName()));
        } else {
            EXPECT_EQ(rows(QStringLiteral("TRACK_LIST")), 0) << "the closed project was written to";
        }
    }

    // The next case starts from an empty project without a window.
    void startOver() {
        App().Quitting = true;
        delete Window1::existing();
        flushDeletes();
        App() = AppState();
        ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
        ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
        questions.messageRequests.clear();
        QFile::remove(releaseFile);
    }

    // This process serves later starts as the program does, on a runtime
    // folder of the test's own.
    void listenForLaterStarts() {
        runtime = QDir(home->path()).filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        handOver = std::make_unique<DocumentHandOver>();
        ASSERT_TRUE(handOver->listen(&ApplicationStartup::serveHandOver,
                                     QDir(runtime).filePath(QStringLiteral("vardelos.socket"))));
    }
    // A later start of the real program with a project, as a file manager
    // makes it: it hands the project to this process and ends.
    QProcess& startAgainWith(const QString& project) {
        laterStarts.push_back(std::make_unique<QProcess>());
        QProcess& start = *laterStarts.back();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("HOME"), home->path());
        start.setProcessEnvironment(environment);
        start.start(QStringLiteral(VARDELOS_PROGRAM), {project});
        return start;
    }

    QPointer<Window1> window;
    qint64 a = 0, b = 0, c = 0;
    int loads = 0;
    QStringList log;
    QString releaseFile;
    // Made by the helper as it starts (it holds its process ID): the load
    // waits for it.
    QString startedFile;
    QByteArray savedPath;
    QString runtime;
    std::unique_ptr<DocumentHandOver> handOver;
    std::vector<std::unique_ptr<QProcess>> laterStarts;
};

TEST_F(TrackLoadWaitTest, AQuitACloseOrAnotherProjectEndsTheSearchAndTheLoadTouchesNothing) {
    const QString other = writeProject(QStringLiteral("Other.vdlop"), 3);
    const struct {
        const char* what;
        std::function<void(Window1*)> leave;
        int quits;
    } cases[] = {
        {"the Quit key", [](Window1* w) { QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier); }, 1},
        {"the main window closed", [](Window1* w) { w->close(); }, 0},
        {"another project handed over",
         [other](Window1*) { AppObject::instance().Event_OpenDocument(other); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        leaveTheWait(
            false, [&](Window1* w, QProgressDialog*) { c.leave(w); }, c.quits,
            QString(c.what) == QLatin1String("another project handed over") ? other : QString());
        if (HasFatalFailure())
            return;
    }
}

// The same once the search's window has shown: whichever window has the
// focus, the Quit key quits; a project handed over by a later start of the
// program opens. Each ends the search at once. (The main window's close box,
// as a window manager sends it, is tried under a real X server below.)
TEST_F(TrackLoadWaitTest, WithTheSearchsWindowShownAQuitACloseOrAHandOverEndsTheSearchAtOnce) {
    const QString other = writeProject(QStringLiteral("Other.vdlop"), 3);
    listenForLaterStarts();
    ASSERT_FALSE(HasFatalFailure());
    leaveOnceShown(
        {
            {"the Quit key in the search's window",
             [](Window1*, QProgressDialog* search) {
                 QTest::keyClick(search, Qt::Key_Q, Qt::ControlModifier);
             },
             1, false},
            {"the Quit key in the main window",
             [](Window1* w, QProgressDialog*) { QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier); }, 1,
             false},
            {"a project handed over by a later start",
             [&](Window1*, QProgressDialog*) { startAgainWith(other); }, 0, true},
        },
        other);
}

TEST_F(TrackLoadWaitTest, QuitInTheMissingMediaLocatorEndsTheLoadBeforeItsSearchCanCoverTheQuestion) {
    openProjectOfThree();
    // The load's scan with its real locator window, where Ctrl+Q is pressed.
    Window1::hooks().MissingMediaSearch01 = [](QWidget* within) {
        return WindowMissingMedia::MissingMediaSearch01(within);
    };
    questions.messageAnswers = {QStringLiteral("AlternateActionButton")};
    bool pressed = false;
    bool letGo = false;
    const QDeadlineTimer patience(30000);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!pressed && modal && modal->inherits("WindowMissingMedia")) {
            pressed = true;
            QApplication::setActiveWindow(modal);
            if (QTest::qWaitForWindowActive(modal))
                QTest::keyClick(modal, Qt::Key_Q, Qt::ControlModifier);
        } else if (!letGo && patience.hasExpired()) {
            letGo = true;
            letSearchGo();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
        }
    });
    poll.start();
    window->tracks().LoadTrackIntoWindow1(a, 0.0);
    poll.stop();
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(letGo) << "the load waited for its search after the quit";
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(questions.messageRequests.size(), 1);
    EXPECT_TRUE(log.filter(QStringLiteral("PRIMARY TRACK")).isEmpty()) << "the load went on";
    flushDeletes();
    EXPECT_TRUE(window.isNull());
}

TEST_F(TrackLoadWaitTest, FileOpenFromTheLocatorDuringALoadGivesAFileDialogThatTakesKeys) {
    openProjectOfThree();
    // "Don't Save" to the question before the dialog.
    questions.messageAnswers = {QStringLiteral("AlternateActionButton")};
    openFromTheLocatorDuringALoad(
        [](QWindow* w, const QString& text) {
            for (const QChar key : text)
                QTest::keyClick(w, key.toLatin1());
        },
        [](QWindow* w) { QTest::keyClick(w, Qt::Key_Escape); });
}

TEST_F(TrackLoadWaitTest, AWindowThatMustBeAnsweredEndsTheSearchAndIsNeverCovered) {
    openProjectOfThree();
    // A message that comes up at once, before the search's window would show.
    bool searchEndedUnderIt = false;
    bool progressShownOverIt = false;
    QPointer<QMessageBox> message;
    EXPECT_TRUE(loadMovedTrack([&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Vardelos"), QStringLiteral("Answer me"),
                        QMessageBox::Ok, window);
        message = &box;
        QTimer::singleShot(0, &box, [&] {
            auto progressShown = [] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (qobject_cast<QProgressDialog*>(top) && top->isVisible())
                        return true;
                return false;
            };
            // Either the search ends, or its window comes up over the message.
            EXPECT_TRUE(QTest::qWaitFor([&] { return helperGone() || progressShown(); }, 20000))
                << "the search neither ended nor showed its window";
            searchEndedUnderIt = helperGone();
            progressShownOverIt = progressShown();
            // The message takes a click.
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        });
        box.exec();
    }));
    EXPECT_TRUE(searchEndedUnderIt);
    EXPECT_FALSE(progressShownOverIt);
    EXPECT_TRUE(message.isNull());
    // The window is still open: the load went on, with the file not found.
    EXPECT_EQ(loadedTrack(), a);
    EXPECT_TRUE(log.contains(QStringLiteral("PRIMARY TRACK NOT FOUND")));
}

TEST_F(TrackLoadWaitTest, InputToTheMainWindowDuringTheWaitIsHeldBack) {
    // The search's window held back far beyond the test: the input comes
    // while no modal window guards the main window.
    MissingMediaLocatorProgress::setShowAfterMs(600000);
    openProjectOfThree();
    lbSourceList* list = window->form().lbSources;
    const QPoint rowB = list->visualRect(list->model()->index(0, 0)).center();
    const struct {
        const char* what;
        std::function<void()> input;
    } cases[] = {
        {"a click on another row", [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowB); }},
        {"the next-track key", [&] { QTest::keyClick(list, Qt::Key_Greater, Qt::ShiftModifier); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loads = 0;
        log.clear();
        // Let go once the input has been handled.
        loadMovedTrack([&] {
            c.input();
            letSearchGo();
        });
        EXPECT_EQ(loads, 1) << "a second load ran inside the first";
        EXPECT_EQ(loadedTrack(), a);
        EXPECT_EQ(window->state().mCurrentTrack_DB_IndexID, a);
        EXPECT_EQ(window->form().UITrackProgressLabels1->TrackLabel, QStringLiteral("Track A"));
        EXPECT_TRUE(window->titleText().contains(QStringLiteral("Track A"))) << window->titleText().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([] { return MissingMediaSearchWorker::running() == 0; }, 30000));
        QFile::remove(releaseFile);
        window->tracks().LoadTrackIntoWindow1(b, 0.0);
    }
}

// The same with a hand's click and key, as the X server delivers them
// (xdotool under xvfb-run): the click that starts the load and the input
// that follows it come one after the other, before the search's window
// could show.
class TrackLoadWaitRealInput : public TrackLoadWaitTest {
protected:
    void SetUp() override {
        TrackLoadWaitTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            GTEST_SKIP() << "needs xdotool";
#ifndef VARDELOS_TEST_XCB
        GTEST_SKIP() << "built without xcb";
#endif
    }
    QString xdotool;
};

#ifdef VARDELOS_TEST_XCB
// Counts the button and key releases the X server sends the program: once
// the last one has been read, everything before it has been handled.
class ReleaseCounter : public QAbstractNativeEventFilter {
public:
    ReleaseCounter() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~ReleaseCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int kind = event->response_type & ~0x80;
        // Qt takes the pointer (and may take the keys) through XInput 2,
        // whose events come as generic events: 3 is a key release, 5 a
        // button release there.
        if (kind == XCB_GE_GENERIC) {
            const int inputKind = reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type;
            if (inputKind == 3 || inputKind == 5)
                ++releases;
        } else if (kind == XCB_BUTTON_RELEASE || kind == XCB_KEY_RELEASE) {
            ++releases;
        }
        return false;
    }
    int releases = 0;
};
#endif

TEST_F(TrackLoadWaitRealInput, AClickOrKeyDuringTheWaitStartsNoSecondLoad) {
#ifdef VARDELOS_TEST_XCB
    MissingMediaLocatorProgress::setShowAfterMs(600000);
    openProjectOfThree();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->raise();
    lbSourceList* list = window->form().lbSources;
    auto rowAt = [list](int row) {
        const QPoint at = list->viewport()->mapToGlobal(list->visualRect(list->model()->index(row, 0)).center());
        return QStringList{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
    };
    const QStringList clickA = rowAt(1) + QStringList{QStringLiteral("click"), QStringLiteral("1")};
    const struct {
        const char* what;
        QStringList then;
    } cases[] = {
        {"a click on another row", rowAt(0) + QStringList{QStringLiteral("click"), QStringLiteral("1")}},
        {"the next-track key", {QStringLiteral("key"), QStringLiteral("greater")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loads = 0;
        log.clear();
        ReleaseCounter counter;
        QProcess hand;
        // The search is let go once both releases have been read (and so
        // handled, or held back).
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (hand.state() == QProcess::NotRunning && counter.releases >= 2)
                letSearchGo();
        });
        poll.start();
        hand.start(xdotool, clickA + c.then);
        ASSERT_TRUE(hand.waitForStarted(30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(releaseFile); }, 60000))
            << counter.releases << " releases read";
        ASSERT_TRUE(QTest::qWaitFor([] { return MissingMediaSearchWorker::running() == 0; }, 60000));
        poll.stop();
        EXPECT_EQ(hand.exitCode(), 0) << hand.readAllStandardError().constData();
        EXPECT_EQ(loads, 1) << "a second load ran inside the first";
        EXPECT_EQ(loadedTrack(), a);
        EXPECT_EQ(window->state().mCurrentTrack_DB_IndexID, a);
        EXPECT_EQ(window->form().UITrackProgressLabels1->TrackLabel, QStringLiteral("Track A"));
        EXPECT_TRUE(window->titleText().contains(QStringLiteral("Track A"))) << window->titleText().toStdString();
        QFile::remove(releaseFile);
        window->tracks().LoadTrackIntoWindow1(b, 0.0);
        // The next hand's click must not be taken as a double-click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    }
#endif
}

TEST_F(TrackLoadWaitRealInput, TheWindowManagersCloseEndsTheSearch) {
#ifdef VARDELOS_TEST_XCB
    XWindows x;
    ASSERT_TRUE(x.isOpen());
    openProjectOfThree();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    questions.messageAnswers = {QStringLiteral("AlternateActionButton")};
    const quint32 id = static_cast<quint32>(window->winId());
    EXPECT_TRUE(loadMovedTrack([&] { x.requestClose(id); })) << "the load waited for the search after the close";
    EXPECT_EQ(questions.messageRequests.size(), 1);
    EXPECT_TRUE(log.filter(QStringLiteral("PRIMARY TRACK")).isEmpty()) << "the load went on";
    flushDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(rows(QStringLiteral("TRACK_LIST")), 0);
#endif
}

// With the search's window shown, as a hand and the window manager do it:
// Ctrl+Q with the focus on the search's window or on the main window, the
// main window's close box, a project handed over by a later start.
TEST_F(TrackLoadWaitRealInput, WithTheSearchsWindowShownAQuitACloseOrAHandOverEndsTheSearchAtOnce) {
#ifdef VARDELOS_TEST_XCB
    XWindows x;
    ASSERT_TRUE(x.isOpen());
    const QString other = writeProject(QStringLiteral("Other.vdlop"), 3);
    listenForLaterStarts();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::unique_ptr<QProcess>> hands;
    const auto hand = [&](const QStringList& arguments) {
        hands.push_back(std::make_unique<QProcess>());
        hands.back()->start(xdotool, arguments);
    };
    const auto quitKeyIn = [&](QWidget* focus) {
        hand({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(focus->winId()),
              QStringLiteral("key"), QStringLiteral("ctrl+q")});
    };
    leaveOnceShown(
        {
            {"Ctrl+Q in the search's window", [&](Window1*, QProgressDialog* search) { quitKeyIn(search); },
             1, false},
            {"Ctrl+Q in the main window", [&](Window1* w, QProgressDialog*) { quitKeyIn(w); }, 1, false},
            {"the main window's close box",
             [&](Window1* w, QProgressDialog*) { x.requestClose(static_cast<quint32>(w->winId())); }, 0,
             false},
            {"a project handed over by a later start",
             [&](Window1*, QProgressDialog*) { startAgainWith(other); }, 0, true},
        },
        other);
    expectAllEnded(hands);
#endif
}

TEST_F(TrackLoadWaitRealInput, FileOpenFromTheLocatorDuringALoadGivesAFileDialogThatTakesKeys) {
#ifdef VARDELOS_TEST_XCB
    openProjectOfThree();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    questions.messageAnswers = {QStringLiteral("AlternateActionButton")};
    // Each hand's run is waited for: the keys go in the order they are typed.
    const auto hand = [&](QWindow* w, const QStringList& keys) {
        QProcess process;
        process.start(xdotool, QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                           QString::number(w->winId())} +
                                   keys);
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    };
    openFromTheLocatorDuringALoad(
        [&](QWindow* w, const QString& text) {
            hand(w, {QStringLiteral("type"), text});
        },
        [&](QWindow* w) {
            hand(w, {QStringLiteral("key"), QStringLiteral("Escape")});
        });
#endif
}

} // namespace
