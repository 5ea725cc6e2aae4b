// The look at where a file ends, on a film cut short whose stream ends long
// before the length its header tells, while the file at its path does not
// answer: the look never holds the player's thread, and its time limit is a
// limit even on a file whose reads do not come back (a player left playing
// goes on, and says so when it cannot).
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/support/ChangedFiles.h"
#include "player/support/PlayerFilms.h"
#include "player/support/PlayerWaits.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A path that is a named pipe no one writes to: whoever opens it to read
// waits until a writer comes, and then reads only what is written. Let go,
// a writer comes and goes, so that every read under way returns (at its
// end) and nothing stays waiting on it.
class PipeNoOneWrites {
public:
    explicit PipeNoOneWrites(const QString& path) : mPath(QFile::encodeName(path)) {
        mMade = ::mkfifo(mPath.constData(), 0600) == 0;
    }
    ~PipeNoOneWrites() {
        if (!mMade)
            return;
        // Opened without waiting: there when a reader waits on the pipe.
        const int fd = ::open(mPath.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        ::unlink(mPath.constData());
    }
    bool made() const { return mMade; }

private:
    QByteArray mPath;
    bool mMade = false;
};
} // namespace

// A film cut short (its header still telling 20 s), played from a little
// before where its frames end; as it plays, its file is moved aside, and a
// pipe that never gets data stands at its path (as a share that stopped
// answering would). Once its stream has ended at the cut, the picture
// stands on the last frame while the player's time line runs on past it,
// and the player looks at the file at its path: a look whose reads never
// come back.
class PipelinePlayerEndCheck : public ::testing::Test {
protected:
    void SetUp() override {
        const QString made = makeNumberedFilm(dir, "cut.mkv", 20.0, "25", 25);
        ASSERT_MADE(made);
        file = made;
        ASSERT_TRUE(cutShort(file, 0.4));
        last = lastReadableFrame(file);
        ASSERT_GT(last, 5 * 25) << "the cut film's frames end at frame " << last;
        player = std::make_unique<PipelinePlayer>(true);
        failed = std::make_unique<QSignalSpy>(player.get(), &MoviePlayer::failed);
        // Opened as a track opens it: with the length it had when the track
        // was made.
        ASSERT_TRUE(player->open(file, 20.0));
        ASSERT_TRUE(waitPausedSettled(*player));
        const double from = last / 25.0 - 1.5;
        player->setPosition(from);
        ASSERT_TRUE(waitPausedSettled(*player));
        player->Play();
        ASSERT_TRUE(waitPlaysInStep(*player));
        ASSERT_TRUE(QFile::rename(file, dir.file("aside.mkv")));
        pipe = std::make_unique<PipeNoOneWrites>(file);
        ASSERT_TRUE(pipe->made());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return numberOfPicture(player->pictureView()->picture()) == last &&
                       player->position() > (last + 1) / 25.0 + 0.3;
            },
            15000))
            << "frame " << numberOfPicture(player->pictureView()->picture()) << " at " << player->position();
    }
    void TearDown() override {
        // The player goes before the pipe, whose end lets the look's read
        // return.
        failed.reset();
        player.reset();
        pipe.reset();
    }

    TempDir dir;
    QString file;
    qint64 last = -1;
    std::unique_ptr<PipelinePlayer> player;
    std::unique_ptr<QSignalSpy> failed;
    std::unique_ptr<PipeNoOneWrites> pipe;
};

// The look waits on its own, while the player stops when asked and stands
// on every place asked, its picture there each time, through and past the
// look's time limit; and it can be let go without waiting for the look.
TEST_F(PipelinePlayerEndCheck, NeverHoldsThePlayerWhileItsFileDoesNotAnswer) {
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    player->Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player->isPlaying() && player->isSettled(); }, 5000))
        << "the player did not stop while it looked at where its file ends";
    // Past the look's time limit (3 s), the player stands on every place
    // asked: each seek lands and shows its frame.
    qint64 longestMs = 0;
    int answered = 0;
    for (int i = 0; sinceEnd.elapsed() < 4500 || i < 3; ++i) {
        const qint64 frame = 25 + (i * 37) % (last - 50);
        QElapsedTimer seek;
        seek.start();
        player->setPosition(frame / 25.0 + 0.01);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return player->isSettled() && numberOfPicture(player->pictureView()->picture()) == frame; },
            5000))
            << "the player did not stand on frame " << frame << " " << sinceEnd.elapsed()
            << " ms after its stream ended: it shows " << numberOfPicture(player->pictureView()->picture());
        longestMs = std::max(longestMs, seek.elapsed());
        ++answered;
    }
    std::printf("[ figures  ] %d seeks while the look at the file waited, the longest landed in %lld ms\n",
                answered, static_cast<long long>(longestMs));
    EXPECT_EQ(failed->count(), 0);
    // Let go while the look still waits on the pipe: the GUI thread does not
    // wait for it.
    QElapsedTimer letGo;
    letGo.start();
    player.reset();
    EXPECT_LT(letGo.elapsed(), 1000);
}

// Left playing, the player takes the file, past the look's time limit, to
// go on past where its stream ended, as a file missing bytes in its middle
// does, and tries to play on there on its time line. Nothing past there can
// be read: by the film's end it says so, naming the file, and plays no
// more. (A look that waited for ever left it playing on its last picture
// past the film's end, saying nothing.)
TEST_F(PipelinePlayerEndCheck, PlayedOnWhileItsFileDoesNotAnswerItSaysItCannotPlayOn) {
    // The film's end is 12 s of its time line away.
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed->count() > 0; }, 120000))
        << "the player said nothing: it " << (player->isPlaying() ? "plays" : "stands") << " at "
        << player->position() << " s of the film of 20 s, showing frame "
        << numberOfPicture(player->pictureView()->picture());
    ASSERT_EQ(failed->count(), 1);
    const QString told = failed->first().first().toString();
    EXPECT_TRUE(told.contains("cut.mkv")) << told.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player->isPlaying(); }, 10000)) << "it plays on";
}
