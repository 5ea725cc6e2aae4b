// The real program quits, as a hand quits it (Ctrl+Q under a real X
// server, by xdotool), while its film track loads, plays, seeks while
// playing, and plays a film that breaks at damage (its player opening the
// file anew): every time it ends on its own with exit code 0, its player
// threads joined with their pipelines down (it says so on standard error
// when one had not ended). The times printed are from the key to the end.
// VARDELOS_QUIT_ROUNDS sets the rounds of each case (default 2).
#include "AppFixture.h"
#include "ChildProgramHome.h"
#include "XWindows.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "model/MediaTools.h"
#include "model/Track.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// Generous: the machine may be busy with many tests at once.
constexpr int kWaitMs = 60000;

class QuitWhilePlaying : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(x.isOpen());
        ASSERT_TRUE(env.isValid());
        ASSERT_TRUE(child.make(env.path()));
        const char* rounds = std::getenv("VARDELOS_QUIT_ROUNDS");
        if (rounds && std::atoi(rounds) > 0)
            roundsEach = std::atoi(rounds);
    }

    void TearDown() override {
        for (const auto& process : processes) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->kill();
            process->waitForFinished(10000);
        }
        AppFixture::TearDown();
    }

    // A project of one track whose primary medium is the film.
    QString projectOf(const QString& film, const QString& name) {
        const double duration = Track::GetDuration(film);
        EXPECT_GT(duration, 0.0);
        const QString project = QDir(child.home).filePath(name);
        DatabaseRow track;
        track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Film"));
        track.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), 1);
        track.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), 25);
        track.setTextColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY"), film);
        track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), duration);
        EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), track));
        ModuleGlobal::globalDbFile = project;
        EXPECT_TRUE(ModuleDatabase::dbaBackupToFile(false));
        ModuleGlobal::globalDbFile.clear();
        ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
        return project;
    }

    QProcess& startProgram(const QString& project) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *processes.back();
        process.setProcessEnvironment(child.environment);
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(QStringLiteral(VARDELOS_PROGRAM), {project});
        EXPECT_TRUE(process.waitForStarted(kWaitMs));
        return process;
    }

    quint32 mainWindowOf(const QProcess& process) const {
        quint32 found = 0;
        (void)QTest::qWaitFor(
            [&] {
                for (quint32 window : x.windowsOf(process.processId()))
                    if (x.title(window).startsWith(QStringLiteral("Vardelos v")))
                        found = window;
                return found != 0 || process.state() == QProcess::NotRunning;
            },
            kWaitMs);
        return found;
    }

    // A hand's keys in the window, waited for; what xdotool said when it
    // failed (as for a window gone meanwhile), else empty.
    QString keys(quint32 window, const QStringList& names) {
        QProcess process;
        process.start(xdotool, QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                           QString::number(window), QStringLiteral("key")} +
                                   names);
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kWaitMs))
            return QStringLiteral("xdotool did not end");
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QStringLiteral("xdotool failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }

    // The window's picture moves (the film plays, the playhead runs).
    bool moves(quint32 window, int withinMs) const {
        QImage before = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
        return QTest::qWaitFor(
            [&] {
                const QImage now = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
                const bool changed = !now.isNull() && !before.isNull() && now != before;
                before = now;
                return changed;
            },
            withinMs);
    }

    QString titlesOf(const QProcess& process) const {
        QStringList titles;
        for (quint32 window : x.windowsOf(process.processId()))
            titles << x.title(window);
        return titles.join(QStringLiteral(" | "));
    }

    XWindows x;
    QString xdotool;
    QTemporaryDir env;
    ChildProgramHome child;
    std::vector<std::unique_ptr<QProcess>> processes;
    int roundsEach = 2;
};

} // namespace

TEST_F(QuitWhilePlaying, EndsWithCodeZeroItsPlayerThreadsJoined) {
    TempDir media;
    const QString film = makeH264Clip(media, "film.mp4", 30.0, QStringLiteral("640x360"));
    const QString damaged = makeClipDamagedAt(media, "damaged.mp4", 30.0, 1.0);
    ASSERT_MADE(film, damaged);
    const QString plain = projectOf(film, QStringLiteral("Film.vdlop"));
    const QString broken = projectOf(damaged, QStringLiteral("Damaged.vdlop"));
    enum class Before { Nothing, Play, PlayThenSeek };
    const struct {
        const char* what;
        const QString& project;
        Before before;
    } cases[] = {
        {"loading (as the window opens)", plain, Before::Nothing},
        {"playing", plain, Before::Play},
        {"seeking while playing", plain, Before::PlayThenSeek},
        {"playing a film that breaks", broken, Before::Play},
    };
    for (const auto& c : cases) {
        QList<qint64> took;
        int presses = 0;
        for (int round = 0; round < roundsEach; ++round) {
            SCOPED_TRACE(testing::Message() << c.what << ", round " << round + 1);
            QProcess& program = startProgram(c.project);
            const quint32 main = mainWindowOf(program);
            ASSERT_NE(main, 0u) << "no main window: " << program.readAllStandardError().constData();
            QStringList quit{QStringLiteral("ctrl+q")};
            if (c.before != Before::Nothing) {
                // Pressed again while nothing plays: a press may come before
                // the window takes keys, or find the window not yet shown or
                // made again as the track loads (the X server refuses the
                // focus then), as a hand's would.
                bool playing = false;
                QString failed;
                for (int press = 0; press < 5 && !playing; ++press) {
                    failed = keys(mainWindowOf(program), {QStringLiteral("space")});
                    playing = moves(mainWindowOf(program), 5000);
                }
                ASSERT_TRUE(playing) << "nothing plays; the last press: " << failed.toStdString();
                if (c.before == Before::PlayThenSeek)
                    quit.prepend(QStringLiteral("Right"));
            }
            // A press in the first instants after the window maps may come
            // before the program takes keys there (the main window may be
            // made again as the track loads): the hand presses again while
            // nothing has happened, the window looked up anew.
            QElapsedTimer sinceKey;
            bool asked = false;
            QString question;
            // Quitting as the window opens, while its track loads, the hand
            // presses a few times a second until the program takes it.
            const bool opening = c.before == Before::Nothing;
            const int mostPresses = opening ? 40 : 5;
            for (int press = 0; press < mostPresses && program.state() != QProcess::NotRunning && !asked;
                 ++press) {
                const quint32 window = mainWindowOf(program);
                if (window == 0)
                    break;
                const QString failed = keys(window, press == 0 ? quit : QStringList{QStringLiteral("ctrl+q")});
                // As the window opens it may be made again, or the program
                // may have taken the press before and be ending.
                if (!opening)
                    EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
                sinceKey.start();
                presses += press > 0;
                (void)QTest::qWaitFor(
                    [&] {
                        // A question stands, titled, until it is answered; a
                        // window that went while it was looked at (the start
                        // window closing as the main window opens) reads as
                        // untitled.
                        for (quint32 w : x.windowsOf(program.processId())) {
                            const QString title = x.title(w);
                            if (!title.isEmpty() && !title.startsWith(QStringLiteral("Vardelos v"))) {
                                asked = true;
                                question = title;
                            }
                        }
                        return asked || program.state() == QProcess::NotRunning;
                    },
                    opening ? 250 : 5000);
            }
            ASSERT_FALSE(asked) << "the program asks (\"" << question.toStdString()
                                << "\"); its windows now: " << titlesOf(program).toStdString();
            ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, kWaitMs))
                << "the program did not end: " << titlesOf(program).toStdString();
            took << sinceKey.elapsed();
            const QByteArray errors = program.readAllStandardError();
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.constData();
            EXPECT_EQ(program.exitCode(), 0) << errors.constData();
            EXPECT_FALSE(errors.contains("had not ended")) << errors.constData();
            // The player gave up on no film (the damaged one plays on past
            // its damage).
            EXPECT_FALSE(errors.contains("\" cannot be played")) << errors.constData();
        }
        std::sort(took.begin(), took.end());
        if (!took.isEmpty())
            std::printf("[ figures  ] quit while %s: %lld of %lld ended with 0, in %lld to %lld ms from the press "
                        "taken (%d presses again)\n",
                        c.what, static_cast<long long>(took.size()), static_cast<long long>(roundsEach),
                        static_cast<long long>(took.first()), static_cast<long long>(took.last()), presses);
    }
}
