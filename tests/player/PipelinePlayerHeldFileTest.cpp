// A film whose file stops answering while the player stands on it (a pipe
// nothing writes to in its place, as a share that went away): made ready to
// start, the player's thread waits in the file's open, which never returns.
// The player says so, naming the file, never counts as ready meanwhile and
// keeps its picture; once the film is back, a move and a start show its
// frames again; and the end of the program does not wait for the thread
// still held.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerThread.h"
#include "player/support/ChangedFiles.h"
#include "player/support/PlayerFilms.h"
#include "player/support/PlayerWaits.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Bounds that only catch what never comes, on a machine as busy as it gets.
constexpr int kNeverComesMs = 30000;
// Set for the program this test starts of itself: the film it plays.
constexpr const char* kEndingChild = "VARDELOS_HELD_FILE_ENDING_FILM";

// The machine's monotonic time, the same in every process.
qint64 monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TEST(PipelinePlayerHeldFile, AFileThatDoesNotAnswerIsToldAndPlaysAgainOnceItIsBack) {
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "film.mp4", 6.0, "25", 25);
    ASSERT_MADE(film);
    auto player = std::make_unique<PipelinePlayer>(true);
    QSignalSpy told(player.get(), &MoviePlayer::damaged);
    QSignalSpy failed(player.get(), &MoviePlayer::failed);
    ASSERT_TRUE(player->open(film, 6.0));
    ASSERT_TRUE(waitPausedSettled(*player));
    player->prepareToPlayAt(2.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->isReadyAt(2.0); }, kNeverComesMs));
    ASSERT_EQ(numberOfPicture(player->pictureView()->picture()), 50);

    // Made ready to start (as the window's Space does) over a file that does
    // not answer: the player's thread waits in its open.
    {
        FileThatDoesNotAnswer gone(film);
        ASSERT_TRUE(gone.made());
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        player->prepareToPlayAt(2.0);
        bool readyMeanwhile = false;
        qint64 otherPicture = -1;
        const auto looksHeld = [&] {
            readyMeanwhile = readyMeanwhile || player->isReadyAt(2.0);
            const qint64 shown = numberOfPicture(player->pictureView()->picture());
            if (shown != 50)
                otherPicture = shown;
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                looksHeld();
                return told.count() > 0;
            },
            kNeverComesMs))
            << "the player never said its file does not answer";
        std::printf("[ figures  ] told the file does not answer %lld ms after the start was asked\n",
                    static_cast<long long>(sinceAsked.elapsed()));
        const QString message = told.first().first().toString();
        EXPECT_TRUE(message.contains(QStringLiteral("\"film.mp4\" does not answer"))) << message.toStdString();
        // While held, and after it was told, it is never ready to start and
        // keeps its picture.
        EXPECT_FALSE(QTest::qWaitFor(
            [&] {
                looksHeld();
                return readyMeanwhile || otherPicture >= 0;
            },
            1000));
        EXPECT_FALSE(readyMeanwhile) << "ready to start while its file does not answer";
        EXPECT_EQ(otherPicture, -1) << "the picture changed while its file did not answer";
        EXPECT_EQ(failed.count(), 0);

        // The film is back (the thread stays held on the pipe moved aside):
        // a move shows its frame, and it plays.
        ASSERT_TRUE(gone.putBack());
        player->setPosition(3.0);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return player->isSettled() && numberOfPicture(player->pictureView()->picture()) == 75; },
            kNeverComesMs))
            << "the film back in its place, the player shows frame "
            << numberOfPicture(player->pictureView()->picture()) << " for 75, state " << int(player->state());
        player->prepareToPlayAt(3.0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->isReadyAt(3.0); }, kNeverComesMs));
        player->Play();
        EXPECT_TRUE(QTest::qWaitFor([&] { return numberOfPicture(player->pictureView()->picture()) > 85; },
                                    kNeverComesMs))
            << "it does not play: frame " << numberOfPicture(player->pictureView()->picture());
        player->Stop();
        EXPECT_TRUE(waitPausedSettled(*player));
        EXPECT_EQ(told.count(), 1);
        EXPECT_EQ(failed.count(), 0);

        // The program's end waits for the threads that end, not for one
        // held in a call that does not return.
        player.reset();
        QElapsedTimer ending;
        ending.start();
        EXPECT_TRUE(PlayerThread::waitForRetired(10000)) << "the end waited for a thread held on the file";
        std::printf("[ figures  ] the player threads ended in %lld ms with one held on the file\n",
                    static_cast<long long>(ending.elapsed()));
    }
    // Let go of the pipe, the held thread ends by itself, and is joined.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            PlayerThread::waitForRetired(0);
            return PlayerThread::held() == 0;
        },
        kNeverComesMs))
        << "the thread held on the file did not end once the file answered";
}

// The program ends as the application does (its players gone, their threads
// ended, then the process's end) while one player's thread is held on a
// file that does not answer: it ends at once, with code 0, and says it left
// that thread. Run as a program of its own (this test started again), for
// the process's own end is part of it.
TEST(PipelinePlayerHeldFile, TheProgramEndsAtOnceWithAPlayerHeldOnItsFile) {
    if (const QString film = qEnvironmentVariable(kEndingChild); !film.isEmpty()) {
        auto player = std::make_unique<PipelinePlayer>(true);
        QSignalSpy told(player.get(), &MoviePlayer::damaged);
        if (!player->open(film, 6.0) || !waitPausedSettled(*player))
            std::_Exit(2);
        // Left there when the program ends.
        auto* gone = new FileThatDoesNotAnswer(film);
        if (!gone->made())
            std::_Exit(3);
        player->prepareToPlayAt(player->position());
        if (!QTest::qWaitFor([&] { return told.count() > 0; }, kNeverComesMs))
            std::_Exit(4);
        player.reset();
        std::printf("ending at %lld\n", static_cast<long long>(monotonicMs()));
        std::fflush(stdout);
        PipelinePlayer::endPlayerThreads(1500);
        std::exit(0);
    }
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "film.mp4", 6.0, "25", 25);
    ASSERT_MADE(film);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kEndingChild), film);
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=PipelinePlayerHeldFile.TheProgramEndsAtOnceWithAPlayerHeldOnItsFile")});
    ASSERT_TRUE(program.waitForStarted(kNeverComesMs));
    qint64 endingAt = -1;
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += program.readAllStandardOutput();
            const qsizetype at = out.indexOf("ending at ");
            if (at >= 0 && out.indexOf('\n', at) > at)
                endingAt = out.mid(at + 10, out.indexOf('\n', at) - at - 10).toLongLong();
            return endingAt > 0 || program.state() == QProcess::NotRunning;
        },
        2 * kNeverComesMs))
        << "the program did not come to its end";
    ASSERT_GT(endingAt, 0) << "the program ended before its end: code " << program.exitCode() << "\n"
                           << program.readAllStandardError().constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, kNeverComesMs))
        << "the program did not end";
    const qint64 tookMs = monotonicMs() - endingAt;
    std::printf("[ figures  ] the program ended %lld ms after its players had gone, one held on its file\n",
                static_cast<long long>(tookMs));
    const QByteArray errors = program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.constData();
    EXPECT_EQ(program.exitCode(), 0) << errors.constData();
    EXPECT_FALSE(errors.contains("had not ended")) << errors.constData();
    EXPECT_LT(tookMs, 10000);
}
